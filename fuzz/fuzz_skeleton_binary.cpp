// libFuzzer target: binary skeleton data through the reader, and the data it accepts through the
// runtime (skins, animations, world transforms, clipping).
#include <cstddef>
#include <cstdint>

#include "SkeletonFuzzSupport.h"
#include "editor-support/skeleton/SkeletonBinary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    spSkeletonBinary* reader = spSkeletonBinary_createWithLoader(skeleton_fuzz::loader());
    reader->scale = size % 2 ? 1.0f : 2.0f;
    spSkeletonData* skeletonData = spSkeletonBinary_readSkeletonData(reader, data, static_cast<int>(size));
    if (skeletonData)
        skeleton_fuzz::exercise(skeletonData);
    spSkeletonData_dispose(skeletonData);
    spSkeletonBinary_dispose(reader);
    return 0;
}
