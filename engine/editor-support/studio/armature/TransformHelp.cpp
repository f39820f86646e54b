/*
 * Converts between BaseData's decomposed form (position, scale and two skew angles in radians) and
 * 2D affine or 4x4 matrices, and re-expresses a node relative to its parent. Both matrix kinds
 * build their linear part with factorsOf and read it back with decompose, so the two paths agree.
 * nodeConcat and nodeSub add or subtract the fields one by one. The hit test maps a point into a
 * sprite's local space.
 */
#include "editor-support/studio/armature/TransformHelp.h"

#include <cmath>

#include "core/math/AffineTransform.h"
#include "core/math/Mat4.h"
#include "editor-support/studio/armature/Datas.h"
#include "scene/Sprite.h"

using namespace tessera;

namespace studio {

namespace {

struct Factors
{
    float a, b, c, d;
};

Factors factorsOf(const BaseData& node)
{
    // Equal and opposite skews are a plain rotation and give the same factors as the general
    // branch from one sine and cosine. Example: skewX 0.5, skewY -0.5 and scales 1 give a = cos
    // 0.5 and b = -sin 0.5.
    if (node.skewX == -node.skewY)
    {
        const double sine = std::sin(node.skewX);
        const double cosine = std::cos(node.skewX);
        return {static_cast<float>(node.scaleX * cosine), static_cast<float>(node.scaleX * -sine),
                static_cast<float>(node.scaleY * sine), static_cast<float>(node.scaleY * cosine)};
    }
    return {
        static_cast<float>(node.scaleX * std::cos(node.skewY)), static_cast<float>(node.scaleX * std::sin(node.skewY)),
        static_cast<float>(node.scaleY * std::sin(node.skewX)), static_cast<float>(node.scaleY * std::cos(node.skewX))};
}

void decompose(float a, float b, float c, float d, float tx, float ty, const Vec2& p1, const Vec2& p2, BaseData& node)
{
    // p1 is the image of the local y axis; its angle minus a quarter turn, negated, is skewX.
    // Example: an unrotated matrix maps y to (0,1), angle pi/2, so skewX is 0.
    node.skewX = -(std::atan2(p1.y, p1.x) - 1.5707964f);
    node.skewY = std::atan2(p2.y, p2.x);
    // Scales are column lengths and so never negative; a mirror shows up in the angles, as with
    // scaleX -1 giving skewY pi.
    node.scaleX = std::sqrt(a * a + b * b);
    node.scaleY = std::sqrt(c * c + d * d);
    node.x = tx;
    node.y = ty;
}

} // namespace

void TransformHelp::transformFromParent(BaseData& node, const BaseData& parentNode)
{
    AffineTransform nodeMatrix;
    AffineTransform parentMatrix;
    nodeToMatrix(node, nodeMatrix);
    nodeToMatrix(parentNode, parentMatrix);
    // Concatenating with the inverse of the parent removes the parent's transform, leaving the
    // node in the parent's space.
    parentMatrix = AffineTransformInvert(parentMatrix);
    nodeMatrix = AffineTransformConcat(nodeMatrix, parentMatrix);
    matrixToNode(nodeMatrix, node);
}

void TransformHelp::nodeToMatrix(const BaseData& node, AffineTransform& matrix)
{
    const Factors f = factorsOf(node);
    matrix.a = f.a;
    matrix.b = f.b;
    matrix.c = f.c;
    matrix.d = f.d;
    matrix.tx = node.x;
    matrix.ty = node.y;
}

void TransformHelp::nodeToMatrix(const BaseData& node, Mat4& matrix)
{
    // Reset first so the z and perspective entries are identity.
    matrix = Mat4::IDENTITY;
    const Factors f = factorsOf(node);
    matrix.m[0] = f.a;
    matrix.m[1] = f.b;
    matrix.m[4] = f.c;
    matrix.m[5] = f.d;
    matrix.m[12] = node.x;
    matrix.m[13] = node.y;
}

void TransformHelp::matrixToNode(const AffineTransform& matrix, BaseData& node)
{
    const Vec2 origin(matrix.tx, matrix.ty);
    const Vec2 p1 = PointApplyAffineTransform(Vec2(0.0f, 1.0f), matrix) - origin;
    const Vec2 p2 = PointApplyAffineTransform(Vec2(1.0f, 0.0f), matrix) - origin;
    decompose(matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty, p1, p2, node);
}

void TransformHelp::matrixToNode(const Mat4& matrix, BaseData& node)
{
    const Vec2 origin(matrix.m[12], matrix.m[13]);
    const Vec2 p1 = PointApplyTransform(Vec2(0.0f, 1.0f), matrix) - origin;
    const Vec2 p2 = PointApplyTransform(Vec2(1.0f, 0.0f), matrix) - origin;
    decompose(matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5], matrix.m[12], matrix.m[13], p1, p2, node);
}

void TransformHelp::nodeConcat(BaseData& target, BaseData& source)
{
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    // Scales are added, not multiplied; Tween::play adds 1 after nodeSub to turn the scale
    // difference back into a factor.
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void TransformHelp::nodeSub(BaseData& target, BaseData& source)
{
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

bool isSpriteContainPoint(Sprite* sprite, Vec2 point, Vec2& outPoint)
{
    // The rectangle spans the content size from the local origin, so anchor and transform are
    // handled by the conversion.
    outPoint = sprite->convertToNodeSpace(point);
    const Size& size = sprite->getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(outPoint);
}

bool isSpriteContainPoint(Sprite* sprite, Vec2 point)
{
    Vec2 out;
    return isSpriteContainPoint(sprite, point, out);
}

} // namespace studio
