#pragma once

#include <cstddef>
#include <cstdint>

namespace tessera {

// XXTEA (Corrected Block TEA) in the form that stores the plain length as an
// extra last word. Keys are 16 bytes: shorter ones are zero-padded, longer ones
// cut. Results come from the system heap, with one zero byte after them, and are
// released with ccFree; null (and *ret_length 0) on failure.
unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t data_len, const unsigned char* key, uint32_t key_len,
                             uint32_t* ret_length);
unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t data_len, const unsigned char* key, uint32_t key_len,
                             uint32_t* ret_length);

// xxtea_decrypt with the result block taken from `allocate` (and handed back to
// `release` when the length word does not fit): the script host's copy serves
// its callers from the engine allocator.
unsigned char* xxteaDecryptBlock(const unsigned char* data, uint32_t dataLength, const unsigned char* key,
                                 uint32_t keyLength, void* (*allocate)(size_t), void (*release)(void*),
                                 uint32_t* outLength);

// The bare cipher over `count` words in place, 6 + 52 / count rounds; nothing
// happens below two words.
void xxteaEncryptWords(uint32_t* words, uint32_t count, const uint32_t key[4]);
void xxteaDecryptWords(uint32_t* words, uint32_t count, const uint32_t key[4]);

} // namespace tessera
