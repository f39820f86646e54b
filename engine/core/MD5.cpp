/*
 * Implements two independent MD5 interfaces over one shared block function: md5_* keeps a 64-bit
 * bit count and a partial block in md5_state_t, and MD5_* keeps a byte count split at bit 29 in
 * MD5_CTX. Both buffer input until a full 64-byte block is ready, pass each block to transform,
 * and on finish append the 0x80 byte, zero padding and the little-endian message length. They then
 * emit the four chaining words as 16 little-endian bytes. Each context must be initialised before
 * appending.
 */
#include "core/MD5.h"

#include <algorithm>
#include <cstring>

namespace tessera {

namespace {

// MD5 reads and writes words least significant byte first, whatever the host byte order.
inline uint32_t loadLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void storeLE32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// s is always between 4 and 23 here, so neither shift is by 0 or 32.
inline uint32_t rotl(uint32_t v, int s) { return (v << s) | (v >> (32 - s)); }

// The four round functions; F and G use the xor form, which equals the bit-select formula with one
// operation fewer.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// One 64-byte block into the four chaining words; x receives the block's words.
void transform(uint32_t state[4], const unsigned char* block, uint32_t x[16])
{
    for (int i = 0; i < 16; ++i)
        x[i] = loadLE32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

// Each step adds the round function, message word and constant to a, rotates, and adds b; the
// argument order rotates through a, b, c and d so each word is updated every fourth step.
#define MD5_STEP(f, a, b, c, d, xk, t, s) a = b + rotl(a + f(b, c, d) + xk + t, s)
    MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478, 7);
    MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12);
    MD5_STEP(F, c, d, a, b, x[2], 0x242070db, 17);
    MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22);
    MD5_STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7);
    MD5_STEP(F, d, a, b, c, x[5], 0x4787c62a, 12);
    MD5_STEP(F, c, d, a, b, x[6], 0xa8304613, 17);
    MD5_STEP(F, b, c, d, a, x[7], 0xfd469501, 22);
    MD5_STEP(F, a, b, c, d, x[8], 0x698098d8, 7);
    MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12);
    MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17);
    MD5_STEP(F, b, c, d, a, x[11], 0x895cd7be, 22);
    MD5_STEP(F, a, b, c, d, x[12], 0x6b901122, 7);
    MD5_STEP(F, d, a, b, c, x[13], 0xfd987193, 12);
    MD5_STEP(F, c, d, a, b, x[14], 0xa679438e, 17);
    MD5_STEP(F, b, c, d, a, x[15], 0x49b40821, 22);
    MD5_STEP(G, a, b, c, d, x[1], 0xf61e2562, 5);
    MD5_STEP(G, d, a, b, c, x[6], 0xc040b340, 9);
    MD5_STEP(G, c, d, a, b, x[11], 0x265e5a51, 14);
    MD5_STEP(G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
    MD5_STEP(G, a, b, c, d, x[5], 0xd62f105d, 5);
    MD5_STEP(G, d, a, b, c, x[10], 0x02441453, 9);
    MD5_STEP(G, c, d, a, b, x[15], 0xd8a1e681, 14);
    MD5_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
    MD5_STEP(G, a, b, c, d, x[9], 0x21e1cde6, 5);
    MD5_STEP(G, d, a, b, c, x[14], 0xc33707d6, 9);
    MD5_STEP(G, c, d, a, b, x[3], 0xf4d50d87, 14);
    MD5_STEP(G, b, c, d, a, x[8], 0x455a14ed, 20);
    MD5_STEP(G, a, b, c, d, x[13], 0xa9e3e905, 5);
    MD5_STEP(G, d, a, b, c, x[2], 0xfcefa3f8, 9);
    MD5_STEP(G, c, d, a, b, x[7], 0x676f02d9, 14);
    MD5_STEP(G, b, c, d, a, x[12], 0x8d2a4c8a, 20);
    MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942, 4);
    MD5_STEP(H, d, a, b, c, x[8], 0x8771f681, 11);
    MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16);
    MD5_STEP(H, b, c, d, a, x[14], 0xfde5380c, 23);
    MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44, 4);
    MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11);
    MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16);
    MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23);
    MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4);
    MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11);
    MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16);
    MD5_STEP(H, b, c, d, a, x[6], 0x04881d05, 23);
    MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4);
    MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11);
    MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16);
    MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23);
    MD5_STEP(I, a, b, c, d, x[0], 0xf4292244, 6);
    MD5_STEP(I, d, a, b, c, x[7], 0x432aff97, 10);
    MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7, 15);
    MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039, 21);
    MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3, 6);
    MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10);
    MD5_STEP(I, c, d, a, b, x[10], 0xffeff47d, 15);
    MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1, 21);
    MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6);
    MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    MD5_STEP(I, c, d, a, b, x[6], 0xa3014314, 15);
    MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21);
    MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82, 6);
    MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235, 10);
    MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391, 21);
#undef MD5_STEP

    // The block's result is added to the chaining words, not stored in them.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// Initial chaining words, shared by both interfaces.
const uint32_t kInit[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
// A 0x80 byte followed by 63 zeros; md5_finish takes 1 to 64 bytes of it.
const unsigned char kPadding[64] = {0x80};

} // namespace

void md5_init(md5_state_t* pms)
{
    pms->count[0] = pms->count[1] = 0;
    std::memcpy(pms->abcd, kInit, sizeof(kInit));
}

