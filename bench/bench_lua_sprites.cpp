// bench_lua_sprites: N sprites made by the script (cc.Sprite:createWithTexture,
// added to the scene with addChild) and moved every frame by a Lua loop through
// setPosition, then a frame run by the Director on a headless 960 x 640 view. N = 1,000, 5,000 and 20,000; each for
// the full frame and with a 1 x 1 scissor (rasterising costs nothing: the CPU side).
// Beside each, in the same run and in interleaved rounds:
// - the same number of sprites made and moved from C++ (what the script adds);
// - the bare Lua loop: the same loop and arithmetic, the places stored in a Lua
//   array instead of handed to the engine (the floor of the script's part);
// - a peer engine's shape: the same Lua loop calling draw(image, x, y) once per
//   sprite, a C function that checks a tagged proxy, reads the nine optional
//   placement numbers, builds the placement matrix (cosine and sine included),
//   multiplies it by the current transform and writes the transformed quad
//   into a small immediate-mode batcher (a flush on a new texture or a full
//   buffer; one sub-data upload and one draw over a static 16-bit quad index
//   buffer per flush), then presents. Its frame is the baseline of the ratio;
//   target <= 0.9 at every N, CPU side.
// Prints ms per frame, ns per sprite, the Lua loop alone and the ratios.
// Under llvmpipe each frame also pays the hand-off to the driver's rasteriser
// threads, the same on every path and longer the longer they slept; with
// LP_NUM_THREADS=0 in the environment it rasterises on this thread, and the
// scissored figures are the CPU work alone.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"

#include <lua.hpp>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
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

// The same loop with nothing called: the places go into an array.
const char* kBareChunk = R"(
local n, w, h = ...
local xs, ys = {}, {}
for i = 1, n do xs[i], ys[i] = 0, 0 end
return function(frame)
    for i = 1, n do
        local k = i - 1
        xs[i] = (k * 37 + frame * 3) % w + 16
        ys[i] = (k * 53 + frame * 2) % h + 16
    end
end
)";

// The peer's shape: one draw call per sprite, placing its centre as the
// sprite's anchor does.
const char* kPeerChunk = R"(
local gfx, image, n, w, h = ...
local draw = gfx.draw
return function(frame)
    for i = 1, n do
        local k = i - 1
        draw(image, (k * 37 + frame * 3) % w + 16, (k * 53 + frame * 2) % h + 16, 0, 1, 1, 16, 16)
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

// ---- the peer engine's shape ----

// A proxy userdata: a type whose bits answer "is a", and the object.
struct PeerType
{
    uint64_t bits;
};
const PeerType kPeerDrawable{1 | 2};
const PeerType kPeerImage{1 | 2 | 4};
struct PeerImage
{
    GLuint texture;
    float width, height;
};
struct PeerProxy
{
    const PeerType* type;
    PeerImage* object;
};

struct PeerVertex
{
    float x, y;
    float s, t;
    uint8_t r, g, b, a;
};

// The batcher: vertices of the current state gather in a client array and go
// to a stream buffer in one sub-data upload per flush, drawn with a static
// quad index buffer.
struct PeerBatcher
{
    static constexpr size_t kBufferBytes = 1 << 20;
    static constexpr int kMaxVertices = static_cast<int>(kBufferBytes / sizeof(PeerVertex)) & ~3;

