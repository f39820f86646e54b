#pragma once

#include <cstdint>

// XXTEA (Corrected Block TEA) decryption of a block whose last plain word holds the
// plain length. Shared by the packed-file reader and the script loader.
//
// Returns a ccMalloc'd block holding the plain bytes followed by one 0 byte (free it
// with ccFree) and writes the plain length to *outLength; null, with *outLength 0, for
// an empty or one-word block, or when the stored length does not fit the block (wrong
// key or damaged data). A key shorter than 16 bytes is zero-padded; a longer one is cut.
unsigned char* qw_xxtea_decrypt(const unsigned char* data, uint32_t dataLength, const unsigned char* key,
                                uint32_t keyLength, uint32_t* outLength);
