/*
 * Turns font names into FreeType faces and draws text with them into an RGBA canvas. Game font
 * files are read through FileUtils, and other names are matched against installed fonts with
 * fontconfig. Calls go in order: fontWithName or systemFont gives a handle (an index into
 * Impl::faces), shape maps the text to glyphs, borrowing another installed face for characters the
 * font lacks, layout wraps them into lines for a box, and draw rasterises those lines. Shaped
 * measures in the primary face's font units, and layout and draw both scale by fontSize /
 * unitsPerEm. Faces are never closed before the renderer is, so handles stay valid.
 */
#include "platform/linux/TextRenderer.h"
#include "platform/linux/WebKitHost.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include "core/Data.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"

namespace tessera {
namespace platform {

namespace {

// Fonts stay open for the process; a runaway set of names must not open files
// without end.
constexpr size_t kMaxFaces = 64;
// When the fallback cache reaches this size it is emptied whole rather than trimmed entry by
// entry.
constexpr size_t kMaxFallbackEntries = 4096;
// Stands in for a box width or height of zero or less, which means that side has no limit.
constexpr float kUnbounded = 1.0e30f;
// Lets a line or stack of lines that matches the box exactly still fit despite float rounding in
// the sums.
constexpr float kFitTolerance = 1.0e-3f;

// No-break spaces (U+00A0, U+2007, U+202F) offer no line break; layout and draw treat them as ink.
bool isBreakingSpace(char32_t ch)
{
    return StringUtils::isUnicodeSpace(ch) && ch != 0x00A0 && ch != 0x2007 && ch != 0x202F;
}

// Characters below U+0020 and U+007F are dropped by shape; '\n' is kept there separately.
bool isDrawnChar(char32_t ch) { return ch >= 0x20 && ch != 0x7F; }

// Blends premultiplied coverage of one colour over the canvas (source over).
void blendSpan(unsigned char* dst, const unsigned char* coverage, int count, const TextRenderer::Paint& paint)
{
    // Colour premultiplied by the paint's alpha, so the canvas receives premultiplied RGBA.
    const float r = paint.r * paint.a;
    const float g = paint.g * paint.a;
    const float b = paint.b * paint.a;
    for (int i = 0; i < count; ++i, dst += 4)
    {
        const unsigned c = coverage[i];
        if (c == 0)
            continue;
        const float k = c / 255.0f;
        const float sa = paint.a * k;
        const float keep = 1.0f - sa;
        // Example: paint red 1, alpha 0.5, coverage 255 over an empty pixel gives k = 1, sa = 0.5
        // and red 127.5, which rounds to 128; alpha also becomes 128.
        dst[0] = static_cast<unsigned char>(std::lround(std::min(255.0f, r * k * 255.0f + dst[0] * keep)));
        dst[1] = static_cast<unsigned char>(std::lround(std::min(255.0f, g * k * 255.0f + dst[1] * keep)));
        dst[2] = static_cast<unsigned char>(std::lround(std::min(255.0f, b * k * 255.0f + dst[2] * keep)));
        dst[3] = static_cast<unsigned char>(std::lround(std::min(255.0f, sa * 255.0f + dst[3] * keep)));
    }
}

} // namespace

// Each '\n' stays in glyphs, with index 0 and no advance, to mark paragraph ends for layout; each
// glyph names its own face, which may be a fallback face.
struct TextRenderer::Shaped
{
    struct Glyph
    {
        char32_t ch;
        int face;
        // Index 0 is FreeType's missing glyph; it remains when neither the primary nor a fallback
        // face has the character.
        unsigned index;
        // Font units of the glyph's own face, already scaled to the primary
        // face's em so one factor serves the whole text.
        float advance;
        // Kerning against the previous glyph; layout and draw ignore it for the first glyph of a
        // line.
        float kernBefore;
    };
    FontHandle font = kNoFont;
    std::vector<Glyph> glyphs;
    // unitsPerEm, ascender and lineHeight are the primary face's font units; lineHeight is the
    // larger of the face's own line height and ascender minus descender.
    float unitsPerEm = 1.0f;
    float ascender = 0.0f;
    float lineHeight = 0.0f;
};

struct TextRenderer::Impl
{
    struct Face
    {
        FT_Face face = nullptr;
        // FT_New_Memory_Face reads from the caller's buffer without copying, so the file's bytes
        // must live as long as the face.
        Data bytes; // memory faces keep their file here
        // "path#index" for installed files or "bundle:path" for game files; opening the same key
        // again returns the face already held.
        std::string key;
        std::string family;
    };

