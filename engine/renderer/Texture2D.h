#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

#include "core/FontDefinition.h"
#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "platform/GLHeaders.h"
#include "renderer/Texture2DPixelFormat.h"
#include "renderer/Texture2DPixelFormatInfo.h"

namespace tessera {

class GLProgram;
class Image;
class SpriteFrame;
class Vec2;

// One GL ES 2D texture: GL name, pixel format, size, texture-coordinate extents,
// filtering, premultiplied-alpha flag, the ETC1 alpha texture, nine-patch cap
// insets and the program that draws it plainly. Made from an Image, raw pixels
// or system-font text, converting pixels to the wanted format on the way.
// Every texture carries the time of its last retain through a Texture2D pointer,
// from which the texture cache measures how long nobody has taken it.
// Main (GL) thread only.
//
// Sources: Texture2D.cpp (uploads, queries, filtering, drawing, nine-patch),
// Texture2DConvert.cpp (pixel-format conversion), Texture2DText.cpp (text).
class Texture2D : public Ref
{
public:
    using PixelFormat = Texture2DPixelFormat;
    using PixelFormatInfo = Texture2DPixelFormatInfo;
    using PixelFormatInfoMap = Texture2DPixelFormatInfoMap;
    using LastRetainTime = std::chrono::steady_clock::time_point;

    struct _TexParams
    {
        GLuint minFilter;
        GLuint magFilter;
        GLuint wrapS;
        GLuint wrapT;
    };
    using TexParams = _TexParams;

    // The format of images with alpha and of text textures when none is asked for.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // Converts `dataLen` bytes of `originFormat` pixels to `format`. The result is the
    // format of *outData: when the conversion is not handled (logged), *outData is the
    // input and the result the origin format. A buffer other than the input comes from
    // malloc and is the caller's to free.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, ssize_t* outDataLen);

    static const PixelFormatInfoMap& getPixelFormatInfoMap() { return texture2DPixelFormatInfoMap(); }

    Texture2D();
    ~Texture2D() override;

    virtual std::string getDescription() const;

    // Gives the GL texture back; the object, its size and format stay.
    void releaseGLTexture();

    // One level of pixels; the content size is not used.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize, bool preMultipliedAlpha = false);
    bool initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                         bool preMultipliedAlpha = false);
    // Replaces a sub-rectangle of level 0 in the texture's own format.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    bool initWithImage(Image* image);
    bool initWithImage(Image* image, PixelFormat format);

    // Fills a default FontDefinition (white, no shadow, no stroke) and renders it.
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0, 0), TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP, bool enableWrap = true, int overflow = 0);
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    // Drawn at once, outside the render queue.
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    void setTexParameters(const TexParams& texParams);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    void generateMipmap();

    const char* getStringForFormat() const;
    unsigned int getBitsPerPixelForFormat() const;
    unsigned int getBitsPerPixelForFormat(PixelFormat format) const;
    // Width x bits per pixel x height / 8, in 32 bits.
    unsigned int getPixelsByteSize() const;

    const Size& getContentSizeInPixels() const { return _contentSize; }
    // In points: pixels divided by the Director's content scale factor.
    Size getContentSize() const;
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    GLfloat getMaxS() const { return _maxS; }
    void setMaxS(GLfloat maxS) { _maxS = maxS; }
    GLfloat getMaxT() const { return _maxT; }
    void setMaxT(GLfloat maxT) { _maxT = maxT; }
    const std::string& getPath() const { return _filePath; }

    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);

    // The ETC1 alpha texture, null when there is none.
    Texture2D* getAlphaTexture() const { return _alphaTexture; }
    // 0 without alpha texture.
    GLuint getAlphaTextureName() const;
    // Null does nothing; otherwise retains the new one, releases the old one and
    // marks the texture premultiplied.
    void setAlphaTexture(Texture2D* alphaTexture);

    // Stamps the last-retain time with the Director's last frame update, then
    // retains. Holders that keep a texture take their reference through this one;
    // a reference taken through a Ref pointer leaves the stamp alone.
    void retain();
    LastRetainTime getLastRetainTime() const { return _lastRetainTime; }

    // Nine-patch cap insets: a null frame stands for the whole texture.
    void addSpriteFrameCapInset(SpriteFrame* spritframe, const Rect& capInsets);
    bool isContain9PatchInfo() const { return _ninePatchInfo != nullptr; }
    const Rect& getSpriteFrameCapInset(SpriteFrame* spriteFrame) const;
    void removeSpriteFrameCapInset(SpriteFrame* spriteFrame);

    // Per-source converters behind convertDataToFormat.
    static PixelFormat convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                         unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                             unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                               unsigned char** outData, ssize_t* outDataLen);

protected:
    struct NinePatchInfo;

    void stampLastRetainTime();
    // The upload of initWithImage: several levels, a compressed level, or converted pixels.
    bool uploadImage(Image* image, PixelFormat format);

    PixelFormat _pixelFormat = PixelFormat::FROM_IMAGE;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    GLfloat _maxS = 0.0f;
    GLfloat _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiasEnabled = true;
    NinePatchInfo* _ninePatchInfo = nullptr;
    bool _valid = true;
    std::string _filePath;
    LastRetainTime _lastRetainTime;
    Texture2D* _alphaTexture = nullptr;

private:
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;
};

} // namespace tessera
