/*
 * Stateless static helpers, grouped by display kind, that build and update the nodes of bone
 * displays. For each kind, add copies given data into the DecorativeDisplay and then calls create,
 * which builds the node from the stored data. initSpriteDisplay sets a skin's anchor and collider
 * from texture data. addDisplay, createDisplay and updateDisplay dispatch on the display type, and
 * updateDisplay runs the per-frame step for the bone's current node.
 */
#pragma once

#include <string>

namespace tessera {
class Node;
}

namespace studio {

class Bone;
class DecorativeDisplay;
class DisplayData;
class Skin;

// Creates the node of a display and re-places the current display every frame.
class DisplayFactory
{
public:
    static void addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void updateDisplay(Bone* bone, float dt, bool dirty);

    static void addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    // Also called by DisplayManager for skins supplied directly as nodes.
    static void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const char* displayName, Skin* skin);

    static void addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void updateArmatureDisplay(Bone* bone, tessera::Node* display, float dt);

    static void addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void updateParticleDisplay(Bone* bone, tessera::Node* display, float dt);
};

} // namespace studio
