#pragma once

struct lua_State;

namespace tessera {

// The package.loaders searcher that makes require find scripts through
// FileUtils (search paths, mapping table, patch folders, packed files) along
// the entries of package.path. Returns the compiled chunk (or its compile error
// message) as one value, or no value when nothing non-empty was found.
int tessera_lua_loader(lua_State* L);

} // namespace tessera
