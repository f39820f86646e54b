/*
 * Implements an off-screen render target node. Init makes a colour texture (padded to powers of
 * two where NPOT is unsupported), an optional depth or depth-stencil render buffer and a frame
 * buffer, then hands the texture to a sprite the node shows. begin and end do not draw at once:
 * they push the director's matrices and queue a group command and custom commands whose callbacks
 * (onBegin, onClear, onEnd, onSaveToFile) run when the renderer renders. queue records the render
 * count so the destructor can tell whether those member commands are still held. recreate,
 * setAutoScale and setTargetSize rebuild the GL objects in place.
 */
#include "scene/RenderTexture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/Utils.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"

namespace tessera {

namespace {

// Tolerance for treating two scale factors as equal; a scale within it of 1 counts as no scaling.
constexpr float kScaleEpsilon = 0.000001f;
// Used when the GL limit cannot be read (no context yet).
constexpr int kFallbackMaxTextureSize = 16384;

// Queries GL on every call, so the limit follows the current context; a zero or negative answer
// falls back to the constant.
int maxTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size > 0 ? size : kFallbackMaxTextureSize;
}

// A size in points that becomes a usable texture side in pixels: finite,
// positive and within the GL limit (checked before any float-to-int cast).
bool usableSide(double points, double scale)
{
    // Example: 100 points at scale 2 give 200 pixels, accepted while the GL limit is at least 200;
    // NaN, infinity, 0.5 pixels or negative sizes are all refused.
    const double pixels = points * scale;
    return std::isfinite(pixels) && pixels >= 1.0 && pixels <= maxTextureSize();
}

bool hasQcomExtension() { return Configuration::getInstance()->checkForGLExtension("GL_QCOM"); }

// Scripts pass these names: the file must land inside the writable folder.
bool isNameInsideWritableFolder(const std::string& name)
{
    // An empty name, a leading slash or backslash, or an embedded NUL byte are refused before the
    // segments are walked.
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find('\0') != std::string::npos)
        return false;
    // Walks the name segment by segment, splitting on either slash. Example: "a/../b" yields "a",
    // "..", "b" and is refused; "..." is allowed, since only a segment of exactly two dots fails.
    size_t start = 0;
    // The <= lets a trailing separator produce one final empty segment (start == size), which
    // compares unequal to ".." and ends the loop with start past the end.
    while (start <= name.size())
    {
        size_t stop = name.find_first_of("/\\", start);
        if (stop == std::string::npos)
            stop = name.size();
        if (name.compare(start, stop - start, "..") == 0 && stop - start == 2)
            return false;
        start = stop + 1;
    }
    return true;
}

} // namespace

// createWith receives the possibly null nothrow allocation and the init step, which reports
// failure by returning false.
RenderTexture* RenderTexture::create(int w, int h, Texture2DPixelFormat format, GLuint depthStencilFormat)
{
    return createWith(new (std::nothrow) RenderTexture(), [&](RenderTexture* ret) {
        return ret->initWithWidthAndHeight(w, h, format, depthStencilFormat);
    });
}

RenderTexture* RenderTexture::createWithNode(Node* node, float scale, Texture2DPixelFormat format,
                                             GLuint depthStencilFormat)
{
    TS_RETURN_IF(!node, nullptr, "RenderTexture::createWithNode : no node");
    return createWith(new (std::nothrow) RenderTexture(), [&](RenderTexture* ret) {
        // Remembering the node's content size turns on target-size mode, which draw checks through
        // a non-zero _targetSize.
        ret->_targetSize = node->getContentSize();
        Size size(ret->_targetSize.width * scale, ret->_targetSize.height * scale);
        // A scale within kScaleEpsilon of 1 is stored as exactly 1, so draw's scaled branch stays
        // off.
        ret->_autoScale = std::fabs(scale - 1.0f) > kScaleEpsilon ? scale : 1.0f;
        if (size.equals(Size::ZERO))
        {
            log("RenderTexture can not be created with zero size");
            // Example: a node of zero content size gets a 2 x 2 point texture instead of failing.
            size = Size(2, 2);
        }
        // Checked at scale 1 here, before the float-to-int casts below; initWithWidthAndHeight
        // then checks the content-scaled pixel size.
        TS_RETURN_IF(!usableSide(size.width, 1.0) || !usableSide(size.height, 1.0), false,
                     "RenderTexture::createWithNode : size %g x %g is not usable", size.width, size.height);
        if (!ret->initWithWidthAndHeight(static_cast<int>(size.width), static_cast<int>(size.height), format,
                                         depthStencilFormat))
            return false;
        // The node is added only after a successful init, so a failed create leaves it without
        // this parent.
        ret->addChild(node);
        return true;
    });
}

