/*
 * Builds two scene transitions. TransitionFade puts a colour layer over the scenes, fades it in
 * for half the duration, swaps which scene shows at the midpoint, then fades it out and finishes.
 * TransitionCrossFade renders each scene once into an offscreen texture, stacks the two pictures
 * in a transparent layer and fades the outgoing picture away over the whole duration. Both tag
 * their layer with kSceneFadeTag so onExit can remove it by tag, and both call finish() at once
 * when their layer or pictures cannot be made.
 */
#include "effects/TransitionFades.h"

#include <new>

#include "core/BlendFunc.h"
#include "core/Director.h"
#include "core/Log.h"
#include "effects/ActionAppearance.h"
#include "effects/ActionCallFunc.h"
#include "effects/ActionSequence.h"
#include "platform/GLHeaders.h"
#include "scene/LayerColor.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace tessera {

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color)
{
    return createWithDuration<TransitionFade>(duration, scene, color);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene) { return create(duration, scene, Color3B::BLACK); }

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color)
{
    // A transition without its scenes would leave input switched off for good.
    if (!TransitionScene::initWithDuration(t, scene))
        return false;
    // Alpha 0 makes the layer start transparent; the first step of onEnter's sequence fades it in.
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

bool TransitionFade::initWithDuration(float t, Scene* scene) { return initWithDuration(t, scene, Color3B::BLACK); }

void TransitionFade::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    LayerColor* layer = LayerColor::create(_color);
    // The incoming scene stays hidden until hideOutShowIn runs at the midpoint, when the layer
    // covers everything.
    _inScene->setVisible(false);
    if (!layer)
    {
        finish();
        return;
    }
    addChild(layer, 2, kSceneFadeTag);
    // With a duration of 1.0: the layer fades in over 0.5, the scenes swap, it fades out over 0.5,
    // then the finish action ends the transition.
    runTracked(layer, Sequence::create(FadeIn::create(_duration / 2), CallFunc::create([this]() { hideOutShowIn(); }),
                                       FadeOut::create(_duration / 2), finishAction(), nullptr));
}

void TransitionFade::onExit()
{
    TransitionScene::onExit();
    removeChildByTag(kSceneFadeTag, false);
}

TransitionCrossFade* TransitionCrossFade::create(float t, Scene* scene)
{
    return createWithDuration<TransitionCrossFade>(t, scene);
}

// Draws nothing itself, so what appears comes from the layer that onEnter adds.
void TransitionCrossFade::draw(Renderer*, const Mat4&, uint32_t) {}

namespace {

// A window-sized picture of the scene, centred; null when no frame buffer can be made.
RenderTexture* pictureOf(Scene* scene)
{
    const Size size = Director::getInstance()->getWinSize();
    RenderTexture* texture = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                                   Texture2DPixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    if (!texture)
        return nullptr;
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(size.width / 2, size.height / 2);
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The scene is drawn into the texture only this once, so each picture stays still while the
    // fade runs.
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

} // namespace

void TransitionCrossFade::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    // Each step runs only if the one before succeeded, so a non-null outTexture means the layer
    // and inTexture exist too.
    RenderTexture* inTexture = layer ? pictureOf(_inScene) : nullptr;
    RenderTexture* outTexture = inTexture ? pictureOf(_outScene) : nullptr;
    if (!outTexture)
    {
        // Nothing could call finish later, and input would stay off.
        log("tessera: TransitionCrossFade: the scenes cannot be captured; the transition ends at once");
        hideOutShowIn();
        finish();
        return;
    }

    // The incoming picture is drawn opaque with blending off. The outgoing one is blended over it
    // with premultiplied alpha, so lowering its opacity lets the incoming picture show through.
    inTexture->getSprite()->setBlendFunc(BlendFunc::DISABLE);
    outTexture->getSprite()->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    // The outgoing picture fades to 0 over the whole duration; only then do the scenes swap and
    // the transition finish.
    runTracked(outTexture->getSprite(),
               Sequence::create(FadeTo::create(_duration, 0), CallFunc::create([this]() { hideOutShowIn(); }),
                                finishAction(), nullptr));
    addChild(layer, 2, TransitionFade::kSceneFadeTag);
}

void TransitionCrossFade::onExit()
{
    // The layer is removed before the base onExit runs. TransitionFade removes it after.
    removeChildByTag(TransitionFade::kSceneFadeTag, false);
    TransitionScene::onExit();
}

} // namespace tessera
