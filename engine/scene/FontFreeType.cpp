/*
 * Turns a font file into glyph images, metrics and kerning for FontAtlas, through FreeType or, for
 * faces for which ftf_face_record returns a record, through the ftf_* loader. Optionally it adds a
 * stroked outline, packed as two channels per pixel, or converts the glyph image into a distance
 * map. Fonts share one FT_Library, a reference-counted cache of font-file bytes keyed by name (the
 * faces read from these bytes, so they must outlive them), the set of live strokers, and a
 * generation counter. shutdownFreeType raises that counter, so fonts made earlier stop touching
 * faces that are already gone. create runs the constructor, then setGlyphCollection and
 * createFontObject; getGlyphBitmap yields an image that renderCharAt copies into a 512x512 page,
 * freeing the images the font allocated itself. Glyphs larger than the per-font _glyphLimit are
 * logged and reported with zero size, but they keep their advance.
 */
#include "scene/FontFreeType.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include "core/Data.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"
#include "scene/FontAtlas.h"
#include "scene/FontDistanceTransform.h"
#include "scene/ftf.h"

namespace tessera {

// The margin makeDistanceMap adds on every side, so a W x H glyph yields a (W+6) x (H+6) map,
// which renderCharAt copies at that size.
const int FontFreeType::DistanceMapSpread = 3;

namespace {

FT_Library _FTlibrary = nullptr;
bool _FTInitialized = false;
// Raised by every shutdown: fonts of an older generation have lost their face.
unsigned s_generation = 0;

// Holds a font file's bytes and the number of FontFreeType objects that use them; the entry is
// erased when that number drops to zero.
struct DataRef
{
    Data data;
    unsigned referenceCount = 0;
};
std::unordered_map<std::string, DataRef> s_cacheFontData;
// Strokers of live fonts: closing the library frees faces, not strokers.
std::unordered_set<FT_Stroker> s_strokers;

// blit assumes pages exactly this wide and tall, with rows packed one after another.
constexpr int kPageWidth = 512;
constexpr int kPageHeight = 512;
// Larger glyph images are refused rather than allocated.
constexpr long kMaxGlyphPixels = 4096;
// A glyph image larger than this many em sizes a side (and than two atlas pages,
// so that the atlas still decides on those near a page) comes from a broken or
// hostile font file: it is refused before it is drawn, so no glyph costs more
// than its size allows.
constexpr float kGlyphEms = 4.0f;

// '!' to '~' is 94 characters; with the trailing space the set has 95.
std::string glyphNEHE()
{
    std::string s;
    for (char c = '!'; c <= '~'; ++c)
        s += c;
    return s + ' ';
}

// '"' and '!' come first, then '#' to '~' (92 characters), U+00A1 to U+00FE (94) and a space, 189
// in all. The string is converted to UTF-8 because the code points above 0x7F take two bytes.
std::string glyphASCII()
{
    std::u32string u = U"\"!";
    for (char32_t c = U'#'; c <= U'~'; ++c)
        u += c;
    for (char32_t c = 0xA1; c <= 0xFE; ++c)
        u += c;
    u += U' ';
    std::string s;
    StringUtils::UTF32ToUTF8(u, s);
    return s;
}

const std::string _glyphNEHE = glyphNEHE();
const std::string _glyphASCII = glyphASCII();

// Font size and outline width are multiplied by this factor to get device pixels.
float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

// Copies any FreeType bitmap into tight 8-bit rows (top first, 0-255).
bool toGray(const FT_Bitmap& source, std::vector<unsigned char>& out)
{
    const long width = source.width, rows = source.rows;
    // Bounding both sides keeps width * rows at most 4096 * 4096.
    if (width > kMaxGlyphPixels || rows > kMaxGlyphPixels)
        return false;
    // The output is sized and zeroed first, so an empty or bufferless bitmap still returns true
    // with all-zero pixels.
    out.assign(static_cast<size_t>(width * rows), 0);
    if (width == 0 || rows == 0 || !source.buffer)
        return true;
    FT_Bitmap gray;
    FT_Bitmap_Init(&gray);
    const FT_Bitmap* from = &source;
    if (source.pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (FT_Bitmap_Convert(_FTlibrary, &source, &gray, 1) != 0)
        {
            FT_Bitmap_Done(_FTlibrary, &gray);
            return false;
        }
        from = &gray;
    }
    // Levels are rescaled to 0..255: with 2 levels 1 becomes 255, and with 256 levels each value
    // stays as it is (v * 255 / 255).
    const int levels = from->num_grays > 1 ? from->num_grays - 1 : 1;
    const long pitch = std::abs(from->pitch);
    for (long r = 0; r < rows; ++r)
    {
        // A negative pitch means rows are stored bottom first, so output row r is read from source
        // row rows-1-r.
        const long line = from->pitch >= 0 ? r : rows - 1 - r;
        const unsigned char* src = from->buffer + line * pitch;
        unsigned char* dst = out.data() + r * width;
        for (long c = 0; c < width; ++c)
            dst[c] = static_cast<unsigned char>(std::min(255, src[c] * 255 / levels));
    }
    FT_Bitmap_Done(_FTlibrary, &gray);
    return true;
}

// Renders an outline anti-aliased into `pixels` over its pixel-fitted box; false
// for a box wider or taller than `limit` pixels (nothing is drawn).
bool renderOutline(FT_Outline& outline, std::vector<unsigned char>& pixels, FT_BBox& box, long limit)
{
    // The box is zeroed so that an outline with no points gives a 0 x 0 image.
    box = {0, 0, 0, 0};
    if (outline.n_points > 0)
        FT_Outline_Get_CBox(&outline, &box);
    // In 26.6 units, masking with ~63 floors to a whole pixel and adding 63 first ceils. An xMin
    // of -70 becomes -128 and an xMax of 650 becomes 704, so the width is (704+128)>>6 = 13.
    box.xMin &= ~63;
    box.yMin &= ~63;
    box.xMax = (box.xMax + 63) & ~63;
    box.yMax = (box.yMax + 63) & ~63;
    const long width = (box.xMax - box.xMin) >> 6;
    const long rows = (box.yMax - box.yMin) >> 6;
    if (width > limit || rows > limit)
        return false;
    pixels.assign(static_cast<size_t>(width * rows), 0);
    if (width == 0 || rows == 0)
        return true;
    // Moving the box corner to the origin makes the bitmap cover the box exactly; the outline is
    // moved back afterwards, so the caller's outline ends up unchanged.
    FT_Outline_Translate(&outline, -box.xMin, -box.yMin);
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.rows = static_cast<unsigned>(rows);
    bitmap.width = static_cast<unsigned>(width);
    bitmap.pitch = static_cast<int>(width);
    bitmap.buffer = pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    const FT_Error error = FT_Outline_Get_Bitmap(_FTlibrary, &outline, &bitmap);
    FT_Outline_Translate(&outline, box.xMin, box.yMin);
    return error == 0;
}

// Copies w x h cells of `bytes` bytes each into the page at (x, y), clipped to the page.
void blit(unsigned char* page, int x, int y, const unsigned char* src, long w, long h, int bytes)
{
    for (long row = 0; row < h; ++row)
    {
        const long py = y + row;
        if (py < 0 || py >= kPageHeight)
            continue;
        // Columns are clipped on both sides. With x=-3 and w=10, first=3 and last=10, so 7 cells
        // land in page columns 0 to 6. With x=508, last=min(10, 4)=4.
        const long first = std::max(0L, -static_cast<long>(x));
        const long last = std::min(w, static_cast<long>(kPageWidth - x));
        if (last <= first)
            continue;
        std::memcpy(page + (py * kPageWidth + x + first) * bytes, src + (row * w + first) * bytes,
                    static_cast<size_t>((last - first) * bytes));
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Library

bool FontFreeType::initFreeType()
{
    // Repeated calls are no-ops once the library is up.
    if (_FTInitialized)
        return true;
    if (FT_Init_FreeType(&_FTlibrary) != 0)
    {
        _FTlibrary = nullptr;
        log("tessera: FreeType cannot be initialised");
        return false;
    }
    _FTInitialized = true;
    return true;
}

void FontFreeType::shutdownFreeType()
{
    if (!_FTInitialized)
        return;
    // Strokers belong to the library, so they are finished before the library itself.
    for (FT_Stroker stroker : s_strokers)
        FT_Stroker_Done(stroker);
    s_strokers.clear();
    FT_Done_FreeType(_FTlibrary);
    _FTlibrary = nullptr;
    // The cached bytes go with the faces that read them. Fonts of the old generation then skip
    // their own decrement in the destructor, so they never touch entries made later.
    s_cacheFontData.clear();
    _FTInitialized = false;
    ++s_generation;
}

bool FontFreeType::isFreeTypeInitialized() { return _FTInitialized; }

unsigned FontFreeType::getFontDataReferenceCount(const std::string& fontName)
{
    auto it = s_cacheFontData.find(fontName);
    return it == s_cacheFontData.end() ? 0 : it->second.referenceCount;
}

// ---------------------------------------------------------------------------
// Life cycle

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline)
{
    // The constructor sets _outlineSize and the stroker first, because createFontObject folds the
    // outline width into _glyphLimit.
    return createWith(new (std::nothrow) FontFreeType(distanceFieldEnabled, outline), [&](FontFreeType* font) {
        font->setGlyphCollection(glyphs, customGlyphs);
        return font->createFontObject(fontName, fontSize);
    });
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : _encoding(FT_ENCODING_UNICODE), _distanceFieldEnabled(distanceFieldEnabled), _generation(s_generation)
{
    // A non-positive outline leaves _outlineSize and _stroker as the class initialises them, and
    // no library is started here.
    if (outline <= 0)
        return;
    // For example, outline 2 at scale 2 gives 4 pixels, set below as a stroke radius of 256 in
    // 26.6 units.
    _outlineSize = outline * contentScale();
    if (!initFreeType())
        return;
    if (FT_Stroker_New(_FTlibrary, &_stroker) != 0)
    {
        _stroker = nullptr;
        return;
    }
    // Registered so that shutdownFreeType can finish it if this font outlives the library.
    s_strokers.insert(_stroker);
    FT_Stroker_Set(_stroker, static_cast<int>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND,
                   0);
}

FontFreeType::~FontFreeType()
{
    // A font from an earlier generation has already lost its face, stroker and cached bytes to
    // shutdownFreeType, so it frees nothing.
    const bool current = _generation == s_generation;
    if (current && _FTInitialized)
    {
        if (_stroker)
        {
            s_strokers.erase(_stroker);
            FT_Stroker_Done(_stroker);
        }
        // The face is finished before the byte reference is dropped, because the face reads from
        // those bytes.
        if (_fontRef)
            FT_Done_Face(_fontRef);
    }
    if (current && _holdsFontData)
    {
        auto it = s_cacheFontData.find(_fontName);
        if (it != s_cacheFontData.end() && --it->second.referenceCount == 0)
            s_cacheFontData.erase(it);
    }
}

void FontFreeType::setGlyphCollection(GlyphCollection glyphs, const char* customGlyphs)
{
    _usedGlyphs = glyphs;
    // Only CUSTOM copies the string, and a null pointer becomes an empty string.
    if (glyphs == GlyphCollection::CUSTOM)
        _customGlyphs = customGlyphs ? customGlyphs : "";
}

bool FontFreeType::createFontObject(const std::string& fontName, float fontSize)
{
    _fontName = fontName;
    // operator[] creates the entry if needed. The count is raised before the load is checked, so
    // even a failed font holds a reference and releases it in its destructor. While any holder
    // exists, later fonts of the same name reuse this entry without reading the file again.
    DataRef& ref = s_cacheFontData[fontName];
    if (ref.referenceCount++ == 0)
        ref.data = FileUtils::getInstance()->getDataFromFile(fontName);
    _holdsFontData = true;
    if (ref.data.isNull())
        return false;

    const float pixels = fontSize * contentScale();
    // Written as !(pixels > 0) so that NaN is rejected along with zero and negative sizes.
    if (!(pixels > 0.0f) || pixels > static_cast<float>(kMaxGlyphPixels))
        return false;
    if (!initFreeType())
        return false;

    FT_Face face = nullptr;
    if (FT_New_Memory_Face(_FTlibrary, ref.data.getBytes(), static_cast<FT_Long>(ref.data.getSize()), 0, &face))
        return false;
    if (ftf_load_face(face) != 0)
    {
        FT_Done_Face(face);
        return false;
    }

    // Without a Unicode charmap, the first charmap with a known encoding is used and recorded in
    // _encoding.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
    {
        FT_Encoding found = FT_ENCODING_NONE;
        for (int i = 0; i < face->num_charmaps; ++i)
            if (face->charmaps[i]->encoding != FT_ENCODING_NONE)
            {
                found = face->charmaps[i]->encoding;
                break;
            }
        if (found == FT_ENCODING_NONE || FT_Select_Charmap(face, found) != 0)
        {
            FT_Done_Face(face);
            return false;
        }
        _encoding = found;
    }

    // The size is in 26.6 units at 72 dpi, so one point is one pixel: fontSize 20 at scale 2 gives
    // 2560, which is 40 pixels.
    const FT_F26Dot6 size = static_cast<FT_F26Dot6>(fontSize * 64.0f * contentScale());
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0)
    {
        FT_Done_Face(face);
        return false;
    }
    _fontRef = face;
    // The descender is negative, so subtracting it adds the depth below the baseline to the
    // ascender.
    _lineHeight = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    const long page = std::max(FontAtlas::CacheTextureWidth, FontAtlas::CacheTextureHeight);
    // If the atlas pages were 512 on their longest side, a 40-pixel font with a 4-pixel outline
    // would get min(4096, max(1024, 160) + 8) = 1032.
    _glyphLimit = std::min(kMaxGlyphPixels, std::max(2 * page, static_cast<long>(std::ceil(pixels * kGlyphEms))) +
                                                2 * static_cast<long>(std::ceil(_outlineSize)));
    return true;
}

// Returns null once the library is shut down or a new generation has started, so every method that
// goes through face() or stroker() gives up instead of using a freed handle.
FT_Face FontFreeType::face() const { return _generation == s_generation && _FTInitialized ? _fontRef : nullptr; }

FT_Stroker FontFreeType::stroker() const { return _generation == s_generation && _FTInitialized ? _stroker : nullptr; }

bool FontFreeType::isCompactGlyphStore() const { return ftf_face_record(face()) != nullptr; }

FontAtlas* FontFreeType::createFontAtlas()
{
    // The atlas is built once; later calls return the same one.
    if (_fontAtlas)
        return _fontAtlas;
    _fontAtlas = new (std::nothrow) FontAtlas(*this);
    // DYNAMIC preloads nothing; glyphs whose UTF-8 does not convert also leave the atlas without
    // preloaded letters.
    if (!_fontAtlas || _usedGlyphs == GlyphCollection::DYNAMIC)
        return _fontAtlas;
    const std::string& glyphs = _usedGlyphs == GlyphCollection::NEHE    ? _glyphNEHE
                                : _usedGlyphs == GlyphCollection::ASCII ? _glyphASCII
                                                                        : _customGlyphs;
    std::u32string utf32;
    if (StringUtils::UTF8ToUTF32(glyphs, utf32))
        _fontAtlas->prepareLetterDefinitions(utf32);
    return _fontAtlas;
}

// ---------------------------------------------------------------------------
// Metrics and kerning

int FontFreeType::getFontAscender() const
{
    FT_Face f = face();
    return f && f->size ? static_cast<int>(f->size->metrics.ascender >> 6) : 0;
}

int FontFreeType::getHorizontalKerningForChars(uint64_t firstChar, uint64_t secondChar) const
{
    FT_Face f = face();
    if (!f)
        return 0;
    // Index 0 is the missing glyph, which gets no kerning.
    const FT_UInt first = FT_Get_Char_Index(f, static_cast<FT_ULong>(firstChar));
    if (!first)
        return 0;
    const FT_UInt second = FT_Get_Char_Index(f, static_cast<FT_ULong>(secondChar));
    if (!second)
        return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(f, first, second, FT_KERNING_DEFAULT, &kerning) != 0)
        return 0;
    // Shifting a 26.6 value rounds toward minus infinity, so -70 (about -1.1 pixels) becomes -2.
    return static_cast<int>(kerning.x >> 6);
}

int* FontFreeType::getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const
{
    FT_Face f = face();
    if (!f)
        return nullptr;
    // outNumLetters is set even when no array follows. The array comes from new[] and belongs to
    // the caller; element i is the kerning between letters i-1 and i, and element 0 is always 0.
    outNumLetters = static_cast<int>(text.length());
    if (text.empty() || !FT_HAS_KERNING(f))
        return nullptr;
    int* kernings = new (std::nothrow) int[text.length()];
    if (!kernings)
        return nullptr;
    kernings[0] = 0;
    for (size_t i = 1; i < text.length(); ++i)
        kernings[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    return kernings;
}

// ---------------------------------------------------------------------------
// Glyphs

bool FontFreeType::loadPlainGlyph(uint64_t theChar, int loadFlags, const unsigned char*& pixels, long& width,
                                  long& height, Rect& rect, int& xAdvance)
{
    // The pixels handed back point into _glyphPixels or into FreeType's glyph slot, so they stay
    // valid only until the next glyph load on this font.
    FT_Face f = face();
    if (!f)
        return false;
    FT_Glyph_Metrics metrics;
    if (ftf_face_record(f))
    {
        // Marked faces never reach FreeType's glyph loader.
        FtfLoader loader;
        FT_Outline outline;
        if (ftf_loader_init(loader, f, loadFlags) != 0 ||
            ftf_read_glyph(loader, FT_Get_Char_Index(f, static_cast<FT_ULong>(theChar)), &outline, &metrics) != 0)
            return false;
        FT_BBox box;
        // width and height are taken from the box even when the render is refused, so the refusal
        // branch below can report the size.
        const bool rendered = renderOutline(outline, _glyphPixels, box, _glyphLimit);
        FT_Outline_Done(_FTlibrary, &outline);
        width = (box.xMax - box.xMin) >> 6;
        height = (box.yMax - box.yMin) >> 6;
        // Failing within the limit is a rendering error; a glyph over the limit carries on to the
        // refusal branch instead.
        if (!rendered && width <= _glyphLimit && height <= _glyphLimit)
            return false;
        pixels = _glyphPixels.empty() ? nullptr : _glyphPixels.data();
    }
    else
    {
        // Measured before it is drawn: FreeType draws a glyph of any size it is given.
        if (FT_Load_Char(f, static_cast<FT_ULong>(theChar), loadFlags & ~FT_LOAD_RENDER) != 0)
            return false;
        FT_GlyphSlot slot = f->glyph;
        long boxWidth = slot->bitmap.width, boxRows = slot->bitmap.rows;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            boxWidth = ((box.xMax + 63) >> 6) - (box.xMin >> 6);
            boxRows = ((box.yMax + 63) >> 6) - (box.yMin >> 6);
        }
        metrics = slot->metrics;
        width = boxWidth;
        height = boxRows;
        if (boxWidth <= _glyphLimit && boxRows <= _glyphLimit)
        {
            // Bitmap glyphs are already drawn; an outline is drawn only now that its size is known
            // to fit.
            if ((loadFlags & FT_LOAD_RENDER) && slot->format != FT_GLYPH_FORMAT_BITMAP &&
                FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
                return false;
            width = slot->bitmap.width;
            height = slot->bitmap.rows;
        }
        const FT_Bitmap& bitmap = slot->bitmap;
        if (width > _glyphLimit || height > _glyphLimit)
            pixels = nullptr;
        else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.pitch == static_cast<int>(bitmap.width) &&
                 bitmap.num_grays == 256)
        {
            // The slot bitmap is used directly only when it already has tight 8-bit rows with 256
            // levels; anything else is copied through toGray.
            pixels = bitmap.buffer;
        }
        else
        {
            if (!toGray(bitmap, _glyphPixels))
                return false;
            pixels = _glyphPixels.empty() ? nullptr : _glyphPixels.data();
        }
    }
    rect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    // The bearing is negated, so origin.y is the glyph's top measured downward: a bearing of 896
    // (14 pixels) gives -14.
    rect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    rect.size.width = static_cast<float>(metrics.width >> 6);
    rect.size.height = static_cast<float>(metrics.height >> 6);
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);
    // The glyph is reported with a zero-size image and rect, but xAdvance is kept.
    if (width > _glyphLimit || height > _glyphLimit)
    {
        // Not drawn; like a glyph no atlas page holds, it still advances the pen.
        refuseLargeGlyph(theChar, width, height);
        pixels = nullptr;
        width = height = 0;
        rect.size = Size(0, 0);
    }
    return true;
}

unsigned char* FontFreeType::getGlyphBitmap(uint64_t theChar, long& outWidth, long& outHeight, Rect& outRect,
                                            int& xAdvance)
{
    const unsigned char* pixels = nullptr;
    int flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    if (_distanceFieldEnabled)
        flags |= FT_LOAD_NO_HINTING;
    outWidth = outHeight = 0;
    if (!loadPlainGlyph(theChar, flags, pixels, outWidth, outHeight, outRect, xAdvance))
    {
        outRect.size = Size(0, 0);
        xAdvance = 0;
        return nullptr;
    }
    if (_outlineSize <= 0.0f)
        return const_cast<unsigned char*>(pixels);
    // Outline fonts hand out only images of their own (the caller frees them).
    if (outWidth < 1 || outHeight < 1 || !pixels)
        return nullptr;

    // In the FreeType path, pixels may point into the glyph slot, which the outline load below
    // replaces, so the fill is copied first.
    const std::vector<unsigned char> copy(pixels, pixels + outWidth * outHeight);
    const long glyphWidth = outWidth, glyphHeight = outHeight;
    FT_BBox bbox;
    unsigned char* outlineBitmap = getGlyphBitmapWithOutline(theChar, bbox);
    if (!outlineBitmap)
    {
        outRect.size = Size(0, 0);
        xAdvance = 0;
        outWidth = outHeight = 0;
        return nullptr;
    }

    // The rect is turned back into y-up pixel bounds: glyphMaxY is the bearing and glyphMinY is
    // the bearing minus the height.
    const long glyphMinX = static_cast<long>(outRect.origin.x);
    const long glyphMaxX = glyphMinX + static_cast<long>(outRect.size.width);
    const long glyphMinY = static_cast<long>(-outRect.size.height - outRect.origin.y);
    const long glyphMaxY = static_cast<long>(-outRect.origin.y);
    const long outlineMinX = bbox.xMin >> 6, outlineMaxX = bbox.xMax >> 6;
    const long outlineMinY = bbox.yMin >> 6, outlineMaxY = bbox.yMax >> 6;
    const long outlineWidth = outlineMaxX - outlineMinX, outlineHeight = outlineMaxY - outlineMinY;

    // The union of both boxes. With a fill spanning x 1..9, y -2..12 and an outline spanning x
    // -1..11, y -4..14, the blend starts at x=-1 with top 14 and is 12 wide and 18 tall.
    const long blendMinX = std::min(outlineMinX, glyphMinX);
    const long blendMaxY = std::max(outlineMaxY, glyphMaxY);
    const long blendWidth = std::max(outlineMaxX, glyphMaxX) - blendMinX;
    const long blendHeight = blendMaxY - std::min(outlineMinY, glyphMinY);

    outRect.origin.x = static_cast<float>(blendMinX);
    // With the example above and a 2-pixel outline, origin.y becomes -14 + 2 = -12.
    outRect.origin.y = static_cast<float>(-blendMaxY) + _outlineSize;

    unsigned char* blend = nullptr;
    if (blendWidth >= 1 && blendHeight >= 1 && blendWidth <= kMaxGlyphPixels && blendHeight <= kMaxGlyphPixels)
    {
        // Two bytes per pixel, value-initialised to zero.
        blend = new (std::nothrow) unsigned char[static_cast<size_t>(blendWidth * blendHeight * 2)]();
        if (blend)
        {
            // Channel 0 the outline, channel 1 the fill; both clipped to the blend.
            auto place = [&](const unsigned char* src, long w, long h, long px, long py, int channel) {
                for (long y = 0; y < h; ++y)
                    for (long x = 0; x < w; ++x)
                    {
                        const long bx = px + x, by = py + y;
                        if (bx < 0 || bx >= blendWidth || by < 0 || by >= blendHeight)
                            continue;
                        blend[(by * blendWidth + bx) * 2 + channel] = src[y * w + x];
                    }
            };
            // Rows run downward from blendMaxY, so a box is placed blendMaxY - maxY rows down. The
            // example fill goes at (2, 2).
            place(outlineBitmap, outlineWidth, outlineHeight, outlineMinX - blendMinX, blendMaxY - outlineMaxY, 0);
            place(copy.data(), glyphWidth, glyphHeight, glyphMinX - blendMinX, blendMaxY - glyphMaxY, 1);
        }
    }
    delete[] outlineBitmap;
    outRect.size = Size(static_cast<float>(blendWidth), static_cast<float>(blendHeight));
    outWidth = blendWidth;
    outHeight = blendHeight;
    return blend;
}

unsigned char* FontFreeType::getGlyphBitmapWithOutline(uint64_t theChar, FT_BBox& bbox)
{
    FT_Face f = face();
    FT_Stroker s = stroker();
    if (!f || !s)
        return nullptr;

    FT_Glyph glyph = nullptr;
    if (ftf_face_record(f))
    {
        FtfLoader loader;
        FT_Outline outline;
        FT_Glyph_Metrics metrics;
        if (ftf_loader_init(loader, f, FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT) != 0 ||
            ftf_read_glyph(loader, FT_Get_Char_Index(f, static_cast<FT_ULong>(theChar)), &outline, &metrics) != 0)
            return nullptr;
        if (FT_New_Glyph(_FTlibrary, FT_GLYPH_FORMAT_OUTLINE, &glyph) != 0)
        {
            FT_Outline_Done(_FTlibrary, &outline);
            return nullptr;
        }
        // The glyph takes the outline over and frees it with itself.
        reinterpret_cast<FT_OutlineGlyph>(glyph)->outline = outline;
    }
    else
    {
        // Hinted like the fill (no auto-hinter), so the ring stays centred on it.
        if (FT_Load_Char(f, static_cast<FT_ULong>(theChar), FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT) != 0 ||
            f->glyph->format != FT_GLYPH_FORMAT_OUTLINE || FT_Get_Glyph(f->glyph, &glyph) != 0)
            return nullptr;
    }

    // Replaces the glyph with its outer border and destroys the original; anything that is not an
    // outline afterwards is dropped.
    if (FT_Glyph_StrokeBorder(&glyph, s, 0, 1) != 0 || glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    // GRIDFIT gives a box in whole pixels, so the shifts below are exact.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
    const long width = (bbox.xMax - bbox.xMin) >> 6;
    const long rows = (bbox.yMax - bbox.yMin) >> 6;
    if (width < 0 || rows < 0 || width > _glyphLimit || rows > _glyphLimit)
    {
        FT_Done_Glyph(glyph);
        refuseLargeGlyph(theChar, width, rows);
        return nullptr;
    }
    // The extra byte keeps the allocation non-empty for a 0 x 0 border; the caller frees the
    // buffer with delete[].
    auto* buffer = new (std::nothrow) unsigned char[static_cast<size_t>(width * rows) + 1]();
    if (!buffer)
    {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    if (width > 0 && rows > 0)
    {
        // The outline is not moved back, because the glyph is destroyed right after.
        FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
        FT_Bitmap bitmap;
        FT_Bitmap_Init(&bitmap);
        bitmap.rows = static_cast<unsigned>(rows);
        bitmap.width = static_cast<unsigned>(width);
        bitmap.pitch = static_cast<int>(width);
        bitmap.buffer = buffer;
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Outline_Get_Bitmap(_FTlibrary, outline, &bitmap);
    }
    FT_Done_Glyph(glyph);
    return buffer;
}

bool FontFreeType::refuseLargeGlyph(uint64_t theChar, long width, long rows) const
{
    // Both callers here ignore the false result; its effect is the log line.
    log("tessera: FontFreeType: %s: glyph U+%04llX of %ld x %ld pixels refused (at most %ld at this size)",
        _fontName.c_str(), static_cast<unsigned long long>(theChar), width, rows, _glyphLimit);
    return false;
}

void FontFreeType::releaseGlyphBitmap(unsigned char* bitmap) const
{
    // Only outline fonts allocate their images; plain images are borrowed from the font and must
    // not be freed.
    if (_outlineSize > 0.0f)
        delete[] bitmap;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight)
{
    if (!dest || !bitmap || bitmapWidth < 1 || bitmapHeight < 1)
    {
        // An image that cannot be drawn is still released, so an outline image does not leak.
        releaseGlyphBitmap(bitmap);
        return;
    }
    if (_distanceFieldEnabled)
    {
        unsigned char* field = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        if (field)
            blit(dest, posX, posY, field, bitmapWidth + 2 * DistanceMapSpread, bitmapHeight + 2 * DistanceMapSpread, 1);
        ccFree(field);
    }
    else if (_outlineSize > 0.0f)
    {
        blit(dest, posX, posY, bitmap, bitmapWidth, bitmapHeight, 2);
        delete[] bitmap;
    }
    else
    {
        blit(dest, posX, posY, bitmap, bitmapWidth, bitmapHeight, 1);
    }
}

unsigned char* FontFreeType::makeDistanceMap(const unsigned char* img, long width, long height)
{
    // A map costs some 45 bytes a pixel: only glyphs that fit an atlas page are worth one.
    const long most = std::max(FontAtlas::CacheTextureWidth, FontAtlas::CacheTextureHeight);
    // Width and height are capped at the longest atlas side before any scratch memory is taken.
    if (!img || width < 1 || height < 1 || width > most || height > most)
        return nullptr;
    const long spread = DistanceMapSpread;
    const long W = width + 2 * spread, H = height + 2 * spread;
    const size_t N = static_cast<size_t>(W * H);

    auto* xdist = static_cast<short*>(ccMalloc(N * sizeof(short)));
    auto* ydist = static_cast<short*>(ccMalloc(N * sizeof(short)));
    auto* gx = static_cast<double*>(ccCalloc(N, sizeof(double)));
    auto* gy = static_cast<double*>(ccCalloc(N, sizeof(double)));
    auto* data = static_cast<double*>(ccCalloc(N, sizeof(double)));
    auto* outside = static_cast<double*>(ccCalloc(N, sizeof(double)));
    auto* inside = static_cast<double*>(ccCalloc(N, sizeof(double)));
    auto* out = static_cast<unsigned char*>(ccMalloc(N));
    // If any allocation failed, nothing is computed and null is returned; the scratch arrays are
    // freed below in every case.
    if (xdist && ydist && gx && gy && data && outside && inside && out)
    {
        // The glyph sits in the middle, the spread as margin on every side.
        for (long j = 0; j < height; ++j)
            for (long i = 0; i < width; ++i)
                data[(j + spread) * W + spread + i] = img[j * width + i] / 255.0;

        computegradient(data, static_cast<int>(W), static_cast<int>(H), gx, gy);
        edtaa3(data, gx, gy, static_cast<int>(W), static_cast<int>(H), xdist, ydist, outside);
        for (size_t k = 0; k < N; ++k)
            if (outside[k] < 0.0)
                outside[k] = 0.0;

        for (size_t k = 0; k < N; ++k)
        {
            // The second pass works on the inverted coverage, with the gradients zeroed first
            // since computegradient writes into them again.
            data[k] = 1.0 - data[k];
            gx[k] = gy[k] = 0.0;
        }
        computegradient(data, static_cast<int>(W), static_cast<int>(H), gx, gy);
        edtaa3(data, gx, gy, static_cast<int>(W), static_cast<int>(H), xdist, ydist, inside);
        for (size_t k = 0; k < N; ++k)
            if (inside[k] < 0.0)
                inside[k] = 0.0;

        for (size_t k = 0; k < N; ++k)
        {
            // With the clamped results of the two passes, v = 128 - 16 * (outside - inside):
            // outside 2 and inside 0 give 96, outside 0 and inside 1.5 give 152, and any
            // difference past 8 either way saturates at 0 or 255.
            const double v = std::min(255.0, std::max(0.0, 128.0 - 16.0 * (outside[k] - inside[k])));
            out[k] = static_cast<unsigned char>(static_cast<int>(v));
        }
    }
    else
    {
        ccFree(out);
        out = nullptr;
    }
    for (void* p :
         {static_cast<void*>(xdist), static_cast<void*>(ydist), static_cast<void*>(gx), static_cast<void*>(gy),
          static_cast<void*>(data), static_cast<void*>(outside), static_cast<void*>(inside)})
        ccFree(p);
    return out;
}

} // namespace tessera