    GLuint program = 0;
    GLint projection = -1;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::vector<PeerVertex> vertices = std::vector<PeerVertex>(static_cast<size_t>(kMaxVertices));
    int count = 0;
    GLuint texture = 0;
    float color[4] = {1, 1, 1, 1};
    Mat4 transform; // the top of the transform stack
    float ortho[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    int draws = 0;

    static GLuint compile(GLenum type, const char* source)
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    PeerBatcher()
    {
        const char* vs = "attribute vec2 a_position; attribute vec2 a_texCoord; attribute vec4 a_color;\n"
                         "uniform mat4 u_projection; varying vec4 v_color; varying vec2 v_uv;\n"
                         "void main() { gl_Position = u_projection * vec4(a_position, 0.0, 1.0);"
                         " v_color = a_color; v_uv = a_texCoord; }\n";
        const char* fs = "precision mediump float; varying vec4 v_color; varying vec2 v_uv; uniform sampler2D u_tex;\n"
                         "void main() { gl_FragColor = v_color * texture2D(u_tex, v_uv); }\n";
        program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, vs));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, fs));
        glBindAttribLocation(program, 0, "a_position");
        glBindAttribLocation(program, 1, "a_texCoord");
        glBindAttribLocation(program, 2, "a_color");
        glLinkProgram(program);
        projection = glGetUniformLocation(program, "u_projection");
        glGenBuffers(1, &vertexBuffer);
        glGenBuffers(1, &indexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kBufferBytes), nullptr, GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        std::vector<GLushort> indices(static_cast<size_t>(kMaxVertices / 4 * 6));
        for (size_t q = 0; q < indices.size() / 6; ++q)
        {
            const auto base = static_cast<GLushort>(q * 4);
            const GLushort quad[6] = {base,
                                      static_cast<GLushort>(base + 1),
                                      static_cast<GLushort>(base + 2),
                                      static_cast<GLushort>(base + 2),
                                      static_cast<GLushort>(base + 3),
                                      base};
            std::memcpy(&indices[q * 6], quad, sizeof quad);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    ~PeerBatcher()
    {
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteBuffers(1, &indexBuffer);
        glDeleteProgram(program);
    }

    void flush()
    {
        if (count == 0)
            return;
        glUseProgram(program);
        glUniformMatrix4fv(projection, 1, GL_FALSE, ortho);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(PeerVertex) * static_cast<size_t>(count)),
                        vertices.data());
        for (GLuint a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PeerVertex), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(PeerVertex),
                              reinterpret_cast<GLvoid*>(offsetof(PeerVertex, s)));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PeerVertex),
                              reinterpret_cast<GLvoid*>(offsetof(PeerVertex, r)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glDrawElements(GL_TRIANGLES, count / 4 * 6, GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        ++draws;
        count = 0;
    }

    // Room for four vertices of this texture: a flush first when the state
    // changes or the buffer is full.
    PeerVertex* request(GLuint forTexture)
    {
        if (forTexture != texture || count + 4 > kMaxVertices)
        {
            flush();
            texture = forTexture;
        }
        PeerVertex* out = vertices.data() + count;
        count += 4;
        return out;
    }
};

PeerBatcher* s_peer = nullptr;