    FT_Library library = nullptr;
    bool fontconfigReady = false;
    std::vector<Face> faces;
    // Also remembers names that resolved to kNoFont, so a failing name is not looked up again.
    std::unordered_map<std::string, FontHandle> byName;
    // Remembers misses as kNoFont too, so an uncovered character costs one fontconfig query per
    // cache generation.
    std::unordered_map<char32_t, FontHandle> fallback;
    FontHandle system = kNoFont;
    // Set after the first attempt, so a failed system-font match is not retried.
    bool systemTried = false;
    FT_Stroker stroker = nullptr;

    // Each failure is logged and leaves that part off: without the library no face opens, and
    // without the stroker stroked draws are skipped.
    Impl()
    {
        if (FT_Init_FreeType(&library) != 0)
        {
            log("tessera: TextRenderer: FreeType could not be initialised");
            library = nullptr;
        }
        fontconfigReady = FcInit() == FcTrue;
        if (!fontconfigReady)
            log("tessera: TextRenderer: fontconfig could not be initialised");
        if (library && FT_Stroker_New(library, &stroker) != 0)
            stroker = nullptr;
    }

    ~Impl()
    {
        // The stroker and faces belong to the library, so they are released before it.
        if (stroker)
            FT_Stroker_Done(stroker);
        for (Face& f : faces)
            FT_Done_Face(f.face);
        if (library)
            FT_Done_FreeType(library);
        // Fontconfig keeps its configuration and caches until told to let go; not while
        // GTK (a web view's) holds them too.
        if (fontconfigReady && !WebKitHost::isOpen())
            FcFini();
    }

    FontHandle addFace(FT_Face face, std::string key, Data bytes)
    {
        // Layout divides by units_per_EM, so only scalable faces with a nonzero em are kept; a
        // rejected face is closed here, not by the caller.
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        {
            FT_Done_Face(face);
            return kNoFont;
        }
        // With the Unicode charmap selected, FT_Get_Char_Index takes code points directly.
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        Face f;
        f.face = face;
        f.bytes = std::move(bytes);
        f.key = std::move(key);
        f.family = face->family_name ? face->family_name : "";
        faces.push_back(std::move(f));
        return static_cast<FontHandle>(faces.size() - 1);
    }

