#pragma once

#include <cstddef>
#include <string>

namespace tessera {

// Receives a document as a stream of events. The context is always the parser;
// attributes come as a null-terminated name, value, name, value ... array.
class SAXDelegator
{
public:
    virtual ~SAXDelegator() = default;
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* s, size_t len) = 0;
};

// Feeds XML to a delegator: `parse` over a tinyxml2 document walked by a
// visitor, `parseIntrusive` with the in-place streaming parser.
class SAXParser
{
public:
    SAXParser();
    ~SAXParser();

    // Nothing to set up; kept for callers that name an encoding.
    bool init(const char* encoding);

    // The file is read through the packed-file reader; false when it yields no bytes
    // or does not parse.
    bool parse(const std::string& filename);
    // False, with nothing delivered, for text that does not parse.
    bool parse(const char* xmlData, size_t dataLength);
    // Parses a writable, NUL-terminated buffer in place (names and values are
    // terminated and references expanded inside it). At the first error the events
    // already delivered stay delivered, the error is logged and the result is false.
    bool parseIntrusive(char* xmlData, size_t dataLength);

    // Not owned.
    void setDelegator(SAXDelegator* delegator) { _delegator = delegator; }

    static void startElement(void* ctx, const char* name, const char** atts);
    static void endElement(void* ctx, const char* name);
    static void textHandler(void* ctx, const char* s, size_t len);

private:
    // The text form; a parse error names the file when there is one.
    bool parseDocument(const char* xmlData, size_t dataLength, const char* filename);

    SAXDelegator* _delegator = nullptr;
};

} // namespace tessera
