// Node: placement setters, the cached node-to-parent matrix and the
// conversions between coordinate spaces.

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/Director.h"
#include "core/Touch.h"
#include "core/math/MathBase.h"
#include "core/math/Vec4.h"
#include "scene/Camera.h"
#include "scene/Node.h"

namespace tessera {

namespace {

// Uses an absolute FLT_EPSILON tolerance, so large values compare almost exactly. For example,
// 1000.0 and 1000.0001 differ by about 1e-4 and count as unequal.
bool nearlyEqual(const Vec2& a, const Vec2& b)
{
    return std::fabs(a.x - b.x) <= FLT_EPSILON && std::fabs(a.y - b.y) <= FLT_EPSILON;
}

bool nearlyEqual(const Size& a, const Size& b)
{
    return std::fabs(a.width - b.width) <= FLT_EPSILON && std::fabs(a.height - b.height) <= FLT_EPSILON;
}

} // namespace

// --- setters -------------------------------------------------------------------

void Node::markFrameChanged() const { _director->setDirtyDraw(); }

// Each setter returns early on an exactly equal value, so no rebuild or frame mark follows.
void Node::setScaleX(float scaleX)
{
    if (_scaleX == scaleX)
        return;
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY)
{
    if (_scaleY == scaleY)
        return;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ)
{
    if (_scaleZ == scaleZ)
        return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale)
{
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale)
        return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

// Leaves _scaleZ as it was.
void Node::setScale(float scaleX, float scaleY)
{
    if (_scaleX == scaleX && _scaleY == scaleY)
        return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

// Unlike the other setters, this does not call markTransformDirty. getNodeToParentTransform sees
// only _positionMoved and can refresh just the translation.
void Node::setPosition(float x, float y)
{
    if (_position.x == x && _position.y == y)
        return;
    _position.x = x;
    _position.y = y;
    // A move changes the translation alone: a flat matrix is not rebuilt for it.
    _transformUpdated = true;
    _inverseDirty = true;
    _positionMoved = true;
    markFrameChanged();
    // Any explicit position leaves normalized mode, which setPositionNormalized turns back on.
    _usingNormalizedPosition = false;
}

// Either out pointer may be null and is then skipped.
void Node::getPosition(float* x, float* y) const
{
    if (x)
        *x = _position.x;
    if (y)
        *y = _position.y;
}

void Node::setPositionNormalized(const Vec2& position)
{
    if (nearlyEqual(position, _normalizedPosition))
        return;
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setPosition3D(const Vec3& position)
{
    // Z is set before X and Y. setPositionZ marks the transform dirty on a change, so the full
    // build then covers the move as well.
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setPositionZ(float positionZ)
{
    if (_positionZ == positionZ)
        return;
    _positionZ = positionZ;
    markTransformDirty();
}

void Node::setSkewX(float skewX)
{
    if (_skewX == skewX)
        return;
    _skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY)
{
    if (_skewY == skewY)
        return;
    _skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& point)
{
    if (nearlyEqual(point, _anchorPoint))
        return;
    _anchorPoint = point;
    // The anchor in points follows the content size. For example, size 100x50 with anchor (0.5,
    // 0.5) gives (50, 25).
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& size)
{
    if (nearlyEqual(size, _contentSize))
        return;
    _contentSize = size;
    // Same derivation as in setAnchorPoint, with the new size.
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    _contentSizeDirty = true;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    if (ignore == _ignoreAnchorPointForPosition)
        return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setRotation(float rotation)
{
    if (_rotationSkewX == rotation && _rotationSkewY == rotation)
        return;
    // Equal skew angles let updateRotationQuat fold Z into the quaternion.
    _rotationSkewX = _rotationSkewY = rotation;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewX(float rotationX)
{
    if (_rotationSkewX == rotationX)
        return;
    _rotationSkewX = rotationX;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY)
{
    if (_rotationSkewY == rotationY)
        return;
    _rotationSkewY = rotationY;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation)
{
    // The early return compares only _rotationSkewX against the z angle.
    if (_rotation3DX == rotation.x && _rotation3DY == rotation.y && _rotationSkewX == rotation.z)
        return;
    markTransformDirty();
    _rotation3DX = rotation.x;
    _rotation3DY = rotation.y;
    _rotationSkewX = _rotationSkewY = rotation.z;
    updateRotationQuat();
}

void Node::setRotationQuat(const Quaternion& quat)
{
    // The Euler angles are derived from the new quaternion, which leaves both rotation skews
    // equal.
    _rotationQuat = quat;
    updateRotation3D();
    markTransformDirty();
}

// Converts the Euler angles to a quaternion using half angles, with Z negated. For example,
// rotation 90 with x = y = 0 gives hz = -pi/4, so z = -0.7071 and w = 0.7071.
void Node::updateRotationQuat()
{
    const float hx = MATH_DEG_TO_RAD(_rotation3DX) * 0.5f;
    const float hy = MATH_DEG_TO_RAD(_rotation3DY) * 0.5f;
    // An unequal pair of Z angles is a rotation skew, applied to the matrix itself.
    const float hz = _rotationSkewX == _rotationSkewY ? -MATH_DEG_TO_RAD(_rotationSkewX) * 0.5f : 0.0f;
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    _rotationQuat.x = sx * cy * cz - cx * sy * sz;
    _rotationQuat.y = cx * sy * cz + sx * cy * sz;
    _rotationQuat.z = cx * cy * sz - sx * sy * cz;
    _rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D()
{
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotation3DX = MATH_RAD_TO_DEG(std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y)));
    float sinY = 2.0f * (w * y - z * x);
    // Rounding can push sinY slightly outside [-1, 1], where asin would return NaN. Clamping keeps
    // the pitch at +-90 degrees instead.
    sinY = sinY < -1.0f ? -1.0f : (sinY > 1.0f ? 1.0f : sinY);
    _rotation3DY = MATH_RAD_TO_DEG(std::asin(sinY));
    _rotationSkewX = _rotationSkewY =
        -MATH_RAD_TO_DEG(std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z)));
}

// --- matrices ----------------------------------------------------------------------

const Mat4& Node::getNodeToParentTransform() const
{
    // A move marked the frame changed when it was made.
    const bool wasDirty = _transformDirty || _additionalTransformDirty;
    // Picks one of three paths. A move alone on a flat matrix with no additional transform only
    // re-places the translation. A rebuild with a rotation about z alone uses the planar build.
    // Any other rebuild takes the general build below.
    const bool rebuilt = _transformDirty || _positionMoved;
    if (_positionMoved && !_transformDirty && _transformPlanar && !_additionalTransform)
        placePlanarTransform();
    else if (rebuilt && _rotationQuat.x == 0.0f && _rotationQuat.y == 0.0f)
        buildPlanarTransform();
    else if (rebuilt)
    {
        _transformPlanar = false;
        _flatLocal = false;
        float x = _position.x;
        float y = _position.y;
        // Adding the anchor back cancels the anchor subtraction at the end, so the position places
        // the node's origin. For example, with anchor (50, 25), position (10, 10) and no rotation
        // or scale, the translation becomes (60, 35) and then (10, 10).
        if (_ignoreAnchorPointForPosition)
        {
            x += _anchorPointInPoints.x;
            y += _anchorPointInPoints.y;
        }

        float* m = _transform.m;
        if (_rotationQuat.isIdentity())
            _transform = Mat4::IDENTITY;
        else
            Mat4::createRotation(_rotationQuat, &_transform);

        // Unequal Z angles are applied here as a rotation skew. The first two rows of each of the
        // three axis columns are mixed.
        if (_rotationSkewX != _rotationSkewY)
        {
            const float radX = -MATH_DEG_TO_RAD(_rotationSkewX);
            const float radY = -MATH_DEG_TO_RAD(_rotationSkewY);
            const float cx = std::cos(radX), sx = std::sin(radX);
            const float cy = std::cos(radY), sy = std::sin(radY);
            for (int column = 0; column < 3; ++column)
            {
                const float a = m[column * 4];
                const float b = m[column * 4 + 1];
                m[column * 4] = cy * a - sx * b;
                m[column * 4 + 1] = sy * a + cx * b;
            }
        }

        // translation x rotation: the rotation has no translation of its own.
        m[12] = x;
        m[13] = y;
        m[14] = _positionZ;

        // The matrix is column-major. Scaling columns 0, 1 and 2 right-multiplies by the scale, so
        // the scale acts before the rotation.
        if (_scaleX != 1.0f)
        {
            m[0] *= _scaleX;
            m[1] *= _scaleX;
            m[2] *= _scaleX;
        }
        if (_scaleY != 1.0f)
        {
            m[4] *= _scaleY;
            m[5] *= _scaleY;
            m[6] *= _scaleY;
        }
        if (_scaleZ != 1.0f)
        {
            m[8] *= _scaleZ;
            m[9] *= _scaleZ;
            m[10] *= _scaleZ;
        }

        if (_skewX != 0.0f || _skewY != 0.0f)
        {
            // x K, K being the identity with m1 = tan(skewY) and m4 = tan(skewX).
            const float tanY = std::tan(MATH_DEG_TO_RAD(_skewY));
            const float tanX = std::tan(MATH_DEG_TO_RAD(_skewX));
            for (int row = 0; row < 4; ++row)
            {
                const float c0 = m[row];
                const float c1 = m[4 + row];
                m[row] = c0 + tanY * c1;
                m[4 + row] = tanX * c0 + c1;
            }
        }

        const float ax = _anchorPointInPoints.x;
        const float ay = _anchorPointInPoints.y;
        // This shifts the translation by the linear part applied to -anchor, so the anchor lands
        // on the position. For example, scale 2 with anchor (50, 25) subtracts (100, 50).
        if (ax != 0.0f || ay != 0.0f)
        {
            m[12] += -ax * m[0] - ay * m[4];
            m[13] += -ax * m[1] - ay * m[5];
            m[14] += -ax * m[2] - ay * m[6];
        }
    }

    if (_additionalTransform)
    {
        // Slot 1 keeps the node's own matrix and slot 0 the extra one. The product is formed only
        // while _transformUpdated is set, and visit clears that flag.
        if (rebuilt)
            _additionalTransform[1] = _transform;
        if (_transformUpdated)
        {
            _transform = _additionalTransform[1] * _additionalTransform[0];
            _transformPlanar = isPlanar(_transform);
        }
        _flatLocal = false;
    }

    if (wasDirty)
        _director->setDirtyDraw();
    // All three flags are cleared, so a call with no change in between returns the cached matrix
    // untouched.
    _transformDirty = false;
    _positionMoved = false;
    _additionalTransformDirty = false;
    return _transform;
}

void Node::buildPlanarTransform() const
{
    // The general build below with the 3D terms left out: a rotation about z
    // alone keeps the matrix flat, so only the 2D affine terms, the z scale
    // and the z position change.
    if (!_transformPlanar)
    {
        _transform = Mat4::IDENTITY;
        _transformPlanar = true;
    }
    float* m = _transform.m;
    if (_rotationQuat.isIdentity())
    {
        m[0] = 1.0f;
        m[1] = 0.0f;
        m[4] = 0.0f;
        m[5] = 1.0f;
    }
    else
    {
        // Mat4::createRotation with x = y = 0.
        const float z2 = _rotationQuat.z + _rotationQuat.z;
        const float zz2 = _rotationQuat.z * z2;
        const float wz2 = _rotationQuat.w * z2;
        m[0] = 1.0f - zz2;
        m[1] = wz2;
        m[4] = -wz2;
        m[5] = 1.0f - zz2;
    }
    if (_rotationSkewX != _rotationSkewY)
    {
        const float radX = -MATH_DEG_TO_RAD(_rotationSkewX);
        const float radY = -MATH_DEG_TO_RAD(_rotationSkewY);
        const float cx = std::cos(radX), sx = std::sin(radX);
        const float cy = std::cos(radY), sy = std::sin(radY);
        for (int column = 0; column < 2; ++column)
        {
            const float a = m[column * 4];
            const float b = m[column * 4 + 1];
            m[column * 4] = cy * a - sx * b;
            m[column * 4 + 1] = sy * a + cx * b;
        }
    }
    m[14] = _positionZ;
    m[0] *= _scaleX;
    m[1] *= _scaleX;
    m[4] *= _scaleY;
    m[5] *= _scaleY;
    // This is assigned rather than multiplied, because m[10] is 1 for a flat matrix.
    m[10] = _scaleZ;
    if (_skewX != 0.0f || _skewY != 0.0f)
    {
        const float tanY = std::tan(MATH_DEG_TO_RAD(_skewY));
        const float tanX = std::tan(MATH_DEG_TO_RAD(_skewX));
        for (int row = 0; row < 2; ++row)
        {
            const float c0 = m[row];
            const float c1 = m[4 + row];
            m[row] = c0 + tanY * c1;
            m[4 + row] = tanX * c0 + c1;
        }
    }
    placePlanarTransform();
    // What placePlanarTransform adds to the position, for the visit of a moved
    // node (x + -0 is x, bit for bit, as when nothing is added).
    _flat.a = m[0];
    _flat.b = m[1];
    _flat.c = m[4];
    _flat.d = m[5];
    const float ax = _anchorPointInPoints.x;
    const float ay = _anchorPointInPoints.y;
    _flat.shiftX = -0.0f;
    _flat.shiftY = -0.0f;
    if (ax != 0.0f || ay != 0.0f)
    {
        _flat.shiftX = -ax * m[0] - ay * m[4];
        _flat.shiftY = -ax * m[1] - ay * m[5];
    }
    // _flatLocal is true only when no additional transform is set and the anchor is not ignored
    // for position.
    _flatLocal = !_additionalTransform && !_ignoreAnchorPointForPosition;
}

void Node::placePlanarTransform() const
{
    // The translation of the build above, over its linear terms.
    float* m = _transform.m;
    // Assumes the linear terms m[0], m[1], m[4] and m[5] are already built, because the anchor
    // shift reads them.
    m[12] = _position.x;
    m[13] = _position.y;
    if (_ignoreAnchorPointForPosition)
    {
        m[12] += _anchorPointInPoints.x;
        m[13] += _anchorPointInPoints.y;
    }
    const float ax = _anchorPointInPoints.x;
    const float ay = _anchorPointInPoints.y;
    if (ax != 0.0f || ay != 0.0f)
    {
        m[12] += -ax * m[0] - ay * m[4];
        m[13] += -ax * m[1] - ay * m[5];
    }
}

void Node::setNodeToParentTransform(const Mat4& transform)
{
    _transformPlanar = isPlanar(transform);
    _flatLocal = false;
    _transform = transform;
    _transformDirty = false;
    // The matrix stands as given: a move made before it is not placed into it.
    _positionMoved = false;
    _transformUpdated = true;
    // The given matrix also becomes the base under an additional transform.
    if (_additionalTransform)
        _additionalTransform[1] = transform;
}

void Node::setAdditionalTransform(const Mat4* additionalTransform)
{
    if (!additionalTransform)
    {
        if (_additionalTransform)
        {
            // Removing the additional transform restores the node's own matrix held in slot 1.
            _transform = _additionalTransform[1];
            delete[] _additionalTransform;
            _additionalTransform = nullptr;
        }
    }
    else
    {
        if (!_additionalTransform)
        {
            // On first use, slot 1 takes the current matrix as its base. The next
            // getNodeToParentTransform multiplies it with slot 0, because _transformUpdated is
            // set.
            _additionalTransform = new Mat4[2];
            _additionalTransform[1] = _transform;
        }
        _additionalTransform[0] = *additionalTransform;
    }
    _inverseDirty = true;
    _additionalTransformDirty = true;
    _transformUpdated = true;
    _flatLocal = false;
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform)
{
    Mat4 matrix;
    CGAffineToGL(additionalTransform, matrix.m);
    setAdditionalTransform(&matrix);
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const
{
    Mat4 transform = getNodeToParentTransform();
    // Parents are multiplied on the left up to the ancestor, which is excluded, or up to the root.
    // A null ancestor therefore gives the world transform.
    for (const Node* parent = _parent; parent && parent != ancestor; parent = parent->getParent())
        transform = parent->getNodeToParentTransform() * transform;
    return transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform affine;
    GLToCGAffine(getNodeToParentTransform().m, &affine);
    return affine;
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const
{
    AffineTransform affine = getNodeToParentAffineTransform();
    for (const Node* parent = _parent; parent && parent != ancestor; parent = parent->getParent())
        affine = AffineTransformConcat(affine, parent->getNodeToParentAffineTransform());
    return affine;
}

const Mat4& Node::getParentToNodeTransform() const
{
    Extras& cold = extras();
    // The inverse is cached in the extras and recomputed only while _inverseDirty is set.
    if (_inverseDirty)
    {
        cold.inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return cold.inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const
{
    AffineTransform affine;
    GLToCGAffine(getParentToNodeTransform().m, &affine);
    return affine;
}

Mat4 Node::getNodeToWorldTransform() const { return getNodeToParentTransform(nullptr); }

AffineTransform Node::getNodeToWorldAffineTransform() const { return getNodeToParentAffineTransform(nullptr); }

// Unlike the parent-to-node inverse, this is computed again on every call.
Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const
{
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

void Node::updateTransform()
{
    for (Node* child : _children)
        child->updateTransform();
}

// --- spaces ------------------------------------------------------------------------

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    Vec4 out;
    // The point is taken with w = 1, and x and y are read without dividing by w.
    getWorldToNodeTransform().transformVector(Vec4(worldPoint.x, worldPoint.y, 0.0f, 1.0f), &out);
    return Vec2(out.x, out.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    Vec4 out;
    getNodeToWorldTransform().transformVector(Vec4(nodePoint.x, nodePoint.y, 0.0f, 1.0f), &out);
    return Vec2(out.x, out.y);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    // The AR variants measure from the anchor rather than from the node's origin.
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const
{
    // A null touch yields Vec2::ZERO.
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO;
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const
{
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Vec2::ZERO;
}

Rect Node::getBoundingBox() const
{
    // Maps the content rect through the local matrix, so the box is in the parent's space.
    return RectApplyAffineTransform(Rect(0, 0, _contentSize.width, _contentSize.height),
                                    getNodeToParentAffineTransform());
}

bool isScreenPointInRect(const Vec2& pt, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* hitPoint)
{
    // A null camera or an empty or negative rect is never hit.
    if (!camera || rect.size.width <= 0.0f || rect.size.height <= 0.0f)
        return false;
    Vec3 nearPoint = camera->unprojectGL(Vec3(pt.x, pt.y, -1.0f));
    Vec3 farPoint = camera->unprojectGL(Vec3(pt.x, pt.y, 1.0f));
    worldToLocal.transformPoint(&nearPoint);
    worldToLocal.transformPoint(&farPoint);

    // Intersects the camera ray with the local z = 0 plane, where the normal is (0, 0, w*h). For
    // example, with near z = 10 and far z = -10, t = (0 - wh*10) / (wh*-20) = 0.5, which is the
    // midpoint.
    const Vec3 direction = farPoint - nearPoint;
    const Vec3 a(rect.origin.x, rect.origin.y, 0.0f);
    const Vec3 u = Vec3(rect.origin.x + rect.size.width, rect.origin.y, 0.0f) - a;
    const Vec3 v = Vec3(rect.origin.x, rect.origin.y + rect.size.height, 0.0f) - a;
    Vec3 normal;
    Vec3::cross(u, v, &normal);
    const float denominator = normal.dot(direction);
    if (denominator == 0.0f)
        return false; // the ray runs along the node's plane
    const float t = (normal.dot(a) - normal.dot(nearPoint)) / denominator;
    const Vec3 hit = nearPoint + direction * t;
    // hitPoint is written even when the hit falls outside the rect.
    if (hitPoint)
        *hitPoint = hit;
    return rect.containsPoint(Vec2(hit.x, hit.y));
}

} // namespace tessera
