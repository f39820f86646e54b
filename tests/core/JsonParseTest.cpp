// The shared JSON entry point: iterative parsing behind a nesting check.

#include <gtest/gtest.h>

#include <string>

#include "core/JsonParse.h"

using namespace tessera;

namespace {

std::string nested(size_t levels, const std::string& inner = "1")
{
    // nested(3) is "[[[1]]]", three levels deep, with the inner text in the middle.
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

} // namespace

TEST(JsonParse, NestingIsMeasuredOutsideStringsAndComments)
{
    struct Case
    {
        std::string text;
        unsigned cap;
        size_t tooDeepAt; // npos: within the cap
    } cases[] = {
        {nested(3), 3, std::string::npos},
        {nested(4), 3, 3},
        {"[{\"a\":[1]}]", 3, std::string::npos},
        {"[{\"a\":[{}]}]", 3, 7},
        {"[\"[[[[\"]", 1, std::string::npos},
        {"[\"\\\"[[[[\"]", 1, std::string::npos},
        {"[\"\\\\\",[[]]]", 2, 7},
        {"[/* [[[[ */ 1, // [[[[\n 2]", 1, std::string::npos},
        {"]]]][[", 1, 5}, // closing brackets never make room for later ones
        {"", 1, std::string::npos},
    };
    for (const auto& c : cases)
    {
        // findTooDeep returns the offset of the first opening bracket that goes past the cap, or
        // the text length if none does: for nested(4) with cap 3 that is offset 3, the fourth '['.
        // Brackets inside strings, after escapes and inside comments are not counted, and the
        // depth never drops below zero, so "]]]][[" with cap 1 fails at offset 5.
        const size_t at = json::findTooDeep(c.text.data(), c.text.size(), c.cap);
        EXPECT_EQ(at, c.tooDeepAt == std::string::npos ? c.text.size() : c.tooDeepAt) << c.text;
    }
}

TEST(JsonParse, DeepTextIsRefusedAndTheParserDoesNotRecurse)
{
    // With the default cap the 200,000 levels are refused before parsing, and doc is left null.
    const std::string deep = nested(200000);
    rapidjson::Document doc;
    testing::internal::CaptureStdout();
    rapidjson::ParseResult result = json::parse(doc, deep.data(), deep.size(), "deep.json");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.Code(), rapidjson::kParseErrorTermination);
    // The offset equals kMaxDepth because the first 256 brackets are allowed and the one at index
    // 256 is the first past the cap.
    EXPECT_EQ(result.Offset(), json::kMaxDepth);
    EXPECT_TRUE(doc.IsNull());
    EXPECT_EQ(out, "tessera: deep.json: JSON nested deeper than 256 arrays and objects refused (at offset 256)\n");

    // With the cap raised, 200,000 levels parse: the parser keeps its stack on the heap.
    result = json::parse(doc, deep.data(), deep.size(), "deep.json", 300000);
    EXPECT_FALSE(result.IsError());
    // An array root shows the whole text was parsed once the cap allowed it.
    ASSERT_TRUE(doc.IsArray());

    // Exactly kMaxDepth levels are accepted, so the cap includes its own value.
    const std::string atCap = nested(json::kMaxDepth);
    result = json::parse(doc, atCap.data(), atCap.size(), "cap.json");
    EXPECT_FALSE(result.IsError());
    EXPECT_TRUE(doc.IsArray());

    // Other errors are the parser's own, with its offsets; flags pass through.
    struct Case
    {
        std::string text;
        rapidjson::ParseErrorCode code;
    } errors[] = {
        {"", rapidjson::kParseErrorDocumentEmpty},
        {"{\"a\": ", rapidjson::kParseErrorValueInvalid},
        {"[1] [2]", rapidjson::kParseErrorDocumentRootNotSingular},
        {"[1,]", rapidjson::kParseErrorValueInvalid},
    };
    // Texts within the cap get the parser's own error codes, unchanged by the depth check.
    for (const auto& c : errors)
        EXPECT_EQ(json::parse(doc, c.text.data(), c.text.size(), "e").Code(), c.code) << c.text;
    const std::string commented = "[1, /* two */ 2]";
    EXPECT_TRUE(json::parse(doc, commented.data(), commented.size(), "c").IsError());
    // The flags template argument reaches the parser: with comments allowed the text parses into
    // an array of 2 values.
    EXPECT_FALSE((json::parse<rapidjson::kParseCommentsFlag>(doc, commented.data(), commented.size(), "c").IsError()));
    EXPECT_EQ(doc.Size(), 2u);
}
