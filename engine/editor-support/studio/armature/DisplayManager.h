/*
 * Per-bone display manager: an ordered list of DecorativeDisplay entries, the index and entry
 * currently shown, and the render node drawn for it. Selection goes through changeDisplayWithIndex
 * or changeDisplayWithName, which end in setCurrentDecorativeDisplay. That call keeps the render
 * node and its type in step with the chosen entry.
 */
#pragma once

#include <string>

#include "core/Ref.h"
#include "core/Vector.h"
#include "core/math/Geometry.h"
#include "editor-support/studio/armature/ArmatureLink.h"
#include "editor-support/studio/armature/DecorativeDisplay.h"

namespace tessera {
class Node;
}

namespace studio {

class Bone;
class BoneData;
class DisplayData;

// The displays a bone can show and which one is current.
class DisplayManager : public tessera::Ref
{
public:
    static DisplayManager* create(Bone* bone);

    DisplayManager() = default;
    ~DisplayManager() override;

    virtual bool init(Bone* bone);
    virtual void initDisplayList(BoneData* boneData);

    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(tessera::Node* display, int index);
    void removeDisplay(int index);

    const tessera::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }

    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    tessera::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    int getDisplayRenderNodeType() const { return _displayType; }
    int getCurrentDisplayIndex() const { return _displayIndex; }

    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay);
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
    // Null for an index outside the list.
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    tessera::Size getContentSize() const;
    tessera::Rect getBoundingBox() const;
    tessera::Vec2 getAnchorPoint() const;
    tessera::Vec2 getAnchorPointInPoints() const;

    virtual bool containPoint(tessera::Vec2& point);
    virtual bool containPoint(float x, float y);

    virtual void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

protected:
    tessera::Vector<DecorativeDisplay*> _decoDisplayList;
    // Retained while current and released when swapped out or in the destructor.
    tessera::Node* _displayRenderNode = nullptr;
    // Display kind of the render node, and 3 (CS_DISPLAY_MAX) while nothing is shown.
    int _displayType = 3;
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    // -1 means no display is shown. Any other value is an index into _decoDisplayList.
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    // Applied to each new render node when it becomes current.
    bool _visible = true;
    Link<Bone> _bone;
};

} // namespace studio
