// Label::setString of 1,000 characters followed by the rebuild a visit runs
// (UTF-32 conversion, kernings, line breaking, alignment, quads through the
// reused letter sprite, colours) against the layout alone (line breaking and
// alignment offsets of the same text). Outline font made with the test font
// writer at 24 px, wrapped by word at 400 px.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"

#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/Director.h"
#include "fontwriter/FontWriter.h"
#include "platform/linux/CCES2Renderer.h"
#include "renderer/GLStateCache.h"
#include "scene/Label.h"

using namespace tessera;
using Clock = std::chrono::steady_clock;

namespace {

// Characters per text.
constexpr int kLetters = 1000;
// setString or layout calls per timed batch.
constexpr int kIterations = 200;
// Batches per measurement. The printed figure is their median.
constexpr int kRuns = 9;

// The layout steps of the label, reachable from here.
class BenchLabel : public Label
{
public:
    static BenchLabel* create() { return createWith(new (std::nothrow) BenchLabel()); }
    // Repeats only line breaking and alignment on the string already set. There is no setString
    // and no quad rebuild, so this is the baseline.
    void layoutOnly()
    {
        wrapText();
        computeAlignmentOffset();
    }
    // Read after timing so the printout can show the line count.
    int lines() const { return _numberOfLines; }
};

// Letters, digits and the space: boxes of assorted widths and heights.
fontwriter::FontSpec letterFont()
{
    // Glyph 0 has no contours and an advance of 512. The character codes map from index 1 onward.
    fontwriter::FontSpec spec;
    fontwriter::Glyph notdef;
    notdef.advance = 512;
    spec.glyphs.push_back(notdef);
    const std::string codes = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,";
    for (size_t i = 0; i < codes.size(); ++i)
    {
        fontwriter::Glyph glyph;
        // For example, 'A' (i = 1) gets width 237, height 353 and advance 317. The space (i = 0)
        // has no contour but advances 280.
        const int width = 200 + static_cast<int>(i * 37 % 400);
        const int height = 300 + static_cast<int>(i * 53 % 400);
        if (codes[i] != ' ')
            glyph.contours.push_back(fontwriter::rectangle(40, 0, 40 + width, height));
        glyph.advance = static_cast<uint16_t>(width + 80);
        // The glyph index is taken before the push, so it names the glyph appended on the next
        // line.
        spec.codes.push_back({static_cast<uint32_t>(codes[i]), static_cast<uint16_t>(spec.glyphs.size())});
        spec.glyphs.push_back(glyph);
    }
    return spec;
}

// Words of 2 to 9 letters separated by spaces, exactly `length` characters.
std::string makeText(int length, uint32_t seed)
{
    // Only letters and digits are used, although the font also holds '.' and ','.
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    // Linear congruential step, using bits 16 and up reduced modulo range. Fixed seeds make the
    // text repeatable.
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    while (static_cast<int>(text.size()) < length)
    {
        // next(8) gives 0 to 7, so words are 2 to 9 characters. The length check cuts the last
        // word short.
        const int word = 2 + next(8);
        for (int i = 0; i < word && static_cast<int>(text.size()) < length; ++i)
            text += letters[static_cast<size_t>(next(static_cast<int>(letters.size())))];
        if (static_cast<int>(text.size()) < length)
            text += ' ';
    }
    return text;
}

double microsecondsPerIteration(Clock::time_point start)
{
    // Mean over one batch of kIterations calls.
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kIterations;
}

} // namespace

int main()
{
    // The last argument 0 keeps any EGL_PLATFORM the caller already set.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    // updateContent needs a GL context. Without one the benchmark exits with 1.
    CCES2Renderer* context = CCES2Renderer::create(GL_DEPTH24_STENCIL8_OES, GL_RGBA8_OES, nullptr, false, 0, nullptr);
    if (!context)
    {
        std::fprintf(stderr, "bench_label: no GL ES 2 context\n");
        return 1;
    }
    context->resizeFromLayer(1, 1, GL_RGBA8_OES);
    GL::invalidateStateCache();
    Configuration::getInstance()->gatherGPUInfo();

    const std::string path = writeTempFile("bench_label", fontwriter::writeFont(letterFont()));
    if (path.empty())
        return 1;
    // The two seeds give two different texts. The loop alternates them, so each setString replaces
    // the previous string.
    const std::string texts[2] = {makeText(kLetters, 7), makeText(kLetters, 11)};

    BenchLabel* label = BenchLabel::create();
    // The retain keeps the label alive across the pool clears below.
    label->retain();
    if (!label->setTTFConfig(TTFConfig(path, 24)))
    {
        std::fprintf(stderr, "bench_label: font did not load\n");
        return 1;
    }
    label->setMaxLineWidth(400);
    // Warm-up: both texts' glyphs are in the atlas before timing.
    for (const std::string& text : texts)
    {
        // Warm-up.
        label->setString(text);
        label->updateContent();
    }

    std::vector<double> full, layout;
    for (int run = 0; run < kRuns; ++run)
    {
        auto start = Clock::now();
        for (int i = 0; i < kIterations; ++i)
        {
            label->setString(texts[i & 1]);
            label->updateContent();
        }
        full.push_back(microsecondsPerIteration(start));

        start = Clock::now();
        // Lays out the string left by the full loop: texts[1], since 199 & 1 = 1.
        for (int i = 0; i < kIterations; ++i)
            label->layoutOnly();
        layout.push_back(microsecondsPerIteration(start));
        // Clears objects autoreleased during the run, outside both timed batches.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    const double fullUs = median(full), layoutUs = median(layout);
    std::printf("%d characters, %d lines at 24 px in 400 px, median of %d runs of %d\n", kLetters, label->lines(),
                kRuns, kIterations);
    std::printf("%-48s %9.1f us %7.1f ns/char\n", "layout alone (wrap + alignment) (baseline)", layoutUs,
                1000 * layoutUs / kLetters);
    // Full rebuild time over the layout baseline.
    std::printf("%-48s %9.1f us %7.1f ns/char  ratio %.2f\n", "setString + layout + quad rebuild", fullUs,
                1000 * fullUs / kLetters, fullUs / layoutUs);

    label->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Removes the temporary font file.
    unlink(path.c_str());
    return 0;
}
