// libFuzzer target: skeleton JSON through the reader, and the data it accepts through the runtime
// (skins, animations, world transforms, clipping).
#include <cstddef>
#include <cstdint>

#include "SkeletonFuzzSupport.h"
#include "editor-support/skeleton/SkeletonJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    spSkeletonJson* reader = spSkeletonJson_createWithLoader(skeleton_fuzz::loader());
    reader->scale = size % 2 ? 1.0f : 0.5f;
    spSkeletonData* skeletonData =
        spSkeletonJson_readSkeletonDataWithLength(reader, reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (skeletonData)
        skeleton_fuzz::exercise(skeletonData);
    spSkeletonData_dispose(skeletonData);
    spSkeletonJson_dispose(reader);
    return 0;
}
