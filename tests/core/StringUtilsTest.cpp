/*
 * Tests the UTF-8 helpers in ConvertUTF and StringUtils. Table tests cover sequence validation,
 * UTF-8 to UTF-32 conversion with its result codes and stopping points, and the round trips
 * between std::string and std::u32string. Further tests cover character counting, three Unicode
 * character classes, editing of a StringUTF8, and format and toString. Many cases preload the
 * output with "unchanged" so that a failed conversion can be seen to leave its target alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/ConvertUTF.h"
#include "core/StringUtils.h"

using namespace tessera;
using namespace tessera::StringUtils;

namespace {

// Reinterprets the string's bytes without copying; the pointer is valid only while that string is
// alive and unmodified.
const UTF8* bytes(const std::string& s) { return reinterpret_cast<const UTF8*>(s.data()); }

} // namespace

TEST(ConvertUTF, IsLegalUTF8)
{
    struct Case
    {
        const char* label;
        std::string sequence;
        bool legal;
    };
    const Case cases[] = {
        {"ASCII", "A", true},
        {"two bytes", "\xC3\xA9", true},
        {"three bytes", "\xE2\x82\xAC", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"last before the surrogates", "\xED\x9F\xBF", true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"encoded surrogate", "\xED\xA0\x80", false},
        {"overlong zero", "\xC0\x80", false},
        {"overlong two-byte lead C1", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x80\x80", false},
        {"overlong four bytes", "\xF0\x80\x80\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"lone continuation byte", "\x80", false},
        {"trailing byte not a continuation", "\xC3\x28", false},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false},
    };
    for (const auto& c : cases)
    {
        // The sequence length comes from the lead byte alone, and the assertion makes sure
        // isLegalUTF8 never reads past the end of the test string.
        const int length = getNumBytesForUTF8(static_cast<UTF8>(c.sequence[0]));
        ASSERT_LE(static_cast<size_t>(length), c.sequence.size()) << c.label;
        EXPECT_EQ(isLegalUTF8(bytes(c.sequence), length), c.legal) << c.label;
    }
    // A length above four is still reported for lead bytes such as 0xFC, even though isLegalUTF8
    // rejects the five-byte form above.
    EXPECT_EQ(getNumBytesForUTF8(0xFC), 6);
}

TEST(ConvertUTF, ResultCodesAndWhereTheSourceStops)
{
    struct Case
    {
        const char* label;
        std::string input;
        size_t room;
        ConversionResult result;
        size_t consumed;
        size_t written;
    };
    const Case cases[] = {
        {"all converted", "a\xC3\xA9\xE4\xB8\xAD", 8, conversionOK, 6, 3},
        {"ends inside a sequence", "a\xE4\xB8", 8, sourceExhausted, 1, 1},
        {"target full", "ab\xC3\xA9", 2, targetExhausted, 2, 2},
        {"illegal sequence", "a\xED\xA0\x80z", 8, sourceIllegal, 1, 1},
    };
    for (const auto& c : cases)
    {
        UTF32 out[8];
        const UTF8* source = bytes(c.input);
        UTF32* target = out;
        // Source and target are passed by address and advanced as bytes are converted, so after
        // the call they mark where conversion stopped. An incomplete or illegal sequence stops
        // source at its first byte, after the characters before it have been written: for "a"
        // followed by a cut sequence, 1 byte is consumed and 1 character written. A full target
        // stops at room: 2 characters written and 2 bytes consumed.
        EXPECT_EQ(ConvertUTF8toUTF32(&source, source + c.input.size(), &target, out + c.room, strictConversion),
                  c.result)
            << c.label;
        EXPECT_EQ(static_cast<size_t>(source - bytes(c.input)), c.consumed) << c.label;
        EXPECT_EQ(static_cast<size_t>(target - out), c.written) << c.label;
    }
}

TEST(StringUtils, UTF8ToUTF32)
{
    struct Case
    {
        const char* label;
        std::string input;
        bool ok;
        std::u32string output;
    };
    const Case cases[] = {
        {"empty", "", true, U""},
        {"mixed widths", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", true, U"a\u00E9\u4E2D\U0001F600"},
        {"cut three-byte sequence", "ok\xE4\xB8", false, U"unchanged"},
        {"encoded surrogate", "\xED\xA0\x80", false, U"unchanged"},
        {"overlong", "\xC0\x80", false, U"unchanged"},
        {"stray continuation", "a\x80", false, U"unchanged"},
    };
    for (const auto& c : cases)
    {
        // Success replaces the whole output; failure must leave "unchanged" in place.
        std::u32string out = U"unchanged";
        EXPECT_EQ(UTF8ToUTF32(c.input, out), c.ok) << c.label;
        EXPECT_EQ(out, c.output) << c.label;
    }
}

TEST(StringUtils, UTF32ToUTF8)
{
    struct Case
    {
        const char* label;
        std::u32string input;
        bool ok;
        std::string output;
    };
    const Case cases[] = {
        {"empty", U"", true, ""},
        {"every width", U"a\u00E9\u4E2D\U0001F600\U0010FFFF", true,
         "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"above U+10FFFF", std::u32string(1, char32_t(0x110000)), false, "unchanged"},
        {"surrogate", std::u32string(1, char32_t(0xD800)), false, "unchanged"},
    };
    for (const auto& c : cases)
    {
        std::string out = "unchanged";
        EXPECT_EQ(UTF32ToUTF8(c.input, out), c.ok) << c.label;
        EXPECT_EQ(out, c.output) << c.label;
    }
}

TEST(StringUtils, CharacterCount)
{
    // The count is of characters, not bytes: nine bytes in three three-byte sequences count as 3.
    EXPECT_EQ(getCharacterCountInUTF8String("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"), 3);
    EXPECT_EQ(getCharacterCountInUTF8String("abc\xC3\xA9"), 4);
    EXPECT_EQ(getCharacterCountInUTF8String(""), 0);
    // Any invalid input gives 0 rather than a count of the valid characters before it.
    EXPECT_EQ(getCharacterCountInUTF8String("ab\xE4\xB8"), 0) << "cut off at the end";
    EXPECT_EQ(getCharacterCountInUTF8String("a\xFF"
                                            "b"),
              0)
        << "illegal lead byte";
    // The explicit length keeps the embedded zero in the string, and counting stops there, so the
    // invalid byte after it is never looked at.
    EXPECT_EQ(getCharacterCountInUTF8String(std::string("ab\0\x80", 4)), 2) << "counts up to the first zero";
}

TEST(StringUtils, CharacterClasses)
{
    struct Case
    {
        char32_t ch;
        bool space, cjk, nonBreaking;
    };
    // Each pair of neighbouring code points, such as 0x9FBF and 0x9FC0, sits on either side of a
    // range edge. 0x3000 is both a space and CJK, and 0x2060 is non-breaking without being a
    // space.
    const Case cases[] = {
        {0x0008, false, false, false}, {0x0009, true, false, false},   {0x000D, true, false, false},
        {0x000E, false, false, false}, {0x0020, true, false, false},   {'a', false, false, false},
        {0x0085, true, false, false},  {0x00A0, true, false, true},    {0x1680, true, false, false},
        {0x2000, true, false, false},  {0x2007, true, false, true},    {0x200A, true, false, false},
        {0x200B, false, false, false}, {0x2028, true, false, false},   {0x2029, true, false, false},
        {0x202F, true, false, true},   {0x205F, true, false, false},   {0x2060, false, false, true},
        {0x3000, true, true, false},   {0x2E7F, false, false, false},  {0x2E80, false, true, false},
        {0x2FDF, false, true, false},  {0x2FE0, false, false, false},  {0x2FF0, false, true, false},
        {0x3042, false, true, false},  {0x30FF, false, true, false},   {0x3100, false, true, false},
        {0x31C0, false, true, false},  {0x4DFF, false, true, false},   {0x4E00, false, true, false},
        {0x9FBF, false, true, false},  {0x9FC0, false, false, false},  {0xAC00, false, true, false},
        {0xD7AF, false, true, false},  {0xD7B0, false, false, false},  {0xF900, false, true, false},
        {0xFAFF, false, true, false},  {0xFE30, false, true, false},   {0xFE4F, false, true, false},
        {0xFE50, false, false, false}, {0x1F003, false, false, false}, {0x1F004, false, true, false},
        {0x1F682, false, true, false}, {0x1F683, false, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(isUnicodeSpace(c.ch), c.space) << std::hex << "U+" << static_cast<uint32_t>(c.ch);
        EXPECT_EQ(isCJKUnicode(c.ch), c.cjk) << std::hex << "U+" << static_cast<uint32_t>(c.ch);
        EXPECT_EQ(isUnicodeNonBreaking(c.ch), c.nonBreaking) << std::hex << "U+" << static_cast<uint32_t>(c.ch);
    }
}

TEST(StringUtils, StringUTF8Editing)
{
    StringUTF8 s("a\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // length counts characters: 8 bytes make 3 characters (1 + 3 + 4 bytes).
    ASSERT_EQ(s.length(), 3u);
    EXPECT_EQ(s.getString()[1]._char, "\xE4\xB8\xAD");
    EXPECT_EQ(s.getAsCharSequence(), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // The count is clamped to the end, and a start index at or past the length yields an empty
    // string.
    EXPECT_EQ(s.getAsCharSequence(1, 100), "\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(s.getAsCharSequence(0, 1), "a");
    EXPECT_EQ(s.getAsCharSequence(3, 1), "");
    EXPECT_EQ(s.getAsCharSequence(7, 1), "");

    // An index equal to the length appends. After these two inserts there are 5 characters, so
    // index 9 is out of range and that insert fails, leaving the text unchanged.
    EXPECT_TRUE(s.insert(3, "!"));
    EXPECT_TRUE(s.insert(0, "\xC3\xA9"));
    EXPECT_FALSE(s.insert(9, "x"));
    EXPECT_EQ(s.getAsCharSequence(), "\xC3\xA9"
                                     "a\xE4\xB8\xAD\xF0\x9F\x98\x80!");
    // Index 2 is now the three-byte character, since the prepended character moved everything
    // along by one. After the deletion only 4 characters are left, so index 4 fails.
    EXPECT_TRUE(s.deleteChar(2));
    EXPECT_FALSE(s.deleteChar(4));
    EXPECT_EQ(s.getAsCharSequence(), "\xC3\xA9"
                                     "a\xF0\x9F\x98\x80!");

    StringUTF8 twice("ab");
    // Inserting a string into itself at 1 gives "aabb", so the inserted text is the string as it
    // was before the insertion.
    EXPECT_TRUE(twice.insert(1, twice));
    EXPECT_EQ(twice.getAsCharSequence(), "aabb");
}

TEST(StringUtils, StringUTF8FromBrokenTextIsEmptyAndLogged)
{
    testing::internal::CaptureStdout();
    // Invalid input leaves the string empty and prints a message with the raw bytes on stdout.
    StringUTF8 s("ab\xE4\xB8");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.length(), 0u);
    EXPECT_EQ(out, "Bad utf-8 set string: ab\xE4\xB8\n");

    // replace loads new text in place of the old; an empty string gives length 0.
    s.replace("ok");
    EXPECT_EQ(s.length(), 2u);
    s.replace("");
    EXPECT_EQ(s.length(), 0u);
}

TEST(StringUtils, FormatAroundItsFirstBuffer)
{
    // The lengths cluster around 512 so that output shorter than, equal to and longer than
    // format's first buffer are all compared in full.
    for (size_t length : {0, 1, 511, 512, 513, 600, 5000})
    {
        const std::string text(length, 'q');
        EXPECT_EQ(format("%s", text.c_str()), text) << "length " << length;
    }
    EXPECT_EQ(format("%d/%s/%.1f", -3, "x", 2.25), "-3/x/2.2");

    const wchar_t unencodable[] = {0x263A, 0};
    const auto start = std::chrono::steady_clock::now();
    // The wide character cannot be encoded in the current locale, so the underlying formatting
    // reports an error; format must return an empty string, and the time bound checks that it
    // stops trying.
    EXPECT_EQ(format("%ls", unencodable), "") << "a formatting error gives up instead of growing forever";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(StringUtils, ToStringUsesDefaultStreamFormatting)
{
    // The default stream formatting uses six significant digits and drops trailing zeros:
    // 1.23456789 becomes 1.23457 and 3.0f becomes 3.
    EXPECT_EQ(toString(42), "42");
    EXPECT_EQ(toString(-7L), "-7");
    EXPECT_EQ(toString(3.0f), "3");
    EXPECT_EQ(toString(1.23456789), "1.23457");
    EXPECT_EQ(toString(static_cast<size_t>(12)), "12");
}
