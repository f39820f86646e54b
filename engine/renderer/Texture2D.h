#pragma once

#include "core/Ref.h"
#include "platform/GLHeaders.h"
#include "renderer/Texture2DPixelFormat.h"

namespace tessera {

// One GL ES 2D texture. This is the part that program states and commands ask
// of a texture: its GL name and the separate alpha texture of an ETC1 texture.
// Main (GL) thread only.
class Texture2D : public Ref
{
public:
    using PixelFormat = Texture2DPixelFormat;

    Texture2D();
    ~Texture2D() override;

    GLuint getName() const { return _name; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }

    // The ETC1 alpha texture, null when there is none.
    Texture2D* getAlphaTexture() const { return _alphaTexture; }
    // 0 without alpha texture.
    GLuint getAlphaTextureName() const;
    // Null does nothing; otherwise retains the new one, releases the old one and
    // marks the texture premultiplied.
    void setAlphaTexture(Texture2D* alphaTexture);

    // Holders that keep a texture take their reference through this one.
    void retain();

protected:
    GLuint _name = 0;
    bool _hasPremultipliedAlpha = false;
    Texture2D* _alphaTexture = nullptr;
};

} // namespace tessera
