/*
 * Wraps one GL texture object. It uploads decoded images or raw levels into a fresh GL name,
 * records size, format and filtering, and draws the result at once with the held program. Images
 * flow from initWithImage to uploadImage, which converts single plain levels through
 * convertDataToFormat, and then to initWithMipmaps, which creates the name, sets filters and
 * uploads each level. The upload and the filter setters share the antialias and mipmap flags, so
 * an alias change made before an upload still takes effect. The alpha texture and the program are
 * held by reference and released in the destructor, and nine-patch insets live in a side table
 * created on first use.
 */
#include "renderer/Texture2D.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "core/Utils.h"
#include "core/math/Vec2.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

namespace tessera {

namespace {
// Read by the one-argument initWithImage; FROM_IMAGE there keeps the image's own render format, as
// uploadImage resolves it.
Texture2D::PixelFormat s_defaultAlphaPixelFormat = Texture2D::PixelFormat::FROM_IMAGE;
// Answer for frames asked about on a texture without nine-patch information.
const Rect s_noCapInsets;
} // namespace

struct Texture2D::NinePatchInfo
{
    // The insets for a null frame, standing for the whole texture; also the answer for frames
    // without their own entry.
    Rect capInsetSize;
    // Frames are not retained: a frame removes its entry before it goes.
    std::unordered_map<SpriteFrame*, Rect> capInsetMap;
};

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) { s_defaultAlphaPixelFormat = format; }

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() { return s_defaultAlphaPixelFormat; }

// Stamps at construction, so a texture that is never retained through a Texture2D pointer still
// has a time.
Texture2D::Texture2D() { stampLastRetainTime(); }

Texture2D::~Texture2D()
{
    if (_alphaTexture)
        _alphaTexture->release();
    if (_shaderProgram)
        _shaderProgram->release();
    delete _ninePatchInfo;
    // The name is deleted only when non-zero; releaseGLTexture relies on this by zeroing it.
    if (_name)
        GL::deleteTexture(_name);
}

// Reads the Director's last frame update rather than the clock.
void Texture2D::stampLastRetainTime() { _lastRetainTime = Director::getInstance()->_lastUpdate; }

void Texture2D::retain()
{
    stampLastRetainTime();
    Ref::retain();
}

void Texture2D::releaseGLTexture()
{
    if (_name)
        GL::deleteTexture(_name);
    // Zeroing keeps the destructor and a later upload from deleting the name again, and makes
    // updateWithData and the filter setters see no texture.
    _name = 0;
}

GLuint Texture2D::getAlphaTextureName() const { return _alphaTexture ? _alphaTexture->getName() : 0; }

void Texture2D::setAlphaTexture(Texture2D* alphaTexture)
{
    if (!alphaTexture)
        return;
    // The new texture is retained before the old one is released, so setting the same texture
    // twice keeps it alive.
    alphaTexture->retain();
    if (_alphaTexture)
        _alphaTexture->release();
    _alphaTexture = alphaTexture;
    // The texture counts as premultiplied from here on, whatever the upload recorded, until a
    // later upload sets the flag again.
    _hasPremultipliedAlpha = true;
}

void Texture2D::setGLProgram(GLProgram* program)
{
    // Retains before releasing, as setAlphaTexture does; null is accepted and clears the program.
    if (program)
        program->retain();
    if (_shaderProgram)
        _shaderProgram->release();
    _shaderProgram = program;
}

// Example: 200 pixels wide with a scale factor of 2 gives 100 points.
Size Texture2D::getContentSize() const { return _contentSize / Director::getInstance()->getContentScaleFactor(); }

// ---------------------------------------------------------------------------------------------
// Uploads
// ---------------------------------------------------------------------------------------------

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                             const Size& /*contentSize*/, bool preMultipliedAlpha)
{
    // Wraps the single buffer as one level; const is cast away only to fill MipmapInfo.
    MipmapInfo mipmap;
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    mipmap.len = static_cast<int>(dataLen);
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh, preMultipliedAlpha);
}

