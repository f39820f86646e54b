// Cost of drawing label text into bitmaps on the FreeType stand-in: a short
// label, a wrapped paragraph, a stroked title and a shrink-to-fit box. Labels
// redraw their bitmap whenever their text changes, so this bounds how many
// such changes a frame can afford.
#include <benchmark/benchmark.h>

#include <string>

#include "core/FontDefinition.h"
#include "core/Properties.h"
#include "platform/Device.h"

namespace {

using tessera::Device;
using tessera::FontDefinition;

// Builds a definition that sets only the font name and size; every other field keeps its default
// until the caller changes it.
FontDefinition label(int size)
{
    FontDefinition def;
    def._fontName = "Arial";
    def._fontSize = size;
    return def;
}

// The width, height and premultiplied values are written by each call inside the loop, so after
// the loop they hold what the last bitmap produced.
void drawText(benchmark::State& state, const std::string& text, const FontDefinition& def)
{
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    for (auto _ : state)
    {
        tessera::Data data =
            Device::getTextureDataForText(text.c_str(), def, Device::TextAlign::CENTER, width, height, premultiplied);
        // Passing the bytes to DoNotOptimize keeps the compiler from dropping a call whose result
        // is otherwise unused.
        benchmark::DoNotOptimize(data.getBytes());
    }
    // Reports the area of the last bitmap drawn. If the loop ran no iterations, width and height
    // are still 0, so the counter reads 0.
    state.counters["pixels"] = static_cast<double>(width) * height;
}

void BM_ShortLabel(benchmark::State& state) { drawText(state, "Score: 123456", label(24)); }

void BM_WrappedParagraph(benchmark::State& state)
{
    FontDefinition def = label(18);
    // A width of 300 with a height of 0 sets only the width, which gives the wrapped paragraph
    // this benchmark is named for.
    def._dimensions = tessera::Size(300.0f, 0.0f);
    drawText(state,
             "The quick brown fox jumps over the lazy dog while the five boxing wizards jump quickly and a "
             "wizard's job is to vex chumps quickly in fog.",
             def);
}

void BM_StrokedTitle(benchmark::State& state)
{
    FontDefinition def = label(48);
    def._stroke._strokeEnabled = true;
    def._stroke._strokeSize = 3.0f;
    drawText(state, "VICTORY", def);
}

void BM_ShrinkToFit(benchmark::State& state)
{
    FontDefinition def = label(40);
    def._dimensions = tessera::Size(200.0f, 60.0f);
    def._overflow = 2;
    drawText(state, "A long caption that has to shrink to fit its box", def);
}

void BM_PropertiesParse(benchmark::State& state)
{
    // A material-sized file parsed from memory through a temporary file.
    std::string text;
    // Builds 20 materials. Each one after m0 inherits from m0 through " : m0", so parsing also
    // resolves 19 parent references.
    for (int i = 0; i < 20; ++i)
    {
        text += "material m" + std::to_string(i) + (i > 0 ? " : m0" : "") +
                "\n{\n  technique t\n  {\n    pass p\n    {\n"
                "      renderState\n      {\n        blend = true\n        depthWrite = false\n      }\n"
                "      shader\n      {\n        vertexShader = a.vert\n        fragmentShader = a.frag\n"
                "        u_color = 1,0,0,1\n      }\n    }\n  }\n}\n";
    }
    const std::string path = "/tmp/bench_properties.material";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
    {
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // Each iteration reads the file from disk, builds the tree and deletes it, so the timing
    // includes the read and the teardown.
    for (auto _ : state)
    {
        tessera::Properties* p = tessera::Properties::createNonRefCounted(path);
        benchmark::DoNotOptimize(p);
        delete p;
    }
    // Reports bytes per second as iterations times the text length, for example 1,000 iterations
    // of a 10,000-byte text counts as 10 MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_ShortLabel);
BENCHMARK(BM_WrappedParagraph);
BENCHMARK(BM_StrokedTitle);
BENCHMARK(BM_ShrinkToFit);
BENCHMARK(BM_PropertiesParse);
BENCHMARK_MAIN();
