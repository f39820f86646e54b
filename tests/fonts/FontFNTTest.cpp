// Bitmap fonts: text and binary ".fnt" files, the configuration cache, the
// atlas and kerning of FontFNT, and damaged files.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "scene/FontAtlas.h"
#include "scene/FontFNT.h"

using namespace tessera;
using namespace font_test;

namespace {

// Character 65 appears twice and the later line wins, giving x=60, y=30, advance 23. Id 70000 is
// beyond 16 bits. The last kerning line has no newline and is not stored, so only A-V (-2)
// remains.
const char* const kText = "info face=\"Test\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 "
                          "aa=1 padding=1,2,3,4 spacing=1,1\n"
                          "common lineHeight=36 base=29 scaleW=256 scaleH=256 pages=1 packed=0\n"
                          "page id=0 file=\"glyphs.png\"\n"
                          "chars count=4\n"
                          "char id=65 x=0 y=0 width=20 height=24 xoffset=1 yoffset=2 xadvance=22 page=0 chnl=15\n"
                          "char id=86 x=20 y=0 width=18 height=24 xoffset=-1 yoffset=2 xadvance=19 page=0 chnl=15\n"
                          "char id=70000 x=40 y=0 width=10 height=10 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
                          "char id=65 x=60 y=30 width=20 height=24 xoffset=1 yoffset=2 xadvance=23 page=0 chnl=15\n"
                          "kernings count=2\n"
                          "kerning first=65 second=86 amount=-2\n"
                          "kerning first=86 second=65 amount=-3";

// Little-endian writers for the binary form: le16 gives the low byte first, and le32 gives the low
// half first.
std::string le16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string le32(uint32_t v) { return le16(static_cast<int>(v & 0xFFFF)) + le16(static_cast<int>(v >> 16)); }
// A binary block is one type byte, a 4-byte little-endian length, and then the data.
std::string block(int type, const std::string& data)
{
    return std::string(1, static_cast<char>(type)) + le32(static_cast<uint32_t>(data.size())) + data;
}

// Info block: the 16-bit size, five zero bytes, the four padding bytes that expectTestFont reads
// as top/right/bottom/left 1,2,3,4, three zero bytes, and the NUL-terminated face name.
std::string info(int size)
{
    return le16(size) + std::string(5, '\0') + "\x01\x02\x03\x04" + std::string(3, '\0') + "Test" + '\0';
}
std::string common(int lineHeight)
{
    return le16(lineHeight) + le16(29) + le16(256) + le16(256) + le16(1) + std::string(5, '\0');
}
// 20-byte char record: a 32-bit id, seven 16-bit fields, and two zero bytes.
std::string charRecord(uint32_t id, int x, int y, int w, int h, int xo, int yo, int adv)
{
    return le32(id) + le16(x) + le16(y) + le16(w) + le16(h) + le16(xo) + le16(yo) + le16(adv) + std::string(2, '\0');
}
// 10-byte kerning record: two 32-bit ids and a 16-bit amount.
std::string kerning(uint32_t first, uint32_t second, int amount) { return le32(first) + le32(second) + le16(amount); }

// A complete binary file whose content matches the text font, so expectTestFont applies to both.
// It adds an unknown block type 9 that the parser skips, and a kerning pair with first id
// 0xFFFFFFFF to show the full 32 bits reach the key.
std::string binaryFont(int version)
{
    return std::string("BMF") + static_cast<char>(version) + block(1, info(32)) + block(2, common(36)) +
           block(3, std::string("glyphs.png") + '\0' + "other.png" + '\0') +
           block(4, charRecord(65, 60, 30, 20, 24, 1, 2, 23) + charRecord(86, 20, 0, 18, 24, -1, 2, 19)) +
           block(9, "skipped") + block(5, kerning(65, 86, -2) + kerning(86, 65, -3) + kerning(0xFFFFFFFF, 65, 7));
}

struct FontFNTTest : FontGLTest
{
    void SetUp() override
    {
        FontGLTest::SetUp();
        // Every test gets a 128 x 64 page image named glyphs.png.
        writePng("glyphs.png", 128, 64);
    }

    // The parse of bytes written under a fresh name (never cached).
    BMFontConfiguration* parse(const std::string& bytes)
    {
        // A new file name on each call keeps the configuration cache from returning an earlier
        // parse.
        const std::string name = "parse" + std::to_string(++_count) + ".fnt";
        return BMFontConfiguration::create(writeFile(name, bytes));
    }

    int _count = 0;
};

void expectTestFont(const BMFontConfiguration* config, const std::string& atlasName)
{
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->_fontSize, 32);
    EXPECT_EQ(config->_commonHeight, 36);
    EXPECT_EQ(config->_padding.top, 1);
    EXPECT_EQ(config->_padding.right, 2);
    EXPECT_EQ(config->_padding.bottom, 3);
    EXPECT_EQ(config->_padding.left, 4);
    EXPECT_EQ(config->getAtlasName(), atlasName);
    const _BMFontDef& a = config->_fontDefDictionary.at(65);
    EXPECT_EQ(a.rect.origin.x, 60.0f) << "a repeated id replaces the earlier one";
    EXPECT_EQ(a.rect.origin.y, 30.0f);
    EXPECT_EQ(a.xAdvance, 23);
    EXPECT_EQ(config->_fontDefDictionary.at(86).xOffset, -1);
    // Kerning keys put the first id in the high 32 bits and the second id in the low 32 bits.
    EXPECT_EQ(config->_kerningDictionary.at((uint64_t(65) << 32) | 86), -2);
}

} // namespace

