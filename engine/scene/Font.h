#pragma once

#include <string>

#include "core/Ref.h"

namespace tessera {

class FontAtlas;

// The source of a glyph atlas: outline, bitmap and character-map fonts.
class Font : public Ref
{
public:
    // A new atlas owned by the caller (reference count 1), or null.
    virtual FontAtlas* createFontAtlas() = 0;
    // Per character the kerning to add before it, allocated with new[] (the
    // caller frees it), or null when the font has no kerning.
    virtual int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const = 0;
    virtual int getFontMaxHeight() const { return 0; }
};

} // namespace tessera
