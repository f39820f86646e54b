#pragma once

#include <cstddef>
#include <vector>

// An in-place, streaming XML parser: no tree is built; the handler receives
// element starts, attributes, element ends and text as the parser meets them.
// Names and values are NUL-terminated in the buffer itself and character
// references are expanded in place (the text only ever shrinks).
namespace rapidxml {

// The events of the parser. Names, values and texts point into the buffer.
class xml_sax3_handler
{
public:
    virtual ~xml_sax3_handler() = default;
    // The name is not terminated yet: it runs on into the rest of the tag.
    virtual void xmlSAX3StartElement(char* name, size_t len) = 0;
    virtual void xmlSAX3Attr(const char* name, size_t nameLen, const char* value, size_t valueLen) = 0;
    virtual void xmlSAX3EndAttr() = 0;
    virtual void xmlSAX3EndElement(const char* name, size_t len) = 0;
    virtual void xmlSAX3Text(const char* text, size_t len) = 0;
};

// Gathers an element's attributes and hands the element on with a
// null-terminated name, value, name, value ... array.
class xml_sax2_handler : public xml_sax3_handler
{
public:
    xml_sax2_handler() { _attrs.reserve(64); }

    void xmlSAX3StartElement(char* name, size_t len) override;
    void xmlSAX3Attr(const char* name, size_t nameLen, const char* value, size_t valueLen) override;
    void xmlSAX3EndAttr() override;
    void xmlSAX3EndElement(const char* name, size_t len) override;
    void xmlSAX3Text(const char* text, size_t len) override;

    // attslen: the number of entries before the terminating null.
    virtual void xmlSAX2StartElement(const char* name, size_t len, const char** atts, size_t attslen) = 0;
    virtual void xmlSAX2EndElement(const char* name, size_t len) = 0;
    virtual void xmlSAX2Text(const char* text, size_t len) = 0;

private:
    char* _curEleName = nullptr;
    size_t _curEleNameLen = 0;
    std::vector<const char*> _attrs;
};

// Runs over [text, text + length) and stops early at a NUL. The buffer must be
// writable and NUL-terminated (text[length] is the terminator or lies after
// one): the handler may put a NUL at the end of an element name that runs up
// to it. Nothing past the terminator is read or written.
class xml_sax3_parser
{
public:
    explicit xml_sax3_parser(xml_sax3_handler* handler) : _handler(handler) {}

    // False at the first error (events already raised stay raised); what() and
    // where() then tell the message and the position.
    bool parse(char* text, size_t length);

    const char* what() const { return _what; }
    char* where() const { return _where; }
    // The end of the parsed range, for printing from where() without running past it.
    char* end() const { return _end; }

private:
    struct OpenElement
    {
        char* name;
        size_t len;
    };

    char peek(const char* p, size_t ahead = 0) const;
    bool fail(const char* message, char* where);
    void skipWhitespace(char*& text) const;
    bool parseNode(char*& text);
    bool parseElement(char*& text);
    bool parseAttributes(char*& text);
    bool parseContents(char*& text);
    // Expands references from `text` up to the stop character (or NUL/end); returns
    // the end of the expanded data and leaves `text` at the stop.
    bool expandData(char*& text, char stop, char** dataEnd);
    bool skipUntil(char*& text, const char* terminator, size_t terminatorLen);

    xml_sax3_handler* _handler;
    char* _end = nullptr;
    const char* _what = nullptr;
    char* _where = nullptr;
    std::vector<OpenElement> _open;
};

} // namespace rapidxml
