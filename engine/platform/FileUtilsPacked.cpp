// The packed-file reader of FileUtils and the typed reads built on it.
//
// Container ("qw" tag, little-endian words):
//   'z'      qw z | L | L | LZ4 block of L bytes
//   'e', '!' qw mode | salt[16] | L | XXTEA cipher text (key = resource key ^ salt)
// The plain text of '!' is L | LZ4 block, as the body of 'z'.

#include "platform/FileUtils.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <lz4.h>

#include "core/Log.h"
#include "core/QWAllocator.h"
#include "scripting/lua/QWXxtea.h"

namespace tessera {

bool FileUtils::s_xxteaEnabled = false;
unsigned char* FileUtils::s_xxteaKey = nullptr;
int32_t FileUtils::s_xxteaKeyLen = 0;

namespace {

constexpr size_t kTagLength = 8;
constexpr size_t kEncryptedHeader = 23;  // tag, mode, salt, L
constexpr size_t kCompressedHeader = 11; // tag, mode, L, L

inline uint32_t readLE32(const unsigned char* b)
{
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

inline unsigned hexValue(unsigned char c)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return (c & 0x0Fu) + (letter ? 9u : 0u);
}

} // namespace

void FileUtils::setResourceKey(const void* keyBytes, int length)
{
    const auto* key = static_cast<const char*>(keyBytes);
    if (s_xxteaKey)
    {
        std::free(s_xxteaKey);
        s_xxteaKey = nullptr;
        s_xxteaKeyLen = 0;
    }
    s_xxteaEnabled = false;
    if (!key || length <= 0)
        return;

    if (length == 16)
    {
        s_xxteaKey = static_cast<unsigned char*>(std::malloc(16));
        if (!s_xxteaKey)
            return;
        std::memcpy(s_xxteaKey, key, 16);
    }
    else if (length == 32)
    {
        s_xxteaKey = static_cast<unsigned char*>(std::malloc(17));
        if (!s_xxteaKey)
            return;
        for (int i = 0; i < 16; ++i)
        {
            const unsigned hi = hexValue(static_cast<unsigned char>(key[2 * i])) & 0x0Fu;
            const unsigned lo = hexValue(static_cast<unsigned char>(key[2 * i + 1])) & 0x0Fu;
            s_xxteaKey[i] = static_cast<unsigned char>((hi << 4) | lo);
        }
        s_xxteaKey[16] = 0;
    }
    else
    {
        return;
    }
    s_xxteaKeyLen = 16;
    s_xxteaEnabled = true;
}

bool FileUtils::isPackedBuffer(const void* data, size_t length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    return bytes && length >= kTagLength && bytes[0] == 'q' && bytes[1] == 'w' &&
           (bytes[2] == '!' || bytes[2] == 'e' || bytes[2] == 'z');
}

int FileUtils::unpackBuffer(const void* data, size_t length, unsigned char** out)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!out)
        return -1;
    *out = nullptr;
    if (!isPackedBuffer(bytes, length))
        return -1;

    const unsigned char mode = bytes[2];
    uint32_t plainLength = 0;
    unsigned char* decrypted = nullptr;
    const unsigned char* body = nullptr;
    size_t bodyLength = 0;

    if (mode == 'e' || mode == '!')
    {
        if (!s_xxteaEnabled || !s_xxteaKey || s_xxteaKeyLen <= 0)
            return -1;
        if (length < kEncryptedHeader || length - kEncryptedHeader > UINT32_MAX)
            return -1;

        const unsigned char* salt = bytes + 3;
        unsigned char fileKey[16] = {};
        const int32_t rounds = s_xxteaKeyLen > 16 ? s_xxteaKeyLen : 16;
        for (int32_t i = 0; i < rounds; ++i)
            fileKey[i % 16] ^= s_xxteaKey[i % s_xxteaKeyLen] ^ salt[i % 16];

        plainLength = readLE32(bytes + 19);
        uint32_t decryptedLength = 0;
        decrypted = qw_xxtea_decrypt(bytes + kEncryptedHeader, static_cast<uint32_t>(length - kEncryptedHeader),
                                     fileKey, 16, &decryptedLength);
        if (!decrypted || decryptedLength == 0)
        {
            ccFree(decrypted);
            return 0;
        }
        if (plainLength > kMaxUnpackedLength || decryptedLength > INT_MAX)
        {
            ccFree(decrypted);
            return -1;
        }
        if (mode == 'e')
        {
            // The stored length is not compared: the decrypted length word is authoritative.
            *out = decrypted;
            return static_cast<int>(decryptedLength);
        }
        body = decrypted;
        bodyLength = decryptedLength;
    }
    else
    {
        if (length < kCompressedHeader)
            return -1;
        plainLength = readLE32(bytes + 3);
        if (plainLength > kMaxUnpackedLength)
            return -1;
        body = bytes + 7;
        bodyLength = length - 7;
    }

    // Compressed body: the inner length word, then the LZ4 block. A plain length of 0
    // counts as a failure.
    int result = plainLength == 0 ? 0 : -1;
    unsigned char* block = nullptr;
    if (plainLength > 0 && bodyLength >= 4 && readLE32(body) == plainLength && bodyLength - 4 <= INT_MAX)
    {
        block = static_cast<unsigned char*>(ccMalloc(size_t(plainLength) + 1));
        if (block)
        {
            const int produced =
                LZ4_decompress_safe(reinterpret_cast<const char*>(body + 4), reinterpret_cast<char*>(block),
                                    static_cast<int>(bodyLength - 4), static_cast<int>(plainLength));
            if (produced >= 0 && static_cast<uint32_t>(produced) == plainLength)
            {
                block[plainLength] = 0;
                result = static_cast<int>(plainLength);
            }
        }
    }
    ccFree(decrypted);
    if (result <= 0)
    {
        ccFree(block);
        return result;
    }
    *out = block;
    return result;
}

FileUtils::Status FileUtils::unpackContents(ResizableBuffer& buffer) const
{
    const auto* bytes = static_cast<const unsigned char*>(buffer.buffer());
    if (!isPackedBuffer(bytes, buffer.size()))
        return Status::OK;

    unsigned char* plain = nullptr;
    const int length = unpackBuffer(bytes, buffer.size(), &plain);
    if (length < 1)
    {
        ccFree(plain);
        return Status::UnpackFailed;
    }
    buffer.swallow(plain, static_cast<size_t>(length));
    return Status::OK;
}

void FileUtils::logUnpackFailure(const std::string& filename)
{
    log("tessera: getContents: cannot unpack %s (no resource key or a corrupt packed file)", filename.c_str());
}

std::string FileUtils::getStringFromFile(const std::string& filename) const
{
    std::string contents;
    getContents(filename, &contents);
    return contents;
}

Data FileUtils::getDataFromFile(const std::string& filename) const
{
    Data contents;
    getContents(filename, &contents);
    return contents;
}

allocator::ByteBuffer FileUtils::getBufferFromFile(const std::string& filename) const
{
    allocator::ByteBuffer contents;
    getContents(filename, &contents);
    return contents;
}

Data FileUtils::getRawDataFromFile(const std::string& filename) const
{
    Data contents;
    ResizableBufferAdapter<Data> adapter(&contents);
    // A short read is a failure, not the contents.
    if (getContents(filename, static_cast<ResizableBuffer*>(&adapter)) != Status::OK)
        contents.clear();
    return contents;
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char*, ssize_t* size) const
{
    Data contents;
    if (getContents(filename, &contents) != Status::OK)
    {
        if (size)
            *size = 0;
        return nullptr;
    }
    return contents.takeBuffer(size);
}

} // namespace tessera
