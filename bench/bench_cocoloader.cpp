// bench_cocoloader: a UI file of 5,000 widgets read and walked in its compact binary form (plain
// and zlib body, through CocoLoader) against the same document parsed with json::parse and walked
// the same way. The compact file is written by tools/studio-fixtures/make_cocobin.py from the JSON
// text this program generates. Prints the time per read-and-walk, the ratio compact / JSON (target:
// plain compact <= 0.5) and the allocations each costs (compact: one per file).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/JsonParse.h"
#include "editor-support/studio/CocoLoader.h"

using namespace studio;

namespace {

// Every counted allocation goes through the replaced operator new functions below and bumps this
// counter. allocationsOf reads it before and after a call, so the difference is what that call
// allocated.
size_t g_allocations = 0;

} // namespace

// Replaces the program-wide throwing operator new so each allocation is counted. A zero-byte
// request asks malloc for one byte, so a distinct non-null pointer still comes back. A failed
// malloc throws std::bad_alloc, as the standard operator does.
void* operator new(size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The array form forwards to the single form, so each array allocation is counted once.
void* operator new[](size_t size) { return operator new(size); }
// The nothrow form counts the same way, but on failure it returns malloc's null instead of
// throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Every delete form hands the pointer to free, matching the malloc in each new above; the sized
// forms ignore the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// 20 panels of 250 widgets (a node holds at most 255 children), each with its options.
std::string makeUiJson()
{
    // The header fields, texture list and a root Panel under widgetTree open the document. The 20
    // panels go into the root's children array, and the closing text at the end adds an empty
    // animation block.
    std::string s = "{\"classname\":null,\"version\":\"1.6.0.0\",\"designWidth\":960,\"designHeight\":640,"
                    "\"textures\":[\"ui/a.plist\",\"ui/b.plist\"],\"widgetTree\":{\"classname\":\"Panel\","
                    "\"options\":{\"name\":\"root\",\"width\":960,\"height\":640},\"children\":[";
    // tag runs across all panels, so names and tags go from w0 to w4999 without repeats. For
    // example, panel 3, widget 10 gets tag 3 * 250 + 10 = 760.
    int tag = 0;
    for (int p = 0; p < 20; ++p)
    {
        // A comma goes before every element except the first, which keeps the array valid JSON.
        s += p ? "," : "";
        s += "{\"classname\":\"Panel\",\"options\":{\"name\":\"panel" + std::to_string(p) +
             "\",\"x\":0,\"y\":" + std::to_string(p * 32) + ",\"visible\":true},\"children\":[";
        for (int w = 0; w < 250; ++w, ++tag)
        {
            s += w ? "," : "";
            // Even widgets are Buttons with touchAble true and odd ones are Labels with false, so
            // each panel holds 125 of each.
            const bool button = w % 2 == 0;
            // std::to_string of a double prints six decimals, so w = 3 gives x 10.500000. y cycles
            // through 0 to 16 with w % 17.
            s += std::string("{\"classname\":\"") + (button ? "Button" : "Label") + "\",\"options\":{\"name\":\"w" +
                 std::to_string(tag) + "\",\"tag\":" + std::to_string(tag) + ",\"x\":" + std::to_string(w * 3.5) +
                 ",\"y\":" + std::to_string(w % 17) +
                 ",\"scaleX\":1.0,\"scaleY\":1.0,\"rotation\":0,\"visible\":true,\"touchAble\":" +
                 (button ? "true" : "false") + ",\"opacity\":255,\"text\":\"Label text " + std::to_string(w) +
                 "\",\"fontSize\":20,\"colorR\":255,\"colorG\":200,\"colorB\":100},\"children\":[]}";
        }
        // Closes this panel's children array and the panel object.
        s += "]}";
    }
    // Closes the root's children array and the widgetTree object, then appends the animation block
    // and closes the document.
    s += "]},\"animation\":{\"classname\":null,\"actionlist\":[]}}";
    return s;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes. If the file cannot be opened, the stream yields nothing
    // and the result is empty.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a reader does with every node: its name, kind and value.
size_t walkCompact(CocoLoader& loader, stExpCocoNode* node, CocoWalkLimit& limit, int depth)
{
    // CocoWalkLimit decides from the depth whether to go on. When it refuses, this node and
    // everything below it add 0 to the sum.
    if (!limit.enter(depth))
        return 0;
    // Adding the type and the lengths of name and value forces the walk to touch each node's
    // strings. Feeding the total into g_sink keeps that work from being dropped.
    size_t sum = static_cast<size_t>(node->GetType(&loader)) + std::strlen(node->GetName(&loader)) +
                 std::strlen(node->GetValue(&loader));
    // The children sit in one array: its pointer is fetched once and indexed from 0 to
    // GetChildNum() - 1.
    stExpCocoNode* children = node->GetChildArray(&loader);
    for (int i = 0; i < node->GetChildNum(); ++i)
        sum += walkCompact(loader, &children[i], limit, depth + 1);
    return sum;
}

// Does the same work as walkCompact on the DOM. It adds the type, every member-name length and
// every string length, and recurses through objects and arrays. Numbers, booleans and null add
// only their type.
size_t walkJson(const rapidjson::Value& value)
{
    size_t sum = static_cast<size_t>(value.GetType());
    if (value.IsObject())
    {
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
            sum += it->name.GetStringLength() + walkJson(it->value);
    }
    else if (value.IsArray())
    {
        for (const auto& item : value.GetArray())
            sum += walkJson(item);
    }
    else if (value.IsString())
    {
        sum += value.GetStringLength();
    }
    return sum;
}

// Declared volatile, so each update is a real store and the compiler cannot discard the walks that
// feed it.
volatile size_t g_sink = 0;

void readCompact(const std::string& bytes)
{
    // A fresh loader on each call means every timed call pays for the whole read from the byte
    // buffer.
    CocoLoader loader;
    // A buffer the loader rejects stops the program, so a failed read is never timed as if it had
    // succeeded.
    if (!loader.ReadCocoBinBuff(bytes.data(), bytes.size()))
        std::abort();
    CocoWalkLimit limit(loader, "bench");
    g_sink = g_sink + walkCompact(loader, loader.GetRootNode(), limit, 0);
}

void readJson(const std::string& text)
{
    rapidjson::Document doc;
    // A parse error aborts in the same way, so only complete parses are timed.
    if (tessera::json::parse(doc, text.data(), text.size(), "bench").IsError())
        std::abort();
    g_sink = g_sink + walkJson(doc);
}

// Best time per call of each function, timed in interleaved batches of about 10 ms (the best batch
// counts, so load from elsewhere on the machine drops out of the comparison).
std::vector<double> timePerCall(const std::vector<std::function<void()>>& fns)
{
    using clock = std::chrono::steady_clock;
    // Each function starts at one call per batch, and its batch size doubles until one batch takes
    // over 10 ms. For example, a 3 ms call tries batches of 1, 2 and 4 (12 ms), so its size ends
    // at 4.
    std::vector<int> perBatch(fns.size(), 1);
    for (size_t f = 0; f < fns.size(); ++f)
    {
        // One untimed call first warms caches and any lazily built state before the batch size is
        // chosen.
        fns[f]();
        for (;;)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            if (std::chrono::duration<double>(clock::now() - t0).count() > 0.01)
                break;
            perBatch[f] *= 2;
        }
    }
    // 1e30 is far above any real time, so the first round always replaces it.
    std::vector<double> best(fns.size(), 1e30);
    // Each of the 25 rounds runs every function once in turn, so load that comes and goes hits all
    // of them alike. Only the fastest per-call figure is kept.
    for (int round = 0; round < 25; ++round)
        for (size_t f = 0; f < fns.size(); ++f)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            // Dividing the batch time by its call count gives seconds per call, and the minimum
            // over rounds is kept.
            best[f] = std::min(best[f], std::chrono::duration<double>(clock::now() - t0).count() / perBatch[f]);
        }
    return best;
}

