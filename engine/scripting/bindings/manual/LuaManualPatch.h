#pragma once

// The table of hand-written functions register_all_tessera_manual patches into
// the generated "cc" classes: one row per class, in the order the patch runs.
// A row whose class is not registered in the state is skipped.

#include <cstddef>

#include "scripting/bindings/LuaBindingSupport.h"

namespace tessera {
namespace manual {

struct PatchRow
{
    const char* luaType; // "cc.Node"
    const bind::BoundFunction* functions;
    size_t count;
};

// The rows, in patch order; *count receives their number.
const PatchRow* patchTable(size_t* count);
// The rows register_all_tessera_studio_manual patches into the generated "ccs" classes.
const PatchRow* studioPatchTable(size_t* count);
// The rows register_all_tessera_ui_manual patches into the generated "ccui" classes.
const PatchRow* uiPatchTable(size_t* count);
// The rows of "ccexp.VideoPlayer" and "ccexp.WebView".
const PatchRow* videoPatchTable(size_t* count);
const PatchRow* webViewPatchTable(size_t* count);
// The focus listener's and the rich text's rows, patched after the video player and the web view.
const PatchRow* uiFocusLinkPatchTable(size_t* count);
// The rows register_all_tessera_skeleton_manual patches into "sp.SkeletonAnimation".
const PatchRow* skeletonPatchTable(size_t* count);
// Adds each row's functions to its class; rows of classes not registered are skipped.
void applyPatchTable(lua_State* L, const PatchRow* rows, size_t count);

} // namespace manual
} // namespace tessera
