// bench_lua_sprites: N sprites made by the script (cc.Sprite:createWithTexture,
// added to the scene with addChild) and moved every frame by a Lua loop through
// setPosition, then a frame run by the Director on a headless 960 x 640 view. N = 1,000, 5,000 and 20,000; each for
// the full frame and with a 1 x 1 scissor (rasterising costs nothing: the CPU side).
// Beside each, in the same run, as many sprites made and moved from C++ (what the
// script adds). The script's making of the sprites is timed on its own.
// Prints ms per frame, ns per sprite, the Lua loop alone, and the ratio to the
// reference: a peer Lua engine takes 2.77 ms CPU side for 20,000 sprites on this
// machine (138 ns/sprite); target <= 138 ns/sprite CPU side.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"

#include <lua.hpp>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

using namespace tessera;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kWarmup = 10;
constexpr int kFrames = 60;
constexpr int kRounds = 3;
constexpr double kPeerNsPerSprite = 2.77e6 / 20000; // 138.5

bool s_failed = false;

// The script makes the sprites, then returns its frame: every sprite placed as
// bench_sprites places it from C++.
const char* kMoveChunk = R"(
local texture, scene, n, w, h = ...
local sprites = {}
for i = 1, n do
    local sprite = cc.Sprite:createWithTexture(texture)
    scene:addChild(sprite)
    sprites[i] = sprite
end
return function(frame)
    for i = 1, n do
        local k = i - 1
        sprites[i]:setPosition((k * 37 + frame * 3) % w + 16, (k * 53 + frame * 2) % h + 16)
    end
end
)";

inline void placeOf(int i, int frame, float* x, float* y)
{
    *x = static_cast<float>((i * 37 + frame * 3) % (kWidth - 32) + 16);
    *y = static_cast<float>((i * 53 + frame * 2) % (kHeight - 32) + 16);
}

void setScissor(bool tiny)
{
    if (tiny)
    {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    }
    else
        glDisable(GL_SCISSOR_TEST);
}

struct Figures
{
    double msPerFrame = 0; // the whole frame: moves, Director frame, glFinish
    double luaMs = 0;      // the moves alone
    double makeMs = 0;     // making and adding the sprites (once)
};

Texture2D* makeTexture()
{
    std::vector<unsigned char> rgba(32 * 32 * 4, 255);
    auto* image = new Image();
    image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 32, 32, 8);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, "/bench_lua_sprites");
    image->release();
    return texture;
}

