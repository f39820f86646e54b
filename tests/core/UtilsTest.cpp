#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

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
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(utils::atof(c.text), c.expected) << c.text;
    EXPECT_EQ(utils::atof(nullptr), 0.0);

    // Without a point the whole text counts, up to 255 characters.
    std::string digits(255, '1');
    EXPECT_DOUBLE_EQ(utils::atof(digits.c_str()), std::atof(digits.c_str()));
    // A point beyond index 247 is not cut; one at 247 is.
    std::string late(250, '1');
    late[248] = '.';
    EXPECT_DOUBLE_EQ(utils::atof(late.c_str()), std::atof(late.substr(0, 255).c_str()));
    std::string edge(260, '2');
    edge[247] = '.';
    EXPECT_DOUBLE_EQ(utils::atof(edge.c_str()), std::atof(edge.substr(0, 255).c_str()));
    std::string cut(260, '3');
    cut[100] = '.';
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
    for (const Case& c : cases)
        EXPECT_EQ(utils::getLanguageTypeByISO2(c.code), c.language) << c.code;
    EXPECT_EQ(static_cast<int>(LanguageType::BELARUSIAN), 19);
}

TEST(Utils, NextPowerOfTwo)
{
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024}, {1025, 2048}, {65537, 131072}};
    for (const auto& c : cases)
        EXPECT_EQ(ccNextPOT(c[0]), c[1]) << c[0];
}

TEST(Utils, ClocksAgree)
{
    const int64_t before = utils::getTimeInMilliseconds();
    const double seconds = utils::gettime();
    const int64_t after = utils::getTimeInMilliseconds();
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