    FontHandle openFile(const std::string& path, int index)
    {
        const std::string key = path + "#" + std::to_string(index);
        // An already open face is found before the limit check, so it is returned even when
        // kMaxFaces is reached.
        for (size_t i = 0; i < faces.size(); ++i)
        {
            if (faces[i].key == key)
                return static_cast<FontHandle>(i);
        }
        if (!library || faces.size() >= kMaxFaces)
            return kNoFont;
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), index, &face) != 0)
            return kNoFont;
        return addFace(face, key, Data());
    }

    // A font file of the game: read through FileUtils so packed files work too.
    FontHandle openBundleFile(const std::string& fullPath)
    {
        const std::string key = "bundle:" + fullPath;
        for (size_t i = 0; i < faces.size(); ++i)
        {
            if (faces[i].key == key)
                return static_cast<FontHandle>(i);
        }
        if (!library || faces.size() >= kMaxFaces)
            return kNoFont;
        Data bytes = FileUtils::getInstance()->getDataFromFile(fullPath);
        if (bytes.isNull())
            return kNoFont;
        FT_Face face = nullptr;
        // Bundle files always open face 0, so a .ttc game file gives its first face.
        if (FT_New_Memory_Face(library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0)
            return kNoFont;
        return addFace(face, key, std::move(bytes));
    }

    // Best fontconfig match for a pattern; fontconfig substitutes a default
    // family for unknown names.
    FontHandle match(FcPattern* pattern)
    {
        if (!fontconfigReady || !pattern)
            return kNoFont;
        // Asks only for outline fonts, which addFace requires anyway.
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        // Applies configuration and default substitutions before matching, as FcFontMatch expects
        // of its pattern.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, pattern, &result);
        FontHandle handle = kNoFont;
        if (found)
        {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
            {
                // When the match has no FC_INDEX the face index stays 0.
                FcPatternGetInteger(found, FC_INDEX, 0, &index);
                handle = openFile(reinterpret_cast<const char*>(file), index);
            }
            FcPatternDestroy(found);
        }
        return handle;
    }

    FontHandle matchFamily(const std::string& family)
    {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern)
            return kNoFont;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        const FontHandle handle = match(pattern);
        FcPatternDestroy(pattern);
        return handle;
    }

    // Another installed face that has the character, for text the main font
    // does not cover.
    FontHandle fallbackFor(char32_t ch)
    {
        auto it = fallback.find(ch);
        if (it != fallback.end())
            return it->second;
        // The cache is emptied once it reaches kMaxFallbackEntries, so its memory stays bounded
        // and cleared characters are queried again.
        if (fallback.size() >= kMaxFallbackEntries)
            fallback.clear();
        FontHandle handle = kNoFont;
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* set = FcCharSetCreate();
        if (pattern && set)
        {
            FcCharSetAddChar(set, static_cast<FcChar32>(ch));
            FcPatternAddCharSet(pattern, FC_CHARSET, set);
            handle = match(pattern);
            // The best match need not contain the character, so the opened face is checked and a
            // face without it counts as none.
            if (handle != kNoFont && FT_Get_Char_Index(faces[handle].face, ch) == 0)
                handle = kNoFont;
        }
        if (set)
            FcCharSetDestroy(set);
        if (pattern)
            FcPatternDestroy(pattern);
        fallback.emplace(ch, handle);
        return handle;
    }
};

TextRenderer* TextRenderer::getInstance()
{
    // Constructed on first call and destroyed at process exit.
    static TextRenderer instance;
    return &instance;
}

TextRenderer::TextRenderer() : _impl(new Impl()) {}

TextRenderer::~TextRenderer() = default;

// A name ending in .ttf, .otf or .ttc that exists as a game file opens from the bundle. Otherwise,
// or when that fails, its stem is matched as a family: "fonts/Marker Felt.ttf" becomes "Marker
// Felt". The outcome is cached under the full name.
TextRenderer::FontHandle TextRenderer::fontWithName(const std::string& name)
{
    if (name.empty())
        return kNoFont;
    auto it = _impl->byName.find(name);
    if (it != _impl->byName.end())
        return it->second;

    FontHandle handle = kNoFont;
    FileUtils* files = FileUtils::getInstance();
    const std::string ext = files->getFileExtension(name);
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc")
    {
        if (files->isFileExist(name))
            handle = _impl->openBundleFile(files->fullPathForFilename(name));
    }
    if (handle == kNoFont)
        handle = _impl->matchFamily(TextRenderer::fontStem(name));
    // At 256 cached names (kMaxFaces * 4) further names are resolved again on every call.
    if (_impl->byName.size() < kMaxFaces * 4)
        _impl->byName.emplace(name, handle);
    return handle;
}

TextRenderer::FontHandle TextRenderer::systemFont()
{
    if (!_impl->systemTried)
    {
        _impl->systemTried = true;
        // "sans-serif" is fontconfig's generic alias, which resolves to the configured default
        // sans face.
        _impl->system = _impl->matchFamily("sans-serif");
    }
    return _impl->system;
}

std::string TextRenderer::familyName(FontHandle font) const
{
    if (font < 0 || static_cast<size_t>(font) >= _impl->faces.size())
        return std::string();
    return _impl->faces[font].family;
}

// Examples: "fonts/Arial.ttf" gives "Arial", "a.b.ttf" gives "a.b", and ".hidden" stays ".hidden"
// because a dot at position 0 is kept.
std::string TextRenderer::fontStem(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    std::string stem = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        stem.resize(dot);
    return stem;
}

