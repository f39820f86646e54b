/*
 * Parses the brace text forms into Vec2, Size and Rect. splitWithForm yields the two
 * comma-separated fields between the first '{' and the first '}'. The point and size parsers use
 * it directly. RectFromString first cuts out its outer braces, splits the content at the comma
 * after the inner point, and runs splitWithForm on each half; fields go to utils::atof untrimmed.
 */
#include "core/StringForms.h"

#include "core/Utils.h"

namespace tessera {

namespace {

// The two fields of "{a,b}"; text before the first '{' and after the first '}'
// is ignored.
bool splitWithForm(const std::string& content, std::string pieces[2])
{
    if (content.empty())
        return false;

    const size_t l = content.find('{');
    const size_t r = content.find('}');
    // The first '}' counts even when a later pair is well formed: "a}{1,2}" has '}' at 1 and '{'
    // at 2 and fails.
    if (l == std::string::npos || r == std::string::npos || r < l)
        return false;

    const std::string inner = content.substr(l + 1, r - l - 1);
    // A nested brace fails: "{{1,2}" leaves the inner text "{1,2".
    if (inner.empty() || inner.find('{') != std::string::npos)
        return false;

    const size_t comma = inner.find(',');
    // Exactly one comma: "{1,2,3}" fails.
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos)
        return false;
    pieces[0] = inner.substr(0, comma);
    pieces[1] = inner.substr(comma + 1);
    return !pieces[0].empty() && !pieces[1].empty();
}

float toFloat(const std::string& text) { return static_cast<float>(utils::atof(text.c_str())); }

} // namespace

Vec2 PointFromString(const std::string& str)
{
    std::string pieces[2];
    if (!splitWithForm(str, pieces))
        return Vec2::ZERO;
    return Vec2(toFloat(pieces[0]), toFloat(pieces[1]));
}

Size SizeFromString(const std::string& str)
{
    std::string pieces[2];
    if (!splitWithForm(str, pieces))
        return Size::ZERO;
    return Size(toFloat(pieces[0]), toFloat(pieces[1]));
}

Rect RectFromString(const std::string& str)
{
    if (str.empty())
        return Rect::ZERO;

    // The outer braces: from the first '{' to the third '}'.
    const size_t l = str.find('{');
    size_t r = str.find('}');
    // For "{{1,2},{3,4}}" the '}' at 5 and 11 are skipped and r stops at 12, so the content is
    // "{1,2},{3,4}".
    for (int i = 0; i < 2 && r != std::string::npos; ++i)
        r = str.find('}', r + 1);
    if (l == std::string::npos || r == std::string::npos)
        return Rect::ZERO;

    // Like substr itself, a third '}' before the first '{' takes the rest of the text.
    const std::string content = str.substr(l + 1, r - l - 1);
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos)
        return Rect::ZERO;
    // Searching from the point's '}' skips the comma inside it; in that example pointEnd is 4 and
    // the comma found is at 5.
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos)
        return Rect::ZERO;

    std::string point[2];
    std::string size[2];
    if (!splitWithForm(content.substr(0, comma), point) || !splitWithForm(content.substr(comma + 1), size))
        return Rect::ZERO;

    return Rect(toFloat(point[0]), toFloat(point[1]), toFloat(size[0]), toFloat(size[1]));
}

} // namespace tessera
