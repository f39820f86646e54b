/*
 * Tests two XML readers of SAXParser against the same event log. parseIntrusive walks a writable
 * buffer up to a given length, while parse, after init, takes a whole document in memory or a file
 * name. A Recorder delegate turns each start, end and text callback into one line of text and
 * counts the entries of every attribute array, so each test compares plain string vectors. The two
 * helpers build a fresh parser per call, attach the recorder with setDelegator before parsing and
 * capture whatever the parser logs. Refused input is checked through the exact log line, which
 * names the message and the text left at the failing point.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/SAXParser.h"
#include "FilesFixture.h"

using tessera::SAXDelegator;
using tessera::SAXParser;

namespace {

// Every event as a line: "<name a=1 b=2>", "</name>", "'text'".
class Recorder : public SAXDelegator
{
public:
    // The parser pointer is kept only to check that every callback receives it back as its context
    // argument.
    explicit Recorder(SAXParser* parser) : _parser(parser) {}

    void startElement(void* ctx, const char* name, const char** atts) override
    {
        EXPECT_EQ(ctx, _parser);
        std::string line = std::string("<") + name;
        size_t entries = 0;
        // The array holds name, value pairs and ends with a null at an even index; for x, y and z
        // the loop stops at entries 6, so 7 is recorded.
        for (; atts[entries]; entries += 2)
            line += std::string(" ") + atts[entries] + "=" + atts[entries + 1];
        attributeEntries.push_back(entries + 1);
        events.push_back(line + ">");
    }
    void endElement(void* ctx, const char* name) override
    {
        EXPECT_EQ(ctx, _parser);
        events.push_back(std::string("</") + name + ">");
    }
    // Text arrives as a pointer and a length, not NUL-terminated, so only len bytes are copied;
    // the quotes make whitespace inside the text visible in a failing comparison.
    void textHandler(void* ctx, const char* s, size_t len) override
    {
        EXPECT_EQ(ctx, _parser);
        events.push_back("'" + std::string(s, len) + "'");
    }

    std::vector<std::string> events;
    // Entries of each attribute array, the terminating null included.
    std::vector<size_t> attributeEntries;

private:
    SAXParser* _parser;
};

using Events = std::vector<std::string>;

struct Parsed
{
    bool ok;
    Events events;
    std::vector<size_t> attributeEntries;
    std::string log;
};

// Takes the text by value because parseIntrusive receives a non-const pointer into the buffer, so
// each call works on its own copy. A length of npos means the whole string; a shorter length lets
// a test place bytes past the parsed range.
Parsed parseIntrusive(std::string text, size_t length = std::string::npos)
{
    SAXParser parser;
    Recorder recorder(&parser);
    parser.setDelegator(&recorder);
    Parsed result{};
    // The parse runs inside captureLog, so a refused document's error line ends up in result.log,
    // where the tests compare it.
    result.log = files_test::captureLog(
        [&] { result.ok = parser.parseIntrusive(&text[0], length == std::string::npos ? text.size() : length); });
    result.events = recorder.events;
    result.attributeEntries = recorder.attributeEntries;
    return result;
}

// init("UTF-8") must succeed before parse; unlike the in-place path, this parser is handed the
// bytes as const data.
Parsed parseDocument(const std::string& text)
{
    SAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    Recorder recorder(&parser);
    parser.setDelegator(&recorder);
    Parsed result{};
    result.log = files_test::captureLog([&] { result.ok = parser.parse(text.data(), text.size()); });
    result.events = recorder.events;
    result.attributeEntries = recorder.attributeEntries;
    return result;
}

} // namespace

TEST(SAXParser, BothParsersDeliverTheSameEventsForPlainDocuments)
{
    struct Case
    {
        const char* text;
        Events events;
    } cases[] = {
        {"<a x='1' y=\"2\" z='3'/>", {"<a x=1 y=2 z=3>", "</a>"}},
        {"<a></a>", {"<a>", "</a>"}},
        {"<root><item n='1'>one</item><item n='2'>two &amp; &lt;three&gt;</item></root>",
         {"<root>", "<item n=1>", "'one'", "</item>", "<item n=2>", "'two & <three>'", "</item>", "</root>"}},
        {"<?xml version='1.0' encoding='UTF-8'?>\n<!-- note -->\n<doc>&#65;&#x42;&quot;&apos;</doc>",
         {"<doc>", "'AB\"''", "</doc>"}},
        {"<a>\xE2\x82\xAC&#x20AC;&#8364;</a>", {"<a>", "'\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC'", "</a>"}},
    };
    // Every case must give identical events through both paths, including the decoded entities,
    // numeric references and three spellings of the same UTF-8 character.
    for (const Case& c : cases)
    {
        const Parsed streamed = parseIntrusive(c.text);
        EXPECT_TRUE(streamed.ok) << c.text << "\n" << streamed.log;
        EXPECT_EQ(streamed.events, c.events) << c.text;
        const Parsed document = parseDocument(c.text);
        EXPECT_TRUE(document.ok) << c.text << "\n" << document.log;
        EXPECT_EQ(document.events, c.events) << c.text;
    }

    // The attribute array: pairs and a null; an element without attributes gets just the null.
    for (const Parsed& parsed :
         {parseIntrusive("<a x='1' y='2' z='3'><b/></a>"), parseDocument("<a x='1' y='2' z='3'><b/></a>")})
    {
        // One array per element: a with three pairs gives 3 * 2 + 1 = 7 entries, b gives only the
        // terminating null.
        ASSERT_EQ(parsed.attributeEntries.size(), 2u);
        EXPECT_EQ(parsed.attributeEntries[0], 7u);
        EXPECT_EQ(parsed.attributeEntries[1], 1u);
    }
}

TEST(SAXParser, DocumentParserWalksCDataAndRefusesBrokenText)
{
    // CDATA is delivered as text only by the document parser; the in-place parser skips it, as
    // InPlaceParserAccepts shows.
    const Parsed cdata = parseDocument("<a><![CDATA[<raw> & text]]></a>");
    EXPECT_TRUE(cdata.ok);
    EXPECT_EQ(cdata.events, (Events{"<a>", "'<raw> & text'", "</a>"}));

    // The empty string and text without an element both fail here, while the in-place parser
    // accepts empty text with no events.
    for (const char* broken : {"<a><b></a>", "<a", "", "text only", "<a x=1/>"})
    {
        const Parsed parsed = parseDocument(broken);
        EXPECT_FALSE(parsed.ok) << broken;
        EXPECT_TRUE(parsed.events.empty()) << "nothing is delivered from a broken document: " << broken;
        EXPECT_NE(parsed.log.find("tessera: SAXParser: Error parsing xml: "), std::string::npos) << parsed.log;
    }
}

TEST(SAXParser, InPlaceParserAccepts)
{
    struct Case
    {
        const char* what;
        std::string text;
        Events events;
    } cases[] = {
        {"leading line break stays in the text", "<a>\n  hi </a>", {"<a>", "'\n  hi '", "</a>"}},
        {"whitespace alone is no text", "<a> <b/>\n</a>", {"<a>", "<b>", "</b>", "</a>"}},
        {"closing names are not compared", "<a><b>x</c></d>", {"<a>", "<b>", "'x'", "</b>", "</a>"}},
        {"byte-order mark and declaration", "\xEF\xBB\xBF<?xml version=\"1.0\"?><r>t</r>", {"<r>", "'t'", "</r>"}},
        {"comments, CDATA, doctype and instructions give nothing",
         "<!DOCTYPE r [<!ENTITY e 'x'>]><r><!-- c --><![CDATA[skipped]]><?pi data?><!other>y</r>",
         {"<r>", "'y'", "</r>"}},
        {"unknown references stay", "<a>&foo; & x</a>", {"<a>", "'&foo; & x'", "</a>"}},
        {"references in values", "<a v='&lt;&#x41;&gt;'/>", {"<a v=<A>>", "</a>"}},
        {"four-byte code points", "<a>&#x1F600;</a>", {"<a>", "'\xF0\x9F\x98\x80'", "</a>"}},
        {"decimal references take a to f", "<a>&#6a;</a>", {"<a>", "'F'", "</a>"}}, // 6*10+10 = 70
        {"several roots", "<a/> <b/>", {"<a>", "</a>", "<b>", "</b>"}},
        {"empty text", "", {}},
    };
    // Each case only has to parse and give its events; the in-place parser is more lenient than
    // the document parser, as the cases with mismatched closing names and several roots show.
    for (const Case& c : cases)
    {
        const Parsed parsed = parseIntrusive(c.text);
        EXPECT_TRUE(parsed.ok) << c.what << "\n" << parsed.log;
        EXPECT_EQ(parsed.events, c.events) << c.what;
    }

    // "a &amp; b" arrives as five bytes.
    SAXParser parser;
    struct Bytes : SAXDelegator
    {
        void startElement(void*, const char*, const char**) override {}
        void endElement(void*, const char*) override {}
        void textHandler(void*, const char* s, size_t len) override { text.assign(s, len); }
        std::string text;
    } bytes;
    parser.setDelegator(&bytes);
    // The reference "&amp;" shrinks to one byte, so the text delivered is 5 bytes long rather than
    // the 9 written.
    std::string text = "<t>a &amp; b</t>";
    ASSERT_TRUE(parser.parseIntrusive(&text[0], text.size()));
    EXPECT_EQ(bytes.text.size(), 5u);
    EXPECT_EQ(bytes.text, "a & b");

    // The length bounds the parse: what follows is never looked at.
    const Parsed bounded = parseIntrusive("<a/><b", 4);
    EXPECT_TRUE(bounded.ok) << bounded.log;
    EXPECT_EQ(bounded.events, (Events{"<a>", "</a>"}));
}

// Unlike the document parser, the events delivered before the error are kept; the log line ends
// with whatever text was left at the failing point, empty at end of data.
TEST(SAXParser, InPlaceParserRefuses)
{
    struct Case
    {
        std::string text;
        const char* message;
        const char* at;
        Events delivered;
    } cases[] = {
        {"hello", "expected <", "hello", {}},
        {"<a/> x", "expected <", "x", {"<a>", "</a>"}},
        {"< a/>", "expected element name", " a/>", {}},
        {"<a b='1'", "expected >", "", {"<a b=1>"}},
        {"<a/", "expected >", "", {"<a>"}},
        {"<a b>", "expected =", ">", {}},
        {"<a b=1>", "expected ' or \"", "1>", {}},
        {"<a b='1>", "expected ' or \"", "", {}},
        {"<a>&#65</a>", "expected ;", "</a>", {"<a>"}},
        {"<a>&#x110000;</a>", "invalid numeric character entity", ";</a>", {"<a>"}},
        {"<a>text", "unexpected end of data", "", {"<a>", "'text'"}},
        {"<a><b/>", "unexpected end of data", "", {"<a>", "<b>", "</b>"}},
        {"<!-- open", "unexpected end of data", "", {}},
        {"<a><b/>x<c d=1/></a>", "expected ' or \"", "1/></a>", {"<a>", "<b>", "</b>", "'x'"}},
        {"<a></a >x", "expected <", "x", {"<a>", "</a>"}},
        {"<a></b x>", "expected >", "x>", {"<a>"}},
    };
    for (const Case& c : cases)
    {
        const Parsed parsed = parseIntrusive(c.text);
        EXPECT_FALSE(parsed.ok) << c.text;
        EXPECT_EQ(parsed.events, c.delivered) << c.text;
        const std::string line =
            std::string("tessera: SAXParser: Error parsing xml: ") + c.message + " at " + c.at + "\n";
        // The whole captured log must be that single line, so any extra output fails the case.
        EXPECT_EQ(parsed.log, line) << c.text;
    }
}

using SAXFileTest = files_test::FilesTest;

// bundle.write places the files where the file-name overload of parse finds them; an empty file
// and a missing one both make parse return false.
TEST_F(SAXFileTest, ReadsFilesThroughTheFileService)
{
    bundle.write("map.xml", "<map w='2'><layer/></map>");
    bundle.write("empty.xml", "");
    SAXParser parser;
    Recorder recorder(&parser);
    parser.setDelegator(&recorder);
    // The std::string argument selects the overload that reads a file by name rather than parsing
    // the text itself.
    EXPECT_TRUE(parser.parse(std::string("map.xml")));
    EXPECT_EQ(recorder.events, (Events{"<map w=2>", "<layer>", "</layer>", "</map>"}));
    EXPECT_FALSE(parser.parse(std::string("empty.xml")));
    EXPECT_FALSE(parser.parse(std::string("missing.xml")));
}
