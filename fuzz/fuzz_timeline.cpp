// libFuzzer target: a scene file's animation part built into an action timeline from bytes
// (verified first), then cloned, played and stepped past its end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/AutoreleasePool.h"
#include "core/Data.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"

using namespace studio::timeline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tessera::Data bytes;
    if (size)
        bytes.copy(data, static_cast<ssize_t>(size));
    if (ActionTimeline* action = ActionTimelineCache::getInstance()->createActionWithDataBuffer(bytes))
    {
        ActionTimeline* copy = action->clone();
        for (ActionTimeline* a : {action, copy})
        {
            a->gotoFrameAndPlay(0, a->getDuration(), false);
            a->setTimeSpeed(1.0f);
            for (int i = 0; i < 4; ++i)
                a->step(0.25f);
        }
    }
    tessera::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
