/*
 * Shared setup and render-time plumbing for both grid kinds. initWithSize picks or makes the
 * texture, sets the rectangle and step, makes a Grabber to capture into it, and asks the subclass
 * to build its mesh. A refusal from calculateVertexPoints (seen through _meshRefused) or a failed
 * grab makes init return false. At render time beforeDraw saves the director's projection,
 * switches to a 2D pixel projection and viewport, and starts the capture. afterDraw ends the
 * capture, restores the projection and viewport, binds the texture and runs beforeBlit, blit and
 * afterBlit in that order.
 */
#include "scene/GridBase.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/Utils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "scene/Camera.h"
#include "scene/GridGrabber.h"

namespace tessera {

GridBase* GridBase::create(const Size& gridSize)
{
    return createWith(new (std::nothrow) GridBase(), [&](GridBase* grid) { return grid->initWithSize(gridSize); });
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return createWith(new (std::nothrow) GridBase(),
                      [&](GridBase* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

GridBase::~GridBase()
{
    if (_texture)
        _texture->release();
    if (_grabber)
        _grabber->release();
}

bool GridBase::isWholeGridSize(const Size& gridSize)
{
    // 2.0 passes. 2.5, 0.0, NaN and infinity fail.
    const auto whole = [](float v) { return std::isfinite(v) && v >= 1.0f && std::floor(v) == v; };
    return whole(gridSize.width) && whole(gridSize.height);
}

bool GridBase::initWithSize(const Size& gridSize) { return initWithSize(gridSize, Rect::ZERO); }

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return initWithSize(gridSize, texture, flipped, Rect::ZERO);
}

bool GridBase::initWithSize(const Size& gridSize, const Rect& rect)
{
    const Size window = Director::getInstance()->getWinSizeInPixels();
    // Checked before the casts: a window of no size (no view yet) has no texture.
    TS_RETURN_IF(
        !(window.width >= 1.0f && window.height >= 1.0f && window.width <= 65536.0f && window.height <= 65536.0f),
        false, "tessera: Grid: error creating texture");
    // A 960 x 640 window gets a 1024 x 1024 texture.
    const int width = ccNextPOT(static_cast<int>(static_cast<unsigned int>(window.width)));
    const int height = ccNextPOT(static_cast<int>(static_cast<unsigned int>(window.height)));

    // The product is computed in size_t because a 65536 x 65536 x 4 byte count would overflow an
    // int.
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // calloc gives a zeroed image, so the texture starts with all channels at zero.
    void* data = std::calloc(length, 1);
    TS_RETURN_IF(!data, false, "tessera: Grid: not enough memory.");

    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
    {
        ccFree(data);
        log("tessera: Grid: error creating texture");
        return false;
    }
    const bool uploaded = texture->initWithData(data, static_cast<ssize_t>(length), Texture2DPixelFormat::RGBA8888,
                                                width, height, window);
    // The pixel buffer is freed on both paths once initWithData returns.
    ccFree(data);
    if (!uploaded)
    {
        texture->release();
        log("tessera: Grid: error creating texture");
        return false;
    }

    // The four-argument init retains the texture once its checks pass. Releasing here drops the
    // reference taken by new.
    const bool ok = initWithSize(gridSize, texture, false, rect);
    texture->release();
    return ok;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)
{
    TS_RETURN_IF(!texture, false, "tessera: Grid: no texture");
    TS_RETURN_IF(!isWholeGridSize(gridSize), false, "tessera: Grid: grid size %g x %g is not usable",
                 static_cast<double>(gridSize.width), static_cast<double>(gridSize.height));

    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;

    // Retaining before releasing the old texture keeps it alive when the same texture is passed in
    // again.
    texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
    _isTextureFlipped = flipped;

    if (rect.equals(Rect::ZERO))
        _gridRect = Rect(Vec2::ZERO, _texture->getContentSize());
    else
        _gridRect = rect;
    // A 480 x 320 rectangle on a 10 x 8 grid gives a step of 48 x 40.
    _step.x = _gridRect.size.width / _gridSize.width;
    _step.y = _gridRect.size.height / _gridSize.height;

    if (_grabber)
        _grabber->release();
    _grabber = new (std::nothrow) Grabber();
    GLenum status = GL_FRAMEBUFFER_UNSUPPORTED;
    // When the Grabber itself cannot be allocated, no grab is tried, and init still returns false
    // below.
    if (_grabber && !_grabber->grab(_texture, &status))
    {
        // Capturing would draw into whatever frame buffer is bound.
        log("tessera: Grid: the texture cannot be captured into (frame buffer status 0x%04x)",
            static_cast<unsigned>(status));
        _grabber->release();
        _grabber = nullptr;
    }

    _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    // The flag is cleared first so that only this build's refusal counts.
    _meshRefused = false;
    calculateVertexPoints();
    return _grabber != nullptr && !_meshRefused;
}

void GridBase::setActive(bool active)
{
    const bool changed = active != _active;
    _active = active;
    Director* director = Director::getInstance();
    // Passing the director's current projection back to it re-applies it.
    if (!active)
        director->setProjection(director->getProjection());
    // Whether the subtree shows through the mesh or plainly, the frame changes.
    if (changed)
        director->setDirtyDraw();
}

void GridBase::setGridSize(const Size& gridSize)
{
    TS_RETURN_VOID_IF(!isWholeGridSize(gridSize), "GridBase::setGridSize : grid size %g x %g is not usable",
                      static_cast<double>(gridSize.width), static_cast<double>(gridSize.height));
    // The same size changes nothing, so the mesh is not rebuilt.
    if (gridSize.width == _gridSize.width && gridSize.height == _gridSize.height)
        return;
    const Size oldSize = _gridSize;
    const Vec2 oldStep = _step;
    _gridSize = gridSize;
    _step.x = _gridRect.size.width / _gridSize.width;
    _step.y = _gridRect.size.height / _gridSize.height;
    _meshRefused = false;
    calculateVertexPoints();
    if (_meshRefused)
    {
        // The arrays still have the old size: so must the grid.
        _gridSize = oldSize;
        _step = oldStep;
        _meshRefused = false;
        return;
    }
    Director::getInstance()->setDirtyDraw();
}

void GridBase::setTextureFlipped(bool flipped)
{
    if (_isTextureFlipped == flipped)
        return;
    _isTextureFlipped = flipped;
    calculateVertexPoints();
}

void GridBase::set2DProjection()
{
    Director* director = Director::getInstance();
    const Size size = director->getWinSizeInPixels();
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    GL::setProjectionMatrixDirty();
}

void GridBase::beforeDraw()
{
    Director* director = Director::getInstance();
    // The director's projection is saved here because set2DProjection replaces it until afterDraw.
    _directorProjection = director->getProjection();
    set2DProjection();
    const Size size = director->getWinSizeInPixels();
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    if (_grabber)
        _grabber->beforeRender(_texture);
}

void GridBase::afterDraw(Node* /*target*/)
{
    // The capture ends before the projection and viewport are restored. The blit steps then draw
    // the captured texture.
    if (_grabber)
        _grabber->afterRender(_texture);
    Director* director = Director::getInstance();
    director->setProjection(_directorProjection);
    director->setViewport();
    const experimental::Viewport& viewport = Camera::getDefaultViewport();
    glViewport(static_cast<GLint>(viewport._left), static_cast<GLint>(viewport._bottom),
               static_cast<GLsizei>(viewport._width), static_cast<GLsizei>(viewport._height));
    GL::bindTexture2D(_texture ? _texture->getName() : 0);
    beforeBlit();
    blit();
    afterBlit();
}

} // namespace tessera
