#pragma once

#include <deque>
#include <functional>
#include <string>

#include "platform/GLHeaders.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/Texture2DPixelFormat.h"
#include "scene/Node.h"

namespace tessera {

class Sprite;
class Texture2D;

// A node with an off-screen frame buffer whose colour attachment is a texture,
// optionally with a depth (or packed depth-stencil) render buffer. Everything
// visited between begin and end is queued into the node's own render queue
// and drawn into the texture when the renderer renders; with auto draw on, the
// node renders its own children into the texture every frame. A sprite of its
// own shows the texture; newImage reads the pixels back and saveToFile writes
// them into the writable folder.
//
// Target-size mode (createWithNode, setTargetSize): the texture is made at a
// logical size times the auto scale, and auto draw draws each child moved to
// the texture's origin and scaled by the auto scale.
class RenderTexture : public Node
{
public:
    typedef std::function<void(RenderTexture*, const std::string&)> SaveCallback;

    // Width and height in points; null when the frame buffer cannot be made.
    static RenderTexture* create(int w, int h, Texture2DPixelFormat format = Texture2DPixelFormat::RGBA8888,
                                 GLuint depthStencilFormat = 0);
    // A texture of the node's content size times `scale`, the node as its
    // only child besides the sprite, in target-size mode.
    static RenderTexture* createWithNode(Node* node, float scale,
                                         Texture2DPixelFormat format = Texture2DPixelFormat::RGBA8888,
                                         GLuint depthStencilFormat = 0);

    bool initWithWidthAndHeight(int w, int h, Texture2DPixelFormat format, GLuint depthStencilFormat = 0);

    // Between begin and end the renderer's current queue is the node's own;
    // every begin needs its end in the same frame (both touch the matrix
    // stacks). An end without a begin does nothing.
    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    virtual void clearDepth(float depthValue);
    // Immediate: clears the stencil of whatever frame buffer is bound now.
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);

    void clear(float r, float g, float b, float a);

    // The texture's pixels as a new RGBA image owned by the caller, rows top
    // first when `flipImage`; null without a texture, an image without pixels
    // when memory runs out.
    Image* newImage(bool flipImage = true);

    // `fileName` is relative to the writable folder: absolute names and ".."
    // segments are refused (false). The file is written when the renderer
    // reaches the command, then the callback runs with the full path. The
    // first form picks PNG for a name containing ".png", JPEG otherwise.
    bool saveToFile(const std::string& fileName, bool isRGBA = true, SaveCallback callback = nullptr);
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    SaveCallback callback = nullptr);

    Sprite* getSprite() const { return _sprite; }
    // Retains the new sprite, then releases the old one.
    void setSprite(Sprite* sprite);
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool isAutoDraw) { _autoDraw = isAutoDraw; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearFlags(GLbitfield clearFlags) { _clearFlags = clearFlags; }

    float getAutoScale() const { return _autoScale; }
    // Both re-create the texture at target size x auto scale (auto draw kept);
    // an unusable size is refused and the current texture kept. Without a
    // target size the auto scale is only stored.
    void setAutoScale(float autoScale);
    void setTargetSize(int w, int h);
    const Size& getTargetSize() const { return _targetSize; }

    // False: draws the children into the texture once and renders at once;
    // true: only renders what is already queued. Refused while the renderer draws.
    void drawOnce(bool flushOnly = false);

    // Drops the sprite (and takes it out of the children), the texture copy
    // and the GL names.
    void destroy(bool autoreleaseSprite);

    // Draws the sprite only: the children are what gets rendered into the texture.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Public for scripts' new.
    RenderTexture() = default;

protected:
    ~RenderTexture() override;

    // Re-creation at target size x auto scale; false when refused.
    bool recreate(float width, float height);
    void setupDepthAndStencil(int powW, int powH);
    // The extension's tiled renderer wants the copy cleared before drawing.
    void clearTextureCopy();
    // Queues a command of this node and notes that the renderer holds it.
    void queue(Renderer* renderer, RenderCommand* command);
    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    void onSaveToFile();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    GLint _oldFBO = 0;
    Texture2D* _texture = nullptr;
    Texture2D* _textureCopy = nullptr;
    Texture2DPixelFormat _pixelFormat = Texture2DPixelFormat::RGBA8888;
    GLuint _depthAndStencilFormat = 0;
    GLbitfield _clearFlags = 0;
    Color4F _clearColor;
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;
    float _autoScale = 1.0f;
    Size _targetSize;
    Sprite* _sprite = nullptr;
    // Begins not yet ended: end pops only what a begin pushed.
    int _beginDepth = 0;
    // The renderer's render count when this node last queued a command: while
    // it has not moved on, the renderer holds pointers to this node's commands.
    unsigned int _queuedAtRender = 0;
    bool _queued = false;
    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    CustomCommand _saveToFileCommand;
    // One entry per queued save: a second save in the same frame keeps its own
    // path and callback (the command is reused and runs once per add).
    struct PendingSave
    {
        std::string path;
        bool isRGBA;
        SaveCallback callback;
        unsigned int frame;
    };
    std::deque<PendingSave> _pendingSaves;
    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;
    GLint _oldViewport[4] = {0, 0, 0, 0};
};

} // namespace tessera
