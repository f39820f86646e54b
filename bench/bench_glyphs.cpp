// Rasterising 2,000 CJK glyphs at 24 px into font atlases (FontFreeType and
// FontAtlas: glyph loads, page packing, copies and texture uploads) against a
// bare FreeType load-and-render loop over the same glyphs. The font is made
// here with the test font writer: 2,000 glyphs from U+4E00 of 3 to 7 strokes
// each, one of them curved. The same glyphs from the compact glyph store (the
// marked twin of the font) are timed as well.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/Director.h"
#include "fontwriter/FontWriter.h"
#include "platform/linux/CCES2Renderer.h"
#include "renderer/GLStateCache.h"
#include "scene/FontAtlas.h"
#include "scene/FontFreeType.h"

using namespace tessera;
using Clock = std::chrono::steady_clock;

namespace {

// The glyphs map to consecutive code points starting at kFirst, and main builds the text as those
// same 2,000 characters.
constexpr int kGlyphs = 2000;
constexpr char32_t kFirst = 0x4E00;
constexpr float kPixels = 24.0f;
// main runs kRuns + 1 passes and drops the first as warm-up.
constexpr int kRuns = 9;

fontwriter::FontSpec cjkFont()
{
    using namespace fontwriter;
    FontSpec spec;
    Glyph notdef;
    notdef.advance = 1024;
    notdef.contours.push_back(rectangle(100, -100, 900, 800));
    // The placeholder glyph goes in first, so code kFirst + i maps to glyph index i + 1.
    // spec.glyphs.size() is read before each push.
    spec.glyphs.push_back(notdef);
    uint32_t seed = 2024;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        // Uses bits 16 and up of the linear step. For example, next(5) is in [0, 4], giving 3 to 7
        // strokes.
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < kGlyphs; ++i)
    {
        Glyph g;
        g.advance = 1024;
        const int strokes = 3 + next(5);
        for (int s = 0; s < strokes; ++s)
        {
            const int thick = 60 + next(60);
            if (next(2))
            {
                const int y = -80 + next(800), x0 = 60 + next(300), x1 = x0 + 200 + next(500);
                // Horizontal bars are clipped at x = 960, and vertical ones at y = 820 below, to
                // keep the strokes inside the 1024-unit advance.
                g.contours.push_back(rectangle(x0, y, std::min(x1, 960), y + thick));
            }
            else
            {
                const int x = 60 + next(840), y0 = -100 + next(300), y1 = y0 + 200 + next(600);
                g.contours.push_back(rectangle(x, y0, x + thick, std::min(y1, 820)));
            }
        }
        // One curved stroke: a quadratic ring.
        const int cx = 300 + next(400), cy = 200 + next(400), r = 120 + next(100), w = 50 + next(40);
        // The outer ring alternates axis points flagged true with corner points flagged false,
        // going top, left, bottom, right.
        g.contours.push_back({{cx, cy - r, true},
                              {cx - r, cy - r, false},
                              {cx - r, cy, true},
                              {cx - r, cy + r, false},
                              {cx, cy + r, true},
                              {cx + r, cy + r, false},
                              {cx + r, cy, true},
                              {cx + r, cy - r, false}});
        // The inner radius is the outer radius less the stroke width. With r from 120 to 219 and w
        // from 50 to 89, it is never below 31.
        const int q = r - w;
        // The inner contour is traversed in the opposite direction to the outer one, so it cuts a
        // hole and leaves a ring.
        g.contours.push_back({{cx, cy - q, true},
                              {cx + q, cy - q, false},
                              {cx + q, cy, true},
                              {cx + q, cy + q, false},
                              {cx, cy + q, true},
                              {cx - q, cy + q, false},
                              {cx - q, cy, true},
                              {cx - q, cy - q, false}});
        spec.codes.push_back({kFirst + static_cast<uint32_t>(i), static_cast<uint16_t>(spec.glyphs.size())});
        spec.glyphs.push_back(g);
    }
    return spec;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// FreeType alone: load and render every glyph, touching its pixels.
double bareLoop(const std::string& bytes, const std::u32string& text, unsigned long& checksum)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0)
        return -1;
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0,
                       &face);
    // The size is in 26.6 fixed point at 72 dpi, so kPixels * 64 gives 24 px for both axes.
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(kPixels * 64), static_cast<FT_F26Dot6>(kPixels * 64), 72, 72);
    // The clock starts after library and face setup, so only the per-glyph load and render are
    // timed, matching what the atlas run does per glyph.
    const auto start = Clock::now();
    for (char32_t c : text)
    {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT) != 0)
            continue;
        const FT_Bitmap& b = face->glyph->bitmap;
        for (unsigned r = 0; r < b.rows; ++r)
            checksum += b.buffer[r * static_cast<unsigned>(b.pitch) + b.width / 2];
    }
    const double ms = millisecondsSince(start);
    // FT_Done_FreeType also disposes of the face made above.
    FT_Done_FreeType(library);
    return ms;
}