// Counts every allocation made during one call of fn, including those freed again before it
// returns, since deletes leave the counter alone.
size_t allocationsOf(const std::function<void()>& fn)
{
    const size_t before = g_allocations;
    fn();
    return g_allocations - before;
}

} // namespace

int main()
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the name must sit in a writable array
    // ending in those six characters.
    char folder[] = "/tmp/bench-cocoloader-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string base = std::string(folder) + "/ui";
    const std::string json = makeUiJson();
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before the script reads it.
    std::ofstream(base + ".json", std::ios::binary) << json;
    // The script gets the JSON input and an output path. It runs once plainly and once with --zlib
    // to make the compressed variant.
    const std::string tool = std::string("python3 ") + TESSERA_SOURCE_DIR + "/tools/studio-fixtures/make_cocobin.py ";
    // A non-zero status from either run ends the program with 1 before anything is timed.
    if (std::system((tool + base + ".json " + base + ".csb").c_str()) != 0 ||
        std::system((tool + base + ".json " + base + "_z.csb --zlib").c_str()) != 0)
    {
        std::fprintf(stderr, "bench_cocoloader: make_cocobin.py failed\n");
        return 1;
    }
    const std::string plain = readFile(base + ".csb");
    const std::string compressed = readFile(base + "_z.csb");
    // The folder is removed once both compact files are in memory; nothing later reads from disk.
    std::system((std::string("rm -rf ") + folder).c_str());

    // The order of the lambdas fixes the order of t: t[0] is plain, t[1] is zlib and t[2] is JSON.
    const std::vector<double> t =
        timePerCall({[&] { readCompact(plain); }, [&] { readCompact(compressed); }, [&] { readJson(json); }});
    std::printf("UI file of 5000 widgets: JSON %zu bytes, compact %zu bytes (zlib %zu)\n", json.size(), plain.size(),
                compressed.size());
    // allocationsOf makes one more untimed call for each printed row.
    std::printf("%-34s %10.1f us  allocations %zu\n", "compact plain, read + walk", t[0] * 1e6,
                allocationsOf([&] { readCompact(plain); }));
    std::printf("%-34s %10.1f us  allocations %zu\n", "compact zlib, read + walk", t[1] * 1e6,
                allocationsOf([&] { readCompact(compressed); }));
    std::printf("%-34s %10.1f us  allocations %zu\n", "json::parse + walk", t[2] * 1e6,
                allocationsOf([&] { readJson(json); }));
    // A ratio below 1 means reading and walking the compact form took less time than parsing and
    // walking the JSON.
    std::printf("ratio compact plain / JSON: %.3f (target <= 0.5)\n", t[0] / t[2]);
    std::printf("ratio compact zlib / JSON:  %.3f\n", t[1] / t[2]);
    return 0;
}