void md5_append(md5_state_t* pms, const unsigned char* data, int nbytes)
{
    if (nbytes <= 0)
        return;
    const unsigned char* p = data;
    size_t left = static_cast<size_t>(nbytes);
    // offset is the number of bytes already buffered: the bit count divided by 8, modulo 64.
    size_t offset = (pms->count[0] >> 3) & 63;
    const uint32_t bits = static_cast<uint32_t>(nbytes) << 3;

    // nbytes << 3 can spill its top three bits beyond 32; they go to the high word, and a wrap of
    // the low word adds one more.
    pms->count[1] += static_cast<uint32_t>(nbytes) >> 29;
    pms->count[0] += bits;
    if (pms->count[0] < bits)
        pms->count[1]++;

    uint32_t x[16];
    if (offset)
    {
        const size_t copy = std::min(left, 64 - offset);
        std::memcpy(pms->buf + offset, p, copy);
        // Still short of a full block: the bytes wait in buf for the next call.
        if (offset + copy < 64)
            return;
        p += copy;
        left -= copy;
        transform(pms->abcd, pms->buf, x);
    }
    // Whole blocks are hashed straight from the caller's data without copying.
    for (; left >= 64; p += 64, left -= 64)
        transform(pms->abcd, p, x);
    if (left)
        std::memcpy(pms->buf, p, left);
}

void md5_finish(md5_state_t* pms, unsigned char digest[16])
{
    unsigned char length[8];
    // The length is captured before padding, since md5_append also counts the padding bytes.
    storeLE32(length, pms->count[0]);
    storeLE32(length + 4, pms->count[1]);
    const size_t used = (pms->count[0] >> 3) & 63;
    // Pads until 56 bytes of the last block are used, leaving room for the length. Used 0 gives 56
    // bytes and used 55 gives 1. Used 56 gives (-1 & 63) + 1 = 64, spilling into one more block.
    md5_append(pms, kPadding, static_cast<int>(((55 - used) & 63) + 1));
    md5_append(pms, length, 8);
    for (int i = 0; i < 4; ++i)
        storeLE32(digest + 4 * i, pms->abcd[i]);
}

namespace {

// Moves the context's separate a to d fields through the array form that transform uses;
// ctx->block is the scratch space for the block's words.
void ctxBlock(MD5_CTX* ctx, const unsigned char* block)
{
    uint32_t state[4] = {ctx->a, ctx->b, ctx->c, ctx->d};
    transform(state, block, ctx->block);
    ctx->a = state[0];
    ctx->b = state[1];
    ctx->c = state[2];
    ctx->d = state[3];
}

} // namespace

void MD5_Init(MD5_CTX* ctx)
{
    ctx->lo = ctx->hi = 0;
    ctx->a = kInit[0];
    ctx->b = kInit[1];
    ctx->c = kInit[2];
    ctx->d = kInit[3];
}

void MD5_Update(MD5_CTX* ctx, const void* data, uint64_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    const uint32_t savedLo = ctx->lo;
    // lo keeps the byte count modulo 2^29, and a result below savedLo means it wrapped. The carry
    // goes into hi along with the bits of size from 29 up.
    ctx->lo = (savedLo + static_cast<uint32_t>(size)) & 0x1fffffff;
    if (ctx->lo < savedLo)
        ctx->hi++;
    ctx->hi += static_cast<uint32_t>(size >> 29);

    // The bytes buffered before this call, taken from the old count.
    const size_t used = savedLo & 0x3f;
    if (used)
    {
        const size_t available = 64 - used;
        // Not enough input to finish the buffered block: the bytes are appended and wait for the
        // next call.
        if (size < available)
        {
            std::memcpy(ctx->buffer + used, p, static_cast<size_t>(size));
            return;
        }
        std::memcpy(ctx->buffer + used, p, available);
        p += available;
        size -= available;
        ctxBlock(ctx, ctx->buffer);
    }
    for (; size >= 64; p += 64, size -= 64)
        ctxBlock(ctx, p);
    if (size)
        std::memcpy(ctx->buffer, p, static_cast<size_t>(size));
}

void MD5_Final(unsigned char* result, MD5_CTX* ctx)
{
    size_t used = ctx->lo & 0x3f;
    // A 0x80 byte always follows the data; used is at most 63 here, so it fits.
    ctx->buffer[used++] = 0x80;
    size_t available = 64 - used;
    // The 8 length bytes need the last 8 positions. With 56 data bytes plus the marker, 57 are
    // used and 7 are free, so the block is zero-filled and hashed, and the length goes into a
    // fresh block.
    if (available < 8)
    {
        std::memset(ctx->buffer + used, 0, available);
        ctxBlock(ctx, ctx->buffer);
        used = 0;
        available = 64;
    }
    std::memset(ctx->buffer + used, 0, available - 8);
    // lo is below 2^29, so lo << 3 is exactly the low 32 bits of the bit count, and hi, which
    // counts units of 2^29 bytes, is its high 32 bits: bits = hi * 2^32 + lo * 8.
    storeLE32(ctx->buffer + 56, ctx->lo << 3);
    storeLE32(ctx->buffer + 60, ctx->hi);
    ctxBlock(ctx, ctx->buffer);

    storeLE32(result, ctx->a);
    storeLE32(result + 4, ctx->b);
    storeLE32(result + 8, ctx->c);
    storeLE32(result + 12, ctx->d);
    // The context must be re-initialised with MD5_Init before reuse.
    std::memset(ctx, 0, sizeof(*ctx));
}

} // namespace tessera