TEST_F(FontFNTTest, TextFiles)
{
    const std::string path = writeFile("test.fnt", kText);
    BMFontConfiguration* config = FNTConfigLoadFile(path);
    expectTestFont(config, bundle.file("glyphs.png"));
    EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned>{65, 86, 70000})) << "the count line is not a char";
    EXPECT_EQ(config->_fontDefDictionary.count(70000), 1u);
    EXPECT_EQ(config->_kerningDictionary.size(), 1u) << "the last line had no newline";
}

TEST_F(FontFNTTest, BinaryFilesOfEveryVersion)
{
    for (int version : {2, 3, 4})
    {
        BMFontConfiguration* config = parse(binaryFont(version));
        expectTestFont(config, bundle.file("glyphs.png"));
        if (!config)
            continue;
        EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned>{65, 86}));
        EXPECT_EQ(config->_kerningDictionary.size(), 3u) << "a 30-byte kerning block is three pairs";
        EXPECT_EQ(config->_kerningDictionary.at((uint64_t(0xFFFFFFFF) << 32) | 65), 7);
    }
    // A signature and version byte with no blocks after them parses to an empty character set.
    BMFontConfiguration* bare = parse(std::string("BMF\x03", 4));
    ASSERT_NE(bare, nullptr) << "no blocks at all is still a file";
    EXPECT_TRUE(bare->getCharacterSet()->empty());
}

TEST_F(FontFNTTest, FontAtlasAndKerning)
{
    const std::string path = writeFile("test.fnt", kText);
    FontFNT* font = nullptr;
    const std::string log = captureLog([&] {
        // The Vec2 is added to each glyph's position in the image: A at 60,30 comes out at U 64, V
        // 36.
        font = FontFNT::create(path, Vec2(4, 6));
        ASSERT_NE(font, nullptr);
        FontAtlas* atlas = font->createFontAtlas();
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getLineHeight(), 36.0f);
        FontLetterDefinition a;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar('A', a));
        EXPECT_EQ(a.U, 64.0f);
        EXPECT_EQ(a.V, 36.0f);
        EXPECT_EQ(a.width, 20.0f);
        EXPECT_EQ(a.height, 24.0f);
        EXPECT_EQ(a.offsetX, 1.0f);
        EXPECT_EQ(a.offsetY, 2.0f);
        EXPECT_EQ(a.xAdvance, 23);
        EXPECT_EQ(a.textureID, 0);
        FontLetterDefinition high;
        // The 70000 glyph is in the configuration but not in the atlas, and the warning checked
        // after this lambda says so.
        EXPECT_FALSE(atlas->getLetterDefinitionForChar(70000, high)) << "ids past 65535 stay out of the atlas";
        EXPECT_FALSE(atlas->prepareLetterDefinitions(U"AV"));
        EXPECT_EQ(atlas->getTexture(0)->getPixelsWide(), 128);
        atlas->release();
    });
    EXPECT_NE(log.find("createFontAtlas : Warning: 65535 < fontDef.charID (70000), ignored"), std::string::npos) << log;
    EXPECT_EQ(font->getOriginalFontSize(), 32);

    int letters = -1;
    // Entry i is the kerning between letters i - 1 and i, so "AV" gives 0 then -2. "VA" gives 0
    // because the V-A line was never stored. The array is the caller's to free, and empty text
    // gives null with a count of 0.
    std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF32(U"AV", letters));
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(letters, 2);
    EXPECT_EQ(kerning[0], 0);
    EXPECT_EQ(kerning[1], -2);
    kerning.reset(font->getHorizontalKerningForTextUTF32(U"VA", letters));
    EXPECT_EQ(kerning[1], 0);
    EXPECT_EQ(font->getHorizontalKerningForTextUTF32(U"", letters), nullptr);
    EXPECT_EQ(letters, 0);

    // Drawn at twice the size it was made at, the line doubles.
    font->setFontSize(64);
    FontAtlas* big = font->createFontAtlas();
    EXPECT_EQ(big->getLineHeight(), 72.0f);
    big->release();
}

