/*
 * Creates skins through createWith, loads their image by file or sprite frame name and records
 * that name, and places them by their bone rather than by the scene graph. setSkinData turns the
 * skin's own offset into _skinTransform. updateArmatureTransform joins that with the bone's
 * armature-space transform into _transform. updateTransform turns _transform into quad corners,
 * and the world-transform getters lift it into world space.
 */
#include "editor-support/studio/armature/Skin.h"

#include <new>
#include <utility>

#include "core/Director.h"
#include "core/Log.h"
#include "core/math/AffineTransform.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "renderer/Renderer.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteFrameCache.h"

using namespace tessera;

namespace studio {

Skin* Skin::create()
{
    return createWith(new (std::nothrow) Skin(), [](Skin* skin) { return skin->init(); });
}

Skin* Skin::create(const std::string& pszFileName)
{
    return createWith(new (std::nothrow) Skin(), [&](Skin* skin) { return skin->initWithFile(pszFileName); });
}

Skin* Skin::createWithSpriteFrameName(const std::string& pszSpriteFrameName)
{
    return createWith(new (std::nothrow) Skin(),
                      [&](Skin* skin) { return skin->initWithSpriteFrameName(pszSpriteFrameName); });
}

Skin::Skin() { _skinTransform = Mat4::IDENTITY; }

bool Skin::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    bool ok = false;
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName))
        ok = initWithSpriteFrame(frame);
    else
        log("Can't find CCSpriteFrame with %s. Please check your .plist file", spriteFrameName.c_str());
    // The name is kept even when the frame is missing, so getDisplayName still reports what was
    // asked for.
    _displayName = spriteFrameName;
    return ok;
}

bool Skin::initWithFile(const std::string& filename)
{
    const bool ok = Sprite::initWithFile(filename);
    _displayName = filename;
    return ok;
}

void Skin::setSkinData(const BaseData& data)
{
    _skinData.copy(&data);
    setScaleX(_skinData.scaleX);
    setScaleY(_skinData.scaleY);
    // Skews are stored in radians and set here in degrees; the Y skew also changes sign.
    setRotationSkewX(_skinData.skewX * 57.29578f);
    setRotationSkewY(_skinData.skewY * -57.29578f);
    setPosition(Vec2(_skinData.x, _skinData.y));
    // Read after the setters so the offset matrix reflects the scale, skew and position just set;
    // it stays fixed while the bone moves.
    _skinTransform = getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::updateArmatureTransform()
{
    if (Bone* bone = _bone.get())
        _transform = TransformConcat(bone->getNodeToArmatureTransform(), _skinTransform);
}

void Skin::updateTransform()
{
    if (isVisible())
    {
        const Mat4& t = _transform;
        float left = _offsetPosition.x;
        float right = left + _rect.size.width;
        float bottom = _offsetPosition.y;
        float top = bottom + _rect.size.height;
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(bottom, top);
        // Maps a local point through the 2D part of the matrix: entries 0-1 carry the x axis, 4-5
        // the y axis and 12-13 the translation, while z comes from the node.
        auto corner = [&t, this](float px, float py) {
            return Vec3(t.m[12] + px * t.m[0] + py * t.m[4], t.m[13] + px * t.m[1] + py * t.m[5], _positionZ);
        };
        _quad.bl.vertices = corner(left, bottom);
        _quad.br.vertices = corner(right, bottom);
        _quad.tl.vertices = corner(left, top);
        _quad.tr.vertices = corner(right, top);
    }
    else
    {
        // A hidden skin collapses to a point, so its quad in an atlas draws nothing.
        _quad.bl.vertices = _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = Vec3(0, 0, 0);
    }
    if (_textureAtlas && _atlasIndex >= 0)
        _textureAtlas->updateQuad(&_quad, _atlasIndex);
}

Mat4 Skin::getNodeToWorldTransform() const
{
    Armature* armature = _armature.get();
    if (!armature)
        return _transform;
    return TransformConcat(armature->getNodeToWorldTransform(), _transform);
}

Mat4 Skin::getNodeToWorldTransformAR() const
{
    Mat4 displayTransform = _transform;
    // The translation is moved to where the anchor point lands, so the result is placed at the
    // anchor rather than at the quad's origin.
    const Vec2 anchor = PointApplyTransform(_anchorPointInPoints, displayTransform);
    displayTransform.m[12] = anchor.x;
    displayTransform.m[13] = anchor.y;
    Armature* armature = _armature.get();
    if (!armature)
        return displayTransform;
    return TransformConcat(armature->getNodeToWorldTransform(), displayTransform);
}

void Skin::draw(Renderer* renderer, const Mat4&, uint32_t flags)
{
    if (!_texture)
        return;
    // The transform argument is ignored: the quad already holds armature-space vertices, so the
    // current model-view matrix is used instead.
    const Mat4& modelView = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _quadCommand.init(_globalZOrder, _texture, getGLProgramState(), _blendFunc, &_quad, 1, modelView, flags);
    renderer->addCommand(&_quadCommand);
}

void Skin::setBone(Bone* bone)
{
    _bone = bone;
    if (Armature* armature = bone ? bone->getArmature() : nullptr)
        _armature = armature;
}

} // namespace studio
