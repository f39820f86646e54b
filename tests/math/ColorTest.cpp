/*
 * Pins the conversions and comparisons between the byte colour types Color3B and Color4B and the
 * float type Color4F. It also pins the named colour constants, the blend-function constants, the
 * zero default and byte offsets of vertex records, and the defaults of FontDefinition. Float to
 * byte multiplies by 255 and keeps the low 8 bits of the truncated integer, while byte to float
 * divides by 255. A mixed comparison uses a different one of these two conversions depending on
 * which operand is on the left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Types.h"

using namespace tessera;

TEST(Color, FloatToByteTruncates)
{
    struct Case
    {
        float in;
        uint8_t out;
    };
    // Each value is multiplied by 255 and truncated: 0.999 gives 254.745, so 254; 0.5 gives 127.5,
    // so 127; 0.00392 gives 0.9996, so 0, while 0.004 gives 1.02, so 1.
    const std::vector<Case> cases = {
        {1.0f, 255},
        {0.999f, 254},
        {0.0f, 0},
        {0.5f, 127},
        {0.00392f, 0},
        {0.004f, 1},
        // Only the low 8 bits of the integer remain.
        {2.0f, 254},
        {-0.5f, 129},
    };
    // Out of range values wrap: 2.0 gives 510, and 510 − 256 = 254; −0.5 gives −127.5, truncated
    // to −127, which wraps to 129.
    for (const Case& c : cases)
    {
        const Color4B b(Color4F(c.in, c.in, c.in, c.in));
        EXPECT_EQ(b, Color4B(c.out, c.out, c.out, c.out)) << c.in;
        // Color3B built from a Color4F applies the same rule to each channel; only red carries the
        // test value, since green and blue are 0.
        const Color3B b3(Color4F(c.in, 0, 0, 1));
        EXPECT_EQ(b3.r, c.out) << c.in;
    }
}

TEST(Color, ConversionsBetweenForms)
{
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3)) << "alpha dropped";
    EXPECT_EQ(Color4B(Color3B(1, 2, 3), 9), Color4B(1, 2, 3, 9));
    // Bytes become floats by dividing by 255, so 51 gives 0.2 and 102 gives 0.4; a Color3B source
    // gets alpha 1.
    const Color4F f(Color4B(255, 0, 51, 102));
    EXPECT_EQ(f, Color4F(1, 0, 0.2f, 0.4f));
    const Color4F f3(Color3B(255, 0, 51));
    EXPECT_EQ(f3, Color4F(1, 0, 0.2f, 1));
}

TEST(Color, MixedComparisonsConvertInOppositeDirections)
{
    struct Case
    {
        Color4B bytes;
        Color4F floats;
        bool bytesEqualFloats;
        bool floatsEqualBytes;
    };
    // bytes == floats turns the floats into bytes by truncation, while floats == bytes turns the
    // bytes into floats. So 0.5 truncates to 127 and the first holds, but 127 / 255 ≈ 0.498 is not
    // 0.5. Likewise 0.999 truncates to 254, but 254 / 255 ≈ 0.996 is not 0.999.
    const std::vector<Case> cases = {
        {Color4B(127, 0, 0, 0), Color4F(0.5f, 0, 0, 0), true, false},
        {Color4B(255, 255, 255, 255), Color4F(1, 1, 1, 1), true, true},
        {Color4B(51, 0, 0, 0), Color4F(0.2f, 0, 0, 0), true, true},
        {Color4B(128, 0, 0, 0), Color4F(0.5f, 0, 0, 0), false, false},
        {Color4B(254, 0, 0, 0), Color4F(0.999f, 0, 0, 0), true, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.bytes == c.floats, c.bytesEqualFloats) << int(c.bytes.r) << " vs " << c.floats.r;
        // != is held to the negation of == in both directions, so the two operators cannot drift
        // apart.
        EXPECT_EQ(c.bytes != c.floats, !c.bytesEqualFloats);
        EXPECT_EQ(c.floats == c.bytes, c.floatsEqualBytes) << c.floats.r << " vs " << int(c.bytes.r);
        EXPECT_EQ(c.floats != c.bytes, !c.floatsEqualBytes);
    }
}

TEST(Color, SameFormEquality)
{
    EXPECT_TRUE(Color3B(1, 2, 3) == Color3B(1, 2, 3));
    EXPECT_FALSE(Color3B(1, 2, 3) == Color3B(1, 2, 4));
    EXPECT_TRUE(Color4B(1, 2, 3, 4) != Color4B(1, 2, 3, 5));
    EXPECT_FALSE(Color4B(1, 2, 3, 4) != Color4B(1, 2, 3, 4));
}

TEST(Color, NamedConstants)
{
    struct Case
    {
        const char* name;
        Color3B c3;
        Color4B c4;
        Color4F cf;
        Color4F expectedF;
        uint8_t r, g, b;
    };
    // The byte and float constants are not tied by the truncating conversion: GRAY's 0.65 × 255 =
    // 165.75 would truncate to 165, yet its bytes are 166, while ORANGE's 0.5 does truncate to
    // 127.
    const std::vector<Case> cases = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, Color4F(1, 1, 1, 1), 255, 255, 255},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, Color4F(1, 1, 0, 1), 255, 255, 0},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, Color4F(0, 1, 0, 1), 0, 255, 0},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, Color4F(0, 0, 1, 1), 0, 0, 255},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, Color4F(1, 0, 0, 1), 255, 0, 0},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, Color4F(1, 0, 1, 1), 255, 0, 255},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, Color4F(0, 0, 0, 1), 0, 0, 0},
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, Color4F(1, 0.5f, 0, 1), 255, 127, 0},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, Color4F(0.65f, 0.65f, 0.65f, 1), 166, 166, 166},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.c3, Color3B(c.r, c.g, c.b)) << c.name;
        // Every Color4B constant is opaque, alpha 255.
        EXPECT_EQ(c.c4, Color4B(c.r, c.g, c.b, 255)) << c.name;
        EXPECT_EQ(c.cf, c.expectedF) << c.name;
    }
}

TEST(BlendFunc, ConstantsCarryTheGLEnums)
{
    // DISABLE is the factor pair one and zero. The premultiplied and non-premultiplied forms
    // differ only in the source factor, and ADDITIVE shares its source factor with the
    // non-premultiplied form.
    EXPECT_EQ(BlendFunc::DISABLE, (BlendFunc{1, 0}));
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, (BlendFunc{1, 0x303}));
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, (BlendFunc{0x302, 0x303}));
    EXPECT_EQ(BlendFunc::ADDITIVE, (BlendFunc{0x302, 1}));
}

TEST(VertexRecords, DefaultQuadIsAllZeroBytes)
{
    // The loop walks every byte of the object, so a default quad must be zero throughout, not just
    // in its named fields.
    const V3F_C4B_T2F_Quad quad;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&quad);
    for (size_t i = 0; i < sizeof(quad); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    // The offsets pin the record layout: 72 is three steps of 24 bytes and 40 is two steps of 20
    // bytes.
    EXPECT_EQ(reinterpret_cast<const char*>(&quad.br) - reinterpret_cast<const char*>(&quad), 72)
        << "bottom-right is the fourth vertex";
    V2F_C4B_T2F_Triangle tri;
    EXPECT_EQ(reinterpret_cast<const char*>(&tri.c) - reinterpret_cast<const char*>(&tri), 40);
}

TEST(FontDefinition, Defaults)
{
    const FontDefinition d;
    EXPECT_EQ(d._fontName, "");
    EXPECT_EQ(d._fontSize, 0);
    EXPECT_EQ(d._alignment, TextHAlignment::CENTER);
    // CENTER is pinned by its number as well as by name.
    EXPECT_EQ(static_cast<int>(d._alignment), 1);
    EXPECT_EQ(d._vertAlignment, TextVAlignment::TOP);
    EXPECT_EQ(d._lineSpacing, 0.0f);
    EXPECT_TRUE(d._dimensions.equals(Size::ZERO));
    EXPECT_EQ(d._fontFillColor, Color3B::WHITE);
    EXPECT_EQ(d._fontAlpha, 255);
    EXPECT_FALSE(d._shadow._shadowEnabled);
    EXPECT_FALSE(d._stroke._strokeEnabled);
    EXPECT_EQ(d._stroke._strokeColor, Color3B::BLACK);
    EXPECT_EQ(d._stroke._strokeAlpha, 255);
    EXPECT_EQ(d._stroke._strokeSize, 0.0f);
    EXPECT_TRUE(d._enableWrap);
    EXPECT_EQ(d._overflow, 0);
    EXPECT_EQ(STD_STRING_EMPTY, "");
}
