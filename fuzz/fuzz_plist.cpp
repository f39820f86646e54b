// libFuzzer target: property lists, XML or binary, the way the file readers and the settings
// store take them. The nesting the library actually built is measured without recursion, so a
// check that lets a list through deeper than its cap is reported as a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <plist/plist.h>

#include "FuzzSupport.h"
#include "platform/FileUtils.h"
#include "platform/StandardUserDefaults.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/PropertyList.h"
#include "platform/linux/PropertyListCheck.h"

using namespace tessera;

namespace {

// Every key and string read as the engine reads them; the depth of the tree returned.
int walk(plist_t root)
{
    int deepest = 0;
    std::vector<std::pair<plist_t, int>> pending{{root, 1}};
    volatile size_t sum = 0;
    while (!pending.empty())
    {
        const plist_t node = pending.back().first;
        const int level = pending.back().second;
        pending.pop_back();
        switch (plist_get_node_type(node))
        {
        case PLIST_ARRAY:
            deepest = std::max(deepest, level);
            for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
                pending.emplace_back(plist_array_get_item(node, i), level + 1);
            break;
        case PLIST_DICT:
        {
            deepest = std::max(deepest, level);
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            for (;;)
            {
                plist_t value = nullptr;
                plist_dict_next_item(node, iter, nullptr, &value);
                if (!value)
                    break;
                sum = sum + platform::propertyListKey(plist_dict_item_get_key(value)).size();
                pending.emplace_back(value, level + 1);
            }
            std::free(iter);
            break;
        }
        case PLIST_STRING:
            sum = sum + platform::propertyListString(node).size();
            break;
        default:
            break;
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
    const char* bytes = reinterpret_cast<const char*>(data);
    const ValueMap map = platform::readPropertyListMap(bytes, size);
    const ValueVector vector = platform::readPropertyListVector(bytes, size);
    std::string xml;
    platform::propertyListXml(map, &xml);
    platform::propertyListXml(vector, &xml);

    if (plist_t root = static_cast<plist_t>(platform::parsePropertyList(bytes, size)))
    {
        if (walk(root) > platform::kMaxPropertyListDepth)
            std::abort();
        // Written back and read again, as the settings store does across a restart.
        char* text = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &text, &length);
        plist_free(root);
        if (text)
        {
            if (plist_t again = static_cast<plist_t>(platform::parsePropertyList(text, length)))
            {
                walk(again);
                plist_free(again);
            }
            std::free(text);
        }
    }

    // The settings store reading the same bytes as its file.
    fuzz_support::writeInput("UserDefault.plist", data, size);
    platform::StandardUserDefaults::reset();
    platform::StandardUserDefaults* store = platform::StandardUserDefaults::standard();
    for (const auto& entry : map)
    {
        bool b;
        int i;
        double d;
        std::string s;
        store->boolForKey(entry.first, &b);
        store->intForKey(entry.first, &i);
        store->doubleForKey(entry.first, &d);
        store->stringForKey(entry.first, &s);
        store->dataForKey(entry.first, &s);
    }
    return 0;
}