// Unwinds any open begins first, then drops queued commands, and only then deletes GL objects
// through destroy.
RenderTexture::~RenderTexture()
{
    // A begin left open would leave the renderer filling a queue nobody draws.
    Renderer* renderer = _director ? _director->getRenderer() : nullptr;
    // Each open begin pushed one render group and one matrix of each stack; they are popped in the
    // reverse of begin's push order.
    for (; _beginDepth > 0; --_beginDepth)
    {
        if (renderer)
            renderer->popGroup();
        _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    }
    // Commands a script queued (begin, clear, save...) and no render has drawn
    // yet point into this node: the renderer must not reach them. What else is
    // queued goes with them (at most one frame's drawing).
    if (renderer && _queued && _queuedAtRender == renderer->getRenderCount())
    {
        log("%s", "RenderTexture : destroyed with commands still queued; the queued drawing is dropped");
        renderer->clean();
    }
    // false: the sprite is released at once rather than autoreleased, since the node itself is
    // going away.
    destroy(false);
}

// Every command this node hands to the renderer goes through here so _queuedAtRender stays current
// for the destructor.
void RenderTexture::queue(Renderer* renderer, RenderCommand* command)
{
    _queued = true;
    _queuedAtRender = renderer->getRenderCount();
    renderer->addCommand(command);
}

// _texture is not released here: after a successful init the sprite holds the only reference, and
// the failure paths in init release it themselves before calling this.
void RenderTexture::destroy(bool autoreleaseSprite)
{
    if (_sprite)
    {
        Sprite* sprite = _sprite;
        // Cleared before removeChild so nothing reached through the removal sees the sprite still
        // set.
        _sprite = nullptr;
        // A re-created texture gets a new sprite: the old one must not stay on show.
        if (sprite->getParent() == this)
            removeChild(sprite, true);
        // recreate and a repeated init pass true, so the release is deferred through autorelease
        // rather than done immediately; the destructor passes false.
        if (autoreleaseSprite)
            sprite->autorelease();
        else
            sprite->release();
    }
    if (_textureCopy)
    {
        if (autoreleaseSprite)
            _textureCopy->autorelease();
        else
            _textureCopy->release();
        _textureCopy = nullptr;
    }
    _texture = nullptr;
    if (_FBO)
    {
        glDeleteFramebuffers(1, &_FBO);
        _FBO = 0;
    }
    if (_depthRenderBuffer)
    {
        glDeleteRenderbuffers(1, &_depthRenderBuffer);
        _depthRenderBuffer = 0;
    }
}

