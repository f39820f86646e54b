#include "scripting/lua/QWXxtea.h"

#include "core/QWAllocator.h"
#include "core/XXTEA.h"

// The cipher and its length check are core's; only the allocator differs.
unsigned char* qw_xxtea_decrypt(const unsigned char* data, uint32_t dataLength, const unsigned char* key,
                                uint32_t keyLength, uint32_t* outLength)
{
    if (!outLength)
        return nullptr;
    return tessera::xxteaDecryptBlock(data, dataLength, key, keyLength, ccMalloc, ccFree, outLength);
}
