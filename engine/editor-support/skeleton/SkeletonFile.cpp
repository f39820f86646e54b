/*
 * Reads a whole file through the engine's FileUtils, resolving the name to a full path first, and
 * hands the buffer's block to the caller together with its length.
 */
#include "editor-support/skeleton/SkeletonFile.h"

#include <climits>

#include "core/ByteBuffer.h"
#include "platform/FileUtils.h"

using namespace tessera;

char* _spUtil_readFile(const char* path, int* length)
{
    if (!path)
        return nullptr;
    FileUtils* files = FileUtils::getInstance();
    allocator::ByteBuffer buffer = files->getBufferFromFile(files->fullPathForFilename(path));
    if (buffer.empty())
        return nullptr;
    // Lengths are 32-bit in the runtime; the callers report the file as unreadable.
    if (buffer.size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    size_t size = 0;
    // takeBuffer moves the block out of buffer, leaving the caller its only owner; size becomes
    // the length that is reported.
    unsigned char* block = buffer.takeBuffer(&size);
    if (length)
        *length = static_cast<int>(size);
    return reinterpret_cast<char*>(block);
}
