// bench_lua_gl: gl.bufferData from a script with a table of 65,536 floats
// (the entry checks the count, copies the table element by element into a
// fresh array and hands it to glBufferData) against the native baseline: a
// memcpy of the same floats into a fresh array plus the same glBufferData.
// Prints both times per upload and the ratio. Headless GL view.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "core/Director.h"
#include "core/ScriptSupport.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"
#include "scene/Scene.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

using namespace tessera;

namespace {

constexpr int kFloats = 65536;

// Best seconds per call of each function, in interleaved rounds of ~20 ms so
// that load from elsewhere on the shared machine hits both alike.
std::vector<double> timePerCall(const std::vector<std::function<void()>>& fns, int rounds = 30)
{
    using clock = std::chrono::steady_clock;
    std::vector<int> perBatch(fns.size(), 1);
    for (size_t f = 0; f < fns.size(); ++f)
    {
        for (;;)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            if (std::chrono::duration<double>(clock::now() - t0).count() > 0.02)
                break;
            perBatch[f] *= 2;
        }
    }
    std::vector<double> best(fns.size(), 1e30);
    for (int round = 0; round < rounds; ++round)
        for (size_t f = 0; f < fns.size(); ++f)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            glFinish();
            best[f] = std::min(best[f], std::chrono::duration<double>(clock::now() - t0).count() / perBatch[f]);
        }
    return best;
}

} // namespace

int main()
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_lua_gl", Rect(0, 0, 64, 64));
    if (!view)
    {
        std::printf("bench_lua_gl: no headless GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->runWithScene(Scene::create());
    director->mainLoop(1.0f / 60);

    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();

    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    char setup[256];
    std::snprintf(setup, sizeof(setup),
                  "data = {}\n"
                  "for i = 1, %d do data[i] = i * 0.5 end\n"
                  "upload = function() gl.bufferData(0x8892, %d, data, 0x88E8) end\n",
                  kFloats, kFloats);
    stack->executeString(setup);
    lua_getglobal(L, "upload");
    const int upload = luaL_ref(L, LUA_REGISTRYINDEX);

    std::vector<float> source(kFloats);
    for (int i = 0; i < kFloats; ++i)
        source[static_cast<size_t>(i)] = (i + 1) * 0.5f;

    const std::vector<double> best = timePerCall({
        [&] {
            lua_rawgeti(L, LUA_REGISTRYINDEX, upload);
            lua_call(L, 0, 0);
        },
        [&] {
            std::unique_ptr<float[]> copy(new float[kFloats]);
            std::memcpy(copy.get(), source.data(), sizeof(float) * kFloats);
            glBufferData(GL_ARRAY_BUFFER, sizeof(float) * kFloats, copy.get(), GL_DYNAMIC_DRAW);
        },
    });

    std::printf("bench_lua_gl (gl.bufferData of %d floats, %d KB)\n", kFloats, kFloats * 4 / 1024);
    std::printf("  gl.bufferData from Lua        %9.1f us per upload  %6.2f ns per float\n", best[0] * 1e6,
                best[0] * 1e9 / kFloats);
    std::printf("  memcpy + glBufferData (C++)   %9.1f us per upload  %6.2f ns per float\n", best[1] * 1e6,
                best[1] * 1e9 / kFloats);
    std::printf("  ratio Lua / native            %9.2f\n", best[0] / best[1]);

    luaL_unref(L, LUA_REGISTRYINDEX, upload);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    ScriptEngineManager::getInstance()->removeScriptEngine();
    director->end();
    director->mainLoop(1.0f / 60);
    return 0;
}
