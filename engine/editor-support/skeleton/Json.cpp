/*
 * Parses JSON text into a tree of Json nodes and looks values up by key. Every node and string of
 * one tree comes from a single arena whose pointer only the root holds, so Json_dispose on the
 * root frees the whole tree and does nothing when given a child. Parsing is recursive descent over
 * a pointer bounded by the text's end, so the text need not end in a NUL. A failure records its
 * position in a thread-local error and returns null. Lookups ignore ASCII case and fall back to a
 * default only when the key is absent.
 */
#include "editor-support/skeleton/Json.h"

#include <cmath>
#include <cstring>

#include "editor-support/skeleton/SkeletonInternal.h"

namespace {

// Each thread's last failure: a parse on one thread does not report another's.
thread_local const char* t_error = nullptr;

} // namespace

// The nodes and strings of one tree, carved from large blocks: a skeleton file has a node for
// every number, and one allocation each would cost more than the parse.
struct _JsonArena
{
    // Header at the start of each malloc'd block; the carved space follows it at offset kHeader.
    struct Block
    {
        Block* next;
        size_t used;
        size_t size;
    };
    Block* blocks = nullptr;

    // A request larger than this gets a block of exactly its own rounded size.
    static constexpr size_t kBlockBytes = 64 * 1024;
    // The block header, rounded to the 16 bytes of alignment the allocator gives.
    static constexpr size_t kHeader = (sizeof(Block) + 15) & ~static_cast<size_t>(15);

    void* allocate(size_t bytes)
    {
        // Rounding up to 16 keeps every carved pointer 16-aligned: for example, 20 bytes become
        // 32.
        bytes = (bytes + 15) & ~static_cast<size_t>(15);
        // A new block is taken when the newest one is short of room, and the rest of the old block
        // goes unused.
        if (!blocks || blocks->size - blocks->used < bytes)
        {
            const size_t size = bytes > kBlockBytes ? bytes : kBlockBytes;
            auto* block = static_cast<Block*>(_spMalloc(kHeader + size, __FILE__, __LINE__));
            if (!block)
                return nullptr;
            block->next = blocks;
            block->used = 0;
            block->size = size;
            blocks = block;
        }
        // Blocks form a stack through next, newest first, and space is only ever carved from the
        // newest.
        char* start = reinterpret_cast<char*>(blocks) + kHeader;
        void* result = start + blocks->used;
        blocks->used += bytes;
        return result;
    }

    // Zeroing means a new node has no name, child, next or values until the parser fills them.
    Json* node()
    {
        Json* json = static_cast<Json*>(allocate(sizeof(Json)));
        if (json)
            std::memset(json, 0, sizeof(Json));
        return json;
    }

    // Frees every block; the arena struct itself is freed by the caller.
    void release()
    {
        while (blocks)
        {
            Block* next = blocks->next;
            _spFree(blocks);
            blocks = next;
        }
    }
};

namespace {

struct Parser
{
    const char* end;
    _JsonArena* arena;

    const char* skip(const char* p) const
    {
        // Bytes 1 to 32 count as whitespace. A NUL byte does not, so an embedded NUL fails as an
        // unexpected character.
        while (p < end && static_cast<unsigned char>(*p) >= 1 && static_cast<unsigned char>(*p) <= 32)
            ++p;
        return p;
    }

    bool startsWith(const char* p, const char* word) const
    {
        const size_t length = std::strlen(word);
        // The remaining length is checked first, so memcmp never reads past end.
        return static_cast<size_t>(end - p) >= length && std::memcmp(p, word, length) == 0;
    }

    const char* fail(const char* p) const
    {
        t_error = p;
        return nullptr;
    }

    const char* parseNumber(Json* item, const char* p) const
    {
        // Digits build up in a double. For "-1.25" the integer part is 1, the fraction 25 over 10²
        // adds 0.25, and the sign then gives -1.25. A lone "-" gives zero without an error.
        double value = 0, sign = 1;
        if (p < end && *p == '-')
        {
            sign = -1;
            ++p;
        }
        while (p < end && *p >= '0' && *p <= '9')
            value = value * 10 + (*p++ - '0');
        if (p < end && *p == '.')
        {
            double fraction = 0;
            int digits = 0;
            for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++digits)
                fraction = fraction * 10 + (*p - '0');
            static const double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
            value += fraction / (digits <= 12 ? kPowers[digits] : std::pow(10.0, digits));
        }
        value *= sign;
        if (p < end && (*p == 'e' || *p == 'E'))
        {
            bool negative = false;
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                negative = *p++ == '-';
            // The exponent stops growing at 100000, well past the double range, so a long run of
            // digits can't overflow the int.
            int exponent = 0;
            for (; p < end && *p >= '0' && *p <= '9'; ++p)
                exponent = exponent < 100000 ? exponent * 10 + (*p - '0') : exponent;
            const double scale = std::pow(10.0, exponent);
            value = negative ? value / scale : value * scale;
        }
        if (std::isnan(value)) // 0e400, or digits past the double range
            value = 0;
        item->type = Json_Number;
        item->valueFloat = static_cast<float>(value);
        // valueInt saturates at the int limits and otherwise truncates: 3e9 gives 2147483647, and
        // -2.7 gives -2.
        if (value >= 2147483647.0)
            item->valueInt = 2147483647;
        else if (value <= -2147483648.0)
            item->valueInt = -2147483647 - 1;
        else
            item->valueInt = static_cast<int>(value); // toward zero
        return p;
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // The unit of a u escape at p (after the 'u'): its leading hex digits, at most four; four
    // characters are consumed (fewer at the end of the text).
    const char* readUnit(const char* p, unsigned* unit) const
    {
        *unit = 0;
        int i = 0;
        for (; i < 4 && p + i < end; ++i)
        {
            const int digit = hexValue(p[i]);
            if (digit < 0)
                break;
            *unit = (*unit << 4) | static_cast<unsigned>(digit);
        }
        // Characters that are not hex end the value but are still consumed, so "12G4" yields 0x12
        // and moves four characters.
        while (i < 4 && p + i < end)
            ++i;
        return p + i;
    }

