#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Geometry.h"

namespace tessera {
namespace platform {

// Stand-in for the system text renderer (the device's CoreText and UIKit string
// drawing): FreeType outlines, fonts found through fontconfig.
//
// Model: a text is split into paragraphs at '\n' and each paragraph is broken
// into lines greedily at word boundaries (after blanks, and around CJK
// characters), a word wider than the box being broken between characters.
// Blanks at a line end are not counted. A line is laid out only when it fits
// below the previous ones within the box height (the first always is). A line
// is one font line height (the face's ascender - descender + line gap) high and
// lines are `lineSpacing` apart. Advances are the unhinted design advances with
// pair kerning, at 1 pixel per point.
class TextRenderer
{
public:
    // A font resolved once; the handle stays valid for the process.
    using FontHandle = int;
    static constexpr FontHandle kNoFont = -1;

    enum class Alignment
    {
        LEFT = 0,
        CENTER = 1,
        RIGHT = 2,
    };

    struct Paint
    {
        float r = 1.0f;
        float g = 1.0f;
        float b = 1.0f;
        float a = 1.0f;
    };

    // A text shaped in font units, ready to be laid out at any size.
    struct Shaped;

    struct Layout
    {
        struct Line
        {
            size_t begin = 0;
            size_t end = 0;
            float width = 0.0f;
        };
        std::vector<Line> lines;
        float fontSize = 0.0f;
        float lineSpacing = 0.0f;
        Size size; // widest line by the lines' total height, not rounded
    };

    // An RGBA canvas with premultiplied alpha, rows from the top.
    struct Canvas
    {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
    };

    static TextRenderer* getInstance();

    // A font file (".ttf", ".otf", ".ttc" found through FileUtils) or a family
    // name: the name's last path component without its extension goes to
    // fontconfig, which falls back to an installed font for unknown names.
    FontHandle fontWithName(const std::string& name);
    // The default sans-serif face.
    FontHandle systemFont();
    // The family of a resolved font, for diagnostics.
    std::string familyName(FontHandle font) const;
    // A font's name without folder and extension: "fonts/Marker Felt.ttf" -> "Marker Felt".
    static std::string fontStem(const std::string& name);
    // Whether the font is the one called `name`: its family (case aside) or its
    // file's name without folder and extension.
    bool isFontNamed(FontHandle font, const std::string& name) const;

    std::shared_ptr<Shaped> shape(FontHandle font, const std::u32string& text);

    // Lines of the text at `fontSize` in a box; a box side of 0 or less is unbounded.
    Layout layout(const Shaped& text, float fontSize, float boxWidth, float boxHeight, float lineSpacing) const;

    // Draws the laid-out lines into `rect` (top-left origin), each line aligned
    // within the rect's width. With a stroke width above 0 the outline is
    // stroked that wide (centred on the outline) instead of filled.
    void draw(const Shaped& text, const Layout& layout, const Rect& rect, Alignment alignment, const Paint& paint,
              float strokeWidth, Canvas& canvas);

    ~TextRenderer();

private:
    TextRenderer();
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace platform
} // namespace tessera
