#pragma once

#include <sys/types.h>

namespace tessera {

// In-memory inflating of zlib/gzip streams and the CCZ texture container (plain "CCZ!" and
// encrypted "CCZp"). Output buffers come from ccMalloc and are released by the caller with ccFree.
class ZipUtils
{
public:
    // Largest output any of these functions produces: outside data must not make us allocate without
    // bound (a few KiB of gzip can claim gigabytes).
    static constexpr ssize_t MAX_INFLATED_LENGTH = 50 * 1024 * 1024;

    // Inflates a zlib or gzip stream (detected from its header). Returns the zlib status; on success
    // *out and *outLength hold the data. On failure *out may hold a buffer the caller must free.
    static int inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out, ssize_t* outLength,
                                     ssize_t outLengthHint);
    // As above, but logs failures, frees the buffer and returns 0 (with *out null) for them.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);
    // The above with a 256 KiB first guess.
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);

    static bool isCCZBuffer(const unsigned char* buffer, ssize_t len);
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t len);

    // Unpacks a CCZ container; returns the unpacked length or -1 (with *out null). The words of an
    // encrypted container are left decoded in its buffer once it has unpacked, so that buffer must
    // be writable even though it is passed as const; on failure the buffer is left as it was.
    static int inflateCCZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out);

    // The 128-bit key of encrypted containers; a changed part makes the next decode derive the key
    // stream again, from the new key alone. Safe against decodes running on loader threads.
    static void setEncryptedPvrKeyParts(unsigned int index0, unsigned int index1, unsigned int index2,
                                        unsigned int index3);

private:
    // XORs `wordCount` little-endian 32-bit words at `data` (any alignment) with the key stream.
    static void decodeEncodedPvr(unsigned char* data, ssize_t wordCount);

    static unsigned int s_uEncryptedPvrKeyParts[4];
    static unsigned int s_uEncryptionKey[1024];
    static bool s_bEncryptionKeyIsValid;
};

} // namespace tessera
