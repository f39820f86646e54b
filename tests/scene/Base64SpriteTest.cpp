/*
 * Checks that a base64-encoded PNG becomes a sprite whose texture has the image's size, nearest
 * filtering and a single owner, and that the sprite draws the image. Empty, non-image and null
 * text each give no sprite. The cached variant decodes only for a key the texture cache lacks:
 * under a known key it returns the cached texture whatever the text, and a failed decode caches
 * nothing. The fixture writes a 4 x 2 PNG and encodes its file bytes, and it reads a texture's
 * magnification filter back from GL.
 */
#include <gtest/gtest.h>

#include <string>

#include "SceneTestSupport.h"
#include "core/Base64.h"
#include "core/QWAllocator.h"
#include "core/Utils.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"

using namespace tessera;
using namespace scene_test;

namespace {

struct Base64SpriteTest : SceneGLTest
{
    // A 4 x 2 quadrant PNG as base64 text.
    std::string pngAsBase64()
    {
        const std::string path = writePng("dot.png", 4, 2, [](int x, int y) { return quadrant(x, y, 4, 2); });
        const std::string bytes = bundle.read("dot.png");
        char* text = nullptr;
        // base64Encode allocates the text it hands back through `text`; it is released with
        // ccFree, and a null result becomes an empty string, which the tests reject with
        // ASSERT_FALSE.
        base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                     &text);
        std::string result = text ? text : "";
        ccFree(text);
        return result;
    }

    static GLint magFilterOf(Texture2D* texture)
    {
        // glGetTexParameteriv asks about the texture bound to GL_TEXTURE_2D, so the texture must
        // be bound first.
        GL::bindTexture2D(texture->getName());
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        return filter;
    }
};

} // namespace

TEST_F(Base64SpriteTest, SpriteOfAnEmbeddedImage)
{
    const std::string text = pngAsBase64();
    ASSERT_FALSE(text.empty());
    // The uncached path puts nothing in the texture cache, which the reference count of 1 below
    // depends on.
    Sprite* sprite = utils::createSpriteFromBase64(text.c_str());
    ASSERT_NE(sprite, nullptr);
    Texture2D* texture = sprite->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(sprite->getContentSize().width, 4.0f);
    EXPECT_EQ(magFilterOf(texture), GL_NEAREST) << "embedded images filter nearest";
    EXPECT_EQ(texture->getReferenceCount(), 1u) << "only the sprite holds the texture";

    Image* shown = utils::captureNode(sprite);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(pixelOf(shown, 0, 0), kRed);
    EXPECT_EQ(pixelOf(shown, 3, 1), kWhite);
    shown->release();

    for (const char* bad : {"", "not an image", "aGVsbG8gd29ybGQ="})
    {
        Sprite* none = nullptr;
        // captureLog keeps the failure messages out of the test output.
        captureLog([&] { none = utils::createSpriteFromBase64(bad); });
        EXPECT_EQ(none, nullptr) << bad;
    }
    Sprite* none = nullptr;
    captureLog([&] { none = utils::createSpriteFromBase64(nullptr); });
    EXPECT_EQ(none, nullptr);
}

TEST_F(Base64SpriteTest, CachedSpritesDecodeOncePerKey)
{
    const std::string text = pngAsBase64();
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // The key is chosen by the test rather than taken from the text, so the same key can stand for
    // different text in the second call.
    const std::string key = bundle.file("embedded-dot");

    Sprite* first = utils::createSpriteFromBase64Cached(text.c_str(), key.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->getTextureForKey(key), first->getTexture());

    // Under the same key the text is not decoded again: even no image at all gives the cached texture.
    Sprite* second = utils::createSpriteFromBase64Cached("not an image", key.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTexture(), first->getTexture());

    const std::string otherKey = bundle.file("embedded-none");
    Sprite* none = nullptr;
    const std::string log =
        captureLog([&] { none = utils::createSpriteFromBase64Cached("not an image", otherKey.c_str()); });
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(cache->getTextureForKey(otherKey), nullptr) << "nothing is cached for a failure";
    // The cached texture is removed so that later tests do not find it under this key.
    cache->removeTextureForKey(key);
}
