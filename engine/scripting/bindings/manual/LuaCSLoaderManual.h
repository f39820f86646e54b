#pragma once

// What the scene-file loader's script functions share with the other studio bindings that run
// script functions in the middle of a load (node callbacks, custom widget readers). Main thread only.

namespace tessera {
namespace manual {

// Marks a script function running inside a load: while one is, the shared loader is still in
// use below it and is not destroyed (destroyLoaderWhenIdle puts it off).
class LoadScriptScope
{
public:
    LoadScriptScope();
    ~LoadScriptScope();
    LoadScriptScope(const LoadScriptScope&) = delete;
    LoadScriptScope& operator=(const LoadScriptScope&) = delete;
};

// CSLoader::destroyInstance at once, or, when a script function runs inside a load, once the
// scheduler next runs the functions queued for the main thread.
void destroyLoaderWhenIdle();

} // namespace manual
} // namespace tessera
