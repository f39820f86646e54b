#pragma once

namespace tessera {

class Ref;

// The registered script engine hears of every destroyed object that scripts
// were given; script states it does not own (a second Lua stack, or any while
// no engine is registered) hear of them through this hook, so their userdata
// never point at freed objects and their records do not pile up.
// Main thread only; null (the default) calls nothing.
using ScriptObjectGoneHook = void (*)(Ref* object);
void setScriptObjectGoneHook(ScriptObjectGoneHook hook);

} // namespace tessera
