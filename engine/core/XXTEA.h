#pragma once

#include <cstdint>

namespace tessera {

// XXTEA (Corrected Block TEA) in the form that stores the plain length as an
// extra last word. Keys are 16 bytes: shorter ones are zero-padded, longer ones
// cut. Results come from the system heap, with one zero byte after them, and are
// released with ccFree; null (and *ret_length 0) on failure.
unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t data_len, const unsigned char* key,
                             uint32_t key_len, uint32_t* ret_length);
unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t data_len, const unsigned char* key,
                             uint32_t key_len, uint32_t* ret_length);

} // namespace tessera
