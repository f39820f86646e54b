/*
 * Guards parsing with a cheap scan that counts open brackets while skipping strings and comments.
 * The scan reports the offset of the first bracket past the depth cap, and logTooDeep writes the
 * refusal line.
 */
#include "core/JsonParse.h"

#include "core/Log.h"

namespace tessera {
namespace json {

size_t findTooDeep(const char* text, size_t length, unsigned maxDepth)
{
    unsigned depth = 0;
    size_t i = 0;
    while (i < length)
    {
        const char c = text[i];
        if (c == '"')
        {
            // To the closing quote; a backslash takes the next character with it.
            for (++i; i < length && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
        }
        else if (c == '/' && i + 1 < length && text[i + 1] == '*')
        {
            for (i += 2; i + 1 < length && !(text[i] == '*' && text[i + 1] == '/'); ++i)
            {}
            // Steps onto the closing slash, which the ++i below then passes; an unclosed comment
            // runs the index to the end.
            ++i;
        }
        else if (c == '/' && i + 1 < length && text[i + 1] == '/')
        {
            while (i < length && text[i] != '\n')
                ++i;
        }
        else if (c == '[' || c == '{')
        {
            // With maxDepth 2, "[[[" returns offset 2, the third bracket.
            if (++depth > maxDepth)
                return i;
        }
        else if ((c == ']' || c == '}') && depth > 0)
        {
            --depth;
        }
        ++i;
    }
    return length;
}

void logTooDeep(const char* what, size_t offset, unsigned maxDepth)
{
    log("tessera: %s: JSON nested deeper than %u arrays and objects refused (at offset %zu)", what ? what : "JSON",
        maxDepth, offset);
}

} // namespace json
} // namespace tessera
