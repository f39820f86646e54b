#pragma once

#include "platform/GLHeaders.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/Texture2DPixelFormat.h"
#include "scene/Node.h"

namespace tessera {

class Image;
class Sprite;
class Texture2D;

// A node with an off-screen frame buffer whose colour attachment is a texture,
// optionally with a depth (or packed depth-stencil) render buffer. Everything
// visited between begin and end is queued into the node's own render queue
// and drawn into the texture when the renderer renders. A sprite of its own
// shows the texture; newImage reads the pixels back. It offers creation,
// begin/end, the sprite and the read-back; no clearing, auto draw, target
// sizes or saving to files.
class RenderTexture : public Node
{
public:
    // Width and height in points; null when the frame buffer cannot be made.
    static RenderTexture* create(int w, int h, Texture2DPixelFormat format = Texture2DPixelFormat::RGBA8888,
                                 GLuint depthStencilFormat = 0);

    bool initWithWidthAndHeight(int w, int h, Texture2DPixelFormat format, GLuint depthStencilFormat = 0);

    // Between the two, the renderer's current queue is the node's own; every
    // begin needs its end in the same frame (both touch the matrix stacks).
    virtual void begin();
    virtual void end();

    // The texture's pixels as a new RGBA image owned by the caller, rows top
    // first when `flipImage`; null without a texture.
    Image* newImage(bool flipImage = true);

    Sprite* getSprite() const { return _sprite; }
    // Retains the new sprite, then releases the old one.
    void setSprite(Sprite* sprite);

    // Draws the sprite only: the children are what gets rendered into the texture.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    RenderTexture() = default;
    ~RenderTexture() override;

    void setupDepthAndStencil(int powW, int powH);
    void onBegin();
    void onEnd();
    // Drops the frame buffer, render buffer and sprite.
    void destroy();

    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    GLint _oldFBO = 0;
    Texture2D* _texture = nullptr;
    Texture2DPixelFormat _pixelFormat = Texture2DPixelFormat::RGBA8888;
    GLuint _depthAndStencilFormat = 0;
    Sprite* _sprite = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;
    GLint _oldViewport[4] = {0, 0, 0, 0};
};

} // namespace tessera
