-- The "aes" module: key text, CBC without padding under the built-in vector,
-- and the error texts scripts see.
local check = require "check"
local aes = require "aes"

local function hex(s)
    return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

local function unhex(h)
    return (h:gsub("..", function(x) return string.char(tonumber(x, 16)) end))
end

check.eq(aes._VERSION, "LuaAES 1.0", "_VERSION")
check.eq(type(aes._COPYRIGHT), "string", "_COPYRIGHT")
check.eq(type(aes._AUTHORS), "string", "_AUTHORS")

check.cases("key128Hex", {
    {"", want = string.rep("0", 32)},
    {"abc", want = "616263" .. string.rep("0", 26)},
    {"0123456789abcdef", want = "30313233343536373839616263646566"},
    {"0123456789abcdefXYZW", want = "30313233343536373839616263646566"},
    {"\0\255\16", want = "00ff10" .. string.rep("0", 26)},
    {12, want = "3132" .. string.rep("0", 28)},
}, function(case) return aes.key128Hex(case[1]) end)

local key128 = "000102030405060708090a0b0c0d0e0f"
local key256 = "6162636465666768696a6b6c6d6e6f707172737475767778797a303132333435"
local plain = "Tessera block 01Tessera block 01"

-- Known answers (computed once with OpenSSL's command line under the same vector).
check.eq(hex(aes.encryptCBC(plain, key128)),
    "b12ee889542691e25de1d5f98232ad2ae4ec1eafbaa2bea6e0a034e464d0fb66", "AES-128 known answer")
check.eq(hex(aes.encryptCBC(plain, key256)),
    "24c14921e30b162bbf6a00ac3f16aa38532607bedba563b8c671e4a6cbcca711", "AES-256 known answer")
check.eq(aes.encryptCBC(plain, key128:upper()), aes.encryptCBC(plain, key128), "upper-case key digits")
check.eq(aes.decryptCBC(unhex("b12ee889542691e25de1d5f98232ad2ae4ec1eafbaa2bea6e0a034e464d0fb66"), key128), plain,
    "AES-128 decrypts the known answer")

-- CBC: equal plain blocks give different cipher blocks; the vector is fixed.
local cipher = aes.encryptCBC(plain, key128)
check.truthy(cipher:sub(1, 16) ~= cipher:sub(17, 32), "equal blocks differ")
check.eq(aes.encryptCBC(plain, key128), cipher, "same key and data, same bytes")
check.eq(aes.encryptCBC("", key128), "", "empty data")
check.eq(aes.decryptCBC("", key256), "", "empty data decrypted")

local rounds = {}
for _, len in ipairs({16, 32, 48, 160, 4096}) do
    local data = {}
    for i = 1, len do data[i] = string.char((i * 37 + len) % 256) end
    data = table.concat(data)
    for _, key in ipairs({key128, key256}) do
        local c = aes.encryptCBC(data, key)
        rounds[#rounds + 1] = {#c == len, aes.decryptCBC(c, key) == data, c ~= data}
    end
end
for i, r in ipairs(rounds) do check.eq(r, {true, true, true}, "round trip " .. i) end
-- Padding is never removed.
check.eq(aes.decryptCBC(aes.encryptCBC(string.rep("\0", 16), key128), key128), string.rep("\0", 16), "zeros kept")

-- Errors carry the message alone, without a position.
local function err(fn, ...)
    local ok, e = pcall(fn, ...)
    if ok then return "no error" end
    return e
end

check.cases("errors", {
    {aes.encryptCBC, string.rep("x", 17), key128, want = "AES need plaintextLength is multiple of 16!"},
    {aes.decryptCBC, string.rep("x", 15), key128, want = "AES need ciphertextLength is multiple of 16!"},
    -- The length is tested before the key.
    {aes.encryptCBC, string.rep("x", 17), "k", want = "AES need plaintextLength is multiple of 16!"},
    {aes.encryptCBC, string.rep("x", 32), key128:sub(2), want = "AES need hex key, use key128Hex() convert!"},
    {aes.encryptCBC, plain, key128 .. "00000000000000ab", want = "AES need hex key, use key128Hex() convert!"},
    {aes.decryptCBC, plain, "", want = "AES need hex key, use key128Hex() convert!"},
    {aes.encryptCBC, plain, "g" .. key128:sub(2), want = "AES makeKey error -2!"},
    {aes.decryptCBC, plain, key256:sub(1, 63) .. "z", want = "AES makeKey error -2!"},
    {aes.encryptCBC, plain, key128:sub(1, 31) .. "\0", want = "AES makeKey error -2!"},
}, function(case) return err(case[1], case[2], case[3]) end)

-- Arguments that are no string or number raise Lua's argument error.
check.truthy(err(aes.encryptCBC, {}, key128):find("bad argument #1", 1, true), "table as data")
check.truthy(err(aes.decryptCBC, plain, nil):find("bad argument #2", 1, true), "nil as key")
check.truthy(err(aes.key128Hex):find("bad argument #1", 1, true), "key128Hex without text")

-- Data whose bit count no 32-bit int holds is refused before any work.
local big = string.rep("\0", 268435456)
check.eq(err(aes.encryptCBC, big, key128), "AES need plaintextLength less than 268435456!", "too long to encrypt")
check.eq(err(aes.decryptCBC, big, key128), "AES need ciphertextLength less than 268435456!", "too long to decrypt")
big = nil
collectgarbage()

-- Later openings reuse the module and the vector.
package.loaded.aes = nil
local again = require "aes"
check.eq(again.encryptCBC(plain, key128), cipher, "reopened module, same vector")
check.eq(_G.aes, again, "global aes")
