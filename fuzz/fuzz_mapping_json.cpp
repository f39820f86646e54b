// libFuzzer target: the file-mapping list (JSON) through FileUtils::loadFileMappingFromFile, and
// the shared JSON entry point on its own, whose result must never be deeper than its cap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "core/JsonParse.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"

using namespace tessera;

namespace {

unsigned depthOf(const rapidjson::Value& root)
{
    unsigned deepest = 0;
    std::vector<std::pair<const rapidjson::Value*, unsigned>> pending{{&root, 1}};
    while (!pending.empty())
    {
        const rapidjson::Value* v = pending.back().first;
        const unsigned level = pending.back().second;
        pending.pop_back();
        if (v->IsArray())
        {
            deepest = std::max(deepest, level);
            for (const auto& element : v->GetArray())
                pending.emplace_back(&element, level + 1);
        }
        else if (v->IsObject())
        {
            deepest = std::max(deepest, level);
            for (const auto& member : v->GetObject())
                pending.emplace_back(&member.value, level + 1);
        }
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::setBundlePath(fuzz_support::scratchFolder());
    platform::setWritablePath(fuzz_support::scratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (unsigned cap : {json::kMaxDepth, 4u})
    {
        rapidjson::Document doc;
        if (!json::parse(doc, text, size, "fuzz", cap).IsError() && depthOf(doc) > cap)
            std::abort();
    }
    rapidjson::Document commented;
    json::parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(commented, text, size, "fuzz");

    // The mapping table grows with every list; a fresh FileUtils now and then keeps it small.
    static unsigned runs = 0;
    if (++runs % 512 == 0)
        FileUtils::destroyInstance();
    FileUtils* files = FileUtils::getInstance();
    files->setPopupNotify(false);
    files->loadFileMappingFromFile(fuzz_support::writeInput("list.mapping", data, size));
    return 0;
}
