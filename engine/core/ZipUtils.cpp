/*
 * Decompresses zlib and gzip streams held in memory, and unpacks CCZ texture containers; the
 * encrypted "CCZp" form is XOR-decoded with a key stream before it is inflated. inflateCCZBuffer
 * checks the 16-byte header and decodes an encrypted container in a private copy. It then inflates
 * the body with zlib's uncompress into a buffer sized from the header's big-endian length.
 * decodeEncodedPvr derives the key stream from the four key parts the first time it is needed, and
 * setEncryptedPvrKeyParts marks it stale; both hold one mutex, so the parts, the stream and its
 * flag change together. Every output comes from ccMalloc and is capped at MAX_INFLATED_LENGTH.
 */
#include "core/ZipUtils.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <zlib.h>

#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/XXTEA.h"

namespace tessera {

unsigned int ZipUtils::s_uEncryptedPvrKeyParts[4] = {0, 0, 0, 0};
// Cached key stream, rebuilt from scratch by decodeEncodedPvr whenever s_bEncryptionKeyIsValid is
// false.
unsigned int ZipUtils::s_uEncryptionKey[1024];
bool ZipUtils::s_bEncryptionKeyIsValid = false;

namespace {

constexpr ssize_t kDefaultInflateHint = 256 * 1024;
constexpr ssize_t kCCZHeaderLength = 16;

// Guards the key parts, the key stream and its valid flag: loader threads may decode the first
// encrypted container at the same time.
std::mutex& keyMutex()
{
    // A function-local static is built on first use, so it exists before any loader thread locks
    // it, whatever the order of static initialisation.
    static std::mutex mutex;
    return mutex;
}

// CCZ header fields are big-endian whatever the host byte order.
uint16_t readBE16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t readBE32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out, ssize_t* outLength,
                                    ssize_t outLengthHint)
{
    if (!out || !outLength)
        return Z_STREAM_ERROR;
    *out = nullptr;
    *outLength = 0;
    // avail_in is a 32-bit uInt, so longer input is refused rather than silently truncated.
    if (!in || inLength <= 0 || inLength > static_cast<ssize_t>(UINT32_MAX))
        return Z_STREAM_ERROR;

    const size_t limit = static_cast<size_t>(MAX_INFLATED_LENGTH);
    // A hint of 0 or less starts from a 1-byte buffer that grows by doubling; a hint above the cap
    // is cut down to it.
    size_t bufferSize = outLengthHint > 0 ? static_cast<size_t>(outLengthHint) : 1;
    if (bufferSize > limit)
        bufferSize = limit;
    *out = static_cast<unsigned char*>(ccMalloc(bufferSize));
    if (!*out)
        return Z_MEM_ERROR;

    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = *out;
    stream.avail_out = static_cast<uInt>(bufferSize);

    // 15 + 32: accept a zlib or a gzip header.
    int err = inflateInit2(&stream, 15 + 32);
    // On this early return *out still holds the buffer, which the caller must free.
    if (err != Z_OK)
        return err;

    for (;;)
    {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END)
            break;
        switch (err)
        {
        // No preset dictionary is ever supplied, so a stream asking for one counts as bad data.
        case Z_NEED_DICT:
            err = Z_DATA_ERROR;
            [[fallthrough]];
        case Z_DATA_ERROR:
        case Z_MEM_ERROR:
            inflateEnd(&stream);
            return err;
        // Z_OK and Z_BUF_ERROR fall through to the checks below, which decide whether the output
        // buffer is full.
        default:
            break;
        }
        if (stream.avail_out != 0)
        {
            if (err == Z_BUF_ERROR)
            {
                // Room left but no progress: the input ended before the stream did.
                inflateEnd(&stream);
                return Z_DATA_ERROR;
            }
            continue;
        }

        // The buffer is already at the cap and full, so the stream claims more than the allowed
        // output.
        if (bufferSize >= limit)
        {
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
        // Doubling from the 256 KiB default gives 512 KiB, 1 MiB and so on; the eighth step would
        // reach 64 MiB and is clamped to 50 MiB.
        const size_t grown = bufferSize * 2 < limit ? bufferSize * 2 : limit;
        auto* bigger = static_cast<unsigned char*>(ccRealloc(*out, grown));
        if (!bigger)
        {
            log("tessera: ZipUtils: realloc failed");
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
        *out = bigger;
        // realloc may move the block, so next_out is rebuilt from the new base, just past the
        // bytes already written.
        stream.next_out = bigger + bufferSize;
        stream.avail_out = static_cast<uInt>(grown - bufferSize);
        bufferSize = grown;
    }

    *outLength = static_cast<ssize_t>(bufferSize - stream.avail_out);
    // On success the result is inflateEnd's status, normally Z_OK.
    return inflateEnd(&stream);
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint)
{
    ssize_t outLength = 0;
    const int err = inflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    // A null out makes the inner call return Z_STREAM_ERROR without writing anything. A valid
    // empty stream also ends with 0 returned, but on that path *out stays allocated.
    if (err != Z_OK || !out || !*out)
    {
        if (err == Z_MEM_ERROR)
            log("tessera: ZipUtils: Out of memory while decompressing map data!");
        else if (err == Z_VERSION_ERROR)
            log("tessera: ZipUtils: Incompatible zlib version!");
        else if (err == Z_DATA_ERROR)
            log("tessera: ZipUtils: Incorrect zlib compressed data!");
        else
            log("tessera: ZipUtils: Unknown error while decompressing map data!");
        if (out)
        {
            ccFree(*out);
            *out = nullptr;
        }
        return 0;
    }
    return outLength;
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out)
{
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

bool ZipUtils::isCCZBuffer(const unsigned char* buffer, ssize_t len)
{
    // Only the magic is checked; 16 bytes is the whole header, so a shorter buffer cannot be CCZ.
    if (!buffer || len < kCCZHeaderLength)
        return false;
    return buffer[0] == 'C' && buffer[1] == 'C' && buffer[2] == 'Z' && (buffer[3] == '!' || buffer[3] == 'p');
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t len)
{
    if (!buffer || len < 2)
        return false;
    // 0x1F 0x8B is the gzip magic.
    return buffer[0] == 0x1F && buffer[1] == 0x8B;
}

int ZipUtils::inflateCCZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out)
{
    if (!out)
        return -1;
    *out = nullptr;
    // Only the first two magic bytes are checked here; the next two choose between the plain and
    // the encrypted format below.
    TS_RETURN_IF(!buffer || len < kCCZHeaderLength || buffer[0] != 'C' || buffer[1] != 'C', -1,
                 "tessera: Invalid CCZ file");

    const uint16_t method = readBE16(buffer + 4);
    const uint16_t version = readBE16(buffer + 6);
    // Encrypted containers are decoded into a copy first: the caller's bytes change only once the
    // whole container has unpacked.
    unsigned char* decoded = nullptr;
    const unsigned char* source = buffer;
    // Decoding starts at byte 12, so the unpacked-length field is encrypted too. For example, len
    // 102 gives 22 words covering bytes 12 to 99, and the trailing two bytes stay as they are.
    const ssize_t encryptedWords = (len - 12) / 4;
    if (buffer[2] == 'Z' && buffer[3] == '!')
    {
        // Versions 0 to 2 of the plain format are accepted.
        TS_RETURN_IF(version >= 3, -1, "tessera: Unsupported CCZ header format");
        if (method != 0)
        {
            log("tessera: CCZ Unsupported compression method");
            return -1;
        }
    }
    else if (buffer[2] == 'Z' && buffer[3] == 'p')
    {
        TS_RETURN_IF(version != 0, -1, "tessera: Unsupported CCZ header format");
        if (method != 0)
        {
            log("tessera: CCZ Unsupported compression method");
            return -1;
        }
        decoded = static_cast<unsigned char*>(ccMalloc(static_cast<size_t>(len)));
        TS_RETURN_IF(!decoded, -1, "tessera: CCZ: Failed to allocate memory for texture");
        std::memcpy(decoded, buffer, static_cast<size_t>(len));
        decodeEncodedPvr(decoded + 12, encryptedWords);
        source = decoded;
    }
    else
    {
        log("tessera: Invalid CCZ file");
        return -1;
    }

    // This is read from the decoded copy, because in the encrypted form this field is itself
    // encrypted.
    const uint32_t unpackedLength = readBE32(source + 12);
    // The header's length comes from outside data: above the cap nothing is allocated. A zero
    // length still asks for a 1-byte block.
    auto* unpacked = unpackedLength > static_cast<uint32_t>(MAX_INFLATED_LENGTH)
                         ? nullptr
                         : static_cast<unsigned char*>(ccMalloc(unpackedLength ? unpackedLength : 1));
    if (!unpacked)
    {
        log("tessera: CCZ: Failed to allocate memory for texture");
        ccFree(decoded);
        return -1;
    }

    uLongf destLength = unpackedLength;
    const int ret =
        uncompress(unpacked, &destLength, source + kCCZHeaderLength, static_cast<uLong>(len - kCCZHeaderLength));
    // A stream shorter than the header's length would leave the tail unwritten.
    if (ret != Z_OK || destLength != unpackedLength)
    {
        log("tessera: CCZ: Failed to uncompress data");
        ccFree(unpacked);
        ccFree(decoded);
        return -1;
    }
    // Only after a full success are the decoded words copied back over the caller's bytes, so a
    // failure leaves that buffer as it was.
    if (decoded)
    {
        std::memcpy(const_cast<unsigned char*>(buffer) + 12, decoded + 12, static_cast<size_t>(encryptedWords) * 4);
        ccFree(decoded);
    }
    *out = unpacked;
    // The cast fits in int because unpackedLength is at most 50 MiB here.
    return static_cast<int>(unpackedLength);
}

void ZipUtils::setEncryptedPvrKeyParts(unsigned int index0, unsigned int index1, unsigned int index2,
                                       unsigned int index3)
{
    std::lock_guard<std::mutex> lock(keyMutex());
    const unsigned int parts[4] = {index0, index1, index2, index3};
    for (int i = 0; i < 4; ++i)
    {
        // Setting the same parts again keeps the cached key stream.
        if (s_uEncryptedPvrKeyParts[i] != parts[i])
        {
            s_uEncryptedPvrKeyParts[i] = parts[i];
            s_bEncryptionKeyIsValid = false;
        }
    }
}

void ZipUtils::decodeEncodedPvr(unsigned char* data, ssize_t wordCount)
{
    constexpr int kKeyWords = 1024;
    constexpr int kFullyDecoded = 512;
    constexpr int kSparseStride = 64;

    std::lock_guard<std::mutex> lock(keyMutex());
    if (!s_bEncryptionKeyIsValid)
    {
        // The XXTEA encryption of a zero block, keyed by the four parts: over 1024 words that is
        // six rounds. Starting from zero every time makes the stream depend on the current key
        // alone, not on the keys used before it.
        std::memset(s_uEncryptionKey, 0, sizeof(s_uEncryptionKey));
        xxteaEncryptWords(s_uEncryptionKey, kKeyWords, s_uEncryptedPvrKeyParts);
        s_bEncryptionKeyIsValid = true;
    }

    // memcpy in and out avoids an aligned access, since data sits 12 bytes into an arbitrary
    // buffer.
    auto xorWord = [data](ssize_t index, uint32_t keyWord) {
        uint32_t word;
        std::memcpy(&word, data + index * 4, 4);
        word ^= keyWord;
        std::memcpy(data + index * 4, &word, 4);
    };

    int b = 0;
    ssize_t i = 0;
    // The first 512 words are each XORed with key words 0 to 511.
    for (; i < wordCount && i < kFullyDecoded; ++i)
        xorWord(i, s_uEncryptionKey[b++]);
    // After that only every 64th word is decoded, taking key words from 512 on and wrapping to 0
    // after 1023. For example, 1000 words decode words 0 to 511, then words 512, 576, ..., 960
    // with key words 512 to 519.
    for (; i < wordCount; i += kSparseStride)
    {
        xorWord(i, s_uEncryptionKey[b++]);
        if (b >= kKeyWords)
            b = 0;
    }
}

} // namespace tessera