bool Texture2D::initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh, bool preMultipliedAlpha)
{
    TS_RETURN_IF(mipmapsNum <= 0, false, "tessera: WARNING: mipmap number is less than 1");

    const auto& table = getPixelFormatInfoMap();
    auto row = table.find(pixelFormat);
    TS_RETURN_IF(row == table.end(), false, "tessera: WARNING: unsupported pixelformat: %lx",
                 static_cast<unsigned long>(pixelFormat));
    const PixelFormatInfo& info = row->second;

    // Compressed data needs at least one of the four compressed families supported; the specific
    // format is not matched to a family here.
    if (info.compressed)
    {
        Configuration* configuration = Configuration::getInstance();
        if (!configuration->supportsPVRTC() && !configuration->supportsETC() && !configuration->supportsS3TC() &&
            !configuration->supportsATITC())
        {
            log("tessera: WARNING: PVRTC/ETC images are not supported");
            return false;
        }
    }

    // The widest alignment the rows allow; several levels or compressed data go byte by byte.
    if (mipmapsNum == 1 && !info.compressed)
    {
        // Example: 10 pixels of 24 bits give 30 bytes per row, so alignment 2; 3 pixels of 32 bits
        // give 12, so alignment 4.
        const int bytesPerRow = pixelsWide * info.bpp / 8;
        if (bytesPerRow % 8 == 0)
            glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        else if (bytesPerRow % 4 == 0)
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        else if (bytesPerRow % 2 == 0)
            glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        else
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    else
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    // Each upload starts from a new GL name, and the old one is deleted first so repeated inits do
    // not pile up names.
    if (_name != 0)
    {
        GL::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    GL::bindTexture2D(_name);

    // A mipmap filter is used only when several levels are uploaded; on a single level it would
    // leave the texture incomplete.
    if (mipmapsNum == 1)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    else
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Setup errors are only logged, and the upload goes on.
    if (GLenum error = glGetError(); error != GL_NO_ERROR)
        log("OpenGL error 0x%04X in %s %s %d\n", error, __FILE__, "initWithMipmaps", __LINE__);

    int width = pixelsWide;
    int height = pixelsHigh;
    // Each level is half the previous one, floored at 1: 256, 128, …, 1, or 5, 2, 1.
    for (int i = 0; i < mipmapsNum; ++i)
    {
        unsigned char* data = mipmaps[i].address;
        const GLsizei dataLen = mipmaps[i].len;
        if (info.compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0, dataLen, data);
        else
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height, 0, info.format,
                         info.type, data);

        // Levels above 0 that are not square with a power-of-two side are only logged; level 0 may
        // have any size.
        if (i > 0 && (width != height || ccNextPOT(width) != width))
            log("tessera: Texture2D. WARNING. Mipmap level %u is not squared. Texture won't render correctly. "
                "width=%d != height=%d",
                i, width, height);

        const GLenum error = glGetError();
        // A failed level returns before the fields below change, so size and format keep their old
        // values while the new GL name stays bound.
        TS_RETURN_IF(error != GL_NO_ERROR, false,
                     "tessera: Texture2D: Error uploading compressed texture level: %u . glError: 0x%04X", i, error);
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
    }

    // maxS and maxT of 1 mean the whole uploaded width and height are content.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    _hasPremultipliedAlpha = preMultipliedAlpha;
    _hasMipmaps = mipmapsNum > 1;
    // Every successful upload replaces the drawing program with the cached position-texture
    // program.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    // Needs a GL name and a table row for the current format; the sub-image goes to level 0.
    if (_name == 0)
        return false;
    const auto& table = getPixelFormatInfoMap();
    auto row = table.find(_pixelFormat);
    if (row == table.end())
        return false;
    GL::bindTexture2D(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, row->second.format, row->second.type, data);
    return true;
}

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, s_defaultAlphaPixelFormat); }

bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    TS_RETURN_IF(image == nullptr, false, "tessera: Texture2D. Can't create Texture. UIImage is nil");
    // The path is recorded before the checks, so it is kept even when the upload fails.
    _filePath = image->getFilePath();

    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    // Either side above the device limit rejects the image before any GL call.
    TS_RETURN_IF(imageWidth > maxTextureSize || imageHeight > maxTextureSize, false,
                 "tessera: WARNING: Image (%u x %u) is bigger than the supported %u x %u",
                 static_cast<unsigned>(imageWidth), static_cast<unsigned>(imageHeight),
                 static_cast<unsigned>(maxTextureSize), static_cast<unsigned>(maxTextureSize));
    return uploadImage(image, format);
}

