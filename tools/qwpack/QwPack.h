#pragma once

#include <cstdint>
#include <string>

// Writer of the "qw" packed container (the engine has only the reader).
namespace qwpack {

using Key = unsigned char[16];

// XXTEA (Corrected Block TEA) encryption of `plain` with its length appended as a last
// little-endian word; a key shorter than 16 bytes is zero-padded. Empty input gives empty output.
std::string xxteaEncrypt(const std::string& plain, const unsigned char* key, size_t keyLength);

// The bare cipher over whole little-endian words (`words` is padded with zero bytes to a
// multiple of 4), with no length word added: for crafting blocks in tests.
std::string xxteaEncryptRaw(const std::string& words, const unsigned char* key, size_t keyLength);

// Bare LZ4 block of `plain`.
std::string lz4Compress(const std::string& plain);

std::string packCompressed(const std::string& plain);                                                 // 'z'
std::string packEncrypted(const std::string& plain, const Key resourceKey, const Key salt);           // 'e'
std::string packCompressedEncrypted(const std::string& plain, const Key resourceKey, const Key salt); // '!'

// Little-endian 32-bit word as 4 bytes.
std::string le32(uint32_t value);

// 32 hexadecimal characters to 16 bytes; false on any other text.
bool parseHexKey(const std::string& hex, Key out);

} // namespace qwpack