// draw(image, x, y, r, sx, sy, ox, oy, kx, ky)
int peerDraw(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return luaL_typerror(L, 1, "Drawable");
    auto* proxy = static_cast<PeerProxy*>(lua_touserdata(L, 1));
    if (!proxy->type || (proxy->type->bits & kPeerDrawable.bits) != kPeerDrawable.bits || !proxy->object)
        return luaL_typerror(L, 1, "Drawable");
    const float x = static_cast<float>(luaL_optnumber(L, 2, 0));
    const float y = static_cast<float>(luaL_optnumber(L, 3, 0));
    const float angle = static_cast<float>(luaL_optnumber(L, 4, 0));
    const float sx = static_cast<float>(luaL_optnumber(L, 5, 1));
    const float sy = static_cast<float>(luaL_optnumber(L, 6, sx));
    const float ox = static_cast<float>(luaL_optnumber(L, 7, 0));
    const float oy = static_cast<float>(luaL_optnumber(L, 8, 0));
    const float kx = static_cast<float>(luaL_optnumber(L, 9, 0));
    const float ky = static_cast<float>(luaL_optnumber(L, 10, 0));

    // The placement: translate, rotate, scale, shear, less the origin.
    const float c = std::cos(angle), s = std::sin(angle);
    Mat4 local;
    float* e = local.m;
    e[0] = c * sx - ky * s * sy;
    e[1] = s * sx + ky * c * sy;
    e[4] = kx * c * sx - s * sy;
    e[5] = kx * s * sx + c * sy;
    e[12] = x - ox * e[0] - oy * e[4];
    e[13] = y - ox * e[1] - oy * e[5];
    Mat4 world;
    Mat4::multiply(s_peer->transform, local, &world);

    const PeerImage& image = *proxy->object;
    PeerVertex* v = s_peer->request(image.texture);
    const float corners[4][4] = {
        {0, 0, 0, 0}, {0, image.height, 0, 1}, {image.width, image.height, 1, 1}, {image.width, 0, 1, 0}};
    const float* w = world.m;
    const auto byte = [](float f) { return static_cast<uint8_t>(std::min(std::max(f, 0.0f), 1.0f) * 255.0f + 0.5f); };
    const uint8_t r = byte(s_peer->color[0]), g = byte(s_peer->color[1]), b = byte(s_peer->color[2]),
                  a = byte(s_peer->color[3]);
    for (int i = 0; i < 4; ++i)
    {
        v[i].x = w[0] * corners[i][0] + w[4] * corners[i][1] + w[12];
        v[i].y = w[1] * corners[i][0] + w[5] * corners[i][1] + w[13];
        v[i].s = corners[i][2];
        v[i].t = corners[i][3];
        v[i].r = r;
        v[i].g = g;
        v[i].b = b;
        v[i].a = a;
    }
    return 0;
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

bool callFrame(lua_State* L, int ref, int frame)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushinteger(L, frame);
    if (lua_pcall(L, 1, 0, 0) != 0)
    {
        std::printf("bench_lua_sprites: ERROR: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        s_failed = true;
        return false;
    }
    return true;
}

// A chunk's frame function: the chunk is called with the values pushed by push.
template <typename Push> int loadFrame(lua_State* L, const char* chunk, int nargs, Push&& push)
{
    if (luaL_loadbuffer(L, chunk, std::strlen(chunk), "=bench_lua_sprites") != 0)
    {
        std::printf("bench_lua_sprites: ERROR: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        s_failed = true;
        return LUA_NOREF;
    }
    push();
    if (lua_pcall(L, nargs, 1, 0) != 0)
    {
        std::printf("bench_lua_sprites: ERROR: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        s_failed = true;
        return LUA_NOREF;
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// One engine case: count sprites in a new scene, made and moved by the script
// (byScript) or from C++.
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
        move = loadFrame(L, kMoveChunk, 5, [&] {
            object_to_luaval<Texture2D>(L, "cc.Texture2D", texture);
            object_to_luaval<Scene>(L, "cc.Scene", scene);
            lua_pushinteger(L, count);
            lua_pushinteger(L, kWidth - 32);
            lua_pushinteger(L, kHeight - 32);
        });
        if (move == LUA_NOREF)
            return {};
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
            if (!callFrame(L, move, frame))
                break;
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

// The bare loop (peer false) or the peer's frame: its loop, flush and present.
Figures runLoop(lua_State* L, GLView* view, PeerImage* image, int count, bool tiny, bool peer)
{
    int frameRef;
    if (peer)
        frameRef = loadFrame(L, kPeerChunk, 5, [&] {
            lua_getglobal(L, "peergfx");
            auto* proxy = static_cast<PeerProxy*>(lua_newuserdata(L, sizeof(PeerProxy)));
            proxy->type = &kPeerImage;
            proxy->object = image;
            lua_pushinteger(L, count);
            lua_pushinteger(L, kWidth - 32);
            lua_pushinteger(L, kHeight - 32);
        });
    else
        frameRef = loadFrame(L, kBareChunk, 3, [&] {
            lua_pushinteger(L, count);
            lua_pushinteger(L, kWidth - 32);
            lua_pushinteger(L, kHeight - 32);
        });
    if (frameRef == LUA_NOREF)
        return {};
    setScissor(tiny);
    std::vector<double> frames, moves;
    for (int frame = 0; frame < kWarmup + kFrames; ++frame)
    {
        const auto start = Clock::now();
        if (peer)
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!callFrame(L, frameRef, frame))
            break;
        const auto moved = Clock::now();
        if (peer)
        {
            s_peer->flush();
            view->swapBuffers();
            glFinish();
        }
        const auto end = Clock::now();
        if (frame >= kWarmup)
        {
            frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            moves.push_back(std::chrono::duration<double, std::milli>(moved - start).count());
        }
    }
    setScissor(false);
    luaL_unref(L, LUA_REGISTRYINDEX, frameRef);
    lua_gc(L, LUA_GCCOLLECT, 0);
    Figures figures;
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
    // --cpu: the scissored cases alone (for profiling the CPU side); --engine: the engine's Lua-moved case alone.
    const bool cpuOnly = argc > 1 && (std::strcmp(argv[1], "--cpu") == 0 || std::strcmp(argv[1], "--engine") == 0);
    const bool engineOnly = argc > 1 && std::strcmp(argv[1], "--engine") == 0;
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

    PeerBatcher peer;
    s_peer = &peer;
    PeerImage peerImage{texture->getName(), 32, 32};
    lua_newtable(L);
    lua_pushcfunction(L, peerDraw);
    lua_setfield(L, -2, "draw");
    lua_setglobal(L, "peergfx");

    std::printf("bench_lua_sprites: %d x %d headless, sprites of a 32 x 32 texture moved every frame by a Lua loop "
                "(made by cc.Sprite:createWithTexture, moved by node:setPosition(x, y)), median of %d frames, best of "
                "%d interleaved rounds; baseline: the peer-shaped path (one draw(image, x, y, ...) per sprite)\n",
                kWidth, kHeight, kFrames, kRounds);
    bool met = true;
    for (int count : {1000, 5000, 20000})
    {
        for (bool tiny : {false, true})
        {
            if (cpuOnly && !tiny)
                continue;
            Figures script, native, bare, peerFigures;
            for (int round = 0; round < kRounds && !s_failed; ++round)
            {
                const Figures s = run(L, texture, count, tiny, true);
                if (round == 0 || s.msPerFrame < script.msPerFrame)
                    script = s;
                if (engineOnly)
                    continue;
                const Figures p = runLoop(L, view, &peerImage, count, tiny, true);
                const Figures c = run(L, texture, count, tiny, false);
                const Figures b = runLoop(L, view, &peerImage, count, tiny, false);
                if (round == 0 || c.msPerFrame < native.msPerFrame)
                    native = c;
                if (round == 0 || p.msPerFrame < peerFigures.msPerFrame)
                    peerFigures = p;
                if (round == 0 || b.msPerFrame < bare.msPerFrame)
                    bare = b;
            }
            const auto ns = [count](double ms) { return ms * 1e6 / count; };
            std::printf("N = %5d, %s\n", count, tiny ? "1x1 scissor (CPU side)" : "full frame");
            std::printf(
                "  Lua-moved sprites     %8.3f ms  %6.1f ns/sprite (Lua loop %6.3f ms, %5.1f ns/sprite); made by "
                "Lua %7.3f ms (%6.1f ns/sprite)\n",
                script.msPerFrame, ns(script.msPerFrame), script.luaMs, ns(script.luaMs), script.makeMs,
                ns(script.makeMs));
            if (engineOnly)
                continue;
            std::printf("  C++-moved sprites     %8.3f ms  %6.1f ns/sprite; made by C++ %7.3f ms\n", native.msPerFrame,
                        ns(native.msPerFrame), native.makeMs);
            std::printf("  peer-shaped path      %8.3f ms  %6.1f ns/sprite (Lua loop and draws %6.3f ms), %d draws\n",
                        peerFigures.msPerFrame, ns(peerFigures.msPerFrame), peerFigures.luaMs,
                        peer.draws / (kRounds * (kWarmup + kFrames)));
            std::printf("  bare Lua loop         %8.3f ms  %6.1f ns/sprite\n", bare.msPerFrame, ns(bare.msPerFrame));
            const double ratio = script.msPerFrame / peerFigures.msPerFrame;
            std::printf("  ratio Lua-moved / peer %.2f   C++-moved / peer %.2f   Lua loop / bare loop %.2f\n", ratio,
                        native.msPerFrame / peerFigures.msPerFrame, script.luaMs / bare.msPerFrame);
            peer.draws = 0;
            if (tiny)
            {
                std::printf("  target: Lua-moved <= 0.9 x the peer, CPU side: %.2f (%s)\n", ratio,
                            ratio <= 0.9 ? "met" : "NOT met");
                met = met && ratio <= 0.9;
            }
        }
    }
    if (!cpuOnly)
        std::printf("target at 1,000, 5,000 and 20,000: %s\n", met ? "met" : "NOT met");
    ScriptEngineManager::getInstance()->removeScriptEngine();
    return s_failed ? 1 : 0;
}
