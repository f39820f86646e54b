// bench_lua_modules: the script modules against the libraries they call.
//
// 1. lz4: a round trip (compress, then decompress) of 1 MiB through the "lz4"
//    module, called from a script, against LZ4_compress_default and
//    LZ4_decompress_safe called from C on the same data.
// 2. aes: encryptCBC and decryptCBC of 1 MiB through the "aes" module against
//    OpenSSL's EVP AES-128-CBC without padding called from C, in MB/s.
// The module's extra work is argument checks, one buffer per call and the copy
// into a Lua string (plus, for aes, the key set-up on each call).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <lua.hpp>
#include <lz4.h>
#include <openssl/evp.h>

#include "core/AutoreleasePool.h"
#include "scripting/lua/LuaStack.h"

using namespace tessera;

namespace {

// Best time per call in seconds of each function, in interleaved rounds.
std::vector<double> timePerCall(const std::vector<std::function<void()>>& fns, int rounds = 15)
{
    using clock = std::chrono::steady_clock;
    std::vector<int> perBatch(fns.size(), 1);
    for (size_t f = 0; f < fns.size(); ++f)
    {
        fns[f]();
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
            best[f] = std::min(best[f], std::chrono::duration<double>(clock::now() - t0).count() / perBatch[f]);
        }
    return best;
}

// Text-like data: words from a small vocabulary with varying numbers, so LZ4
// finds matches but not only matches.
std::string sampleData(size_t size)
{
    static const char* const words[] = {"node ",    "sprite ", "action ", "label ", "scene ",
                                        "texture ", "= ",      "{ ",      "} "};
    std::string s;
    unsigned x = 12345;
    while (s.size() < size)
    {
        x = x * 1103515245u + 12345u;
        s += words[(x >> 16) % 9];
        s += std::to_string((x >> 8) % 1000);
        s += (x & 1) ? "\n" : " ";
    }
    s.resize(size);
    return s;
}

// Calls the global script function `name`, which works on strings already in
// the state; the result is popped.
bool callScript(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    if (lua_pcall(L, 0, 1, 0) != 0)
    {
        std::printf("bench_lua_modules: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    lua_pop(L, 1);
    return true;
}

const char* const kScripts = R"(
local lz4, aes = require "lz4", require "aes"
function lz4RoundTrip()
    local block = lz4.compress(DATA, #DATA)
    return lz4.decompress(#DATA, block, #block)
end
local key = "2b7e151628aed2a6abf7158809cf4f3c"
function aesEncrypt() return aes.encryptCBC(DATA, key) end
function aesDecrypt() return aes.decryptCBC(ENCRYPTED, key) end
)";

void evpCBC(const std::string& in, std::vector<unsigned char>& out, bool encrypt)
{
    static const unsigned char key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    static const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int written = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &written, reinterpret_cast<const unsigned char*>(in.data()),
                     static_cast<int>(in.size()));
    EVP_CIPHER_CTX_free(ctx);
}

} // namespace

int main()
{
    LuaStack* stack = LuaStack::create();
    stack->retain();
    lua_State* L = stack->getLuaState();
    if (luaL_dostring(L, kScripts) != 0)
    {
        std::printf("bench_lua_modules: %s\n", lua_tostring(L, -1));
        return 1;
    }

    const size_t size = 1 << 20;
    const std::string data = sampleData(size);
    const double mib = static_cast<double>(size) / (1 << 20);
    const double mb = static_cast<double>(size) / 1e6;
    lua_pushlstring(L, data.data(), data.size());
    lua_setglobal(L, "DATA");

    // lz4
    std::vector<char> block(LZ4_compressBound(static_cast<int>(size)));
    std::vector<char> back(size);
    bool ok = true;
    const std::vector<double> lz = timePerCall({
        [&] { ok = ok && callScript(L, "lz4RoundTrip"); },
        [&] {
            const int n =
                LZ4_compress_default(data.data(), block.data(), static_cast<int>(size), static_cast<int>(block.size()));
            ok = ok &&
                 LZ4_decompress_safe(block.data(), back.data(), n, static_cast<int>(size)) == static_cast<int>(size);
        },
    });
    const int compressed =
        LZ4_compress_default(data.data(), block.data(), static_cast<int>(size), static_cast<int>(block.size()));
    std::printf("lz4 round trip of %.0f MiB (compresses to %.1f%%):\n", mib, 100.0 * compressed / size);
    std::printf("  module %8.3f ms (%7.1f MiB/s)   C calls %8.3f ms (%7.1f MiB/s)   ratio %.2f\n", lz[0] * 1e3,
                mib / lz[0], lz[1] * 1e3, mib / lz[1], lz[0] / lz[1]);

    // aes
    std::vector<unsigned char> cipher(size);
    lua_getglobal(L, "aesEncrypt");
    lua_pcall(L, 0, 1, 0);
    const std::string encrypted(lua_tostring(L, -1), lua_objlen(L, -1));
    lua_setglobal(L, "ENCRYPTED");
    const std::vector<double> ae = timePerCall({
        [&] { ok = ok && callScript(L, "aesEncrypt"); },
        [&] { evpCBC(data, cipher, true); },
        [&] { ok = ok && callScript(L, "aesDecrypt"); },
        [&] { evpCBC(encrypted, cipher, false); },
    });
    std::printf("aes-128-cbc of %.0f MiB:\n", mib);
    std::printf("  encryptCBC %8.1f MB/s   EVP %8.1f MB/s   ratio (time) %.2f\n", mb / ae[0], mb / ae[1],
                ae[0] / ae[1]);
    std::printf("  decryptCBC %8.1f MB/s   EVP %8.1f MB/s   ratio (time) %.2f\n", mb / ae[2], mb / ae[3],
                ae[2] / ae[3]);

    stack->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    if (!ok)
    {
        std::printf("bench_lua_modules: a call failed\n");
        return 1;
    }
    return 0;
}
