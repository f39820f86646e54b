// RichText::formatText of a 2,000-character paragraph of mixed words in a
// 300-point row, by word and by character, against its baseline: one Label
// of the same width laying out the same text (line breaking, alignment and
// glyph quads). Outline font made with the test font writer at 20 px.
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
#include "ui/RichText.h"

using namespace tessera;
using Clock = std::chrono::steady_clock;

namespace {

// The text has 2,000 characters and the row is 300 wide. Each timed run makes 20 passes, and the
// medians of 7 runs are reported.
constexpr int kLetters = 2000;
constexpr float kWidth = 300;
constexpr int kIterations = 20;
constexpr int kRuns = 7;

// A pass on demand, without changing what the text holds.
class BenchRichText : public ui::RichText
{
public:
    static BenchRichText* create() { return createWith(new (std::nothrow) BenchRichText()); }
    void pass()
    {
        // Marks the layout dirty so that each call lays the same text out anew.
        _formatTextDirty = true;
        formatText();
    }
};

// Letters, digits, punctuation and the space: boxes of assorted widths.
fontwriter::FontSpec letterFont()
{
    // Glyph 0 is a blank with advance 512. Each code maps a character to the index its glyph gets
    // when it is appended.
    fontwriter::FontSpec spec;
    fontwriter::Glyph notdef;
    notdef.advance = 512;
    spec.glyphs.push_back(notdef);
    const std::string codes = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,";
    for (size_t i = 0; i < codes.size(); ++i)
    {
        fontwriter::Glyph glyph;
        // Widths range from 200 to 599 units. The space (i = 0) is 200 wide with advance 280, 'A'
        // is 237 with 317, and i = 11 wraps to 207, since 407 % 400 = 7. The space has an advance
        // but no contour.
        const int width = 200 + static_cast<int>(i * 37 % 400);
        if (codes[i] != ' ')
            glyph.contours.push_back(fontwriter::rectangle(40, 0, 40 + width, 500));
        glyph.advance = static_cast<uint16_t>(width + 80);
        spec.codes.push_back({static_cast<uint32_t>(codes[i]), static_cast<uint16_t>(spec.glyphs.size())});
        spec.glyphs.push_back(glyph);
    }
    return spec;
}

// Words of 1 to 12 letters with now and then a comma or a full stop, exactly `length` characters.
std::string makeText(int length, uint32_t seed)
{
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    // A linear congruential step whose bits above 15 are taken modulo range. The same seed always
    // gives the same text.
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    // Every append checks the length, so the text stops at exactly length characters, possibly
    // mid-word or on a space.
    while (static_cast<int>(text.size()) < length)
    {
        const int word = 1 + next(12);
        for (int i = 0; i < word && static_cast<int>(text.size()) < length; ++i)
            text += letters[static_cast<size_t>(next(static_cast<int>(letters.size())))];
        // About one word in six is followed by a comma or a full stop.
        if (next(6) == 0 && static_cast<int>(text.size()) < length)
            text += next(2) ? ',' : '.';
        if (static_cast<int>(text.size()) < length)
            text += ' ';
    }
    return text;
}

double microsecondsPerIteration(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kIterations;
}

} // namespace

int main()
{
    setenv("EGL_PLATFORM", "surfaceless", 0);
    CCES2Renderer* context = CCES2Renderer::create(GL_DEPTH24_STENCIL8_OES, GL_RGBA8_OES, nullptr, false, 0, nullptr);
    if (!context)
    {
        std::fprintf(stderr, "bench_richtext: no GL ES 2 context\n");
        return 1;
    }
    context->resizeFromLayer(1, 1, GL_RGBA8_OES);
    GL::invalidateStateCache();
    Configuration::getInstance()->gatherGPUInfo();

    // Writes the generated font to a temporary file, which is unlinked at the end. An empty path
    // ends the run.
    const std::string path = writeTempFile("bench_richtext", fontwriter::writeFont(letterFont()));
    if (path.empty())
        return 1;
    const std::string text = makeText(kLetters, 7);

    Label* label = Label::createWithTTF(text, path, 20);
    if (!label)
    {
        std::fprintf(stderr, "bench_richtext: font did not load\n");
        return 1;
    }
    label->retain();
    label->setDimensions(kWidth, 0);
    label->updateContent();

    // Mode 0 and mode 1 are cast to the two wrap modes, printed as by word and by character. Rows
    // are counted as protected children after a first pass.
    BenchRichText* rich[2] = {BenchRichText::create(), BenchRichText::create()};
    size_t rows[2] = {0, 0};
    for (int mode = 0; mode < 2; ++mode)
    {
        rich[mode]->retain();
        rich[mode]->ignoreContentAdaptWithSize(false);
        rich[mode]->setContentSize(Size(kWidth, 0));
        rich[mode]->setWrapMode(static_cast<ui::RichText::WrapMode>(mode));
        rich[mode]->pushBackElement(ui::RichElementText::create(0, Color4B::WHITE, 255, text, path, 20));
        rich[mode]->pass();
        rows[mode] = static_cast<size_t>(rich[mode]->getProtectedChildren().size());
    }

    std::vector<double> baseline, byWord, byChar;
    for (int run = 0; run < kRuns; ++run)
    {
        auto start = Clock::now();
        for (int i = 0; i < kIterations; ++i)
        {
            // Alternates the text with and without a trailing space, so each iteration sets a
            // string that differs from the last one.
            label->setString(i & 1 ? text + " " : text);
            label->updateContent();
        }
        baseline.push_back(microsecondsPerIteration(start));

        start = Clock::now();
        for (int i = 0; i < kIterations; ++i)
            rich[0]->pass();
        byWord.push_back(microsecondsPerIteration(start));

        start = Clock::now();
        for (int i = 0; i < kIterations; ++i)
            rich[1]->pass();
        byChar.push_back(microsecondsPerIteration(start));
        // Clears the autorelease pool after every run, so objects made during the passes do not
        // pile up across runs.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Both RichText ratios are taken against the median time of the Label.
    const double baseUs = median(baseline), wordUs = median(byWord), charUs = median(byChar);
    std::printf("%d characters at 20 px in %g px, median of %d runs of %d\n", kLetters, kWidth, kRuns, kIterations);
    std::printf("%-44s %10.1f us  %d lines\n", "one Label of that width (baseline)", baseUs,
                label->getStringNumLines());
    std::printf("%-44s %10.1f us  %zu rows  ratio %.2f\n", "RichText formatText, wrap by word", wordUs, rows[0],
                wordUs / baseUs);
    std::printf("%-44s %10.1f us  %zu rows  ratio %.2f\n", "RichText formatText, wrap by character", charUs, rows[1],
                charUs / baseUs);

    rich[0]->release();
    rich[1]->release();
    label->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    unlink(path.c_str());
    return 0;
}
