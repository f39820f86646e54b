#pragma once

#include "core/Director.h"
#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

namespace tessera {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

// The four corners of one tile of a tiled grid.
struct Quad3
{
    Vec3 bl;
    Vec3 br;
    Vec3 tl;
    Vec3 tr;
};

// What both grid kinds share: a grid node's subtree is captured into the
// texture (beforeDraw .. afterDraw, run by the node's render commands) and
// drawn back through a mesh over the grid rectangle whose corners the grid
// actions move. Sizes are in tiles; the mesh arrays always match
// getGridSize(): a size they cannot take is refused and the old mesh kept.
class GridBase : public Ref
{
public:
    // Null when the texture, its frame buffer or the mesh cannot be made.
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    GridBase() = default;
    ~GridBase() override;

    // Captures into a new texture the window's size in pixels (raised to powers of two).
    bool initWithSize(const Size& gridSize);
    bool initWithSize(const Size& gridSize, const Rect& rect);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);
    // Rect::ZERO covers the texture's whole content size. Refused: no
    // texture, a size that is not whole and at least 1, a mesh the kind's
    // 16-bit indices cannot reach, a texture no frame buffer can draw into.
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit() {}
    // With a reuse count of 1 or more: the current vertices become the
    // original ones and the count falls by one.
    virtual void reuse() {}
    // Rebuilds the mesh for the grid size, rectangle, step and flip flag.
    virtual void calculateVertexPoints() {}

    bool isActive() const { return _active; }
    // Switching off re-applies the director's projection. Any change marks the frame.
    void setActive(bool active);
    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
    const Size& getGridSize() const { return _gridSize; }
    // Rebuilds the mesh at the new size with a step that fits the rectangle;
    // a size the mesh cannot take is refused (logged) and the old one kept.
    void setGridSize(const Size& gridSize);
    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }
    bool isTextureFlipped() const { return _isTextureFlipped; }
    // Rebuilds the mesh when the flag changes.
    void setTextureFlipped(bool flipped);
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& rect) { _gridRect = rect; }
    Texture2D* getTexture() const { return _texture; }
    Grabber* getGrabber() const { return _grabber; }

    // Render time: redirects drawing into the texture under a 2D projection
    // of the window in pixels.
    void beforeDraw();
    // Render time: restores the target, projection and view-port, then draws
    // the texture through the mesh.
    void afterDraw(Node* target);
    // Orthographic projection over the window in pixels, identity model-view.
    void set2DProjection();

    // A size whose columns and rows are whole numbers of at least 1.
    static bool isWholeGridSize(const Size& gridSize);

protected:
    // The mesh kinds call this from calculateVertexPoints when the arrays
    // cannot be built: the old ones stay and initWithSize / setGridSize fail.
    void refuseMesh() { _meshRefused = true; }

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    Texture2D* _texture = nullptr;
    Vec2 _step;
    Grabber* _grabber = nullptr;
    bool _isTextureFlipped = false;
    GLProgram* _shaderProgram = nullptr;
    Director::Projection _directorProjection = Director::Projection::DEFAULT;
    Rect _gridRect;
    // Set by the last calculateVertexPoints that could not build the mesh.
    bool _meshRefused = false;
};

} // namespace tessera