// Width and height are in points; the GL objects are made at those sizes times the director's
// content scale factor.
bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2DPixelFormat format, GLuint depthStencilFormat)
{
    // Rejects non-positive sizes before usableSide, whose lower bound applies to the scaled pixel
    // size only.
    TS_RETURN_IF(w <= 0 || h <= 0, false, "RenderTexture::initWithWidthAndHeight : size %d x %d is not usable", w, h);
    const float scale = _director->getContentScaleFactor();
    TS_RETURN_IF(!usableSide(w, scale) || !usableSide(h, scale), false,
                 "RenderTexture::initWithWidthAndHeight : size %d x %d is not usable", w, h);
    // Called again on a live render texture: its GL names and sprite go first.
    if (_FBO || _sprite)
        destroy(true);

    // _fullRect and _rtTextureRect stay in points, _fullviewPort is in pixels; onBegin derives the
    // viewport from their ratio.
    _fullRect = _rtTextureRect = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
    // Example: 100 x 50 points at scale 2 become 200 x 100 pixels.
    w = static_cast<int>(w * scale);
    h = static_cast<int>(h * scale);
    _fullviewPort = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));

    // Saved so the frame buffer bound before init can be rebound once the new one has been set up.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);

    int powW = w;
    int powH = h;
    if (!Configuration::getInstance()->supportsNPOT())
    {
        // Without NPOT support the storage is padded: 200 x 100 pixels become 256 x 128, while the
        // texture's content size below stays 200 x 100.
        powW = ccNextPOT(w);
        powH = ccNextPOT(h);
    }

    // Four bytes per pixel over the padded size: 256 x 128 x 4 = 131072 zeroed bytes, so the new
    // texture starts fully transparent.
    const size_t dataLen = static_cast<size_t>(powW) * static_cast<size_t>(powH) * 4;
    void* data = ccMalloc(dataLen);
    if (!data)
        return false;
    std::memset(data, 0, dataLen);
    _pixelFormat = format;

    const Size contentSize(static_cast<float>(w), static_cast<float>(h));
    // Shared by the texture and its copy, so both get the same format, padded size and content
    // size; a texture whose initWithData fails is released and null returned.
    auto makeTexture = [&]() -> Texture2D* {
        auto* texture = new (std::nothrow) Texture2D();
        if (texture &&
            !texture->initWithData(data, static_cast<ssize_t>(dataLen), _pixelFormat, powW, powH, contentSize))
        {
            texture->release();
            texture = nullptr;
        }
        return texture;
    };
    _texture = makeTexture();
    if (!_texture)
    {
        ccFree(data);
        return false;
    }

    GLint oldRBO = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);
    // The copy exists only with the GL_QCOM extension; clearTextureCopy clears it before each
    // pass.
    if (hasQcomExtension())
    {
        _textureCopy = makeTexture();
        if (!_textureCopy)
        {
            _texture->release();
            _texture = nullptr;
            ccFree(data);
            return false;
        }
    }

    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    // The colour texture is attached while the new frame buffer is bound; it is attached at mip
    // level 0.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);

    if (depthStencilFormat != 0)
    {
        _depthAndStencilFormat = depthStencilFormat;
        // The render buffer gets the same padded size as the texture so the attachments match.
        setupDepthAndStencil(powW, powH);
    }

    // A format the driver cannot render into gives a target that draws nothing.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    ccFree(data);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        log("RenderTexture::initWithWidthAndHeight : the frame buffer is not complete (status 0x%04x)",
            static_cast<unsigned>(status));
        // Clear GL errors a refused render-buffer format left behind.
        while (glGetError() != GL_NO_ERROR)
        {}
        // The texture is released here because no sprite holds it yet; destroy then deletes the
        // frame buffer, render buffer and any copy.
        _texture->release();
        _texture = nullptr;
        destroy(false);
        return false;
    }

    _texture->setAntiAliasTexParameters();
    if (_textureCopy)
        _textureCopy->setAntiAliasTexParameters();

    // The sprite holds the texture from here on.
    setSprite(Sprite::createWithTexture(_texture));
    // Drops the reference taken at creation: from here the sprite owns the texture and _texture
    // only points at it.
    _texture->release();
    if (!_sprite)
    {
        _texture = nullptr;
        destroy(false);
        return false;
    }
    _sprite->setAnchorPoint(Vec2(0, 0));
    // Flipped because the texture's rows are stored bottom first.
    _sprite->setFlippedY(true);
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    _sprite->setOpacityModifyRGB(true);

    // Init always leaves auto draw off; recreate saves and restores the caller's setting around
    // this.
    _autoDraw = false;
    addChild(_sprite);
    return true;
}

void RenderTexture::setupDepthAndStencil(int powW, int powH)
{
    glGenRenderbuffers(1, &_depthRenderBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, _depthAndStencilFormat, powW, powH);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
    // Only the packed depth-stencil format is attached as the stencil buffer as well; other
    // formats give depth only.
    if (_depthAndStencilFormat == GL_DEPTH24_STENCIL8_OES)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
}

void RenderTexture::setSprite(Sprite* sprite)
{
    // Retaining before releasing keeps a sprite alive when it is set again over itself.
    if (sprite)
        sprite->retain();
    if (_sprite)
        _sprite->release();
    _sprite = sprite;
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport)
{
    // Only the origin of _rtTextureRect changes; its size remains the one init gave. Example:
    // rtBegin (100, 200), fullRect 1000 x 800 points at origin, fullViewport 2000 x 1600 make
    // onBegin set the viewport at (-200, -400), size 2000 x 1600.
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullviewPort = fullViewport;
}

// --- re-creation -----------------------------------------------------------------------

