/*
 * Decodes base64 text into an image and wraps it in a sprite, either through the director's
 * texture cache under a caller-given key or as a private texture that no cache holds. Both paths
 * share decodeBase64Image, which returns a retained image or null. The caller releases that image
 * once a texture has been made from it.
 */
#include <cstring>
#include <new>

#include "core/Base64.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/Utils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"

// Sprites of images embedded in the code as base64 text (scroll bars, page indicators).

namespace tessera {
namespace utils {

namespace {

// The decoded image, or null (nothing logged: the caller says what failed).
Image* decodeBase64Image(const char* base64String)
{
    if (!base64String)
        return nullptr;
    unsigned char* decoded = nullptr;
    // The decoded bytes are allocated by base64Decode and freed below with ccFree, whether or not
    // decoding and image setup succeeded.
    const int length = base64Decode(reinterpret_cast<const unsigned char*>(base64String),
                                    static_cast<unsigned int>(std::strlen(base64String)), &decoded);
    auto* image = new (std::nothrow) Image();
    // The image is only initialised when both the allocation and the decoding succeeded with a
    // positive length. On any failure the half-made image is released, so nothing leaks.
    const bool ok = image && decoded && length > 0 && image->initWithImageData(decoded, length);
    ccFree(decoded);
    if (!ok)
    {
        if (image)
            image->release();
        return nullptr;
    }
    return image;
}

} // namespace

Sprite* createSpriteFromBase64Cached(const char* base64String, const char* key)
{
    // A null key returns null before any decoding. A missing cache does the same.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache || !key)
        return nullptr;
    // On a cache hit the base64 text is never decoded, so a later call with the same key but
    // different text gets the first texture back.
    Texture2D* texture = cache->getTextureForKey(key);
    if (!texture)
    {
        Image* image = decodeBase64Image(base64String);
        TS_RETURN_IF(!image, nullptr, "tessera: createSpriteFromBase64Cached: no image under key %s", key);
        // The image is released right after addImage. A failed add returns null without logging.
        texture = cache->addImage(image, key);
        image->release();
        if (!texture)
            return nullptr;
    }
    return Sprite::createWithTexture(texture);
}

Sprite* createSpriteFromBase64(const char* base64String)
{
    Image* image = decodeBase64Image(base64String);
    TS_RETURN_IF(!image, nullptr, "tessera: createSpriteFromBase64: the text is no image");
    // This path bypasses the cache, so every call decodes the text again and builds its own
    // texture.
    auto* texture = new (std::nothrow) Texture2D();
    const bool ok = texture && texture->initWithImage(image);
    image->release();
    if (!ok)
    {
        if (texture)
            texture->release();
        return nullptr;
    }
    // Only this uncached path sets alias texture parameters; cached textures keep whatever the
    // cache gave them.
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    // This drops the reference that new gave the texture. The texture is then kept only by what
    // the sprite holds.
    texture->release();
    return sprite;
}

} // namespace utils
} // namespace tessera