TEST_F(FontFNTTest, ConfigurationsAreParsedOncePerName)
{
    const std::string path = writeFile("test.fnt", kText);
    BMFontConfiguration* first = FNTConfigLoadFile(path);
    ASSERT_NE(first, nullptr);
    // The file is rewritten with size 48, but loads by the same path still return the first parse
    // (size 32) until purgeCachedData clears the cache.
    writeFile("test.fnt", std::string(kText).replace(std::string(kText).find("size=32"), 7, "size=48"));
    EXPECT_EQ(FNTConfigLoadFile(path), first);
    EXPECT_EQ(FNTConfigLoadFile(path)->_fontSize, 32);
    FontFNT::purgeCachedData();
    BMFontConfiguration* again = FNTConfigLoadFile(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->_fontSize, 48) << "parsed anew after the purge";

    // A missing page image fails the font but the configuration stays cached.
    writeFile("nopage.fnt", std::string(kText).replace(std::string(kText).find("glyphs.png"), 10, "absent.png"));
    EXPECT_EQ(FontFNT::create(bundle.file("nopage.fnt")), nullptr);
    EXPECT_NE(FNTConfigLoadFile(bundle.file("nopage.fnt")), nullptr);
}

TEST_F(FontFNTTest, IncompleteConfigurationsMakeNoAtlas)
{
    const std::string noCommon = "info face=\"x\" size=8 padding=0,0,0,0\npage id=0 file=\"glyphs.png\"\n"
                                 "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8\n";
    const std::string noChars = "common lineHeight=8\npage id=0 file=\"glyphs.png\"\n";
    for (const std::string& text : {noCommon, noChars})
    {
        FontFNT* font = FontFNT::create(writeFile("partial.fnt", text));
        ASSERT_NE(font, nullptr);
        std::string log = captureLog([&] { EXPECT_EQ(font->createFontAtlas(), nullptr); });
        EXPECT_EQ(log, "");
        // Both cases reuse "partial.fnt", so the cache is purged each time; otherwise the second
        // iteration would get the first configuration back.
        FontFNT::purgeCachedData();
    }
}

TEST_F(FontFNTTest, DamagedFilesAreRefusedWithOneLine)
{
    const std::string valid = binaryFont(3);
    const std::string header = "BMF\x03";
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"starts with NUL", std::string("\0info face", 10)},
        {"line over 511 characters", "common lineHeight=8 " + std::string(500, 'x') + "\n"},
        {"page without quotes", "page id=0 file=glyphs.png\n"},
        {"page without a closing quote", "page id=0 file=\"glyphs.png\n"},
        {"page name over 254 characters", "page id=0 file=\"" + std::string(255, 'p') + "\"\n"},
        {"char missing its keys", "char id=65 x=0 y=0\n"},
        {"char without an id", "char x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8\n"},
        {"info without padding", "info face=\"x\" size=8\n"},
        {"info without size", "info face=\"x\" padding=0,0,0,0\n"},
        {"common without a number", "common lineHeight=\n"},
        {"kerning without amount", "kerning first=65 second=86\n"},
        {"only the signature", "BMF"},
        {"block header cut short", header + "\x01\x02"},
        {"block past the end", header + "\x02" + le32(15) + "\x24"},
        {"short info block", header + block(1, std::string(10, '\0'))},
        {"short common block", header + block(2, "\x24")},
        {"pages without NUL", header + block(3, "glyphs.png")},
        {"a valid file cut mid-block", valid.substr(0, valid.size() - 3)},
    };
    for (const auto& c : cases)
    {
        const std::string name = writeFile("bad.fnt", c.bytes);
        // Starts from a non-null value, so only a null actually returned by create passes the
        // check.
        BMFontConfiguration* config = reinterpret_cast<BMFontConfiguration*>(1);
        const std::string log = captureLog([&] { config = BMFontConfiguration::create(name); });
        EXPECT_EQ(config, nullptr) << c.name;
        // Each damaged file produces exactly one error line naming it.
        EXPECT_EQ(log, "tessera: Error parsing FNTfile " + name + "\n") << c.name;
    }
    // A page name of 254 characters is fine; an empty file is silently nothing.
    EXPECT_NE(parse("page id=0 file=\"" + std::string(254, 'p') + "\"\n"), nullptr);
    std::string log = captureLog([&] { EXPECT_EQ(parse(""), nullptr); });
    EXPECT_EQ(log, "");
    EXPECT_EQ(FNTConfigLoadFile(bundle.file("missing.fnt")), nullptr);
}

// Parses every prefix of the text and binary fonts, then 300 copies with four random bytes changed
// each. The generator is a fixed-seed linear congruential step, so every run sees the same inputs.
// Logs are swallowed, and any configuration that comes back must still have a character set.
TEST_F(FontFNTTest, TruncatedAndMutatedFilesNeverReadOutOfBounds)
{
    const std::string text = std::string(kText) + "\n";
    const std::string binary = binaryFont(3);
    for (const std::string* source : {&text, &binary})
    {
        for (size_t length = 0; length < source->size(); ++length)
            captureLog([&] { parse(source->substr(0, length)); });
        uint32_t seed = 99;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        for (int round = 0; round < 300; ++round)
        {
            std::string mutated = *source;
            for (int k = 0; k < 4; ++k)
                mutated[next() % mutated.size()] = static_cast<char>(next() & 0xFF);
            captureLog([&] {
                if (BMFontConfiguration* config = parse(mutated))
                {
                    EXPECT_NE(config->getCharacterSet(), nullptr);
                }
            });
        }
    }
}
