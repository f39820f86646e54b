// The skeleton files' JSON parser: its lenient grammar, escapes, bounds, and agreement with RapidJSON
// on standard documents.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "editor-support/skeleton/Json.h"

namespace {

// Wraps one parse for the length of a scope: the input goes in with an explicit byte count, so it
// may hold a NUL byte and needs no terminator. `root` is null when the parse fails, and the
// destructor passes it to `Json_dispose` in that case too.
struct Parsed
{
    Json* root;
    explicit Parsed(const std::string& text) : root(Json_createWithLength(text.data(), static_cast<int>(text.size())))
    {}
    ~Parsed() { Json_dispose(root); }
};

// Each case gives the text, the expected float and the expected int. The int is the value
// truncated toward zero and saturated to the int range: "3.9" gives 3, "-0.5" gives 0, 3e9 gives
// 2147483647 and -3e9 gives INT_MIN. A lone "-" reads as 0, and a dangling "e" or "." after digits
// is ignored.
TEST(SkeletonJsonParser, NumbersReadLeniently)
{
    struct Case
    {
        const char* text;
        float value;
        int integer;
    };
    const Case cases[] = {
        {"1e2", 100, 100},
        {"-0.5", -0.5f, 0},
        {"3.9", 3.9f, 3},
        {"-", 0, 0},
        {"007", 7, 7},
        {"2.5E-1", 0.25f, 0},
        {"-12e+1", -120, -120},
        {"1.", 1, 1},
        {"5e", 5, 5},
        {"3000000000", 3e9f, 2147483647},
        {"-3e9", -3e9f, -2147483647 - 1},
        {"0e999", 0, 0},
    };
    for (const Case& c : cases)
    {
        Parsed parsed(c.text);
        ASSERT_NE(parsed.root, nullptr) << c.text;
        EXPECT_EQ(parsed.root->type, Json_Number) << c.text;
        // EXPECT_FLOAT_EQ allows a few ULPs, so values such as 3.9 that float cannot hold exactly
        // still match.
        EXPECT_FLOAT_EQ(parsed.root->valueFloat, c.value) << c.text;
        EXPECT_EQ(parsed.root->valueInt, c.integer) << c.text;
    }
}

// `Json_getError` returns a pointer into the input at the byte where parsing stopped. Subtracting
// the start of the same string gives the offset. For example, "[1,]" stops at 3, the ']' where a
// value was due, and "{\"a\" 1}" stops at 5, the '1' where ':' was due.
TEST(SkeletonJsonParser, FailuresReportWhereTheyHappened)
{
    struct Case
    {
        std::string text;
        size_t at; // byte of the failure
    };
    const Case cases[] = {
        {"+1", 0},         {".5", 0},
        {"[1,]", 3},       {"{\"a\" 1}", 5},
        {"{a:1}", 1},      {"[1 2]", 3},
        {"tru", 0},        {"[", 1},
        {"{\"a\":", 5},    {"", 0},
        {"nul", 0},        {"[1,2", 4},
        {"{\"a\":1,}", 7}, {std::string("\0", 1), 0},
    };
    for (const Case& c : cases)
    {
        Parsed parsed(c.text);
        EXPECT_EQ(parsed.root, nullptr) << c.text;
        ASSERT_NE(Json_getError(), nullptr) << c.text;
        // The subtraction is meaningful only because `c.text` is the very buffer handed to the
        // parser and lives for the whole iteration.
        EXPECT_EQ(static_cast<size_t>(Json_getError() - c.text.data()), c.at) << c.text;
    }
    // A parse that succeeds clears the position.
    Parsed good("[]");
    EXPECT_NE(good.root, nullptr);
    // The error pointer is reset by each parse, not only set on failure.
    EXPECT_EQ(Json_getError(), nullptr);
}

TEST(SkeletonJsonParser, ErrorPositionBelongsToTheCallingThread)
{
    const std::string bad = "[1,]";
    Parsed parsed(bad);
    const char* mine = Json_getError();
    // The non-null sentinel proves the other thread actually read null, rather than leaving the
    // variable untouched.
    const char* theirs = reinterpret_cast<const char*>(1);
    // Captures by reference. `join` below makes `theirs` safe to read afterwards.
    std::thread other([&] {
        Parsed fine("{}");
        theirs = Json_getError();
    });
    other.join();
    EXPECT_EQ(theirs, nullptr);
    // The main thread's failure position survives the other thread's successful parse, so the
    // state is per thread.
    EXPECT_EQ(Json_getError(), mine);
}

TEST(SkeletonJsonParser, StringEscapesBecomeUtf8)
{
    struct Case
    {
        const char* text;
        std::string value;
    };
    const Case cases[] = {
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("a\u0000b")", "ab"},
        {R"("\ud83dx")", "x"},     // a lone high unit yields nothing
        {R"("\ud83d\u0041")", ""}, // followed by a unit out of range: both consumed, nothing
        {R"("\ude00")", ""},       // a lone low unit
        {R"("\u20ACz")", "\xE2\x82\xAC"
                         "z"},
        {R"("\uZZ41")", ""}, // no leading hex digit: unit 0
        {R"("\b\f\n\r\t\/\\\"\q")", "\b\f\n\r\t/\\\"q"},
        {"\"unterminated", "unterminated"},
        {"\"ends in a backslash\\", "ends in a backslash"},
        {"\"\\u12", "\x12"},            // only two characters left: their digits
        {"\"\xE9t\xE9\"", "\xE9t\xE9"}, // bytes are copied as they are
    };
    for (const Case& c : cases)
    {
        Parsed parsed(c.text);
        ASSERT_NE(parsed.root, nullptr) << c.text;
        EXPECT_EQ(parsed.root->type, Json_String) << c.text;
        // Building from `valueString` stops at the first NUL, so these checks also show that no
        // zero byte was written mid-string.
        EXPECT_EQ(std::string(parsed.root->valueString), c.value) << c.text;
    }
}