bool RenderTexture::recreate(float width, float height)
{
    // Validated before destroy, so a refused size keeps the current texture, sprite and frame
    // buffer.
    TS_RETURN_IF(!usableSide(width, _director->getContentScaleFactor()) ||
                     !usableSide(height, _director->getContentScaleFactor()),
                 false, "RenderTexture : size %g x %g is not usable, the texture is kept", width, height);
    destroy(true);
    // initWithWidthAndHeight turns auto draw off; the caller's setting is carried across it.
    const bool autoDraw = _autoDraw;
    const bool ok =
        initWithWidthAndHeight(static_cast<int>(width), static_cast<int>(height), _pixelFormat, _depthAndStencilFormat);
    _autoDraw = autoDraw;
    return ok;
}

void RenderTexture::setAutoScale(float autoScale)
{
    // A change smaller than kScaleEpsilon is ignored and causes no re-creation.
    if (std::fabs(_autoScale - autoScale) <= kScaleEpsilon)
        return;
    // Nothing to re-create at a scale yet: the factor waits for a target size.
    if (_targetSize.equals(Size::ZERO))
    {
        // Only this branch validates the scale itself; with a target size recreate refuses
        // non-finite or non-positive results through usableSide.
        TS_RETURN_VOID_IF(!std::isfinite(autoScale) || autoScale <= 0.0f,
                          "RenderTexture::setAutoScale : scale %g is not usable", autoScale);
        _autoScale = autoScale;
        return;
    }
    // The new scale is stored only when re-creation succeeds, so _autoScale always matches the
    // texture made. Example: target 300 x 200 at scale 0.5 gives a 150 x 100 point texture.
    if (recreate(_targetSize.width * autoScale, _targetSize.height * autoScale))
        _autoScale = autoScale;
}

void RenderTexture::setTargetSize(int w, int h)
{
    const Size size(static_cast<float>(w), static_cast<float>(h));
    // The size is compared before validation, so repeating the current size is a silent no-op.
    if (size.equals(_targetSize))
        return;
    TS_RETURN_VOID_IF(w <= 0 || h <= 0, "RenderTexture::setTargetSize : size %d x %d is not usable", w, h);
    // The target is stored only after a successful re-creation at target x auto scale.
    if (recreate(size.width * _autoScale, size.height * _autoScale))
        _targetSize = size;
}

// --- begin and end ---------------------------------------------------------------------

// Fits the current projection to the texture: window points map onto the texture's pixels.
static void fitProjectionToTexture(Director* director, Texture2D* texture)
{
    // Re-applies the director's current projection first, so the fit below starts from it.
    director->setProjection(director->getProjection());
    if (!texture)
        return;
    // Example: a 960 x 640 pixel window and a 480 x 320 pixel texture give ratios 2 and 2, so an
    // orthographic box of -0.5 to 0.5 on both axes is multiplied onto the projection.
    const Size size = director->getWinSizeInPixels();
    const Size& texSize = texture->getContentSizeInPixels();
    const float widthRatio = size.width / texSize.width;
    const float heightRatio = size.height / texSize.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio, 1.0f / heightRatio,
                                      -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
}

