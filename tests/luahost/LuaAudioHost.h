#pragma once

struct lua_State;

namespace luahost_test {

// Adds to the global `host` table what the scripts of the audio classes need:
//   host.live(fn)        whether fn is kept under a reference id for native code (a callback
//                        handed to an engine and not yet released)
//   host.open(module)    runs a module opener ("audioengine" or "simpleaudio") as the script
//                        host's start-up does; the case fails when it changes the stack height
//   host.alsource(name)  {pitch=, pan=, gain=, looping=, playing=} of an OpenAL source
void registerAudioHost(lua_State* L);

} // namespace luahost_test
