/*
 * Tests helpers from utils and Node. The helpers are atof, which keeps at most seven decimals, the
 * mapping of ISO language codes to LanguageType, ccNextPOT, the two clocks, child lookup by name,
 * tag and name pattern, and the world-space bounding box of a node tree. The tree tests build
 * small Node hierarchies with create and addChild and compare the exact nodes or rectangles that
 * come back. namedTree builds one shared tree, and its vector gives the tests each node by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Utils.h"
#include "platform/ApplicationProtocol.h"
#include "scene/Node.h"

using namespace tessera;

TEST(Utils, AtofCountsSevenDecimals)
{
    struct Case
    {
        const char* text;
        double expected;
    } cases[] = {
        {"3.14159265358979", 3.1415926},
        {"2.5", 2.5},
        {"-0.00000019", -0.0000001},
        {"1e3", 1000.0},
        {"12.345e2", 1234.5}, // the exponent survives when it lies within the 7 digits
        {"0.12345678e2", 0.1234567},
        {"", 0.0},
        {"abc", 0.0},
    };
    // Digits past the seventh after the point are cut, not rounded: 3.14159265358979 gives
    // 3.1415926, and -0.00000019 gives -0.0000001. Text that is not a number gives 0.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(utils::atof(c.text), c.expected) << c.text;
    // A null pointer is accepted and gives 0.
    EXPECT_EQ(utils::atof(nullptr), 0.0);

    // Without a point the whole text counts, up to 255 characters.
    std::string digits(255, '1');
    EXPECT_DOUBLE_EQ(utils::atof(digits.c_str()), std::atof(digits.c_str()));
    // A point beyond index 247 is not cut; one at 247 is.
    std::string late(250, '1');
    // The point at 248 would end the seven decimals at 256, past the 255-character limit, so the
    // whole 250-character text is read.
    late[248] = '.';
    EXPECT_DOUBLE_EQ(utils::atof(late.c_str()), std::atof(late.substr(0, 255).c_str()));
    std::string edge(260, '2');
    edge[247] = '.';
    // A point at 247 plus seven decimals ends exactly at character 255, so the cut and the limit
    // agree.
    EXPECT_DOUBLE_EQ(utils::atof(edge.c_str()), std::atof(edge.substr(0, 255).c_str()));
    std::string cut(260, '3');
    cut[100] = '.';
    // The cut keeps the point at 100 and seven digits after it: 100 + 1 + 7 = 108 characters.
    EXPECT_DOUBLE_EQ(utils::atof(cut.c_str()), std::atof(cut.substr(0, 108).c_str()));
}

TEST(Utils, LanguageOfIsoCodes)
{
    struct Case
    {
        const char* code;
        LanguageType language;
    } cases[] = {
        {"en", LanguageType::ENGLISH},    {"zh", LanguageType::CHINESE},   {"zh-Hans", LanguageType::CHINESE},
        {"fr", LanguageType::FRENCH},     {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},
        {"es", LanguageType::SPANISH},    {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},
        {"ko", LanguageType::KOREAN},     {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN},
        {"pt", LanguageType::PORTUGUESE}, {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN},
        {"pl", LanguageType::POLISH},     {"tr", LanguageType::TURKISH},   {"uk", LanguageType::UKRAINIAN},
        {"ro", LanguageType::ROMANIAN},   {"bg", LanguageType::BULGARIAN}, {"be", LanguageType::BELARUSIAN},
        {"xx", LanguageType::ENGLISH},    {"ZH", LanguageType::ENGLISH},   {"z", LanguageType::ENGLISH},
        {"", LanguageType::ENGLISH},
    };
    // The match is on the leading two lowercase letters, so "zh-Hans" is Chinese. Unknown,
    // uppercase, one-letter or empty codes fall back to ENGLISH.
    for (const Case& c : cases)
        EXPECT_EQ(utils::getLanguageTypeByISO2(c.code), c.language) << c.code;
    // This pins the enum's numeric value, so changing the order of LanguageType breaks this check.
    EXPECT_EQ(static_cast<int>(LanguageType::BELARUSIAN), 19);
}

TEST(Utils, NextPowerOfTwo)
{
    // The result is the smallest power of two at or above n: 1000 gives 1024, 1025 gives 2048,
    // exact powers are returned unchanged, and 0 stays 0.
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024}, {1025, 2048}, {65537, 131072}};
    for (const auto& c : cases)
        EXPECT_EQ(ccNextPOT(c[0]), c[1]) << c[0];
}

TEST(Utils, ClocksAgree)
{
    const int64_t before = utils::getTimeInMilliseconds();
    const double seconds = utils::gettime();
    const int64_t after = utils::getTimeInMilliseconds();
    // gettime is read between two millisecond reads, so its floored millisecond value must fall
    // between them, give or take 1 ms.
    const int64_t fromSeconds = static_cast<int64_t>(std::floor(seconds * 1000.0));
    EXPECT_LE(before, fromSeconds + 1);
    EXPECT_GE(after, fromSeconds - 1);
    EXPECT_GT(seconds, 1.6e9) << "seconds since the epoch";
}

TEST(Utils, FindChildDepthFirst)
{
    // root -> a (tag 1) -> deep ("x", tag 7)
    //      -> b ("x", tag 2)
    Node* root = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* deep = Node::create();
    a->setName("a");
    a->setTag(1);
    b->setName("x");
    b->setTag(2);
    deep->setName("x");
    deep->setTag(7);
    a->addChild(deep);
    root->addChild(a);
    root->addChild(b);

    // b, a direct child of root, is found before deep, even though deep sits under a, which comes
    // before b.
    EXPECT_EQ(utils::findChild(root, "x"), b) << "a node's own children come before their subtrees";
    EXPECT_EQ(utils::findChild(a, "x"), deep);
    EXPECT_EQ(utils::findChild(root, 7), deep);
    EXPECT_EQ(utils::findChild(root, 2), b);
    EXPECT_EQ(utils::findChild(root, "none"), nullptr);
    EXPECT_EQ(utils::findChild(root, ""), nullptr);
    EXPECT_EQ(utils::findChild(root, Node::INVALID_TAG), nullptr);
    EXPECT_EQ(utils::findChild(nullptr, "x"), nullptr);
    EXPECT_EQ(utils::findChild(nullptr, 2), nullptr);
}

namespace {

// root -> a -> a1 ("leaf")
//           -> b2 ("b2")
//      -> b1 -> leaf ("leaf")
//      -> leaf
Node* namedTree(std::vector<Node*>& nodes)
{
    // Indices: 0 root, 1 a, 2 leaf under a, 3 b2 under a, 4 b1, 5 leaf under b1, 6 leaf directly
    // under root.
    const char* names[] = {"root", "a", "leaf", "b2", "b1", "leaf", "leaf"};
    for (const char* name : names)
    {
        nodes.push_back(Node::create());
        nodes.back()->setName(name);
    }
    nodes[1]->addChild(nodes[2]);
    nodes[1]->addChild(nodes[3]);
    nodes[4]->addChild(nodes[5]);
    nodes[0]->addChild(nodes[1]);
    nodes[0]->addChild(nodes[4]);
    nodes[0]->addChild(nodes[6]);
    return nodes[0];
}

} // namespace

TEST(Utils, FindChildrenByNamePattern)
{
    std::vector<Node*> n;
    Node* root = namedTree(n);
    struct Case
    {
        const char* pattern;
        std::vector<Node*> expected;
    };
    const Case cases[] = {
        {"leaf", {n[6]}},               // direct children only
        {"//leaf", {n[6], n[2], n[5]}}, // every depth, a node's own children before its subtrees
        {"a/leaf", {n[2]}},             // a path
        {"b[0-9]", {n[4]}},             // whole-name regular expression
        {"b", {}},                      // not a prefix match
        {"//b[0-9]", {n[4], n[3]}},     // recursive expression
        {"[ab].*/leaf", {n[2], n[5]}},  // expression in a path
        {"leaf/..", {n[2], n[5]}},      // one more level under any alphanumeric name
        {"//", {}},                     // two slashes alone are a name, not the recursive prefix
        {"[", {}},                      // no valid expression names nothing
        {"", {}},
    };
    // Matches come back in the order they were visited.
    for (const Case& c : cases)
        EXPECT_EQ(utils::findChildren(*root, c.pattern), c.expected) << c.pattern;

    // The search stops when the callback says so.
    int calls = 0;
    // Returning true from the callback ends the walk and makes enumerateChildren return true; here
    // it stops at the second of the three leaves.
    EXPECT_TRUE(root->enumerateChildren("//leaf", [&](Node*) { return ++calls == 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(root->getChildByName("b1"), n[4]);
    // getChildByName looks only at direct children.
    EXPECT_EQ(root->getChildByName("b2"), nullptr) << "direct children only";
}

TEST(Utils, CascadeBoundingBoxInWorldCoordinates)
{
    // root (no size) -> a: 10 x 20 at (5, 5), scale 2          -> world (5, 5, 20, 40)
    //                -> hidden: 1000 x 1000                     -> ignored with its subtree
    //                -> c (no size) at (0, 50) -> d: 4 x 4 at (100, 0), anchor (0.5, 0.5)
    //                                                           -> world (98, 48, 4, 4)
    Node* root = Node::create();
    Node* a = Node::create();
    a->setContentSize(Size(10, 20));
    a->setPosition(5, 5);
    a->setScale(2);
    Node* hidden = Node::create();
    hidden->setContentSize(Size(1000, 1000));
    hidden->setVisible(false);
    hidden->addChild(Node::create());
    Node* c = Node::create();
    c->setPosition(0, 50);
    Node* d = Node::create();
    d->setContentSize(Size(4, 4));
    d->setAnchorPoint(Vec2(0.5f, 0.5f));
    d->setPosition(100, 0);
    c->addChild(d);
    root->addChild(a);
    root->addChild(hidden);
    root->addChild(c);

    const Rect box = utils::getCascadeBoundingBox(root);
    // The union of a's world rectangle (5, 5)-(25, 45) and d's (98, 48)-(102, 52) has origin (5,
    // 5) and size 97 x 47. root and c add nothing because they have no size.
    EXPECT_TRUE(box.equals(Rect(5, 5, 97, 47)))
        << box.origin.x << ", " << box.origin.y << ", " << box.size.width << ", " << box.size.height;
    const Rect ofD = utils::getCascadeBoundingBox(d);
    // Asked about d alone, the box is still in world coordinates, so c's offset is included.
    EXPECT_TRUE(ofD.equals(Rect(98, 48, 4, 4)));

    // Nothing with a size: the empty rectangle.
    Node* bare = Node::create();
    bare->addChild(Node::create());
    // The child has no size either, so nothing contributes.
    EXPECT_TRUE(utils::getCascadeBoundingBox(bare).equals(Rect::ZERO));
    // Being invisible drops a node only when it is reached as someone's child.
    EXPECT_TRUE(utils::getCascadeBoundingBox(hidden).equals(Rect(0, 0, 1000, 1000))) << "its own content counts";
    EXPECT_TRUE(utils::getCascadeBoundingBox(nullptr).equals(Rect::ZERO));
}