bool TextRenderer::isFontNamed(FontHandle font, const std::string& name) const
{
    if (font < 0 || static_cast<size_t>(font) >= _impl->faces.size() || name.empty())
        return false;
    const Impl::Face& face = _impl->faces[font];
    const auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    // Family names compare ignoring ASCII case; the file stem below is compared with case.
    if (lower(face.family) == lower(name))
        return true;
    // Keys are "path#index" for installed files and "bundle:path" for the game's own.
    std::string path = face.key.compare(0, 7, "bundle:") == 0 ? face.key.substr(7) : face.key;
    // Only installed-font keys end in "#index", so the cut applies to them alone:
    // "dir/DejaVuSans.ttf#0" gives the stem "DejaVuSans".
    const size_t hash = path.find_last_of('#');
    if (hash != std::string::npos && face.key.compare(0, 7, "bundle:") != 0)
        path.resize(hash);
    return TextRenderer::fontStem(path) == name;
}

// '\r' is dropped and '\n' kept with no advance. A character the primary face lacks takes a
// fallback face; with none it keeps index 0 in the primary face. Example: a fallback advance of
// 1200 in a 2048-unit face under a 1000-unit primary becomes 1200 * 1000 / 2048 ≈ 585.9.
std::shared_ptr<TextRenderer::Shaped> TextRenderer::shape(FontHandle font, const std::u32string& text)
{
    if (font < 0 || static_cast<size_t>(font) >= _impl->faces.size())
        return nullptr;
    auto shaped = std::make_shared<Shaped>();
    shaped->font = font;
    FT_Face primary = _impl->faces[font].face;
    shaped->unitsPerEm = primary->units_per_EM;
    shaped->ascender = primary->ascender;
    const float naturalHeight = static_cast<float>(primary->ascender - primary->descender);
    shaped->lineHeight = std::max(static_cast<float>(primary->height), naturalHeight);

    shaped->glyphs.reserve(text.size());
    for (char32_t ch : text)
    {
        if (ch == '\r')
            continue;
        Shaped::Glyph glyph{ch, font, 0, 0.0f, 0.0f};
        if (ch == '\n' || !isDrawnChar(ch))
        {
            if (ch == '\n')
                shaped->glyphs.push_back(glyph);
            continue;
        }
        const char32_t lookup = ch == '\t' ? U' ' : ch;
        unsigned index = FT_Get_Char_Index(primary, lookup);
        if (index == 0)
        {
            const FontHandle other = _impl->fallbackFor(lookup);
            if (other != kNoFont)
            {
                glyph.face = other;
                index = FT_Get_Char_Index(_impl->faces[other].face, lookup);
            }
        }
        glyph.index = index;
        FT_Face face = _impl->faces[glyph.face].face;
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) == 0)
            glyph.advance = static_cast<float>(advance) * shaped->unitsPerEm / face->units_per_EM;
        // Kerning applies only between neighbouring glyphs of the same face, never after a line
        // feed.
        if (!shaped->glyphs.empty() && FT_HAS_KERNING(face))
        {
            const Shaped::Glyph& previous = shaped->glyphs.back();
            if (previous.face == glyph.face && previous.ch != '\n')
            {
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(face, previous.index, index, FT_KERNING_UNSCALED, &delta) == 0)
                    glyph.kernBefore = static_cast<float>(delta.x) * shaped->unitsPerEm / face->units_per_EM;
            }
        }
        shaped->glyphs.push_back(glyph);
    }
    return shaped;
}

