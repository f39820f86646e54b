#pragma once

#include <cstddef>
#include <cstdint>

namespace studio {

class CocoLoader;

// The 88-byte header of a compact export file; integers little-endian.
struct stCocoBinHeader
{
    unsigned char designator[64];
    uint32_t bodySize;       // length of the body once inflated
    uint32_t compressedSize; // 0: the body follows uncompressed
    uint32_t unused;
    uint32_t keyAreaOffset;    // from the start of the body
    uint32_t nodeAreaOffset;   // from the start of the body
    uint32_t stringAreaOffset; // from the start of the body
};

constexpr size_t COCO_HEADER_SIZE = 88;
constexpr size_t COCO_CLASS_RECORD_SIZE = 12;
constexpr size_t COCO_KEY_RECORD_SIZE = 8;
constexpr size_t COCO_NODE_RECORD_SIZE = 16;
// The largest body a file may declare: the packed-file cap.
constexpr uint32_t COCO_MAX_BODY_SIZE = 50u * 1024u * 1024u;

// Child offsets may point back at an ancestor, so recursive walkers of a compact file never descend
// past this depth (see CocoWalkLimit).
constexpr int COCO_MAX_DEPTH = 128;

// One node record of the body, read in place (byte-aligned: records may sit at any offset).
struct stExpCocoNode
{
    unsigned char raw[16];

    int GetType(CocoLoader* loader);
    char* GetName(CocoLoader* loader);
    char* GetValue(CocoLoader* loader);
    // 0 for an unkeyed scalar, whose count byte holds its type code.
    int GetChildNum();
    stExpCocoNode* GetChildArray(CocoLoader* loader);
};
static_assert(sizeof(stExpCocoNode) == 16, "node records are 16 bytes");

// Reader of the compact binary export: copies or inflates the body once and lets readers walk it
// through stExpCocoNode records in place. Every record and text is checked against the body: a
// record that does not lie wholly inside reads as a null node (type 0, no children, name and value "").
class CocoLoader
{
public:
    CocoLoader() = default;
    ~CocoLoader();
    CocoLoader(const CocoLoader&) = delete;
    CocoLoader& operator=(const CocoLoader&) = delete;

    // Reads a whole file of `length` bytes; the bytes may be freed afterwards. False (one log line)
    // for a file whose header, sizes or area offsets do not fit; a second call keeps the first file.
    bool ReadCocoBinBuff(const char* buffer, size_t length);

    const stCocoBinHeader* GetFileHeader() const { return _body ? &_header : nullptr; }
    stExpCocoNode* GetRootNode() const { return _root; }
    // The class area and the body copy are the same block; one NUL follows its last byte.
    char* GetClassArray() const { return _body; }
    char* GetBody() const { return _body; }
    size_t GetBodySize() const { return _header.bodySize; }

    // What node operations read, each checked against the body (null when it does not fit).
    const unsigned char* classRecord(int index) const;
    const unsigned char* keyRecord(int classIndex, int keyIndex) const;
    char* text(uint32_t offset) const;
    bool holdsNodes(const stExpCocoNode* first, size_t count) const;

private:
    stCocoBinHeader _header{};
    char* _body = nullptr;
    stExpCocoNode* _root = nullptr;
};

// Guard of one recursive walk: refuses to go past COCO_MAX_DEPTH or to visit more nodes than the
// body can hold records (a tree never does; a cycle would), with one log line naming the walker.
class CocoWalkLimit
{
public:
    CocoWalkLimit(const CocoLoader& loader, const char* walker);

    // Call before walking a node at `depth` (the root is 0); false: do not walk it.
    bool enter(int depth);
    bool stopped() const { return _stopped; }

private:
    const char* _walker;
    size_t _budget;
    bool _stopped = false;
};

} // namespace studio