// The engine: a fresh outline font and atlas take the whole text.
double atlasRun(const std::string& path, const std::u32string& text, size_t& pages)
{
    FontFreeType* font = FontFreeType::create(path, kPixels, GlyphCollection::DYNAMIC, nullptr);
    // Returns -1 if the font cannot be created from the path. main stores this value with the
    // others without checking it.
    if (!font)
        return -1;
    FontAtlas* atlas = font->createFontAtlas();
    const auto start = Clock::now();
    atlas->prepareLetterDefinitions(text);
    // glFinish is called before the clock stops, so texture uploads queued by the atlas count
    // toward the run.
    glFinish();
    const double ms = millisecondsSince(start);
    pages = atlas->getTextures().size();
    atlas->release();
    // The font was only autoreleased, so clearing the pool here frees it before the next run
    // creates a new one.
    PoolManager::getInstance()->getCurrentPool()->clear();
    return ms;
}

} // namespace

int main()
{
    setenv("EGL_PLATFORM", "surfaceless", 0);
    CCES2Renderer* context = CCES2Renderer::create(GL_DEPTH24_STENCIL8_OES, GL_RGBA8_OES, nullptr, false, 0, nullptr);
    if (!context)
    {
        std::fprintf(stderr, "bench_glyphs: no GL ES 2 context\n");
        return 1;
    }
    // A 1 x 1 surface is enough, because the atlas only uploads textures and draws nothing.
    context->resizeFromLayer(1, 1, GL_RGBA8_OES);
    GL::invalidateStateCache();
    Configuration::getInstance()->gatherGPUInfo();

    const fontwriter::FontSpec spec = cjkFont();
    const std::string plainBytes = fontwriter::writeFont(spec);
    // The twin is written to its own temporary file, so the third timing loads the same glyph
    // outlines from that form.
    const std::string twinBytes = fontwriter::writeFont(fontwriter::markedTwin(spec));
    const std::string plainPath = writeTempFile("bench_glyphs", plainBytes);
    const std::string twinPath = writeTempFile("bench_glyphs", twinBytes);
    if (plainPath.empty() || twinPath.empty())
        return 1;
    std::u32string text;
    for (int i = 0; i < kGlyphs; ++i)
        text += kFirst + static_cast<char32_t>(i);

    std::vector<double> bare, atlas, store;
    unsigned long checksum = 0;
    size_t pages = 0, storePages = 0;
    for (int run = 0; run < kRuns + 1; ++run)
    {
        const double b = bareLoop(plainBytes, text, checksum);
        const double a = atlasRun(plainPath, text, pages);
        const double s = atlasRun(twinPath, text, storePages);
        // FreeType is shut down after each pass, so every run starts with a fresh library and no
        // cached faces.
        FontFreeType::shutdownFreeType();
        if (run == 0)
            continue; // warm-up
        bare.push_back(b);
        atlas.push_back(a);
        store.push_back(s);
    }

    const double bareMs = median(bare), atlasMs = median(atlas), storeMs = median(store);
    std::printf("%d glyphs (U+4E00..) at %.0f px, median of %d runs\n", kGlyphs, kPixels, kRuns);
    std::printf("%-44s %9.2f ms %8.2f us/glyph\n", "bare FreeType load + render (baseline)", bareMs,
                1000 * bareMs / kGlyphs);
    std::printf("%-44s %9.2f ms %8.2f us/glyph  ratio %.2f  (%zu pages)\n", "FontAtlas::prepareLetterDefinitions",
                atlasMs, 1000 * atlasMs / kGlyphs, atlasMs / bareMs, pages);
    std::printf("%-44s %9.2f ms %8.2f us/glyph  ratio %.2f  (%zu pages)\n",
                "  same glyphs from the compact glyph store", storeMs, 1000 * storeMs / kGlyphs, storeMs / bareMs,
                storePages);
    std::printf("atlas within 1.3x of the bare loop: %s\n", atlasMs / bareMs <= 1.3 ? "yes" : "NO");
    // Reading the checksum gives the bare loop's pixel reads a visible use. The printed newline is
    // only a side effect.
    if (checksum == 42)
        std::printf("\n");

    unlink(plainPath.c_str());
    unlink(twinPath.c_str());
    delete context;
    return 0;
}