// Wraps greedily, paragraph by paragraph at '\n', giving each paragraph at least one line even
// when empty, and stops adding lines once the next would pass the box height.
TextRenderer::Layout TextRenderer::layout(const Shaped& text, float fontSize, float boxWidth, float boxHeight,
                                          float lineSpacing) const
{
    Layout result;
    result.fontSize = fontSize;
    result.lineSpacing = std::max(0.0f, lineSpacing);
    if (fontSize <= 0.0f)
        return result;
    const float scale = fontSize / text.unitsPerEm;
    const float maxWidth = boxWidth > 0.0f ? boxWidth : kUnbounded;
    const float maxHeight = boxHeight > 0.0f ? boxHeight : kUnbounded;
    const float lineHeight = text.lineHeight * scale;
    const auto& glyphs = text.glyphs;

    // Checks whether one more line fits below lineCount existing ones. Example: lineHeight 20,
    // spacing 4 and box height 50 give 44 for the second line (fits) and 68 for a third (stops at
    // two).
    auto fits = [&](size_t lineCount) {
        if (lineCount == 0)
            return true;
        const float bottom = lineCount * (lineHeight + result.lineSpacing) + lineHeight;
        return bottom <= maxHeight + kFitTolerance;
    };

    size_t paragraphBegin = 0;
    bool full = false;
    while (paragraphBegin <= glyphs.size() && !full)
    {
        size_t paragraphEnd = paragraphBegin;
        while (paragraphEnd < glyphs.size() && glyphs[paragraphEnd].ch != '\n')
            ++paragraphEnd;
        // A final line feed ends the last line rather than opening one.
        if (paragraphBegin == glyphs.size() && paragraphBegin > 0)
            break;

        size_t start = paragraphBegin;
        do
        {
            if (!fits(result.lines.size()))
            {
                full = true;
                break;
            }
            float pen = 0.0f;
            float ink = 0.0f;
            size_t lastBreak = std::string::npos;
            float inkAtBreak = 0.0f;
            size_t end = paragraphEnd;
            float width = -1.0f;
            for (size_t j = start; j < paragraphEnd; ++j)
            {
                const auto& g = glyphs[j];
                const float advance = (g.advance + (j > start ? g.kernBefore : 0.0f)) * scale;
                // Breaking spaces move the pen but not ink, so trailing spaces neither count
                // toward the width nor force a wrap.
                if (isBreakingSpace(g.ch))
                {
                    pen += advance;
                    continue;
                }
                // A break may fall before a glyph that follows a breaking space, or before or
                // after a CJK character.
                if (j > start && (isBreakingSpace(glyphs[j - 1].ch) || StringUtils::isCJKUnicode(glyphs[j - 1].ch) ||
                                  StringUtils::isCJKUnicode(g.ch)))
                {
                    lastBreak = j;
                    inkAtBreak = ink;
                }
                // Requiring j > start keeps at least one glyph per line, even one wider than the
                // box, so the loop always advances.
                if (j > start && pen + advance > maxWidth + kFitTolerance)
                {
                    if (lastBreak != std::string::npos)
                    {
                        // Breaking at the last opportunity takes the width measured before it,
                        // without the spaces there; with no opportunity the word is cut at the
                        // glyph that overflowed.
                        end = lastBreak;
                        width = inkAtBreak;
                    }
                    else
                    {
                        end = j;
                        width = ink;
                    }
                    break;
                }
                pen += advance;
                ink = pen;
            }
            if (width < 0.0f)
                width = ink;
            result.lines.push_back(Layout::Line{start, end, width});
            result.size.width = std::max(result.size.width, width);
            start = end;
            // Breaking spaces at the start of the next line are skipped.
            while (start < paragraphEnd && isBreakingSpace(glyphs[start].ch))
                ++start;
        } while (start < paragraphEnd);
        paragraphBegin = paragraphEnd + 1;
    }

    const size_t n = result.lines.size();
    if (n > 0)
        result.size.height = n * lineHeight + (n - 1) * result.lineSpacing;
    return result;
}

