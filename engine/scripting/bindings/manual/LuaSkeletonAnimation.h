#pragma once

// The skeleton animation node scripts make (sp.SkeletonAnimation:create), and
// the delivery of its notices to script handlers. Main thread only, but for
// the notices, which a drawing task may raise on a worker.

#include <memory>
#include <string>

#include "editor-support/skeleton/SkeletonAnimation.h"

struct lua_State;
struct spEvent;
struct spTrackEntry;

// In the global namespace: scripts see its run-time type name.
class LuaSkeletonAnimation : public skel::SkeletonAnimation
{
public:
    // Reads JSON when the skeleton file's name contains ".json" anywhere, else binary data (shared
    // by path). Autoreleased; a node without a skeleton when the files do not load.
    static LuaSkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                float scale = 1);

protected:
    LuaSkeletonAnimation() = default;
    // Its script handlers go first, so the dispose notices of its state reach no script.
    ~LuaSkeletonAnimation() override;
};

namespace tessera {

// Sends one notice of the node's state to the script function kept under handler (a listener that
// registerSkeletonEventHandler set). With threaded drawing on, or off the main thread, the call
// is posted to the main thread and made there while the node is on stage, the handler is still
// the one registered for the kind and the Lua state that registered it still runs; otherwise it
// is made at once. mainState and alive name that Lua state. Returns the handler's result (0 when
// posted or dropped).
int executeSkeletonEvent(skel::SkeletonAnimation* node, int handler, int kind, spTrackEntry* entry, spEvent* event,
                         lua_State* mainState, const std::shared_ptr<const bool>& alive);

// Sets create, registerSkeletonEventHandler, unregisterSkeletonEventHandler, setBlendFunc,
// addAnimation, setAnimation and findAnimation in sp.SkeletonAnimation, and the type names of
// LuaSkeletonAnimation. Returns 0.
int register_all_tessera_skeleton_manual(lua_State* L);

} // namespace tessera
