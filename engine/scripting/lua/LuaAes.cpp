/*
 * Gives scripts the "aes" module: key128Hex turns the first 16 bytes of a string into 32
 * hexadecimal digits, and encryptCBC and decryptCBC run CBC over whole blocks. Each call checks
 * its arguments, makes a key and a cipher instance through the block layer, and returns the
 * processed bytes as a string. Every failure raises a Lua error whose message carries the block
 * layer's code. The built-in vector is assembled once, when the module is first opened.
 */
#include "scripting/lua/LuaAes.h"

#include <cstdio>

#include <lua.hpp>

#include "core/QWAllocator.h"
#include "scripting/lua/AesCipher.h"
#include "scripting/lua/LuaExtensions.h"

namespace tessera {

namespace {

// The vector is never stored as text in the binary: it is picked out of a
// scrambled table on first use.
const char _mapping[129] =
    "-`H;NNE>_j8M2jRPq)6X3YSV9'nj.doY3}=ok72V1w5d$|O:uAT$v(xs|b`fb`0&lJ6aF$).l8a1QJ-S#gr@3*0aPo0C"
    "CXcKJ}0xz^[w04'I/!%K_W-i]AmAIz[eZK/g";
// Each entry is a position in _mapping, and every one is below its 128 characters.
const signed char ivHex[32] = {40, 105, 42, 42, 105, 59, 18, 38, 42, 60, 66, 42, 67, 24, 75, 29,
                               75, 94,  57, 57, 42,  32, 37, 40, 60, 29, 66, 67, 38, 60, 87, 75};

char s_ivText[33];
// Null until luaopen_aes first runs. cipherInit would then take the vector as all zeros.
const char* realIVHex = nullptr;

// The bit count the block layer takes is a 32-bit int.
const size_t kMaxDataLength = size_t(1) << 28;

// lua_error does not return, so the caller's remaining code is skipped.
[[noreturn]] void raise(lua_State* L, const char* message)
{
    lua_pushstring(L, message);
    lua_error(L);
    __builtin_unreachable();
}

[[noreturn]] void raiseCode(lua_State* L, const char* format, int code)
{
    char message[128];
    snprintf(message, sizeof(message), format, code);
    raise(L, message);
}

int key128Hex(lua_State* L)
{
    size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    static const char digits[] = "0123456789abcdef";
    char hex[32];
    for (size_t i = 0; i < 16; ++i)
    {
        // Shorter strings are padded with zero bytes. For example, "ab" gives "6162" followed by
        // 28 zeros.
        const unsigned char byte = i < len ? static_cast<unsigned char>(text[i]) : 0;
        hex[2 * i] = digits[byte >> 4];
        hex[2 * i + 1] = digits[byte & 15];
    }
    lua_pushlstring(L, hex, sizeof(hex));
    return 1;
}

int runCBC(lua_State* L, bool encrypt)
{
    size_t len = 0;
    const char* data = luaL_checklstring(L, 1, &len);
    size_t keyLen = 0;
    const char* keyText = luaL_checklstring(L, 2, &keyLen);
    if (len % 16 != 0)
        raise(L,
              encrypt ? "AES need plaintextLength is multiple of 16!" : "AES need ciphertextLength is multiple of 16!");
    if (len >= kMaxDataLength)
        raise(L, encrypt ? "AES need plaintextLength less than 268435456!"
                         : "AES need ciphertextLength less than 268435456!");
    // 32 or 64 digits become a key of 128 or 256 bits in makeKey, which receives the digit count
    // times 4.
    if (keyLen != 32 && keyLen != 64)
        raise(L, "AES need hex key, use key128Hex() convert!");

    keyInstance key;
    int result = makeKey(&key, encrypt ? DIR_ENCRYPT : DIR_DECRYPT, static_cast<int>(keyLen * 4), keyText);
    if (result != AES_OK)
        raiseCode(L, "AES makeKey error %d!", result);
    cipherInstance cipher;
    result = cipherInit(&cipher, MODE_CBC, realIVHex);
    if (result != AES_OK)
        raiseCode(L, "AES cipherInit error %d!", result);

    // One extra byte keeps the request nonzero when the input is empty. In that case zero bits are
    // processed and "" is returned.
    auto* out = static_cast<unsigned char*>(ccMalloc(len + 1));
    if (!out)
        raise(L, "AES not enough memory!");
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    const int bits = encrypt ? blockEncrypt(&cipher, &key, in, static_cast<int>(len * 8), out)
                             : blockDecrypt(&cipher, &key, in, static_cast<int>(len * 8), out);
    if (bits < 0)
    {
        ccFree(out);
        raiseCode(L, encrypt ? "AES blockEncrypt error %d!" : "AES blockDecrypt error %d!", bits);
    }
    // bits/8 bytes are returned: 256 bits from a 32-byte input gives 32 bytes.
    lua_pushlstring(L, reinterpret_cast<const char*>(out), static_cast<size_t>(bits / 8));
    ccFree(out);
    return 1;
}

int encryptCBC(lua_State* L) { return runCBC(L, true); }
int decryptCBC(lua_State* L) { return runCBC(L, false); }

const luaL_Reg kAesFunctions[] = {
    {"key128Hex", key128Hex},
    {"encryptCBC", encryptCBC},
    {"decryptCBC", decryptCBC},
    {nullptr, nullptr},
};

} // namespace

int luaopen_aes(lua_State* L)
{
    if (!realIVHex)
    {
        for (int i = 0; i < 32; ++i)
            s_ivText[i] = _mapping[ivHex[i]];
        s_ivText[32] = '\0';
        realIVHex = s_ivText;
    }
    // Returns 1, the single result expected of a Lua module opener.
    luax_openModule(L, "aes", kAesFunctions, "LuaAES 1.0");
    return 1;
}

} // namespace tessera
