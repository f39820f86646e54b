#pragma once

struct lua_State;

namespace tessera {

// Registers the script class "cc.Downloader": the metatable "cc.Downloader"
// with createDownloadDataTask, createDownloadFileTask, setOnFileTaskSuccess,
// setOnTaskProgress, setOnTaskError, __gc and __tostring, and the table
// cc.Downloader with new. Written on the Lua interface alone (no tolua++).
// Each downloader's script callbacks live in a registry table keyed by the
// downloader's address; its collector ends the downloader and its tasks.
// Returns 1 and leaves the stack as it was.
int register_downloader(lua_State* L);

} // namespace tessera