    static char* writeUtf8(char* out, unsigned codePoint)
    {
        // The largest code point passed in is 0x10FFFF, from a surrogate pair, so at most four
        // bytes are written.
        if (codePoint < 0x80)
        {
            *out++ = static_cast<char>(codePoint);
        }
        else if (codePoint < 0x800)
        {
            *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        else if (codePoint < 0x10000)
        {
            *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        else
        {
            *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        return out;
    }

    // p is at the opening quote. The string runs to the next unescaped quote or the end of the text.
    const char* parseString(char** out, const char* p) const
    {
        const char* start = ++p;
        const char* close = start;
        // The scan steps over a backslash and the byte after it, so an escaped quote does not end
        // the string; a backslash as the final byte steps only one.
        while (close < end && *close != '"')
            close += *close == '\\' && close + 1 < end ? 2 : 1;
        if (close > end)
            close = end;
        // Escapes never make the text longer.
        char* text = static_cast<char*>(arena->allocate(static_cast<size_t>(close - start) + 1));
        if (!text)
            return fail(p);
        char* o = text;
        while (p < close)
        {
            if (*p != '\\')
            {
                *o++ = *p++;
                continue;
            }
            // A backslash right before the closing position ends the copy.
            if (++p >= close)
                break;
            const char escaped = *p++;
            switch (escaped)
            {
            case 'b':
                *o++ = '\b';
                break;
            case 'f':
                *o++ = '\f';
                break;
            case 'n':
                *o++ = '\n';
                break;
            case 'r':
                *o++ = '\r';
                break;
            case 't':
                *o++ = '\t';
                break;
            case 'u':
            {
                unsigned unit;
                p = readUnit(p, &unit);
                if (p > close)
                    p = close;
                // A zero unit and a lone low surrogate are dropped from the output.
                if (unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
                    break;
                if (unit >= 0xD800 && unit <= 0xDBFF)
                {
                    if (close - p < 2 || p[0] != '\\' || p[1] != 'u')
                        break; // only the first escape is consumed
                    unsigned second;
                    p = readUnit(p + 2, &second);
                    if (p > close)
                        p = close;
                    // A high surrogate followed by a non-low-surrogate escape is dropped, and that
                    // second escape is consumed with it.
                    if (second < 0xDC00 || second > 0xDFFF)
                        break;
                    // For example, D83D then DE00 gives 0x10000 + ((0x3D << 10) | 0x200) =
                    // 0x1F600.
                    unit = 0x10000 + (((unit & 0x3FF) << 10) | (second & 0x3FF));
                }
                o = writeUtf8(o, unit);
                break;
            }
            default:
                *o++ = escaped;
                break;
            }
        }
        *o = 0;
        *out = text;
        // An unterminated string is accepted and ends at the end of the text.
        return close < end ? close + 1 : end;
    }

    // depth counts the containers entered. Past JSON_MAX_DEPTH, parseArray and parseObject fail,
    // so deep nesting can't exhaust the stack.
    const char* parseValue(Json* item, const char* p, int depth) const
    {
        if (p >= end)
            return fail(p);
        switch (*p)
        {
        case '"':
            item->type = Json_String;
            return parseString(&item->valueString, p);
        case '[':
            return parseArray(item, p, depth + 1);
        case '{':
            return parseObject(item, p, depth + 1);
        case 'f':
            if (!startsWith(p, "false"))
                return fail(p);
            item->type = Json_False;
            return p + 5;
        case 'n':
            if (!startsWith(p, "null"))
                return fail(p);
            item->type = Json_NULL;
            return p + 4;
        case 't':
            if (!startsWith(p, "true"))
                return fail(p);
            item->type = Json_True;
            // Only true sets valueInt to 1; false and null keep the zero from the node's memset.
            item->valueInt = 1;
            return p + 4;
        default:
            if (*p == '-' || (*p >= '0' && *p <= '9'))
                return parseNumber(item, p);
            return fail(p);
        }
    }

    const char* parseArray(Json* item, const char* p, int depth) const
    {
        if (depth > JSON_MAX_DEPTH)
            return fail(p);
        item->type = Json_Array;
        p = skip(p + 1);
        if (p < end && *p == ']')
            return p + 1;
        // Children are linked in order through next, with last tracking the tail.
        Json* last = nullptr;
        for (;;)
        {
            Json* child = arena->node();
            if (!child)
                return fail(p);
            if (last)
                last->next = child;
            else
                item->child = child;
            last = child;
            // size is counted before the value is parsed, so it includes a child that fails; the
            // whole tree is discarded on failure anyway.
            ++item->size;
            p = parseValue(child, skip(p), depth);
            if (!p)
                return nullptr;
            p = skip(p);
            if (p < end && *p == ',')
            {
                ++p;
                continue;
            }
            if (p < end && *p == ']')
                return p + 1;
            // A trailing comma before ] fails, because the loop then tries to parse a value at ].
            return fail(p);
        }
    }

    const char* parseObject(Json* item, const char* p, int depth) const
    {
        if (depth > JSON_MAX_DEPTH)
            return fail(p);
        item->type = Json_Object;
        p = skip(p + 1);
        if (p < end && *p == '}')
            return p + 1;
        Json* last = nullptr;
        for (;;)
        {
            p = skip(p);
            if (p >= end || *p != '"')
                return fail(p);
            Json* child = arena->node();
            if (!child)
                return fail(p);
            if (last)
                last->next = child;
            else
                item->child = child;
            last = child;
            ++item->size;
            // The key goes into name on the same node that then receives the value.
            p = parseString(&child->name, p);
            if (!p)
                return nullptr;
            p = skip(p);
            if (p >= end || *p != ':')
                return fail(p);
            p = parseValue(child, skip(p + 1), depth);
            if (!p)
                return nullptr;
            p = skip(p);
            if (p < end && *p == ',')
            {
                ++p;
                continue;
            }
            if (p < end && *p == '}')
                return p + 1;
            return fail(p);
        }
    }
};

// Returns the difference of the first characters that differ after folding, or 0 when both strings
// end together; only ASCII letters are folded.
int compareIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y || x == 0)
            return x - y;
    }
}

} // namespace

Json* Json_create(const char* text)
{
    if (!text)
    {
        t_error = nullptr;
        return nullptr;
    }
    const size_t length = std::strlen(text);
    // Longer text is parsed only up to its first 2147483647 bytes.
    return Json_createWithLength(text, length > 2147483647u ? 2147483647 : static_cast<int>(length));
}

Json* Json_createWithLength(const char* text, int length)
{
    // The error is cleared first, so an earlier failure on this thread is not reported for this
    // parse.
    t_error = nullptr;
    if (!text || length < 0)
        return nullptr;
    _JsonArena* arena = SP_NEW(_JsonArena);
    // The root is the arena's first node and holds the arena pointer, which is how Json_dispose
    // finds it.
    Json* root = arena ? arena->node() : nullptr;
    if (!root)
    {
        SP_FREE(arena);
        return nullptr;
    }
    root->arena = arena;
    Parser parser{text + length, arena};
    // Anything after the first value is ignored: only whether the returned end position is null is
    // checked.
    if (!parser.parseValue(root, parser.skip(text), 0))
    {
        // The partial tree is freed whole, and the error keeps the position that fail recorded.
        Json_dispose(root);
        return nullptr;
    }
    return root;
}

void Json_dispose(Json* json)
{
    // Only the root carries the arena, so a child returns here without freeing anything.
    if (!json || !json->arena)
        return;
    _JsonArena* arena = json->arena;
    // The root itself lives in the arena and goes with the blocks.
    arena->release();
    SP_FREE(arena);
}

// Points into the parsed text at the failing position, or is null, so it is only usable while that
// text lives.
const char* Json_getError() { return t_error; }

Json* Json_getItem(Json* object, const char* key)
{
    if (!object || !key)
        return nullptr;
    // OR-ing 0x20 lowercases an ASCII letter, giving a cheap first-character filter before the
    // full case-insensitive compare. The first matching child is returned.
    const char first = static_cast<char>(key[0] | 0x20);
    for (Json* child = object->child; child; child = child->next)
        if (child->name && static_cast<char>(child->name[0] | 0x20) == first &&
            compareIgnoringCase(child->name, key) == 0)
            return child;
    return nullptr;
}

const char* Json_getString(Json* object, const char* key, const char* defaultValue)
{
    Json* item = Json_getItem(object, key);
    // A found item that is not a string returns its valueString, which is null, not the default.
    return item ? item->valueString : defaultValue;
}

float Json_getFloat(Json* object, const char* key, float defaultValue)
{
    Json* item = Json_getItem(object, key);
    // A found item that is not a number returns its valueFloat, which is 0.
    return item ? item->valueFloat : defaultValue;
}

int Json_getInt(Json* object, const char* key, int defaultValue)
{
    Json* item = Json_getItem(object, key);
    // A found true gives 1, while false and null give 0 rather than the default.
    return item ? item->valueInt : defaultValue;
}
