/*
 * Feeds XML to a SAXDelegator along two paths. parse builds a whole tinyxml2 document and walks it
 * with a visitor, but only after a successful parse; the visitor turns each element entry, exit
 * and text node into calls on the static handlers. parseIntrusive drives the in-place streaming
 * parser, whose handler forwards its events to the same statics. Those statics take the parser as
 * context and pass events on only when a delegator is set.
 */
#include "platform/SAXParser.h"

#include <tinyxml2.h>
#include <vector>

#include "core/ByteBuffer.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "platform/XmlSax3Parser.h"

namespace tessera {

namespace {

// Turns the nodes of a tinyxml2 document into delegator events; every visit goes on.
class XmlSaxHander : public tinyxml2::XMLVisitor
{
public:
    explicit XmlSaxHander(SAXParser* parser) : _ccsaxParserImp(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override
    {
        // The attribute strings belong to the document and the vector lives only for this call, so
        // the delegator must copy anything it keeps.
        std::vector<const char*> attributes;
        for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute; attribute = attribute->Next())
        {
            attributes.push_back(attribute->Name());
            attributes.push_back(attribute->Value());
        }
        // The trailing null ends the name, value list; an element without attributes passes only
        // this null.
        attributes.push_back(nullptr);
        SAXParser::startElement(_ccsaxParserImp, element.Value(), attributes.data());
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        SAXParser::endElement(_ccsaxParserImp, element.Value());
        return true;
    }

    // Text and CDATA alike.
    bool Visit(const tinyxml2::XMLText& text) override
    {
        const char* value = text.Value();
        // The library hands over a NUL-terminated value, so its length is measured here.
        SAXParser::textHandler(_ccsaxParserImp, value, std::char_traits<char>::length(value));
        return true;
    }

    // Unknown nodes are skipped without stopping the walk.
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXParser* _ccsaxParserImp;
};

// The streaming parser's events as delegator events.
class RapidXmlSaxHander : public rapidxml::xml_sax2_handler
{
public:
    explicit RapidXmlSaxHander(SAXParser* parser) : _ccsaxParserImp(parser) {}

    // Name and attribute lengths are ignored because the in-place parse has already terminated
    // those strings.
    void xmlSAX2StartElement(const char* name, size_t, const char** atts, size_t) override
    {
        SAXParser::startElement(_ccsaxParserImp, name, atts);
    }
    void xmlSAX2EndElement(const char* name, size_t) override { SAXParser::endElement(_ccsaxParserImp, name); }
    void xmlSAX2Text(const char* s, size_t len) override { SAXParser::textHandler(_ccsaxParserImp, s, len); }

private:
    SAXParser* _ccsaxParserImp;
};

} // namespace

SAXParser::SAXParser() = default;

SAXParser::~SAXParser() = default;

// The encoding is ignored and there is nothing to set up, so this always succeeds.
bool SAXParser::init(const char* /*encoding*/) { return true; }

bool SAXParser::parse(const char* xmlData, size_t dataLength) { return parseDocument(xmlData, dataLength, nullptr); }

bool SAXParser::parse(const std::string& filename)
{
    allocator::ByteBuffer buffer = FileUtils::getInstance()->getBufferFromFile(filename);
    if (buffer.empty())
        return false;
    // The buffer stays alive through the whole parse and walk, since both finish inside
    // parseDocument.
    return parseDocument(reinterpret_cast<const char*>(buffer.data()), buffer.size(), filename.c_str());
}

bool SAXParser::parseDocument(const char* xmlData, size_t dataLength, const char* filename)
{
    // The first argument turns on entity processing; whitespace in text is kept as written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // A half-parsed document is not walked: the delegate would build from a fragment.
    if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS)
    {
        if (filename)
            log("tessera: SAXParser: Error parsing xml file %s: %s", filename, document.ErrorStr());
        else
            log("tessera: SAXParser: Error parsing xml: %s", document.ErrorStr());
        return false;
    }
    XmlSaxHander handler(this);
    // Accept returns the visitor's result, and the overrides above all return true.
    return document.Accept(&handler);
}

bool SAXParser::parseIntrusive(char* xmlData, size_t dataLength)
{
    RapidXmlSaxHander handler(this);
    rapidxml::xml_sax3_parser parser(&handler);
    if (parser.parse(xmlData, dataLength))
        return true;
    // The rest of the text from the error on, never past the parsed range.
    const char* where = parser.where();
    const char* end = parser.end();
    const char* stop = where;
    // Stops at a NUL, since the in-place parse may have written terminators into the text, or at
    // the parsed end.
    while (stop < end && *stop != '\0')
        ++stop;
    log("tessera: SAXParser: Error parsing xml: %s at %s", parser.what(), std::string(where, stop).c_str());
    return false;
}

void SAXParser::startElement(void* ctx, const char* name, const char** atts)
{
    auto* parser = static_cast<SAXParser*>(ctx);
    // With no delegator, events are dropped and parsing still reports success.
    if (parser->_delegator)
        parser->_delegator->startElement(ctx, name, atts);
}

void SAXParser::endElement(void* ctx, const char* name)
{
    auto* parser = static_cast<SAXParser*>(ctx);
    if (parser->_delegator)
        parser->_delegator->endElement(ctx, name);
}

void SAXParser::textHandler(void* ctx, const char* s, size_t len)
{
    auto* parser = static_cast<SAXParser*>(ctx);
    if (parser->_delegator)
        parser->_delegator->textHandler(ctx, s, len);
}

} // namespace tessera
