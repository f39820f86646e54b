// libFuzzer target: texture atlas text. Page images are looked for in a scratch folder that holds
// none, so every page goes the no-texture way; the regions are then read back as a loader would.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "editor-support/skeleton/Atlas.h"
#include "editor-support/skeleton/AtlasAttachmentLoader.h"
#include "editor-support/skeleton/SkeletonRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    spAtlas* atlas = spAtlas_create(reinterpret_cast<const char*>(data), static_cast<int>(size),
                                    fuzz_support::scratchFolder().c_str(), nullptr);
    if (!atlas)
        return 0;
    spAtlasAttachmentLoader* loader = spAtlasAttachmentLoader_create(atlas);
    for (spAtlasRegion* region = atlas->regions; region; region = region->next)
    {
        spAttachment* attachment =
            spAttachmentLoader_createAttachment(&loader->super, nullptr, SP_ATTACHMENT_REGION, "r", region->name);
        if (attachment)
        {
            spRegionAttachment* r = reinterpret_cast<spRegionAttachment*>(attachment);
            r->width = 10;
            r->height = 10;
            spRegionAttachment_updateOffset(r);
            spAttachment_dispose(attachment);
        }
    }
    spAttachmentLoader_dispose(&loader->super);
    spAtlas_dispose(atlas);
    return 0;
}
