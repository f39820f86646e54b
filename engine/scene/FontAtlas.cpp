#include "scene/FontAtlas.h"

#include "renderer/Texture2D.h"
#include "scene/Font.h"

namespace tessera {

const int FontAtlas::CacheTextureWidth = 512;
const int FontAtlas::CacheTextureHeight = 512;
const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__cc_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__cc_RESET_FONTATLAS";

FontAtlas::FontAtlas(Font& theFont) : _font(&theFont) { _font->retain(); }

FontAtlas::~FontAtlas()
{
    _font->release();
    releaseTextures();
}

void FontAtlas::addLetterDefinition(char32_t utf32Char, const FontLetterDefinition& letterDefinition)
{
    _letterDefinitions[utf32Char] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char32_t utf32Char, FontLetterDefinition& letterDefinition) const
{
    auto it = _letterDefinitions.find(utf32Char);
    if (it == _letterDefinitions.end())
        return false;
    letterDefinition = it->second;
    return letterDefinition.validDefinition;
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    texture->retain();
    _atlasTextures[slot] = texture;
}

Texture2D* FontAtlas::getTexture(int slot) { return _atlasTextures[slot]; }

void FontAtlas::setAliasTexParameters()
{
    if (!_antialiasEnabled)
        return;
    _antialiasEnabled = false;
    for (const auto& page : _atlasTextures)
        if (page.second)
            page.second->setAliasTexParameters();
}

void FontAtlas::releaseTextures()
{
    for (const auto& page : _atlasTextures)
        if (page.second)
            page.second->release();
    _atlasTextures.clear();
}

} // namespace tessera