void RenderTexture::begin()
{
    // Only after a failed re-creation: drawing would reach whatever target is bound.
    TS_RETURN_VOID_IF(!_FBO, "RenderTexture::begin : no frame buffer");
    // A second begin would put the group into its own queue: drawing it would
    // never end.
    TS_RETURN_VOID_IF(_beginDepth > 0, "RenderTexture::begin : %s", "already begun; end first");
    // Matrices are recorded here, at queue time, because onBegin runs later during rendering and
    // loads these copies.
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    _projectionMatrix = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _transformMatrix = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    if (!_keepMatrix)
        fitProjectionToTexture(_director, _texture);

    Renderer* renderer = _director->getRenderer();
    // The group command goes into the current queue; after pushGroup every command queued until
    // end lands in the group's own queue.
    _groupCommand.init(_globalZOrder);
    queue(renderer, &_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    // Queued first inside the group, so the frame buffer is bound and the viewport set before
    // anything drawn in the pass.
    _beginCommand.init(_globalZOrder);
    _beginCommand.func = [this] { onBegin(); };
    queue(renderer, &_beginCommand);
    ++_beginDepth;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    // Colour only: the depth and stencil values passed are ignored because the flags leave those
    // buffers out.
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The clear values are stored on the node and read by onClear at render time, so a later set
// before rendering changes what this clear uses.
void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags)
{
    setClearColor(Color4F(r, g, b, a));
    setClearDepth(depthValue);
    setClearStencil(stencilValue);
    setClearFlags(flags);
    begin();
    // No pass (no frame buffer): the clear would reach whatever target is bound.
    if (_beginDepth == 0)
        return;
    // Queued right after begin's own command, so the clear runs inside the pass, before anything
    // visited afterwards.
    _beginWithClearCommand.init(_globalZOrder);
    _beginWithClearCommand.func = [this] { onClear(); };
    queue(_director->getRenderer(), &_beginWithClearCommand);
}

void RenderTexture::end()
{
    // Scripts may call end alone: there is nothing of ours to pop then.
    if (_beginDepth <= 0)
        return;
    // The end command is queued into the group before popGroup, so onEnd runs last within the pass
    // and restores the old frame buffer.
    --_beginDepth;
    _endCommand.init(_globalZOrder);
    _endCommand.func = [this] { onEnd(); };
    Renderer* renderer = _director->getRenderer();
    queue(renderer, &_endCommand);
    renderer->popGroup();
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
}

// Both end only the pass they began: inside a pass a script opened, they clear
// and leave it open.
void RenderTexture::clear(float r, float g, float b, float a)
{
    // Example: outside a pass depth goes 0 to 1 and the pass is ended here; inside a script's pass
    // begin is refused, depth stays 1, and the clear lands in the open pass.
    const int depth = _beginDepth;
    beginWithClear(r, g, b, a);
    if (_beginDepth > depth)
        end();
}

void RenderTexture::clearDepth(float depthValue)
{
    setClearDepth(depthValue);
    const int depth = _beginDepth;
    begin();
    // Zero means begin was refused for lack of a frame buffer; then nothing is queued.
    if (_beginDepth == 0)
        return;
    _clearDepthCommand.init(_globalZOrder);
    _clearDepthCommand.func = [this] { onClearDepth(); };
    queue(_director->getRenderer(), &_clearDepthCommand);
    if (_beginDepth > depth)
        end();
}

void RenderTexture::clearStencil(int stencilValue)
{
    // Runs immediately on the currently bound frame buffer and restores the previous stencil clear
    // value; the stencil write mask is not touched.
    GLint oldStencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(oldStencil);
}

// --- render-time callbacks -----------------------------------------------------------

void RenderTexture::clearTextureCopy()
{
    // Expects this node's frame buffer to be bound; callers bind it first.
    if (!_textureCopy || !_texture)
        return;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The main texture is reattached so the pass draws into it, not into the copy.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
}

void RenderTexture::onBegin()
{
    // The matrices current at render time are saved for onEnd and replaced by those recorded in
    // begin.
    _oldProjMatrix = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _projectionMatrix);
    _oldTransMatrix = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _transformMatrix);

    if (!_keepMatrix)
        fitProjectionToTexture(_director, _texture);

    // Pixels per point of the virtual viewport, used to place the viewport origin in pixels.
    const Vec2 viewportScale(_fullviewPort.size.width / _fullRect.size.width,
                             _fullviewPort.size.height / _fullRect.size.height);
    const float viewportX = (_fullRect.origin.x - _rtTextureRect.origin.x) * viewportScale.x;
    const float viewportY = (_fullRect.origin.y - _rtTextureRect.origin.y) * viewportScale.y;
    glGetIntegerv(GL_VIEWPORT, _oldViewport);
    glViewport(static_cast<GLint>(viewportX), static_cast<GLint>(viewportY),
               static_cast<GLsizei>(_fullviewPort.size.width), static_cast<GLsizei>(_fullviewPort.size.height));

    // Saved at render time rather than reused from init, so onEnd rebinds whatever was bound when
    // the pass started.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    clearTextureCopy();
}

void RenderTexture::onEnd()
{
    // Restores in the reverse of onBegin: frame buffer, viewport, then both matrices.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    glViewport(_oldViewport[0], _oldViewport[1], _oldViewport[2], _oldViewport[3]);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
}

