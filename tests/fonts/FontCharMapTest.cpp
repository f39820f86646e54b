// Character-map fonts: cells of an image as letters, the ".plist"
// description, and the create forms of the character-map label.
#include <gtest/gtest.h>

#include <string>

#include "FontTestSupport.h"
#include "scene/FontAtlas.h"
#include "scene/FontCharMap.h"
#include "core/VertexTypes.h"
#include "renderer/TextureAtlas.h"
#include "scene/LabelAtlas.h"

using namespace tessera;
using namespace font_test;

namespace {

// Fixture that builds the text of a character-map property list from a texture name, a cell size
// and the first character.
struct FontCharMapTest : FontGLTest
{
    // The values are spliced in as text. The texture name is written as given, so a relative name
    // is resolved against the list's own folder.
    std::string plist(const std::string& texture, int w, int h, int first)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>version</key><integer>1</integer>"
               "<key>textureFilename</key><string>" +
               texture + "</string><key>itemWidth</key><integer>" + std::to_string(w) +
               "</integer><key>itemHeight</key><integer>" + std::to_string(h) +
               "</integer><key>firstChar</key><integer>" + std::to_string(first) + "</integer></dict></plist>\n";
    }
};

} // namespace

// A 100 x 40 image with 10 x 20 cells holds 10 columns by 2 rows, so there are 20 letters, codes
// 48 through 67. ':' is 58, the eleventh, so it falls at row 1, column 0.
TEST_F(FontCharMapTest, CellsAreLettersRowByRow)
{
    writePng("digits.png", 100, 40);
    FontCharMap* font = FontCharMap::create("digits.png", 10, 20, '0');
    ASSERT_NE(font, nullptr);
    int letters = -1;
    // Character maps have no kerning, so this returns null.
    EXPECT_EQ(font->getHorizontalKerningForTextUTF32(U"01", letters), nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLineHeight(), 20.0f);
    FontLetterDefinition letter;
    for (char32_t c = 48; c <= 67; ++c)
        EXPECT_TRUE(atlas->getLetterDefinitionForChar(c, letter)) << static_cast<int>(c);
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(68, letter));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(47, letter));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(':', letter)) << "58: row 1, column 0";
    EXPECT_EQ(letter.U, 0.0f);
    EXPECT_EQ(letter.V, 20.0f);
    EXPECT_EQ(letter.width, 10.0f);
    EXPECT_EQ(letter.height, 20.0f);
    EXPECT_EQ(letter.xAdvance, 10);
    EXPECT_EQ(letter.offsetX, 0.0f);
    // '3' is the fourth cell of row 0, so U is 3 * 10 = 30.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar('3', letter));
    EXPECT_EQ(letter.U, 30.0f);
    EXPECT_EQ(letter.V, 0.0f);
    EXPECT_EQ(atlas->getTexture(0)->getPixelsWide(), 100);
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"xyz")) << "a fixed atlas never grows";
    EXPECT_EQ(atlas->getFontName(), "");
    // createFontAtlas hands back an atlas this test must release.
    atlas->release();

    EXPECT_EQ(FontCharMap::create("missing.png", 10, 20, '0'), nullptr);
}

// A 64 x 32 image with 16 x 16 cells gives 4 columns by 2 rows, so 8 letters, 'A' through 'H'. 'F'
// is index 5, at row 1, column 1, and 'I' is past the end.
TEST_F(FontCharMapTest, PropertyListDescriptionsAreRelativeToTheirFolder)
{
    writePng("fonts/cells.png", 64, 32);
    writeFile("fonts/cells.plist", plist("cells.png", 16, 16, 'A'));
    FontCharMap* font = FontCharMap::create("fonts/cells.plist");
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    FontLetterDefinition letter;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar('F', letter));
    EXPECT_EQ(letter.U, 16.0f);
    EXPECT_EQ(letter.V, 16.0f);
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('I', letter));
    atlas->release();

    // A list naming an image that does not exist fails, just as a list that does not exist does.
    writeFile("fonts/broken.plist", plist("nothing.png", 16, 16, 'A'));
    EXPECT_EQ(FontCharMap::create("fonts/broken.plist"), nullptr);
    EXPECT_EQ(FontCharMap::create("fonts/none.plist"), nullptr);
}

TEST_F(FontCharMapTest, LabelAtlasCreateGivesNullWhenItFails)
{
    writePng("digits.png", 100, 40);
    writeFile("digits.plist", plist("digits.png", 10, 20, '0'));
    writeFile("broken.plist", plist("nothing.png", 10, 20, '0'));

    // Each character becomes one quad. ':' is in the second of two rows, so its top texture
    // coordinate is 20 / 40 = 0.5.
    LabelAtlas* label = LabelAtlas::create("0:", "digits.png", 10, 20, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "0:");
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_FLOAT_EQ(label->getTextureAtlas()->getQuads()[1].tl.texCoords.v, 0.5f) << "':' is row 1 of 2";
    LabelAtlas* described = LabelAtlas::create("12", "digits.plist");
    ASSERT_NE(described, nullptr);
    // Two 10-pixel characters give a content width of 20.
    EXPECT_EQ(described->getContentSize().width, 20.0f);

    EXPECT_EQ(LabelAtlas::create("0", "missing.png", 10, 20, '0'), nullptr);
    // A cell width of 0 is refused.
    EXPECT_EQ(LabelAtlas::create("0", "digits.png", 0, 20, '0'), nullptr);
    EXPECT_EQ(LabelAtlas::create("0", "broken.plist"), nullptr);
    EXPECT_EQ(LabelAtlas::create("0", "none.plist"), nullptr);
}
