// Reading a generated 300-bone, 30-animation skeleton (tools/skeleton-fixtures, "stress"): the JSON
// reader (parse and build) against RapidJSON's parse of the same text alone, and the binary reader
// against the JSON reader. Interleaved in one process, medians compared; prints milliseconds and ratios.
#include <rapidjson/document.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "editor-support/skeleton/SkeletonBinary.h"
#include "editor-support/skeleton/SkeletonJson.h"
#include "editor-support/skeleton/SkeletonRuntime.h"

namespace {

// Each round times all three reads once, so every median comes from 15 samples of each kind.
constexpr int kRounds = 15;

// Reads the whole file as raw bytes; a missing or unreadable file yields an empty string, which
// main reports as no generated skeleton.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Attachments without an atlas: the load is what is measured, not the regions.
spAttachment* createAttachment(spAttachmentLoader* loader, spSkin*, spAttachmentType type, const char* name,
                               const char*)
{
    // Builds bare region or mesh attachments with no atlas region behind them, and linked meshes
    // get a plain mesh attachment too. Any other type records an unknown-type error on the loader
    // and returns null.
    switch (type)
    {
    case SP_ATTACHMENT_REGION:
        return &spRegionAttachment_create(name)->super;
    case SP_ATTACHMENT_MESH:
    case SP_ATTACHMENT_LINKED_MESH:
        return &spMeshAttachment_create(name)->super.super;
    default:
        _spAttachmentLoader_setUnknownTypeError(loader, type);
        return nullptr;
    }
}

spAttachmentLoader* makeLoader()
{
    // The loader is zero-allocated and then initialised with createAttachment as its only create
    // callback. Both readers share this one loader, so it must outlive them; main disposes it
    // after both readers.
    auto* loader = static_cast<spAttachmentLoader*>(_spCalloc(1, sizeof(spAttachmentLoader), __FILE__, __LINE__));
    _spAttachmentLoader_init(loader, _spAttachmentLoader_deinit, createAttachment, nullptr, nullptr);
    return loader;
}

} // namespace

int main()
{
    // TESSERA_SKELETON_LOAD_DIR is a build-time macro naming the folder that holds the generated
    // stress files.
    const std::string json = readFile(std::string(TESSERA_SKELETON_LOAD_DIR) + "/stress.json");
    const std::string binary = readFile(std::string(TESSERA_SKELETON_LOAD_DIR) + "/stress.skel");
    if (json.empty() || binary.empty())
    {
        std::printf("bench_skeleton_load: no generated skeleton in %s\n", TESSERA_SKELETON_LOAD_DIR);
        return 1;
    }
    spAttachmentLoader* loader = makeLoader();
    spSkeletonJson* jsonReader = spSkeletonJson_createWithLoader(loader);
    spSkeletonBinary* binaryReader = spSkeletonBinary_createWithLoader(loader);

    // These counts come only from the JSON read and are used in the summary line.
    int bones = 0, animations = 0;
    const auto readJson = [&] {
        spSkeletonData* data =
            spSkeletonJson_readSkeletonDataWithLength(jsonReader, json.data(), static_cast<int>(json.size()));
        if (data)
        {
            bones = data->bonesCount;
            animations = data->animationsCount;
        }
        // The data is freed straight away, so each timed call builds and frees one whole skeleton.
        spSkeletonData_dispose(data);
        return data != nullptr;
    };
    const auto readBinary = [&] {
        spSkeletonData* data = spSkeletonBinary_readSkeletonData(
            binaryReader, reinterpret_cast<const unsigned char*>(binary.data()), static_cast<int>(binary.size()));
        spSkeletonData_dispose(data);
        return data != nullptr;
    };
    size_t members = 0;
    const auto parseRapid = [&] {
        // The document is local, so both its parse and its teardown fall inside the timed call.
        rapidjson::Document document;
        document.Parse(json.data(), json.size());
        // members counts the root's top-level keys, or is 0 when the root is not an object.
        members = document.IsObject() ? document.MemberCount() : 0;
        return !document.HasParseError();
    };

    // One untimed read of each kind checks that all three succeed and fills bones, animations and
    // members before any round is timed.
    if (!readJson() || !readBinary() || !parseRapid())
    {
        // Either reader's error text may be null, and empty text is printed in its place.
        std::printf("bench_skeleton_load: the generated skeleton does not read: %s / %s\n",
                    jsonReader->error ? jsonReader->error : "", binaryReader->error ? binaryReader->error : "");
        return 1;
    }
    std::vector<double> jsonTimes, binaryTimes, rapidTimes;
    for (int round = 0; round < kRounds; ++round)
    {
        // Within a round the order is JSON reader, then RapidJSON, then binary reader. Each nowNs
        // difference is divided by 1e6 to store milliseconds.
        long long start = nowNs();
        readJson();
        jsonTimes.push_back((nowNs() - start) / 1e6);
        start = nowNs();
        parseRapid();
        rapidTimes.push_back((nowNs() - start) / 1e6);
        start = nowNs();
        readBinary();
        binaryTimes.push_back((nowNs() - start) / 1e6);
    }
    const double jsonMs = median(jsonTimes), rapidMs = median(rapidTimes), binaryMs = median(binaryTimes);
    std::printf("bench_skeleton_load: %d bones, %d animations; JSON %.1f MB, binary %.1f MB; median of %d rounds\n",
                bones, animations, json.size() / 1e6, binary.size() / 1e6, kRounds);
    std::printf("RapidJSON parse of the text alone:   %8.2f ms  (baseline, %zu members)\n", rapidMs, members);
    // jsonMs / rapidMs: for example, 30 ms against 12 ms gives 2.50, exactly at the JSON target.
    std::printf("JSON reader (parse and build):        %8.2f ms  ratio %.2f to RapidJSON (target <= 2.5)\n", jsonMs,
                jsonMs / rapidMs);
    std::printf("binary reader:                        %8.2f ms  ratio %.2f to the JSON reader (target <= 0.5)\n",
                binaryMs, binaryMs / jsonMs);

    // The readers are disposed before the loader they share.
    spSkeletonJson_dispose(jsonReader);
    spSkeletonBinary_dispose(binaryReader);
    spAttachmentLoader_dispose(loader);
    return 0;
}