void TextRenderer::draw(const Shaped& text, const Layout& layout, const Rect& rect, Alignment alignment,
                        const Paint& paint, float strokeWidth, Canvas& canvas)
{
    if (layout.fontSize <= 0.0f || !canvas.pixels || canvas.width <= 0 || canvas.height <= 0)
        return;
    const bool stroking = strokeWidth > 0.0f;
    if (stroking && !_impl->stroker)
        return;
    const float scale = layout.fontSize / text.unitsPerEm;
    const float lineHeight = text.lineHeight * scale;
    const float ascent = text.ascender * scale;
    // 26.6 fixed point: a font size of 12 gives 768. Sizing at 72 dpi below makes one point one
    // pixel.
    const FT_F26Dot6 charSize = static_cast<FT_F26Dot6>(std::lround(layout.fontSize * 64.0f));
    if (charSize <= 0)
        return;
    if (stroking)
    {
        // The stroker radius is half the stroke width in 26.6: a width of 2 gives 64, one pixel
        // each side.
        FT_Stroker_Set(_impl->stroker, static_cast<FT_Fixed>(std::lround(strokeWidth * 32.0f)),
                       FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }

    // Faces are shared by all sizes, so each face used is sized once per draw call.
    std::vector<bool> sized(_impl->faces.size(), false);
    for (size_t i = 0; i < layout.lines.size(); ++i)
    {
        const Layout::Line& line = layout.lines[i];
        float x = rect.origin.x;
        if (alignment == Alignment::RIGHT)
            x += rect.size.width - line.width;
        else if (alignment == Alignment::CENTER)
            x += (rect.size.width - line.width) / 2.0f;
        const float baseline = rect.origin.y + i * (lineHeight + layout.lineSpacing) + ascent;
        const float baseFloor = std::floor(baseline);

        float pen = x;
        for (size_t j = line.begin; j < line.end; ++j)
        {
            const auto& g = text.glyphs[j];
            if (j > line.begin)
                pen += g.kernBefore * scale;
            const float advance = g.advance * scale;
            if (isBreakingSpace(g.ch))
            {
                pen += advance;
                continue;
            }
            FT_Face face = _impl->faces[g.face].face;
            if (!sized[g.face])
            {
                FT_Set_Char_Size(face, 0, charSize, 72, 72);
                sized[g.face] = true;
            }
            if (FT_Load_Glyph(face, g.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            {
                pen += advance;
                continue;
            }
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(face->glyph, &glyph) != 0)
            {
                pen += advance;
                continue;
            }
            const float penFloor = std::floor(pen);
            // The glyph is drawn at the floored pixel and its outline shifted by the fraction in
            // 26.6, with y negated because FreeType's y grows upward. Example: pen 10.25 gives
            // pixel 10 and delta.x 16.
            FT_Vector delta{static_cast<FT_Pos>(std::lround((pen - penFloor) * 64.0f)),
                            static_cast<FT_Pos>(-std::lround((baseline - baseFloor) * 64.0f))};
            FT_Glyph_Transform(glyph, nullptr, &delta);
            if (stroking)
                FT_Glyph_Stroke(&glyph, _impl->stroker, 1);
            // Passing 1 replaces the outline glyph with the bitmap glyph, and FT_Done_Glyph below
            // frees whichever is held.
            if (glyph && FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0)
            {
                const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
                const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
                const int left = static_cast<int>(penFloor) + bitmapGlyph->left;
                // bitmapGlyph->top counts up from the baseline while canvas rows count down.
                const int top = static_cast<int>(baseFloor) - bitmapGlyph->top;
                // Only 8-bit grey bitmaps are blended; glyphs in any other pixel mode are left
                // undrawn.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                {
                    // Clips columns to the canvas: left = -3 starts at column 3, and a glyph
                    // entirely off either side gets an empty span.
                    const int columnBegin = std::max(0, -left);
                    const int columnEnd = std::min(static_cast<int>(bitmap.width), canvas.width - left);
                    for (int row = 0; row < static_cast<int>(bitmap.rows); ++row)
                    {
                        const int y = top + row;
                        if (y < 0 || y >= canvas.height || columnBegin >= columnEnd)
                            continue;
                        const unsigned char* source = bitmap.buffer + row * bitmap.pitch + columnBegin;
                        // The canvas is row-major with 4 bytes per pixel and canvas.width pixels
                        // per row.
                        unsigned char* target =
                            canvas.pixels + (static_cast<size_t>(y) * canvas.width + left + columnBegin) * 4;
                        blendSpan(target, source, columnEnd - columnBegin, paint);
                    }
                }
            }
            if (glyph)
                FT_Done_Glyph(glyph);
            // The advance excludes kerning, which was added before this glyph was placed.
            pen += advance;
        }
    }
}

} // namespace platform
} // namespace tessera
