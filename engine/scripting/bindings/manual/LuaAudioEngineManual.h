#pragma once

// What the generated "ccexp" audio classes share with their hand-written parts.

struct lua_State;

namespace tessera {
namespace experimental {
class AudioProfile;
} // namespace experimental

namespace manual {

// `profile` when it may be used: none, one the script owns (made by `new`), or one the audio engine
// keeps. A profile the engine handed out before its `end` raises "invalid 'cobj' in function
// '<function>'" instead of reaching freed memory.
experimental::AudioProfile* heldAudioProfile(lua_State* L, experimental::AudioProfile* profile, const char* function);

} // namespace manual
} // namespace tessera
