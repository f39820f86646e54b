/*
 * Reads a compact binary file into one block of memory and answers questions about the node
 * records inside it without copying them. ReadCocoBinBuff checks the header's fixed-offset
 * little-endian fields, then inflates the body with zlib (or copies it) into a buffer with one
 * extra NUL byte. Each stExpCocoNode is a record viewed in place in that body. Its accessors take
 * the loader and check the record, the class and key records it names, and every text offset
 * against the body. When a check fails they return the static empty text or the static null-node
 * array instead. CocoWalkLimit bounds a recursive walk by depth and by a node budget taken from
 * the body size.
 */
#include "editor-support/studio/CocoLoader.h"

#include <cstring>
#include <new>

#include <zlib.h>

#include "core/Log.h"

namespace studio {

namespace {

// What a record that does not fit reads as: the children of such a node, and every child of a node
// whose child array runs past the body. 255 of them, so any child count can be walked.
stExpCocoNode s_nullNodes[255];
// Every failed text lookup returns this. GetValue compares against it before writing, so it stays
// empty.
char s_emptyText[1] = {0};

// Little-endian whatever the host order: bytes 01 00 00 00 give 1.
uint32_t readU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Sign-extended, so bytes FF FF give -1. A negative class or key index selects the other node
// kinds handled below.
int readI16(const unsigned char* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

bool isNullNode(const stExpCocoNode* node) { return node >= s_nullNodes && node < s_nullNodes + 255; }

// Record layout as read here: class index at byte 0, key index at 2, count or type code at 4,
// value text offset at 8, child offset at 12.
int classIndex(const stExpCocoNode* node) { return readI16(node->raw); }
int keyIndex(const stExpCocoNode* node) { return readI16(node->raw + 2); }
uint32_t valueOffset(const stExpCocoNode* node) { return readU32(node->raw + 8); }
uint32_t childOffset(const stExpCocoNode* node) { return readU32(node->raw + 12); }

// A node is read only when its own record, and the class and key records it names, lie in the body.
bool readable(const stExpCocoNode* node, const CocoLoader* loader)
{
    // The null nodes are refused first, so anything reached through them reads as type 0 with
    // empty name and value.
    if (!loader || !loader->GetBody() || isNullNode(node) || !loader->holdsNodes(node, 1))
        return false;
    const int c = classIndex(node);
    const int k = keyIndex(node);
    // A negative index names no record, so only non-negative ones are looked up.
    if (c >= 0 && !loader->classRecord(c))
        return false;
    if (c >= 0 && k >= 0 && !loader->keyRecord(c, k))
        return false;
    return true;
}

// Empty text has a NUL first byte, not '0', so it gives 2.
int booleanType(const char* text) { return text[0] == '0' ? 1 : 2; }

} // namespace

// Unreadable gives 0. Class without key gives 3, neither gives 4. Class with key takes its type
// from the key record's first letter. Key without class takes it from byte 4.
int stExpCocoNode::GetType(CocoLoader* loader)
{
    if (!readable(this, loader))
        return 0;
    const int c = classIndex(this);
    const int k = keyIndex(this);
    if (c >= 0 && k < 0)
        return 3;
    if (c < 0 && k < 0)
        return 4;
    if (c >= 0)
    {
        const int letter = static_cast<signed char>(loader->keyRecord(c, k)[0]);
        // Both letters go by the value's first character rather than the letter itself.
        if (letter == 'O' || letter == 'P')
            return booleanType(loader->text(valueOffset(this)));
        // Other letters map to consecutive codes in letter order.
        return letter - 78;
    }
    const int code = raw[4];
    if (code == 1 || code == 2)
        return booleanType(loader->text(valueOffset(this)));
    return code;
}

// A keyed class node is named by the key record's text offset at its byte 4.
char* stExpCocoNode::GetName(CocoLoader* loader)
{
    if (!readable(this, loader))
        return s_emptyText;
    const int c = classIndex(this);
    const int k = keyIndex(this);
    if (c >= 0 && k >= 0)
        return loader->text(readU32(loader->keyRecord(c, k) + 4));
    if (c >= 0)
    {
        char* value = loader->text(valueOffset(this));
        // An empty value falls back to the class record's own name at its byte 4.
        return value[0] ? value : loader->text(readU32(loader->classRecord(c) + 4));
    }
    if (k < 0)
        return loader->text(valueOffset(this));
    // An unkeyed scalar keeps its name offset where other records keep the child offset.
    return loader->text(childOffset(this));
}

char* stExpCocoNode::GetValue(CocoLoader* loader)
{
    if (!readable(this, loader))
        return s_emptyText;
    char* value = loader->text(valueOffset(this));
    // A string stored as "null" reads empty, now and on every later read.
    if (value != s_emptyText && std::strcmp(value, "null") == 0 && GetType(loader) == 5)
        value[0] = 0;
    return value;
}

int stExpCocoNode::GetChildNum()
{
    // An unkeyed scalar keeps its type code in the count byte: it has no children.
    if (isNullNode(this) || (classIndex(this) < 0 && keyIndex(this) >= 0))
        return 0;
    // One byte, 0 to 255, which is why the null-node array has 255 entries.
    return raw[4];
}

stExpCocoNode* stExpCocoNode::GetChildArray(CocoLoader* loader)
{
    const int count = GetChildNum();
    if (count == 0 || !readable(this, loader))
        return s_nullNodes;
    // The child offset is relative to the node area. The sum is taken in 64 bits so large offsets
    // cannot wrap.
    const uint64_t at = static_cast<uint64_t>(loader->GetFileHeader()->nodeAreaOffset) + childOffset(this);
    // The whole array must fit, not just its first record. Otherwise every child reads as a null
    // node.
    if (at + COCO_NODE_RECORD_SIZE * static_cast<uint64_t>(count) > loader->GetBodySize())
        return s_nullNodes;
    return reinterpret_cast<stExpCocoNode*>(loader->GetBody() + at);
}

CocoLoader::~CocoLoader()
{
    delete[] _body;
    _body = nullptr;
}

bool CocoLoader::ReadCocoBinBuff(const char* buffer, size_t length)
{
    // A loader reads at most one buffer: later calls keep the first body and still report success.
    if (_body)
        return true;
    TS_RETURN_IF(!buffer || length < COCO_HEADER_SIZE, false,
                 "tessera: CocoLoader: %zu bytes are fewer than the %zu-byte header", buffer ? length : 0,
                 COCO_HEADER_SIZE);
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
    stCocoBinHeader header{};
    std::memcpy(header.designator, bytes, sizeof header.designator);
    // The header fields follow the designator at fixed offsets from byte 64.
    header.bodySize = readU32(bytes + 64);
    header.compressedSize = readU32(bytes + 68);
    header.unused = readU32(bytes + 72);
    header.keyAreaOffset = readU32(bytes + 76);
    header.nodeAreaOffset = readU32(bytes + 80);
    header.stringAreaOffset = readU32(bytes + 84);

    // Cannot wrap, since length was checked against the header size above.
    const size_t following = length - COCO_HEADER_SIZE;
    TS_RETURN_IF(header.bodySize == 0 || header.bodySize > COCO_MAX_BODY_SIZE, false,
                 "tessera: CocoLoader: body size %u outside [1, %u]", header.bodySize, COCO_MAX_BODY_SIZE);
    TS_RETURN_IF(header.compressedSize > following, false,
                 "tessera: CocoLoader: compressed body of %u bytes runs past the %zu bytes after the header",
                 header.compressedSize, following);
    // Deflate never packs more than 1032 bytes into one: no need to allocate for a body that big.
    TS_RETURN_IF(header.compressedSize != 0 && header.bodySize / 1032 > header.compressedSize, false,
                 "tessera: CocoLoader: compressed body of %u bytes cannot inflate to %u bytes", header.compressedSize,
                 header.bodySize);
    TS_RETURN_IF(header.compressedSize == 0 && header.bodySize > following, false,
                 "tessera: CocoLoader: body of %u bytes runs past the %zu bytes after the header", header.bodySize,
                 following);
    // The node area must hold at least one record, because _root points there.
    TS_RETURN_IF(header.keyAreaOffset > header.bodySize || header.stringAreaOffset > header.bodySize ||
                     static_cast<uint64_t>(header.nodeAreaOffset) + COCO_NODE_RECORD_SIZE > header.bodySize,
                 false, "tessera: CocoLoader: area offsets (keys %u, nodes %u, strings %u) past the body of %u bytes",
                 header.keyAreaOffset, header.nodeAreaOffset, header.stringAreaOffset, header.bodySize);

    // One block for the whole file; the NUL after it ends every text inside it.
    char* body = new (std::nothrow) char[static_cast<size_t>(header.bodySize) + 1];
    TS_RETURN_IF(!body, false, "tessera: CocoLoader: cannot allocate a body of %u bytes", header.bodySize);
    body[header.bodySize] = 0;
    if (header.compressedSize != 0)
    {
        uLongf inflated = header.bodySize;
        const int status =
            uncompress(reinterpret_cast<Bytef*>(body), &inflated, bytes + COCO_HEADER_SIZE, header.compressedSize);
        // The inflated size must match exactly, so a stream that ends early is refused too.
        if (status != Z_OK || inflated != header.bodySize)
        {
            delete[] body;
            tessera::log("tessera: CocoLoader: compressed body of %u bytes does not inflate to %u bytes (zlib %d, "
                         "%lu bytes)",
                         header.compressedSize, header.bodySize, status, static_cast<unsigned long>(inflated));
            return false;
        }
    }
    else
    {
        std::memcpy(body, bytes + COCO_HEADER_SIZE, header.bodySize);
    }
    // Stored only after every check passes, so a failed call leaves the loader empty and a later
    // call may try another buffer.
    _header = header;
    _body = body;
    _root = reinterpret_cast<stExpCocoNode*>(body + header.nodeAreaOffset);
    return true;
}

const unsigned char* CocoLoader::classRecord(int index) const
{
    // Class records start at the body's beginning, one fixed size apart. The bound covers the
    // whole record.
    if (!_body || index < 0 ||
        COCO_CLASS_RECORD_SIZE * (static_cast<uint64_t>(index) + 1) > static_cast<uint64_t>(_header.bodySize))
        return nullptr;
    return reinterpret_cast<const unsigned char*>(_body) + COCO_CLASS_RECORD_SIZE * static_cast<size_t>(index);
}

const unsigned char* CocoLoader::keyRecord(int classIndex, int keyIndex) const
{
    const unsigned char* cls = classRecord(classIndex);
    if (!cls || keyIndex < 0)
        return nullptr;
    // Key area start, plus the class record's key offset at its byte 8, plus the index times the
    // record size.
    const uint64_t at = static_cast<uint64_t>(_header.keyAreaOffset) + readU32(cls + 8) +
                        COCO_KEY_RECORD_SIZE * static_cast<uint64_t>(keyIndex);
    if (at + COCO_KEY_RECORD_SIZE > _header.bodySize)
        return nullptr;
    return reinterpret_cast<const unsigned char*>(_body) + at;
}

char* CocoLoader::text(uint32_t offset) const
{
    const uint64_t at = static_cast<uint64_t>(_header.stringAreaOffset) + offset;
    // Offsets past the body read as empty text. Texts inside the body end at their own NUL or at
    // the added one.
    if (!_body || at >= _header.bodySize)
        return s_emptyText;
    return _body + at;
}

bool CocoLoader::holdsNodes(const stExpCocoNode* first, size_t count) const
{
    if (!_body)
        return false;
    const auto* at = reinterpret_cast<const char*>(first);
    const char* end = _body + _header.bodySize;
    // The pointer must fall inside the body, and what is left after it must hold count records.
    if (at < _body || at > end)
        return false;
    return static_cast<uint64_t>(end - at) >= COCO_NODE_RECORD_SIZE * static_cast<uint64_t>(count);
}

CocoWalkLimit::CocoWalkLimit(const CocoLoader& loader, const char* walker)
    : _walker(walker), _budget(loader.GetBody() ? loader.GetBodySize() / COCO_NODE_RECORD_SIZE + 1 : 0)
{}

bool CocoWalkLimit::enter(int depth)
{
    // Once stopped a walk stays stopped, so the log line appears only once per limit.
    if (_stopped)
        return false;
    if (depth > COCO_MAX_DEPTH || _budget == 0)
    {
        _stopped = true;
        tessera::log("tessera: %s: compact file nests deeper than %d or holds more nodes than its body, walk stopped",
                     _walker, COCO_MAX_DEPTH);
        return false;
    }
    // Each entered node spends one, so a cyclic child link runs out of budget.
    --_budget;
    return true;
}

} // namespace studio