bool Texture2D::uploadImage(Image* image, PixelFormat format)
{
    const PixelFormat renderFormat = image->getRenderFormat();
    // INVALID and FROM_IMAGE both mean keep the image's own format.
    if (format == PixelFormat::INVALID || format == PixelFormat::FROM_IMAGE)
        format = renderFormat;
    const int width = image->getWidth();
    const int height = image->getHeight();
    const bool premultiplied = image->hasPremultipliedAlpha();
    const Size size(static_cast<float>(width), static_cast<float>(height));

    // Mipmapped and compressed images go up as stored; only single plain levels convert.
    if (image->getNumberOfMipmaps() > 1)
    {
        if (format != renderFormat)
            log("tessera: WARNING: This image has more than 1 mipmaps and we will not convert the data format");
        // Levels go up in the render format, so a requested format is ignored on this path.
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, width, height,
                               premultiplied);
    }
    if (image->isCompressed())
    {
        if (format != renderFormat)
            log("tessera: WARNING: This image is compressed and we can't convert it for now");
        return initWithData(image->getData(), image->getDataLen(), renderFormat, width, height, size, premultiplied);
    }

    unsigned char* outData = nullptr;
    ssize_t outDataLen = 0;
    const PixelFormat pixelFormat =
        convertDataToFormat(image->getData(), image->getDataLen(), renderFormat, format, &outData, &outDataLen);
    const bool uploaded = initWithData(outData, outDataLen, pixelFormat, width, height, size, premultiplied);
    // The converter hands back the input when it did not convert, so only a new buffer is freed,
    // whether or not the upload succeeded.
    if (outData != image->getData())
        std::free(outData);
    return uploaded;
}

// ---------------------------------------------------------------------------------------------
// Filtering
// ---------------------------------------------------------------------------------------------

void Texture2D::setTexParameters(const TexParams& texParams)
{
    // Leaves the antialias flag as it was, so the next upload sets filters from the flag and
    // replaces these.
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
}

