/*
 * Table-drives the parsers that turn brace-delimited text into points, sizes and rectangles. Each
 * case pairs an input with the numbers expected back. Every malformed input is expected to give
 * all zeros instead of an error, so a zero result cannot tell "{0,0}" apart from bad text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringForms.h"

using namespace tessera;

TEST(StringForms, PointAndSize)
{
    struct Case
    {
        std::string text;
        float x, y;
    };
    // PointFromString and SizeFromString read the same table, so both must accept and reject
    // exactly the same texts. For example, "{-1.5,2e1}" shows that exponent notation is read,
    // giving 20.
    const std::vector<Case> cases = {
        {"{3,4}", 3, 4},
        {"{-1.5,2e1}", -1.5f, 20},
        {"pos{1.5, 2}tail", 1.5f, 2},       // text outside the braces and leading blanks are ignored
        {"{ 7px,8 units}", 7, 8},           // anything after a number is ignored
        {"{0.123456789,0}", 0.1234567f, 0}, // only seven decimals count
        {"{3,4}{5,6}", 3, 4},               // the first pair wins
        // Malformed: all give zero.
        {"", 0, 0},
        {"3,4", 0, 0},
        {"{3}", 0, 0},
        {"{3,4,5}", 0, 0},
        {"{,4}", 0, 0},
        {"{3,}", 0, 0},
        {"{3,4,}", 0, 0},
        {"}3,4{", 0, 0},
        {"{}", 0, 0},
        {"{{3,4}}", 0, 0},
        {"{3,4", 0, 0},
        {"3,4}", 0, 0},
    };
    for (const Case& c : cases)
    {
        const Vec2 p = PointFromString(c.text);
        // The comparison is exact, so the seven-decimal case relies on the parser producing the
        // same float as the literal 0.1234567f.
        EXPECT_EQ(p, Vec2(c.x, c.y)) << '"' << c.text << "\" gave " << p.x << "," << p.y;
        const Size s = SizeFromString(c.text);
        EXPECT_EQ(s.width, c.x) << '"' << c.text << '"';
        EXPECT_EQ(s.height, c.y) << '"' << c.text << '"';
    }
}

TEST(StringForms, Rect)
{
    struct Case
    {
        std::string text;
        float x, y, w, h;
    };
    // The rectangle form nests two pairs, origin first and size second, joined by a comma:
    // "{{1,2},{3,4}}" gives origin (1,2) and size 3 by 4. Text around the outer braces is ignored,
    // as in the point form.
    const std::vector<Case> cases = {
        {"{{1,2},{3,4}}", 1, 2, 3, 4},
        {"{{-1.25, 0},{ 64, 32.5}}", -1.25f, 0, 64, 32.5f},
        {"frame={{10,20},{30,40}} rotated", 10, 20, 30, 40},
        {"{{0.123456789,1},{2,3}}", 0.1234567f, 1, 2, 3},
        // Malformed: all give the zero rectangle.
        {"", 0, 0, 0, 0},
        {"{{1,2},{3,4}", 0, 0, 0, 0}, // two closing braces
        {"{1,2},{3,4}}", 0, 0, 0, 0},
        {"{{1,2}{3,4}}", 0, 0, 0, 0}, // no comma between the pairs
        {"{{1,2},{3}}", 0, 0, 0, 0},
        {"{{1},{3,4}}", 0, 0, 0, 0},
        {"{{1,2,5},{3,4}}", 0, 0, 0, 0},
        {"{{1,2},3,4}}", 0, 0, 0, 0},
        {"1,2,3,4", 0, 0, 0, 0},
        {"}}}", 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A malformed rectangle must zero the origin and the size together.
        const Rect r = RectFromString(c.text);
        EXPECT_EQ(r.origin, Vec2(c.x, c.y)) << '"' << c.text << '"';
        EXPECT_EQ(r.size.width, c.w) << '"' << c.text << '"';
        EXPECT_EQ(r.size.height, c.h) << '"' << c.text << '"';
    }
}
