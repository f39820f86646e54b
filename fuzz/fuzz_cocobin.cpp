// libFuzzer target: a compact export file, read and walked the way every reader walks it (type,
// name and value of every node, children through the shared walk limit), then read twice more
// with its bytes freed in between.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "editor-support/studio/CocoLoader.h"

using namespace studio;

namespace {

size_t walk(CocoLoader& loader, stExpCocoNode* node, CocoWalkLimit& limit, int depth)
{
    if (!limit.enter(depth))
        return 0;
    size_t sum = static_cast<size_t>(node->GetType(&loader));
    sum += std::strlen(node->GetName(&loader));
    sum += std::strlen(node->GetValue(&loader));
    stExpCocoNode* children = node->GetChildArray(&loader);
    for (int i = 0; i < node->GetChildNum(); ++i)
        sum += walk(loader, &children[i], limit, depth + 1);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy: reading one byte past the input is reported.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    CocoLoader loader;
    if (!loader.ReadCocoBinBuff(bytes.get(), size))
        return 0;
    bytes.reset();
    for (int pass = 0; pass < 2; ++pass)
    {
        CocoWalkLimit limit(loader, "fuzz_cocobin");
        volatile size_t sink = walk(loader, loader.GetRootNode(), limit, 0);
        (void)sink;
    }
    return 0;
}
