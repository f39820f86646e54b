#pragma once

#include <string>

#include "core/Color.h"
#include "core/Ref.h"
#include "core/VertexTypes.h"
#include "platform/GLHeaders.h"

namespace tessera {

class Camera;
class CameraBackgroundColorBrush;
class CameraBackgroundDepthBrush;
class CameraBackgroundSkyBoxBrush;
class GLProgramState;
class TextureCube;

// What a camera clears its background with before the scene is visited for
// it. The base brush draws nothing; the others draw at once with GL calls,
// not through the render queues.
class CameraBackgroundBrush : public Ref
{
public:
    // Public for scripts' new: an object made this way starts uninitialised.
    CameraBackgroundBrush() = default;
    enum class BrushType
    {
        NONE = 0,
        DEPTH = 1,
        COLOR = 2,
        SKYBOX = 3,
    };

    static CameraBackgroundBrush* createNoneBrush();
    static CameraBackgroundDepthBrush* createDepthBrush(float depth = 0.0f);
    static CameraBackgroundColorBrush* createColorBrush(const Color4F& color, float depth);
    // The six faces: +x, -x, +y, -y, +z, -z; null when a face cannot be loaded.
    static CameraBackgroundSkyBoxBrush* createSkyboxBrush(const std::string& positiveX, const std::string& negativeX,
                                                          const std::string& positiveY, const std::string& negativeY,
                                                          const std::string& positiveZ, const std::string& negativeZ);

    ~CameraBackgroundBrush() override;
    virtual BrushType getBrushType() const { return BrushType::NONE; }
    virtual void drawBackground(Camera* camera);
    virtual bool isValid() { return true; }
    virtual bool init();

protected:
    GLProgramState* _glProgramState = nullptr;
};

// Writes one depth over the whole view-port; colour and stencil stay untouched.
class CameraBackgroundDepthBrush : public CameraBackgroundBrush
{
public:
    // Public for scripts' new: an object made this way starts uninitialised.
    CameraBackgroundDepthBrush() = default;
    static CameraBackgroundDepthBrush* create(float depth);

    ~CameraBackgroundDepthBrush() override;
    BrushType getBrushType() const override { return BrushType::DEPTH; }
    void drawBackground(Camera* camera) override;
    bool init() override;

    void setDepth(float depth) { _depth = depth; }

protected:
    void initBuffer();

    float _depth = 0.0f;
    GLboolean _clearColor = GL_FALSE;
    // Top left, bottom left, top right, bottom right.
    V3F_C4B_T2F_Quad _quad;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
};

// The depth brush drawing a colour too, blended over what is there.
class CameraBackgroundColorBrush : public CameraBackgroundDepthBrush
{
public:
    // Public for scripts' new: an object made this way starts uninitialised.
    CameraBackgroundColorBrush() = default;
    static CameraBackgroundColorBrush* create(const Color4F& color, float depth);

    BrushType getBrushType() const override { return BrushType::COLOR; }
    void drawBackground(Camera* camera) override;
    bool init() override;

    void setColor(const Color4F& color);

protected:
    Color4F _color;
};

// A cube map drawn around the camera.
class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush
{
public:
    // Public for scripts' new: an object made this way starts uninitialised.
    CameraBackgroundSkyBoxBrush() = default;
    static CameraBackgroundSkyBoxBrush* create(const std::string& positiveX, const std::string& negativeX,
                                               const std::string& positiveY, const std::string& negativeY,
                                               const std::string& positiveZ, const std::string& negativeZ);
    // Without a texture.
    static CameraBackgroundSkyBoxBrush* create();

    ~CameraBackgroundSkyBoxBrush() override;
    BrushType getBrushType() const override { return BrushType::SKYBOX; }
    void drawBackground(Camera* camera) override;
    // The actived flag.
    bool isValid() override { return _actived; }
    bool init() override;
    virtual void setTextureValid(bool valid) { _textureValid = valid; }

    // Retained.
    void setTexture(TextureCube* texture);
    bool isActived() const { return _actived; }
    void setActived(bool actived) { _actived = actived; }

protected:
    void initBuffer();

    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    TextureCube* _texture = nullptr;
    bool _actived = true;
    bool _textureValid = true;
};

} // namespace tessera
