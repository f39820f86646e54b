/*
 * Builds a cube-map texture from six image files, given in the order +X, -X, +Y, -Y, +Z, -Z.
 * create passes a new object and a call of its init to createWith. init decodes each face and
 * converts it to RGB888 or RGBA8888 through getImageData. Only when all six faces pass does it
 * replace any existing GL texture and upload them, and the images are released whether or not it
 * succeeds. setTexParameters binds the cube map on unit 0, sets filtering and wrapping, then
 * unbinds it.
 */
#include "renderer/TextureCube.h"

#include <cstdlib>

#include "core/Log.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/GLStateCache.h"

namespace tessera {

namespace {

// The face image of a path, or null when it does not resolve or decode.
Image* createImage(const std::string& path)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    // An empty full path means the name did not resolve, so no Image is made.
    if (fullPath.empty())
        return nullptr;
    auto* image = new (std::nothrow) Image();
    if (image && !image->initWithImageFile(fullPath))
    {
        // A face that fails to decode is released here; a face that decodes is released by the
        // caller.
        image->release();
        image = nullptr;
    }
    return image;
}

// A face's pixels as RGBA8888 (images with alpha) or RGB888 (the others). Grey and 16-bit
// images convert, so that GL never reads more bytes than the image holds. False for faces
// with no plain pixels to give (compressed or several levels).
struct FacePixels
{
    unsigned char* data = nullptr;
    ssize_t length = 0;
    bool owned = false;
    Texture2D::PixelFormat format = Texture2D::PixelFormat::RGB888;

    ~FacePixels()
    {
        if (owned)
            std::free(data);
    }
};

bool getImageData(Image* image, FacePixels* face)
{
    using PixelFormat = Texture2D::PixelFormat;
    if (image->isCompressed() || image->getNumberOfMipmaps() > 1)
        return false;
    face->format = image->hasAlpha() ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    const PixelFormat got = Texture2D::convertDataToFormat(
        image->getData(), image->getDataLen(), image->getRenderFormat(), face->format, &face->data, &face->length);
    // The converter may hand back the image's own buffer when no conversion is needed; only a
    // separate buffer is freed by the destructor.
    face->owned = face->data != image->getData();
    // Example: a 64x64 RGB888 face has a bpp of 24, so 3 bytes per pixel and 12288 bytes needed; a
    // shorter buffer or a different resulting format rejects the face.
    const int bytesPerPixel = Texture2D::getPixelFormatInfoMap().at(face->format).bpp / 8;
    const ssize_t needed = static_cast<ssize_t>(image->getWidth()) * image->getHeight() * bytesPerPixel;
    return got == face->format && face->length >= needed;
}

} // namespace

TextureCube* TextureCube::create(const std::string& positive_x, const std::string& negative_x,
                                 const std::string& positive_y, const std::string& negative_y,
                                 const std::string& positive_z, const std::string& negative_z)
{
    return createWith(new (std::nothrow) TextureCube(), [&](TextureCube* texture) {
        return texture->init(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z);
    });
}

TextureCube::TextureCube() = default;

TextureCube::~TextureCube() = default;

bool TextureCube::init(const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
                       const std::string& negative_y, const std::string& positive_z, const std::string& negative_z)
{
    _imgPath = {positive_x, negative_x, positive_y, negative_y, positive_z, negative_z};

    // Every face is read and checked before any GL object exists.
    Image* images[6] = {};
    FacePixels faces[6];
    bool ok = true;
    // The loop stops at the first failing face, so later entries stay null and the release loop
    // skips them.
    for (int i = 0; i < 6 && ok; ++i)
    {
        images[i] = createImage(_imgPath[i]);
        if (!images[i])
        {
            log("tessera: TextureCube: cannot load face %d: %s", i, _imgPath[i].c_str());
            ok = false;
        }
        else if (!getImageData(images[i], &faces[i]))
        {
            log("tessera: TextureCube: face %d is not a plain RGB or RGBA image: %s", i, _imgPath[i].c_str());
            ok = false;
        }
    }

    if (ok)
    {
        // A re-init deletes the old handle only after all six faces have passed, so a failed init
        // keeps the previous texture.
        if (_name)
            GL::deleteTexture(_name);
        GLuint handle = 0;
        glGenTextures(1, &handle);
        GL::bindTextureN(0, handle, GL_TEXTURE_CUBE_MAP);
        // Face rows are packed as decoded; RGB rows need not be a multiple of 4 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int i = 0; i < 6; ++i)
        {
            const Texture2D::PixelFormatInfo& info = Texture2D::getPixelFormatInfoMap().at(faces[i].format);
            // Adding i to POSITIVE_X relies on GL's six face enums being consecutive in the order
            // +X, -X, +Y, -Y, +Z, -Z, which matches _imgPath.
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, static_cast<GLint>(info.internalFormat),
                         images[i]->getWidth(), images[i]->getHeight(), 0, info.format, info.type, faces[i].data);
        }
        // These defaults give linear filtering and edge clamping; setTexParameters can change them
        // later.
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        _name = handle;
        GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
    }

    // The pixels are already copied into GL, or init failed, so the decoded images are no longer
    // needed.
    for (Image* image : images)
        if (image)
            image->release();
    return ok;
}

void TextureCube::setTexParameters(const TexParams& texParams)
{
    GL::bindTextureN(0, _name, GL_TEXTURE_CUBE_MAP);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
    GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
}

} // namespace tessera