void RenderTexture::onClear()
{
    // Each value is saved only for the buffers in _clearFlags, and only those are restored
    // afterwards.
    GLfloat oldClearColor[4] = {0, 0, 0, 0};
    GLfloat oldDepthClearValue = 0;
    GLint oldStencilClearValue = 0;
    GLboolean oldDepthWrite = GL_FALSE;

    if (_clearFlags & GL_COLOR_BUFFER_BIT)
    {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClearColor);
        glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    }
    if (_clearFlags & GL_DEPTH_BUFFER_BIT)
    {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
        glClearDepthf(_clearDepth);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthWrite);
        // Depth writes are forced on because a masked depth buffer is not cleared; the previous
        // mask is put back after the clear.
        glDepthMask(GL_TRUE);
    }
    if (_clearFlags & GL_STENCIL_BUFFER_BIT)
    {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencilClearValue);
        glClearStencil(_clearStencil);
    }

    // With the default flags of 0 nothing is cleared.
    glClear(_clearFlags);

    if (_clearFlags & GL_COLOR_BUFFER_BIT)
        glClearColor(oldClearColor[0], oldClearColor[1], oldClearColor[2], oldClearColor[3]);
    if (_clearFlags & GL_DEPTH_BUFFER_BIT)
    {
        glClearDepthf(oldDepthClearValue);
        glDepthMask(oldDepthWrite);
    }
    if (_clearFlags & GL_STENCIL_BUFFER_BIT)
        glClearStencil(oldStencilClearValue);
}

void RenderTexture::onClearDepth()
{
    GLfloat oldDepthClearValue = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
    // The renderer leaves depth writes off, and a masked depth buffer is not cleared.
    GLboolean oldDepthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthWrite);
    glDepthMask(GL_TRUE);
    glClearDepthf(_clearDepth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(oldDepthClearValue);
    glDepthMask(oldDepthWrite);
}

// --- visit and draw --------------------------------------------------------------------

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    // Children are not visited here; only draw renders them, into the texture.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_sprite)
        _sprite->visit(renderer, _modelViewTransform, flags);
    // draw queues the pass that renders the children into the texture, after the sprite showing
    // the texture has been queued.
    if (isVisitableByVisitingCamera())
        draw(renderer, _modelViewTransform, flags);
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Without auto draw, or with no frame buffer after a failed re-creation, the node only shows
    // its sprite.
    if (!_autoDraw || !_FBO)
        return;
    begin();

    // Clears with the node's current clear settings before any child is drawn.
    _clearCommand.init(_globalZOrder);
    _clearCommand.func = [this] { onClear(); };
    queue(renderer, &_clearCommand);

    sortAllChildren();
    const bool targetMode = !_targetSize.equals(Size::ZERO);
    // A child's visit may change the children (scripts): walk a retained copy.
    const Vector<Node*> children = _children;
    for (Node* child : children)
    {
        // The sprite shows the texture and must not be drawn into it.
        if (child == _sprite)
            continue;
        if (!targetMode)
        {
            child->visit(renderer, transform, flags);
            continue;
        }
        const Vec2 savedPosition = child->getPosition();
        const Vec2 anchor = child->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : child->getAnchorPoint();
        const Size& size = child->getContentSize();
        // Moves the child's anchor point so its bottom-left corner lands at the texture origin.
        // Example: anchor (0.5, 0.5), content 100 x 80, auto scale 2 give position (100, 80).
        child->setPosition(anchor.x * size.width * _autoScale, anchor.y * size.height * _autoScale);
        const bool scaled = std::fabs(_autoScale - 1.0f) > kScaleEpsilon;
        float savedScale = 1.0f;
        if (scaled)
        {
            savedScale = child->getScale();
            child->setScale(savedScale * _autoScale);
        }
        child->visit();
        // Position and scale are restored after the visit, so the child's own values are unchanged
        // outside the pass.
        child->setPosition(savedPosition);
        if (scaled)
            child->setScale(savedScale);
    }

    end();
}

void RenderTexture::drawOnce(bool flushOnly)
{
    Renderer* renderer = _director->getRenderer();
    // Rendering again from inside a render would clear the queues being drawn.
    TS_RETURN_VOID_IF(renderer->isRendering(), "RenderTexture::drawOnce : called while the renderer draws, ignored");
    if (!flushOnly)
    {
        const bool autoDraw = _autoDraw;
        // Auto draw is forced on for this one draw and the previous setting restored.
        _autoDraw = true;
        Node::draw();
        _autoDraw = autoDraw;
    }
    // Renders at once whatever the renderer has queued, so the texture is ready when drawOnce
    // returns.
    renderer->render();
}

