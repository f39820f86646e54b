/*
 * Serves a parsed ".fnt" configuration to labels as a Font. create loads the configuration through
 * the configuration cache and checks the page image before building. createFontAtlas then turns
 * each character rectangle into a letter on page 0. Kerning is looked up pair by pair in the
 * configuration's dictionary.
 */
#include "scene/FontFNT.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/FontAtlas.h"

namespace tessera {

namespace {

Texture2D* pageTexture(const std::string& atlasName)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache ? cache->addImage(atlasName) : nullptr;
}

} // namespace

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset)
{
    BMFontConfiguration* config = FNTConfigLoadFile(fntFilePath);
    // Checking the page image here means a font whose image is missing is never handed out; the
    // atlas later fetches the same image from the texture cache.
    if (!config || !pageTexture(config->getAtlasName()))
        return nullptr;
    auto* font = new (std::nothrow) FontFNT(config, imageOffset);
    if (!font)
        return nullptr;
    // Starting at the configured size keeps the atlas factor at 1 until setFontSize changes it.
    font->setFontSize(static_cast<float>(config->_fontSize));
    font->autorelease();
    return font;
}

FontFNT::FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset)
    : _configuration(theContfig), _imageOffset(imageOffset / Director::getInstance()->getContentScaleFactor())
{
    // The font shares the cached configuration, so it holds a reference of its own while it lives.
    _configuration->retain();
}

FontFNT::~FontFNT() { _configuration->release(); }

int FontFNT::getOriginalFontSize() const { return _configuration->_fontSize; }

int FontFNT::getHorizontalKerningForChars(char32_t firstChar, char32_t secondChar) const
{
    const auto& kerning = _configuration->_kerningDictionary;
    auto it = kerning.find(BMFontConfiguration::kerningKey(firstChar, secondChar));
    return it == kerning.end() ? 0 : it->second;
}

int* FontFNT::getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.length());
    // An empty text still reports zero letters but returns no array.
    if (text.empty())
        return nullptr;
    int* sizes = new (std::nothrow) int[text.length()];
    if (!sizes)
        return nullptr;
    // Entry i is the kerning between letters i-1 and i, so the first letter gets 0: "AV" gives {0,
    // kerning of A then V}. The array comes from new[], so the caller frees it with delete[].
    sizes[0] = 0;
    for (size_t i = 1; i < text.length(); ++i)
        sizes[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    return sizes;
}

FontAtlas* FontFNT::createFontAtlas()
{
    const BMFontConfiguration& config = *_configuration;
    // Without definitions, a character set or a line height there would be nothing to lay out, so
    // no atlas is made.
    if (config._fontDefDictionary.empty() || !config._characterSet || config._characterSet->empty() ||
        config._commonHeight == 0)
        return nullptr;

    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas)
        return nullptr;
    // A configuration without a size scales nothing.
    float factor = 1.0f;
    // Only the line height follows the label size. A configured size of 32 set to 16 gives a
    // factor of 0.5, and a common height of 40 becomes 20. Letter rectangles, offsets and advances
    // stay as the file gives them.
    if (config._fontSize != 0 && std::fabs(_fontSize - config._fontSize) >= FLT_EPSILON)
        factor = _fontSize / config._fontSize;
    atlas->setLineHeight(config._commonHeight * factor);

    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const auto& entry : config._fontDefDictionary)
    {
        const _BMFontDef& def = entry.second;
        // Codes above 65535 are logged and skipped, so those characters get no definition.
        if (def.charID >= 65536)
        {
            char text[96];
            std::snprintf(text, sizeof(text), "Warning: 65535 < fontDef.charID (%u), ignored", def.charID);
            log("%s : %s", "createFontAtlas", text);
            continue;
        }
        // Page rectangles are in pixels and are divided into points by the content scale factor;
        // offsets and advance keep the file's units.
        const Rect rect(def.rect.origin.x / scale, def.rect.origin.y / scale, def.rect.size.width / scale,
                        def.rect.size.height / scale);
        FontLetterDefinition letter;
        letter.offsetX = def.xOffset;
        letter.offsetY = def.yOffset;
        letter.U = rect.origin.x + _imageOffset.x;
        letter.V = rect.origin.y + _imageOffset.y;
        letter.width = rect.size.width;
        letter.height = rect.size.height;
        letter.textureID = 0;
        letter.validDefinition = true;
        letter.xAdvance = def.xAdvance;
        atlas->addLetterDefinition(def.charID, letter);
    }

    Texture2D* texture = pageTexture(config.getAtlasName());
    if (!texture)
    {
        // Gives back the new atlas's initial reference before returning null.
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

} // namespace tessera
