#pragma once

#include <cstddef>

#include <rapidjson/document.h>

namespace tessera {
namespace json {

// Arrays and objects nested deeper than this are refused by parse().
constexpr unsigned kMaxDepth = 256;

// Where the first bracket nested deeper than `maxDepth` stands, or `length` when there is none.
// Strings and comments are skipped as the parser skips them.
size_t findTooDeep(const char* text, size_t length, unsigned maxDepth);

// Logs the refusal: one line naming `what`, the cap and the offset.
void logTooDeep(const char* what, size_t offset, unsigned maxDepth);

// The one way the engine parses JSON from outside: RapidJSON's iterative parser (its stack is on
// the heap, so no document can exhaust the thread's stack), after refusing text whose arrays and
// objects nest deeper than `maxDepth` (those who walk the result recursively stay safe too).
// Returns the parse result: a refusal is kParseErrorTermination at the offending bracket, logged
// once with `what`, and leaves `doc` null; anything else is what Document::Parse reports.
template <unsigned Flags = rapidjson::kParseDefaultFlags>
rapidjson::ParseResult parse(rapidjson::Document& doc, const char* text, size_t length, const char* what,
                             unsigned maxDepth = kMaxDepth)
{
    if (!text)
        text = "", length = 0;
    const size_t tooDeep = findTooDeep(text, length, maxDepth);
    if (tooDeep < length)
    {
        logTooDeep(what, tooDeep, maxDepth);
        doc.SetNull();
        return rapidjson::ParseResult(rapidjson::kParseErrorTermination, tooDeep);
    }
    doc.Parse<Flags | rapidjson::kParseIterativeFlag>(text, length);
    return rapidjson::ParseResult(doc.GetParseError(), doc.GetErrorOffset());
}

} // namespace json
} // namespace tessera
