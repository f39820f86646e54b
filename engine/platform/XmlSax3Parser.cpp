/*
 * Parses XML in a single pass over a writable buffer, building no tree. It reports each element
 * start, attribute, element end and text run to a handler, and writes NUL terminators and expanded
 * references back into the same buffer. parse loops over top-level nodes. parseNode skips
 * comments, CDATA, DOCTYPE and processing instructions and hands real tags to parseElement, which
 * reads the name and attributes and pushes the element on _open unless it closes itself.
 * parseContents then consumes text and child nodes until _open is empty again. Every read goes
 * through peek, which yields NUL past _end.
 */
#include "platform/XmlSax3Parser.h"

namespace rapidxml {

namespace {

// Only these four ASCII whitespace characters count.
bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Element names run over everything but NUL, whitespace, '/', '>' and '?'.
bool isNodeNameChar(char c) { return c != '\0' && !isWhitespace(c) && c != '/' && c != '>' && c != '?'; }

bool isAttributeNameChar(char c)
{
    return c != '\0' && !isWhitespace(c) && c != '!' && c != '/' && c != '<' && c != '=' && c != '>' && c != '?';
}

// Hexadecimal value of a character, 255 for none. Decimal references use it too,
// so they also take a to f.
unsigned digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return unsigned(c - 'A' + 10);
    // 255 is the "not a digit" mark that stops the reference loop in expandData.
    return 255;
}

// The largest Unicode code point; any larger reference is rejected.
constexpr unsigned long kMaxCodePoint = 0x10FFFF;

// Writes 1 to 4 UTF-8 bytes. For example, 0xE9 becomes C3 A9, because 0xC0|(0xE9>>6) is 0xC3 and
// 0x80|(0xE9&0x3F) is 0xA9.
void appendUtf8(char*& dest, unsigned long code)
{
    if (code < 0x80)
    {
        *dest++ = char(code);
    }
    else if (code < 0x800)
    {
        *dest++ = char(0xC0 | (code >> 6));
        *dest++ = char(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        *dest++ = char(0xE0 | (code >> 12));
        *dest++ = char(0x80 | ((code >> 6) & 0x3F));
        *dest++ = char(0x80 | (code & 0x3F));
    }
    else
    {
        *dest++ = char(0xF0 | (code >> 18));
        *dest++ = char(0x80 | ((code >> 12) & 0x3F));
        *dest++ = char(0x80 | ((code >> 6) & 0x3F));
        *dest++ = char(0x80 | (code & 0x3F));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// xml_sax2_handler
// ---------------------------------------------------------------------------------------------

void xml_sax2_handler::xmlSAX3StartElement(char* name, size_t len)
{
    // Only the pointer is kept; the name gets its terminator later, in xmlSAX3EndAttr.
    _curEleName = name;
    _curEleNameLen = len;
}

void xml_sax2_handler::xmlSAX3Attr(const char* name, size_t /*nameLen*/, const char* value, size_t /*valueLen*/)
{
    // Entries go in as name, value, so atts[0] and atts[1] form the first pair.
    _attrs.push_back(name);
    _attrs.push_back(value);
}

void xml_sax2_handler::xmlSAX3EndAttr()
{
    // The name is terminated only for the call: the tag goes on after it.
    char saved = _curEleName[_curEleNameLen];
    _curEleName[_curEleNameLen] = '\0';
    if (_attrs.empty())
    {
        // An element without attributes still gets an array, holding only the terminating null.
        const char* none[1] = {nullptr};
        xmlSAX2StartElement(_curEleName, _curEleNameLen, none, 0);
    }
    else
    {
        _attrs.push_back(nullptr);
        // attslen leaves out the null pushed just before: two attributes give four entries plus
        // the null, so attslen is 4.
        xmlSAX2StartElement(_curEleName, _curEleNameLen, _attrs.data(), _attrs.size() - 1);
        // Cleared after each element, because the pointers refer to this element's attributes in
        // the buffer.
        _attrs.clear();
    }
    // Restoring the byte lets the parser go on reading the tag. In "<a/>", for example, the saved
    // byte is the '/' that parseElement checks next.
    _curEleName[_curEleNameLen] = saved;
}

void xml_sax2_handler::xmlSAX3EndElement(const char* name, size_t len) { xmlSAX2EndElement(name, len); }

void xml_sax2_handler::xmlSAX3Text(const char* text, size_t len) { xmlSAX2Text(text, len); }

// ---------------------------------------------------------------------------------------------
// xml_sax3_parser
// ---------------------------------------------------------------------------------------------

char xml_sax3_parser::peek(const char* p, size_t ahead) const
{
    // Returns NUL for any position at or past _end, so every scan stops at the range end even when
    // the buffer goes on.
    return static_cast<size_t>(_end - p) > ahead ? p[ahead] : '\0';
}

bool xml_sax3_parser::fail(const char* message, char* where)
{
    // The first failure is recorded, and each caller returns false straight away.
    _what = message;
    _where = where;
    return false;
}

void xml_sax3_parser::skipWhitespace(char*& text) const
{
    while (isWhitespace(peek(text)))
        ++text;
}

bool xml_sax3_parser::parse(char* text, size_t length)
{
    _open.clear();
    _what = nullptr;
    _where = nullptr;
    // Empty input counts as a valid, empty document.
    if (length < 1)
        return true;
    _end = text + length;

    // A UTF-8 byte-order mark is skipped before the first node.
    if (peek(text) == '\xEF' && peek(text, 1) == '\xBB' && peek(text, 2) == '\xBF')
        text += 3;

    // Several top-level nodes are accepted one after another; the loop ends only at NUL or at the
    // range end.
    for (;;)
    {
        skipWhitespace(text);
        const char c = peek(text);
        if (c == '\0')
            return true;
        if (c != '<')
            return fail("expected <", text);
        ++text;
        if (!parseNode(text))
            return false;
        // When a start tag leaves its element open, its content is parsed until that element
        // closes and _open is empty. Then the loop looks for the next top-level node.
        if (!_open.empty() && !parseContents(text))
            return false;
    }
}

bool xml_sax3_parser::skipUntil(char*& text, const char* terminator, size_t terminatorLen)
{
    for (;;)
    {
        size_t i = 0;
        // Compares the terminator at the current position. For "-->" in "a--b-->", the match at
        // the first "--" fails at 'b', and the scan moves on one character.
        while (i < terminatorLen && peek(text, i) == terminator[i])
            ++i;
        if (i == terminatorLen)
            break;
        if (peek(text) == '\0')
            return fail("unexpected end of data", text);
        ++text;
    }
    // Leaves text just past the terminator.
    text += terminatorLen;
    return true;
}

// `text` is just past '<'.
bool xml_sax3_parser::parseNode(char*& text)
{
    const char c = peek(text);
    if (c == '!')
    {
        if (peek(text, 1) == '-' && peek(text, 2) == '-')
        {
            text += 3;
            return skipUntil(text, "-->", 3);
        }
        static const char kCData[] = "[CDATA[";
        size_t i = 0;
        // The comparison starts at text+1 because text still points at '!'; "<![CDATA[" takes 8
        // characters after the '<'.
        while (i < 7 && peek(text, 1 + i) == kCData[i])
            ++i;
        if (i == 7)
        {
            // CDATA gives no event on this path.
            text += 8;
            return skipUntil(text, "]]>", 3);
        }
        static const char kDoctype[] = "DOCTYPE";
        i = 0;
        while (i < 7 && peek(text, 1 + i) == kDoctype[i])
            ++i;
        // DOCTYPE must be followed by whitespace. Its internal subset in brackets may hold '>'
        // characters, which the depth counter lets through.
        if (i == 7 && isWhitespace(peek(text, 8)))
        {
            text += 9;
            int depth = 0;
            for (;;)
            {
                const char d = peek(text);
                if (d == '\0')
                    return fail("unexpected end of data", text);
                if (d == '[')
                    ++depth;
                else if (d == ']')
                    --depth;
                else if (d == '>' && depth == 0)
                    break;
                ++text;
            }
            ++text;
            return true;
        }
        // Any other "<!" declaration runs to the next '>' and gives no event.
        ++text;
        return skipUntil(text, ">", 1);
    }
    if (c == '?')
    {
        ++text;
        // "| 0x20" folds ASCII case, so "<?XML " matches like "<?xml ". Either way, every
        // processing instruction is skipped to "?>" without an event.
        if ((peek(text) | 0x20) == 'x' && (peek(text, 1) | 0x20) == 'm' && (peek(text, 2) | 0x20) == 'l' &&
            isWhitespace(peek(text, 3)))
            text += 4;
        return skipUntil(text, "?>", 2);
    }
    return parseElement(text);
}

bool xml_sax3_parser::parseElement(char*& text)
{
    char* name = text;
    while (isNodeNameChar(peek(text)))
        ++text;
    if (text == name)
        return fail("expected element name", text);
    const size_t len = static_cast<size_t>(text - name);
    // The name is passed unterminated; its end is still needed for reading the tag.
    _handler->xmlSAX3StartElement(name, len);

    skipWhitespace(text);
    if (!parseAttributes(text))
        return false;
    // EndAttr fires even for elements without attributes, so the handler always learns where the
    // start tag's attributes stop.
    _handler->xmlSAX3EndAttr();

    const char c = peek(text);
    if (c == '>')
    {
        ++text;
        // Only the start and the length are kept. The NUL is written when the end tag is met.
        _open.push_back({name, len});
        return true;
    }
    if (c == '/')
    {
        ++text;
        if (peek(text) != '>')
            return fail("expected >", text);
        ++text;
        // The byte after the name (whitespace or the '/') has already been read, so it can now
        // hold the terminator.
        name[len] = '\0';
        _handler->xmlSAX3EndElement(name, len);
        return true;
    }
    return fail("expected >", text);
}

bool xml_sax3_parser::parseAttributes(char*& text)
{
    while (isAttributeNameChar(peek(text)))
    {
        char* name = text;
        while (isAttributeNameChar(peek(text)))
            ++text;
        const size_t nameLen = static_cast<size_t>(text - name);
        skipWhitespace(text);
        if (peek(text) != '=')
            return fail("expected =", text);
        // The NUL overwrites the byte just after the name, which is either whitespace or the '='
        // already checked, so the check has to come first.
        name[nameLen] = '\0';
        ++text;

        skipWhitespace(text);
        const char quote = peek(text);
        if (quote != '\'' && quote != '"')
            return fail("expected ' or \"", text);
        ++text;
        char* value = text;
        char* valueEnd = nullptr;
        // A value ends only at its own kind of quote, so "it's" can sit inside double quotes.
        if (!expandData(text, quote, &valueEnd))
            return false;
        // Without the quote here, a NUL or the range end stopped expandData. The terminator goes
        // at the expanded end, which can come before the quote: 'a&amp;b' becomes "a&b" followed
        // by a NUL.
        if (peek(text) != quote)
            return fail("expected ' or \"", text);
        *valueEnd = '\0';
        ++text;
        _handler->xmlSAX3Attr(name, nameLen, value, static_cast<size_t>(valueEnd - value));
        skipWhitespace(text);
    }
    return true;
}

bool xml_sax3_parser::expandData(char*& text, char stop, char** dataEnd)
{
    // References only ever shrink, so the output never overtakes the input.
    char* dest = text;
    for (;;)
    {
        const char c = peek(text);
        if (c == '\0' || c == stop)
            break;
        if (c == '&')
        {
            const char n1 = peek(text, 1);
            const char n2 = peek(text, 2);
            const char n3 = peek(text, 3);
            const char n4 = peek(text, 4);
            const char n5 = peek(text, 5);
            // Named references are matched exactly and case-sensitively. For example, "&amp"
            // without ';' falls through and is copied as it stands.
            if (n1 == 'a' && n2 == 'm' && n3 == 'p' && n4 == ';')
            {
                *dest++ = '&';
                text += 5;
                continue;
            }
            if (n1 == 'a' && n2 == 'p' && n3 == 'o' && n4 == 's' && n5 == ';')
            {
                *dest++ = '\'';
                text += 6;
                continue;
            }
            if (n1 == 'q' && n2 == 'u' && n3 == 'o' && n4 == 't' && n5 == ';')
            {
                *dest++ = '"';
                text += 6;
                continue;
            }
            if (n1 == 'g' && n2 == 't' && n3 == ';')
            {
                *dest++ = '>';
                text += 4;
                continue;
            }
            if (n1 == 'l' && n2 == 't' && n3 == ';')
            {
                *dest++ = '<';
                text += 4;
                continue;
            }
            if (n1 == '#')
            {
                // "&#x41;" reads "41" in base 16 and gives 0x41, and "&#65;" reads "65" in base
                // 10; both give 'A'. Only a lowercase 'x' selects hex.
                const unsigned long base = n2 == 'x' ? 16 : 10;
                text += base == 16 ? 3 : 2;
                unsigned long code = 0;
                for (unsigned digit; (digit = digitValue(peek(text))) != 255; ++text)
                {
                    // Stays above the limit once there, without wrapping.
                    code = code * base + digit;
                    if (code > kMaxCodePoint)
                        code = kMaxCodePoint + 1;
                }
                if (code > kMaxCodePoint)
                    return fail("invalid numeric character entity", text);
                appendUtf8(dest, code);
                // The character is written before the ';' is checked.
                if (peek(text) != ';')
                    return fail("expected ;", text);
                ++text;
                continue;
            }
        }
        *dest++ = *text++;
    }
    *dataEnd = dest;
    return true;
}

bool xml_sax3_parser::parseContents(char*& text)
{
    while (!_open.empty())
    {
        char* start = text;
        skipWhitespace(text);
        char c = peek(text);
        if (c == '\0')
            return fail("unexpected end of data", text);
        if (c != '<')
        {
            // Leading whitespace belongs to the text.
            text = start;
            char* dataEnd = nullptr;
            if (!expandData(text, '<', &dataEnd))
                return false;
            c = peek(text);
            // The terminator may land on the '<' that ends the text; c keeps it.
            if (dataEnd < _end)
                *dataEnd = '\0';
            // Text keeps its leading and trailing whitespace. A run of only whitespace between
            // tags gives no event, because the skip above then lands on '<'.
            _handler->xmlSAX3Text(start, static_cast<size_t>(dataEnd - start));
            if (c == '\0')
                return fail("unexpected end of data", text);
        }

        // In both branches, text points at the '<'.
        if (peek(text, 1) == '/')
        {
            // The closing name is not compared with the opening one.
            text += 2;
            while (isNodeNameChar(peek(text)))
                ++text;
            skipWhitespace(text);
            if (peek(text) != '>')
                return fail("expected >", text);
            ++text;
            // The element is copied before pop_back, which would invalidate a reference to it.
            const OpenElement element = _open.back();
            _open.pop_back();
            // The byte after the opening name was read long ago, so it can now hold the
            // terminator.
            element.name[element.len] = '\0';
            _handler->xmlSAX3EndElement(element.name, element.len);
        }
        else
        {
            // A nested tag, comment or instruction is handled as at top level. A child element
            // that stays open is pushed, and this loop keeps going until it closes too.
            ++text;
            if (!parseNode(text))
                return false;
        }
    }
    return true;
}

} // namespace rapidxml
