#pragma once

#include <cstdint>

namespace tessera {

// Incremental MD5 (RFC 1321) behind the file and data digests of utils.
struct md5_state_t
{
    uint32_t count[2]; // message length in bits, low word first
    uint32_t abcd[4];
    unsigned char buf[64];
};

void md5_init(md5_state_t* pms);
void md5_append(md5_state_t* pms, const unsigned char* data, int nbytes);
void md5_finish(md5_state_t* pms, unsigned char digest[16]);

// The second MD5 interface, behind CCCrypto. It lives in the engine namespace on
// purpose: the TLS library exports C functions with these same names and a
// different context layout.
struct MD5_CTX
{
    uint32_t lo, hi; // byte count: low 29 bits, then the rest
    uint32_t a, b, c, d;
    unsigned char buffer[64];
    uint32_t block[16];
};

void MD5_Init(MD5_CTX* ctx);
void MD5_Update(MD5_CTX* ctx, const void* data, uint64_t size);
// Clears the whole context after writing the digest.
void MD5_Final(unsigned char* result, MD5_CTX* ctx);

} // namespace tessera