void Texture2D::setAliasTexParameters()
{
    // Already aliased: nothing is rebound.
    if (!_antialiasEnabled)
        return;
    _antialiasEnabled = false;
    // Without a GL name only the flag changes, and the next upload picks it up.
    if (_name == 0)
        return;
    GL::bindTexture2D(_name);
    // The mipmap flag chooses between mipmap and plain minification filters.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::setAntiAliasTexParameters()
{
    if (_antialiasEnabled)
        return;
    _antialiasEnabled = true;
    if (_name == 0)
        return;
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::generateMipmap()
{
    // Marks mipmaps, so the alias and antialias setters choose mipmap filters afterwards.
    GL::bindTexture2D(_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    _hasMipmaps = true;
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

const char* Texture2D::getStringForFormat() const
{
    // Indexed by the format's distance from RGBA8888, so the order must follow the enum from that
    // value on; anything outside the table logs and gives null.
    static const char* const kNames[] = {
        "RGBA8888",
        "RGB888",
        "RGB565",
        "A8",
        "I8",
        "AI88",
        "RGBA4444",
        "RGB5A1",
        "PVRTC4",
        "PVRTC4A",
        "PVRTC2",
        "PVRTC2A",
        "ETC",
        "S3TC_DXT1",
        "S3TC_DXT3",
        "S3TC_DXT5",
        "ATC_RGB",
        "ATC_EXPLICIT_ALPHA",
        "ATC_INTERPOLATED_ALPHA",
    };
    const long value = static_cast<long>(_pixelFormat);
    const long first = static_cast<long>(PixelFormat::RGBA8888);
    if (value >= first && value < first + static_cast<long>(sizeof(kNames) / sizeof(kNames[0])))
        return kNames[value - first];
    log("stringForFormat: %ld, cannot give useful result", value);
    return nullptr;
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) const
{
    // Formats without a row (none, from-image, and those Image decodes first) hold no pixels here.
    const auto& table = getPixelFormatInfoMap();
    auto row = table.find(format);
    // Zero for formats without a row, which makes getPixelsByteSize zero as well.
    return row == table.end() ? 0u : static_cast<unsigned int>(row->second.bpp);
}

unsigned int Texture2D::getBitsPerPixelForFormat() const { return getBitsPerPixelForFormat(_pixelFormat); }

unsigned int Texture2D::getPixelsByteSize() const
{
    const unsigned int bpp = getBitsPerPixelForFormat();
    // Example with 32 bits per pixel: 256 × 32 × 256 >> 3 = 262144 bytes.
    return (static_cast<unsigned int>(_pixelsWide) * bpp * static_cast<unsigned int>(_pixelsHigh)) >> 3;
}

std::string Texture2D::getDescription() const
{
    // Mem is the byte size shifted right by 10, so whole kilobytes rounded down.
    return StringUtils::format("<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f) | "
                               "PixelBits = %u | Mem = %ld KB>",
                               _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh),
                               static_cast<double>(_maxS), static_cast<double>(_maxT), getBitsPerPixelForFormat(),
                               static_cast<long>(getPixelsByteSize() >> 10));
}

// ---------------------------------------------------------------------------------------------
// Immediate drawing
// ---------------------------------------------------------------------------------------------

namespace {

void drawQuad(Texture2D* texture, GLProgram* program, float x, float y, float width, float height)
{
    // Nothing is drawn without a program.
    if (!program)
        return;
    const GLfloat maxS = texture->getMaxS();
    const GLfloat maxT = texture->getMaxT();
    // The vertices at y take t = maxT and those at y + height take t = 0, so the texture's first
    // row lands at the y + height edge.
    const GLfloat coordinates[] = {0.0f, maxT, maxS, maxT, 0.0f, 0.0f, maxS, 0.0f};
    // The strip order (x, y), (x + w, y), (x, y + h), (x + w, y + h) forms two triangles covering
    // the rectangle.
    const GLfloat vertices[] = {x, y, x + width, y, x, y + height, x + width, y + height};

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    program->use();
    program->setUniformsForBuiltins();
    GL::bindTexture2D(texture->getName());
    // Client arrays: no vertex buffer may stay bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The arrays live on this stack frame, which holds because glDrawArrays reads client arrays
    // before it returns.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace

void Texture2D::drawAtPoint(const Vec2& point)
{
    // Example: 512 pixels wide with maxS 0.5 draws 256 units wide.
    drawQuad(this, _shaderProgram, point.x, point.y, static_cast<float>(_pixelsWide) * _maxS,
             static_cast<float>(_pixelsHigh) * _maxT);
}

void Texture2D::drawInRect(const Rect& rect)
{
    drawQuad(this, _shaderProgram, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

// ---------------------------------------------------------------------------------------------
// Nine-patch
// ---------------------------------------------------------------------------------------------

void Texture2D::addSpriteFrameCapInset(SpriteFrame* spritframe, const Rect& capInsets)
{
    // Created on the first inset, so isContain9PatchInfo turns true only once one has been added.
    if (!_ninePatchInfo)
        _ninePatchInfo = new NinePatchInfo;
    if (spritframe == nullptr)
        _ninePatchInfo->capInsetSize = capInsets;
    else
        _ninePatchInfo->capInsetMap[spritframe] = capInsets;
}

const Rect& Texture2D::getSpriteFrameCapInset(SpriteFrame* spriteFrame) const
{
    // A static empty rect keeps the returned reference valid when no insets exist.
    if (!_ninePatchInfo)
        return s_noCapInsets;
    if (spriteFrame)
    {
        auto it = _ninePatchInfo->capInsetMap.find(spriteFrame);
        if (it != _ninePatchInfo->capInsetMap.end())
            return it->second;
    }
    // A null frame, or a frame without its own entry, gets the whole-texture insets.
    return _ninePatchInfo->capInsetSize;
}

void Texture2D::removeSpriteFrameCapInset(SpriteFrame* spriteFrame)
{
    // Only the frame's entry goes; the whole-texture insets and the side table stay.
    if (_ninePatchInfo)
        _ninePatchInfo->capInsetMap.erase(spriteFrame);
}

} // namespace tessera
