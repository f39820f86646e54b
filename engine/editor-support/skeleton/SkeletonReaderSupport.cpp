/*
 * Holds the helpers that both skeleton readers share: a bounded error-message builder, a
 * draw-order builder for (slot, offset) pairs, and two vertex-attachment queries. None of them
 * keeps state between calls.
 */
#include "editor-support/skeleton/SkeletonReaderSupport.h"

#include <cstring>

#include "editor-support/skeleton/Attachment.h"
#include "editor-support/skeleton/SkeletonInternal.h"

void _spSkeletonReader_setError(char** error, const char* prefix, const char* subject)
{
    char message[256];
    const size_t prefixLength = std::strlen(prefix);
    const size_t subjectLength = subject ? std::strlen(subject) : 0;
    size_t length = 0;
    // Example: a 300-byte prefix is cut to 255 bytes and leaves no room, so the subject is
    // dropped; a 3-byte prefix leaves room for 252 subject bytes. message[255] is always the
    // terminator.
    const size_t take = prefixLength < 255 ? prefixLength : 255;
    std::memcpy(message, prefix, take);
    length = take;
    const size_t room = 255 - length;
    const size_t more = subjectLength < room ? subjectLength : room;
    if (more)
        std::memcpy(message + length, subject, more);
    length += more;
    message[length] = 0;
    _spReplaceString(error, message);
}

int _spSkeletonReader_buildDrawOrder(int slotsCount, const int* slotIndices, const int* offsets, int count, int* order,
                                     int* scratch)
{
    for (int i = 0; i < slotsCount; ++i)
        order[i] = -1;
    int unchangedCount = 0, originalIndex = 0;
    for (int i = 0; i < count; ++i)
    {
        const int slotIndex = slotIndices[i];
        // Pairs come in slot order; anything else would walk past the slots.
        if (slotIndex < originalIndex || slotIndex >= slotsCount)
            return i;
        // Slots skipped between listed pairs are the unchanged ones and queue up in scratch.
        while (originalIndex != slotIndex)
            scratch[unchangedCount++] = originalIndex++;
        // Widened so that a large offset cannot overflow int.
        const long long place = static_cast<long long>(originalIndex) + offsets[i];
        if (place < 0 || place >= slotsCount || order[place] != -1)
            return i;
        order[place] = originalIndex++;
    }
    while (originalIndex < slotsCount)
        scratch[unchangedCount++] = originalIndex++;
    // Filling from the back, with unchanged slots popped from the end, keeps their order. Example:
    // 4 slots and the pair (1,+2) give order[3]=1 and scratch [0,2,3], so order becomes [0,2,3,1].
    for (int i = slotsCount - 1; i >= 0; --i)
        if (order[i] == -1)
            order[i] = scratch[--unchangedCount];
    return -1;
}

int _spSkeletonReader_deformLength(const spVertexAttachment* attachment)
{
    // Example: 12 weighted floats give 12/3*2 = 8.
    return attachment->bones ? attachment->verticesCount / 3 * 2 : attachment->verticesCount;
}

bool _spSkeletonReader_isVertexAttachment(const spAttachment* attachment)
{
    switch (attachment->type)
    {
    case SP_ATTACHMENT_BOUNDING_BOX:
    case SP_ATTACHMENT_MESH:
    case SP_ATTACHMENT_PATH:
    case SP_ATTACHMENT_POINT:
    case SP_ATTACHMENT_CLIPPING:
        return true;
    default:
        return false;
    }
}
