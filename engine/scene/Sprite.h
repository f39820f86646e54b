#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "core/BlendFunc.h"
#include "core/VertexTypes.h"
#include "core/math/Geometry.h"
#include "renderer/TrianglesCommand.h"
#include "scene/Node.h"
#include "scene/PolygonInfo.h"
#include "scene/TextureProtocol.h"

namespace tessera {

class DrawNode;
class GLProgramState;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// The node that shows a rectangle of a texture: a whole image, a rectangle
// of it (possibly stored turned 90 degrees clockwise), a sprite frame, or a
// polygon mesh. It draws itself with one triangles command, or, below a
// SpriteBatchNode, keeps its quad in the batch's atlas and lets the batch
// draw. It flips, stretches to its content size, draws as a nine-slice (a
// centre that stretches between borders that keep their size) and is tinted
// by the node colour and opacity.
//
// Layout: what a frame reads of a plain sprite (mode, texture and the quad in
// a compact form) follows Node's fields on two cache lines of its own; the
// full quad, the command, batch, nine-slice and file data come after.
class alignas(64) Sprite : public Node, public TextureProtocol
{
public:
    enum class RenderMode : int32_t
    {
        QUAD = 0,
        POLYGON = 1,
        SLICE9 = 2,
        QUAD_BATCHNODE = 3,
    };

    // Key of the 2 x 2 white texture shown by a sprite without texture.
    static const char* const CC_2x2_WHITE_IMAGE_KEY;
    static constexpr int INDEX_NOT_INITIALIZED = -1;

    // Autoreleased, or null when initialisation fails.
    static Sprite* create();
    // An image that cannot be loaded shows the placeholder image.
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* create(const PolygonInfo& info);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);

    // The image file through the texture cache (no placeholder).
    virtual void setTexture(const std::string& filename);
    // Retained; null shows the 2 x 2 white texture; unchanged while batched.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }

    virtual void setTextureRect(const Rect& rect);
    // The content size becomes the untrimmed size.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }

    // The nine-slice centre as fractions of the texture rect, y from the top;
    // (0, 0, 1, 1) is a plain quad. Only in QUAD and SLICE9 modes.
    virtual void setCenterRectNormalized(const Rect& rect);
    virtual Rect getCenterRectNormalized() const;
    // The same in points of the texture rect.
    virtual void setCenterRect(const Rect& rect);
    virtual Rect getCenterRect() const;

    // A null frame (or a name the cache does not hold) keeps the current one.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame last set, or a new one describing what is shown.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    // Shows frame `frameIndex` of the cached animation; an unknown name or
    // index keeps the current frame.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    // Batched: also true after a transform change not yet in the atlas.
    virtual bool isDirty() const { return _dirty || (_renderMode == RenderMode::QUAD_BATCHNODE && _transformUpdated); }
    virtual void setDirty(bool dirty) { _dirty = dirty; }

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithPolygon(const PolygonInfo& info);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    // Node overrides. The transform setters are Node's: a batched sprite
    // notices a changed transform by Node's own mark when the batch draws, so
    // moving a sprite touches nothing of Sprite.
    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void setIgnoreAnchorPointForPosition(bool value) override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateTransform() override;
    // Starts loading the lines updateTransform reads and writes for a sprite
    // of a batch: a batch node's loop asks it a few sprites ahead.
    void prefetchBatchUpdate() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&_children);
        __builtin_prefetch(&_parent);
        __builtin_prefetch(&_renderMode);
        __builtin_prefetch(&_textureAtlas);
        __builtin_prefetch(&_quad, 1);
        __builtin_prefetch(&_offsetPosition, 1);
    }
    void setOpacityModifyRGB(bool modify) override;
    void setGLProgramState(GLProgramState* glProgramState) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    bool init() override;

    // Non-virtual operations.
    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    // Mirrored top to bottom; render-texture contents are stored bottom-up.
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    // Corners top-left, bottom-left, top-right, bottom-right in node space.
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    RenderMode getRenderMode() const { return _renderMode; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }

    // What the draw submits: the quad, the nine-slice grid or a mesh.
    const PolygonInfo& getPolygonInfo() const { return _polyInfo; }
    // Copied; switches to POLYGON mode.
    void setPolygonInfo(const PolygonInfo& info);

    void setStretchEnabled(bool enabled);
    bool isStretchEnabled() const { return _stretchEnabled; }

    const std::string& getResourceName() const { return _fileName; }
    int getResourceType() const { return _fileType; }
    // Result of the last visibility test.
    bool isInsideBounds() const { return _insideBounds; }

    // Public for scripts' new.
    Sprite();

protected:
    ~Sprite() override;

    virtual void setTextureCoords(const Rect& rect);
    virtual void setTextureCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    virtual void setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);
    virtual void flipX();
    virtual void flipY();

    void updateColor() override;
    void updateStretchFactor();
    void updatePoly();
    // Writes the corner slices of a nine-slice into the 4 x 4 grid.
    void populateTriangle(int quadIndex, const V3F_C4B_T2F_Quad& quad);
    void freeSlice9Arrays();
    // After a transform setter: batched quads must be recomputed.
    void markBatchDirty();
    // The outline of the triangles drawn during a hierarchy pass.
    void updateDebugOutline();
    // After any write to _quad: its compact form is taken again when the quad
    // has that shape.
    void quadChanged();

    // Hot: what the draw of a plain sprite reads, two cache lines with the
    // quad in its compact form (the sprite is allocated on a line boundary).
    RenderMode _renderMode = RenderMode::QUAD;
    bool _insideBounds = true;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _dirty = false;
    bool _recursiveDirty = false;
    bool _shouldBeHidden = false;
    bool _stretchEnabled = true;
    // Batch mode: the quad's texture coordinates must be recomputed.
    bool _texCoordsDirty = true;
    // Batch mode: the quad was recomputed in the batch's current update pass.
    bool _batchQuadMoved = false;
    // _rectQuad gives back _quad exactly (see quadChanged).
    bool _rectQuadValid = false;
    // _debugDrawNode is set.
    bool _hasDebugOutline = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* _texture = nullptr;
    // Node's program state, mirrored here so that a draw reads one line less.
    GLProgramState* _drawProgramState = nullptr;
    RectQuad _rectQuad;
    // Batch mode: the atlas and the index end the draw's second line; the quad
    // and the geometry it is rebuilt from, when a sprite of a batch moves,
    // fill the two lines after it.
    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = INDEX_NOT_INITIALIZED;
    // Read by a draw only when _rectQuad cannot stand for it. Whatever writes
    // it calls quadChanged() afterwards.
    V3F_C4B_T2F_Quad _quad;
    // Geometry, read when the quad is rebuilt, and the batch node, which a
    // sprite of a batch asks whether it is its parent.
    Vec2 _offsetPosition;
    Rect _rect;
    SpriteBatchNode* _batchNode = nullptr;
    bool _rectRotated = false;
    DrawNode* _debugDrawNode = nullptr;
    TrianglesCommand _trianglesCommand;
    PolygonInfo _polyInfo;

    Rect _centerRectNormalized{0, 0, 1, 1};
    Vec2 _stretchFactor{1.0f, 1.0f};
    Size _originalContentSize;
    Vec2 _unflippedOffsetPositionFromCenter;

    // Batch mode.
    Mat4 _transformToBatch;

    // Rare.
    SpriteFrame* _spriteFrame = nullptr;
    V3F_C4B_T2F* _trianglesVertex = nullptr;
    unsigned short* _trianglesIndex = nullptr;
    int _fileType = 0;
    std::string _fileName;
};

} // namespace tessera
