#pragma once

namespace tessera {
class Mat4;
class Sprite;
struct AffineTransform;
class Vec2;
} // namespace tessera

namespace studio {

class BaseData;

// Conversions between an armature's decomposed transforms (radians) and matrices. Keeps no state:
// the loader thread may call it while the main thread does.
class TransformHelp
{
public:
    static void transformFromParent(BaseData& node, const BaseData& parentNode);

    static void nodeToMatrix(const BaseData& node, tessera::AffineTransform& matrix);
    static void nodeToMatrix(const BaseData& node, tessera::Mat4& matrix);
    static void matrixToNode(const tessera::AffineTransform& matrix, BaseData& node);
    static void matrixToNode(const tessera::Mat4& matrix, BaseData& node);

    static void nodeConcat(BaseData& target, BaseData& source);
    static void nodeSub(BaseData& target, BaseData& source);
};

// Hit test of a sprite display: `outPoint` receives the point in the sprite's node space.
bool isSpriteContainPoint(tessera::Sprite* sprite, tessera::Vec2 point, tessera::Vec2& outPoint);
bool isSpriteContainPoint(tessera::Sprite* sprite, tessera::Vec2 point);

} // namespace studio