// --- read-back and saving ----------------------------------------------------------

Image* RenderTexture::newImage(bool flipImage)
{
    if (!_texture)
        return nullptr;
    // Reads the content size in pixels, not the padded storage size, so padding never reaches the
    // image.
    const Size& size = _texture->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);

    auto* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t bytes = rowBytes * static_cast<size_t>(height);
    auto* buffer = static_cast<unsigned char*>(ccMalloc(bytes));
    // On a failed allocation the image is returned empty, as the header describes.
    if (!buffer)
        return image;
    auto* tempData = static_cast<unsigned char*>(ccMalloc(bytes));
    if (!tempData)
    {
        ccFree(buffer);
        return image;
    }

    // Binds this node's frame buffer for the read and restores the previous binding afterwards.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    clearTextureCopy();
    // Alignment 1 makes each row exactly width x 4 bytes, matching rowBytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, tempData);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));

    unsigned char* kept = tempData;
    if (flipImage)
    {
        // glReadPixels returns the bottom row first; copying row height - 1 - i into row i puts
        // the top row first.
        for (int i = 0; i < height; ++i)
            std::memcpy(buffer + static_cast<size_t>(i) * rowBytes,
                        tempData + static_cast<size_t>(height - 1 - i) * rowBytes, rowBytes);
        ccFree(tempData);
        kept = buffer;
    }
    else
    {
        ccFree(buffer);
    }
    // On success the image takes the buffer without copying; only on failure is it freed here.
    if (!image->initWithRawDataNoCopy(kept, static_cast<ssize_t>(bytes), width, height, 8))
        ccFree(kept);
    return image;
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, SaveCallback callback)
{
    std::string lower = fileName;
    // Matching is on a lowercase copy and anywhere in the name. Example: "Shot.PNG.jpg" picks PNG
    // because ".png" is tested first.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".png") != std::string::npos)
        return saveToFile(fileName, Image::Format::PNG, isRGBA, std::move(callback));
    if (lower.find(".jpg") != std::string::npos)
    {
        if (isRGBA)
            log("RGBA is not supported for JPG format.");
        return saveToFile(fileName, Image::Format::JPG, false, std::move(callback));
    }
    log("Only PNG and JPG format are supported now!");
    // A name with neither extension is still saved, as JPEG without alpha.
    return saveToFile(fileName, Image::Format::JPG, false, std::move(callback));
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format format, bool isRGBA, SaveCallback callback)
{
    // Only names passing isNameInsideWritableFolder are accepted; the writable path is prefixed
    // afterwards.
    TS_RETURN_IF(!isNameInsideWritableFolder(fileName), false,
                 "RenderTexture::saveToFile : %s is not a file name inside the writable folder", fileName.c_str());
    if (format == Image::Format::JPG && isRGBA)
        log("RGBA is not supported for JPG format");

    // Saves whose frame was drawn without them (their command was dropped) are stale.
    const unsigned int frame = _director->getTotalFrames();
    // Entries from an earlier frame belong to commands that rendering dropped; removing them keeps
    // the front matched to the next command run.
    while (!_pendingSaves.empty() && _pendingSaves.front().frame != frame)
        _pendingSaves.pop_front();
    // Each call adds its own entry, so two saves in one frame keep separate paths and callbacks
    // while sharing one command.
    _pendingSaves.push_back(
        PendingSave{FileUtils::getInstance()->getWritablePath() + fileName, isRGBA, std::move(callback), frame});

    _saveToFileCommand.init(_globalZOrder);
    _saveToFileCommand.func = [this] { onSaveToFile(); };
    queue(_director->getRenderer(), &_saveToFileCommand);
    // An idle-skipped frame would drop the command with the save.
    _director->setDirtyDraw();
    return true;
}

void RenderTexture::onSaveToFile()
{
    if (_pendingSaves.empty())
        return;
    // Entries are taken front first, matching the order in which the save commands were queued.
    PendingSave save = std::move(_pendingSaves.front());
    _pendingSaves.pop_front();
    // Rows top first, as image files expect.
    Image* image = newImage(true);
    if (image)
    {
        image->saveToFile(save.path, !save.isRGBA);
        image->release();
    }
    // The callback runs even when no image could be made, with the path the file would have had.
    if (save.callback)
        save.callback(this, save.path);
}

} // namespace tessera