// One case: count sprites in a new scene, made and moved by the script (byScript)
// or from C++.
Figures run(lua_State* L, Texture2D* texture, int count, bool tiny, bool byScript)
{
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    std::vector<Sprite*> sprites;
    sprites.reserve(static_cast<size_t>(count));
    Figures figures;
    int move = LUA_NOREF;
    const auto making = Clock::now();
    if (byScript)
    {
        // The script makes the sprites and returns its move function.
        if (luaL_loadbuffer(L, kMoveChunk, std::strlen(kMoveChunk), "=bench_lua_sprites") != 0)
        {
            std::printf("bench_lua_sprites: ERROR: %s\n", lua_tostring(L, -1));
            s_failed = true;
            return {};
        }
        object_to_luaval<Texture2D>(L, "cc.Texture2D", texture);
        object_to_luaval<Scene>(L, "cc.Scene", scene);
        lua_pushinteger(L, count);
        lua_pushinteger(L, kWidth - 32);
        lua_pushinteger(L, kHeight - 32);
        if (lua_pcall(L, 5, 1, 0) != 0)
        {
            std::printf("bench_lua_sprites: ERROR: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
            s_failed = true;
            return {};
        }
        move = luaL_ref(L, LUA_REGISTRYINDEX);
        for (Node* child : scene->getChildren())
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                sprites.push_back(sprite);
        if (sprites.size() != static_cast<size_t>(count))
        {
            std::printf("bench_lua_sprites: ERROR: the script made %zu sprites, not %d\n", sprites.size(), count);
            luaL_unref(L, LUA_REGISTRYINDEX, move);
            s_failed = true;
            return {};
        }
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            Sprite* sprite = Sprite::createWithTexture(texture);
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
    }
    figures.makeMs = std::chrono::duration<double, std::milli>(Clock::now() - making).count();
    director->replaceScene(scene);

    setScissor(tiny);
    std::vector<double> frames;
    std::vector<double> moves;
    for (int frame = 0; frame < kWarmup + kFrames; ++frame)
    {
        const auto start = Clock::now();
        if (byScript)
        {
            lua_rawgeti(L, LUA_REGISTRYINDEX, move);
            lua_pushinteger(L, frame);
            if (lua_pcall(L, 1, 0, 0) != 0)
            {
                std::printf("bench_lua_sprites: ERROR: %s\n", lua_tostring(L, -1));
                lua_pop(L, 1);
                s_failed = true;
                break;
            }
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                float x, y;
                placeOf(i, frame, &x, &y);
                sprites[static_cast<size_t>(i)]->setPosition(x, y);
            }
        }
        const auto moved = Clock::now();
        director->mainLoop(1.0f / 60);
        glFinish();
        const auto end = Clock::now();
        if (frame >= kWarmup)
        {
            frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            moves.push_back(std::chrono::duration<double, std::milli>(moved - start).count());
        }
        if (frame > 1 && director->getRenderer()->getDrawnBatches() == 0)
        {
            std::printf("bench_lua_sprites: ERROR: frame %d of %d sprites drew nothing\n", frame, count);
            s_failed = true;
            break;
        }
    }
    setScissor(false);
    // The sprite's position after the last frame must be where the script put it.
    if (byScript && !s_failed)
    {
        float x, y;
        placeOf(count - 1, kWarmup + kFrames - 1, &x, &y);
        const Vec2 at = sprites.back()->getPosition();
        if (at.x != x || at.y != y)
        {
            std::printf("bench_lua_sprites: ERROR: the script left the last sprite at (%g, %g), not (%g, %g)\n", at.x,
                        at.y, x, y);
            s_failed = true;
        }
    }
    if (move != LUA_NOREF)
        luaL_unref(L, LUA_REGISTRYINDEX, move);
    lua_gc(L, LUA_GCCOLLECT, 0);
    director->replaceScene(Scene::create());
    director->mainLoop(1.0f / 60);
    PoolManager::getInstance()->getCurrentPool()->clear();
    if (!frames.empty())
    {
        figures.msPerFrame = median(frames);
        figures.luaMs = median(moves);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    // --cpu: the scissored cases alone (for profiling the CPU side).
    const bool cpuOnly = argc > 1 && std::strcmp(argv[1], "--cpu") == 0;
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_lua_sprites", Rect(0, 0, kWidth, kHeight));
    if (!view)
    {
        std::printf("bench_lua_sprites: no headless GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->setDirtyDrawEnable(false);
    director->runWithScene(Scene::create());
    director->mainLoop(1.0f / 60);

    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    Texture2D* texture = makeTexture();

    std::printf("bench_lua_sprites: %d x %d headless, sprites of a 32 x 32 texture moved every frame by a Lua loop "
                "(made by cc.Sprite:createWithTexture, moved by node:setPosition(x, y)), median of %d frames, best of "
                "%d interleaved rounds\n",
                kWidth, kHeight, kFrames, kRounds);
    double cpuAt20k = 0;
    for (int count : {1000, 5000, 20000})
    {
        for (bool tiny : {false, true})
        {
            if (cpuOnly && !tiny)
                continue;
            Figures script, native;
            for (int round = 0; round < kRounds && !s_failed; ++round)
            {
                const Figures s = run(L, texture, count, tiny, true);
                const Figures c = run(L, texture, count, tiny, false);
                if (round == 0 || s.msPerFrame < script.msPerFrame)
                    script = s;
                if (round == 0 || c.msPerFrame < native.msPerFrame)
                    native = c;
            }
            const double nsPerSprite = script.msPerFrame * 1e6 / count;
            std::printf("N = %5d, %-22s  Lua-moved %8.3f ms  %6.1f ns/sprite (Lua loop %6.3f ms, %5.1f ns/sprite)"
                        "   C++-moved %8.3f ms  %6.1f ns/sprite   ratio to peer %.2f"
                        "   made by Lua %7.3f ms (%6.1f ns/sprite), by C++ %7.3f ms\n",
                        count, tiny ? "1x1 scissor (CPU side)" : "full frame", script.msPerFrame, nsPerSprite,
                        script.luaMs, script.luaMs * 1e6 / count, native.msPerFrame, native.msPerFrame * 1e6 / count,
                        nsPerSprite / kPeerNsPerSprite, script.makeMs, script.makeMs * 1e6 / count, native.makeMs);
            if (count == 20000 && tiny)
                cpuAt20k = nsPerSprite;
        }
    }
    std::printf("target: 20,000 sprites, CPU side, <= %.0f ns/sprite (peer engine 2.77 ms): %.1f ns/sprite, ratio "
                "%.2f (%s)\n",
                kPeerNsPerSprite, cpuAt20k, cpuAt20k / kPeerNsPerSprite,
                cpuAt20k <= kPeerNsPerSprite ? "met" : "NOT met");
    ScriptEngineManager::getInstance()->removeScriptEngine();
    return s_failed ? 1 : 0;
}