// Key lookup ignores case ("bones" finds "Bones", "scaleX" finds "SCALEX"). Text after the root
// value is ignored. Duplicate keys are both kept.
TEST(SkeletonJsonParser, MembersAndLookUps)
{
    Parsed parsed(R"({"Bones": [1, 2], "SCALEX": 2.5, "flag": true, "off": false, "name": 5, "none": null,
                      "twice": 1, "twice": 2} trailing garbage [[[)");
    ASSERT_NE(parsed.root, nullptr);
    // Eight counts both "twice" members.
    EXPECT_EQ(parsed.root->size, 8);
    Json* bones = Json_getItem(parsed.root, "bones");
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->type, Json_Array);
    EXPECT_EQ(bones->size, 2);
    EXPECT_FLOAT_EQ(Json_getFloat(parsed.root, "scaleX", 0), 2.5f);
    // Getting an int from true gives 1 and from false gives 0, not the default.
    EXPECT_EQ(Json_getInt(parsed.root, "flag", 7), 1);
    EXPECT_EQ(Json_getInt(parsed.root, "off", 7), 0);
    EXPECT_EQ(Json_getInt(parsed.root, "absent", 7), 7);
    EXPECT_EQ(Json_getString(parsed.root, "name", "default"), nullptr); // present, not a string
    EXPECT_EQ(Json_getString(parsed.root, "none", "default"), nullptr);
    EXPECT_STREQ(Json_getString(parsed.root, "absent", "default"), "default");
    // Of two equal keys, the first in document order is found.
    EXPECT_EQ(Json_getInt(parsed.root, "twice", 0), 1);
    // The default 9 is not returned for a present non-number; the result is 0.
    EXPECT_FLOAT_EQ(Json_getFloat(parsed.root, "flag", 9), 0); // not a number
}

// Exactly JSON_MAX_DEPTH nested arrays parse, and one more level fails. A run of 200000 unclosed
// braces, far past the limit, also fails.
TEST(SkeletonJsonParser, NestingIsBounded)
{
    const std::string deep = std::string(JSON_MAX_DEPTH, '[') + std::string(JSON_MAX_DEPTH, ']');
    Parsed fits(deep);
    EXPECT_NE(fits.root, nullptr);
    const std::string deeper = std::string(JSON_MAX_DEPTH + 1, '[') + std::string(JSON_MAX_DEPTH + 1, ']');
    Parsed refused(deeper);
    EXPECT_EQ(refused.root, nullptr);
    const std::string huge(200000, '{');
    Parsed alsoRefused(huge);
    EXPECT_EQ(alsoRefused.root, nullptr);
}

// Only the full document is complete. Each shorter prefix must fail without touching bytes past
// its block, which would make ASan report.
TEST(SkeletonJsonParser, NeverReadsPastTheBytes)
{
    // Every prefix of a document is parsed from a block of exactly its size (asan guards the end).
    const std::string document = R"({"a": [1, -2.5e1, "x\u00e9\ud83d\ude00", true, false, null], "b": {"c": "d"}})";
    for (size_t n = 0; n <= document.size(); ++n)
    {
        // A zero-length prefix still gets a one-byte block, but the parser is told its length is
        // 0.
        char* block = new char[n > 0 ? n : 1];
        std::memcpy(block, document.data(), n);
        Json* root = Json_createWithLength(block, static_cast<int>(n));
        EXPECT_EQ(root != nullptr, n == document.size()) << n;
        Json_dispose(root);
        delete[] block;
    }
}

// ---- Agreement with RapidJSON on generated standard documents ---------------------------------------

unsigned nextRandom(unsigned& seed)
{
    // A linear congruential step, returning bits 8 to 31 of the new seed as a 24-bit value. The
    // same seed always gives the same sequence, so a failing document index reproduces.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
}

// Builds one random value into `value`. Below depth 5 any of the seven kinds may be chosen; from
// depth 5 only scalars (kinds 0 to 4) may be, which bounds the nesting.
void generate(rapidjson::Value& value, rapidjson::Document::AllocatorType& allocator, unsigned& seed, int depth)
{
    const unsigned kind = depth > 4 ? nextRandom(seed) % 5 : nextRandom(seed) % 7;
    switch (kind)
    {
    case 0:
        value.SetBool(nextRandom(seed) & 1);
        break;
    case 1:
        value.SetNull();
        break;
    case 2:
        // Integers lie in [-100000, 99999], all exactly representable in float.
        value.SetInt(static_cast<int>(nextRandom(seed) % 200000) - 100000);
        break;
    case 3:
        // Multiples of 1/64 between -781.25 and 781.234375. They need few mantissa bits, so text,
        // double and float all hold them exactly, which lets `expectSame` compare them with plain
        // equality.
        value.SetDouble((static_cast<double>(nextRandom(seed) % 100000) - 50000) / 64.0);
        break;
    case 4:
    {
        std::string text;
        // Zero to eleven pieces per string.
        const int length = static_cast<int>(nextRandom(seed) % 12);
        for (int i = 0; i < length; ++i)
        {
            // Picks 0 to 2 add a two-byte UTF-8 sequence, a four-byte one, or characters the
            // writer must escape. Picks 3 to 19 add letters 'd' to 't'.
            const unsigned pick = nextRandom(seed) % 20;
            if (pick == 0)
                text += "\xC3\xA9";
            else if (pick == 1)
                text += "\xF0\x9F\x98\x80";
            else if (pick == 2)
                text += "\"\\\n\t";
            else
                text += static_cast<char>('a' + pick);
        }
        value.SetString(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
        break;
    }
    case 5:
    {
        value.SetArray();
        // Zero to four elements. Objects below use the same count.
        const int n = static_cast<int>(nextRandom(seed) % 5);
        for (int i = 0; i < n; ++i)
        {
            rapidjson::Value element;
            generate(element, allocator, seed, depth + 1);
            value.PushBack(element, allocator);
        }
        break;
    }
    default:
    {
        value.SetObject();
        const int n = static_cast<int>(nextRandom(seed) % 5);
        for (int i = 0; i < n; ++i)
        {
            rapidjson::Value element;
            generate(element, allocator, seed, depth + 1);
            // Keys are unique within an object. Odd indices get a non-ASCII suffix, so member
            // names with multibyte bytes are compared too.
            const std::string key = "k" + std::to_string(i) + (i % 2 ? "\xC3\xA9" : "");
            value.AddMember(rapidjson::Value(key.c_str(), allocator), element, allocator);
        }
        break;
    }
    }
}

// Walks the RapidJSON value and the parsed tree together. `where` names the path for failure
// messages, e.g. "document 3.m1[2]". An ASSERT failure ends only this call, not the whole test.
void expectSame(const rapidjson::Value& expected, const Json* actual, const std::string& where)
{
    ASSERT_NE(actual, nullptr) << where;
    switch (expected.GetType())
    {
    case rapidjson::kNullType:
        EXPECT_EQ(actual->type, Json_NULL) << where;
        break;
    case rapidjson::kFalseType:
        EXPECT_EQ(actual->type, Json_False) << where;
        break;
    case rapidjson::kTrueType:
        EXPECT_EQ(actual->type, Json_True) << where;
        break;
    case rapidjson::kNumberType:
        EXPECT_EQ(actual->type, Json_Number) << where;
        // The double is narrowed to float and truncated to int here, the same derivation the
        // parser's two number fields follow.
        EXPECT_EQ(actual->valueFloat, static_cast<float>(expected.GetDouble())) << where;
        EXPECT_EQ(actual->valueInt, static_cast<int>(expected.GetDouble())) << where;
        break;
    case rapidjson::kStringType:
        // ASSERT rather than EXPECT, so `valueString` is never read from a node of another type.
        ASSERT_EQ(actual->type, Json_String) << where;
        EXPECT_EQ(std::string(actual->valueString), std::string(expected.GetString(), expected.GetStringLength()))
            << where;
        break;
    case rapidjson::kArrayType:
    {
        ASSERT_EQ(actual->type, Json_Array) << where;
        // The count is asserted before walking, so the `next` chain has exactly `expected.Size()`
        // links and `child` is never null inside the loop.
        ASSERT_EQ(actual->size, static_cast<int>(expected.Size())) << where;
        const Json* child = actual->child;
        for (rapidjson::SizeType i = 0; i < expected.Size(); ++i, child = child->next)
            expectSame(expected[i], child, where + "[" + std::to_string(i) + "]");
        break;
    }
    case rapidjson::kObjectType:
    {
        ASSERT_EQ(actual->type, Json_Object) << where;
        ASSERT_EQ(actual->size, static_cast<int>(expected.MemberCount())) << where;
        const Json* child = actual->child;
        for (auto member = expected.MemberBegin(); member != expected.MemberEnd(); ++member, child = child->next)
        {
            ASSERT_NE(child, nullptr) << where;
            // Parsed members must keep document order, because they are matched pairwise with
            // RapidJSON's members.
            EXPECT_STREQ(child->name, member->name.GetString()) << where;
            expectSame(member->value, child, where + "." + member->name.GetString());
        }
        break;
    }
    }
}

// Runs 200 documents from a fixed seed. Each root object has four generated members, m0 to m3, is
// serialized compactly by RapidJSON, and must parse back identically.
TEST(SkeletonJsonParser, AgreesWithRapidJsonOnStandardDocuments)
{
    unsigned seed = 2024;
    for (int document = 0; document < 200; ++document)
    {
        rapidjson::Document expected;
        expected.SetObject();
        for (int i = 0; i < 4; ++i)
        {
            rapidjson::Value value;
            generate(value, expected.GetAllocator(), seed, 0);
            expected.AddMember(rapidjson::Value(("m" + std::to_string(i)).c_str(), expected.GetAllocator()), value,
                               expected.GetAllocator());
        }
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        expected.Accept(writer);
        const std::string text(buffer.GetString(), buffer.GetSize());
        Parsed parsed(text);
        expectSame(expected, parsed.root, "document " + std::to_string(document));
    }
}

} // namespace
