/*
 * Tests the reader of the compact binary node format. The two fixtures are checked node by node
 * against the JSON document they were written from. A file built byte by byte pins the header, the
 * record layouts and how each key's letter sets a node's type. A table of damaged copies of the
 * fixtures checks that each copy is either refused or read into null or empty nodes without
 * reading outside its body. Further tests check that the first successful read sticks, that nodes
 * stay readable after the input is freed, and that the walk limit latches at its depth cap.
 */
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CocoTestSupport.h"
#include "core/JsonParse.h"
#include "editor-support/studio/CocoLoader.h"

using namespace studio;
using namespace studio_test;

namespace {

// Maps a JSON value to the type code the loader reports: null 0, false 1, true 2, object 3, array
// 4, string 5. Anything else, which here means a number, is 6.
int jsonTypeCode(const rapidjson::Value& v)
{
    if (v.IsNull())
        return 0;
    if (v.IsFalse())
        return 1;
    if (v.IsTrue())
        return 2;
    if (v.IsObject())
        return 3;
    if (v.IsArray())
        return 4;
    return v.IsString() ? 5 : 6;
}

// The compact twin must read back as the JSON document it was written from.
void expectSameTree(CocoLoader& loader, stExpCocoNode* node, const rapidjson::Value& json, const std::string& name,
                    const std::string& path)
{
    SCOPED_TRACE(path);
    // Names are compared on every node: the root is passed "", object members their key, and array
    // items their classname.
    EXPECT_EQ(name, node->GetName(&loader));
    ASSERT_EQ(jsonTypeCode(json), node->GetType(&loader));
    const std::string value = node->GetValue(&loader);
    if (json.IsString())
    {
        // A JSON string "null" is expected to read back empty; any other string must read back
        // verbatim.
        EXPECT_EQ(std::string(json.GetString()) == "null" ? "" : json.GetString(), value);
    }
    else if (json.IsNumber())
    {
        // Numbers are compared as parsed doubles, so the node's text need not match the JSON
        // spelling digit for digit.
        EXPECT_DOUBLE_EQ(json.GetDouble(), std::atof(value.c_str()));
    }
    else if (json.IsNull())
    {
        EXPECT_EQ("null", value);
    }

    // Children are matched by position, so object members must appear in document order.
    stExpCocoNode* children = node->GetChildArray(&loader);
    if (json.IsObject())
    {
        // ASSERT returns only from this recursive call, so a count mismatch skips this subtree
        // while its siblings are still checked.
        ASSERT_EQ(static_cast<int>(json.MemberCount()), node->GetChildNum());
        int i = 0;
        for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it, ++i)
            expectSameTree(loader, &children[i], it->value, it->name.GetString(), path + "/" + it->name.GetString());
    }
    else if (json.IsArray())
    {
        ASSERT_EQ(static_cast<int>(json.Size()), node->GetChildNum());
        for (rapidjson::SizeType i = 0; i < json.Size(); ++i)
        {
            const rapidjson::Value& item = json[i];
            std::string itemName;
            // Array items are named by a string "classname" member when they have one, and by ""
            // otherwise.
            if (item.IsObject() && item.HasMember("classname") && item["classname"].IsString())
                itemName = item["classname"].GetString();
            expectSameTree(loader, &children[i], item, itemName, path + "[" + std::to_string(i) + "]");
        }
    }
}

class CocoFixture : public ::testing::TestWithParam<const char*>
{};

TEST_P(CocoFixture, ReadsBackAsItsJsonDocument)
{
    // Both the plain and the compressed fixture are compared against the same ui_sample.json.
    const std::string bytes = readFile(fixturePath(GetParam()));
    const std::string text = readFile(fixturePath("ui_sample.json"));
    rapidjson::Document doc;
    ASSERT_FALSE(tessera::json::parse(doc, text.data(), text.size(), "ui_sample.json").IsError());

    CocoLoader loader;
    ASSERT_TRUE(loader.ReadCocoBinBuff(bytes.data(), bytes.size()));
    expectSameTree(loader, loader.GetRootNode(), doc, "", "");
    // Read twice: the "null" string stays empty on every later read.
    expectSameTree(loader, loader.GetRootNode(), doc, "", "");
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, CocoFixture, ::testing::Values("ui_sample.csb", "ui_sample_z.csb"));

// One file assembled byte by byte: pins the header, the records and every kind rule.
struct HandFile
{
    // The string area starts with one zero byte, so text offset 0 always reads as an empty string.
    std::string strings = std::string(1, '\0');
    std::string classes, keys, nodes;

    uint32_t text(const std::string& s)
    {
        // Appends the text with its terminator and returns its offset in the string area. For
        // example, the first call text("Root") returns 1, and the next text starts at 6.
        const auto at = static_cast<uint32_t>(strings.size());
        strings += s;
        strings.push_back('\0');
        return at;
    }
    void addClass(const std::string& name, uint32_t keyOffset)
    {
        // A class record is 12 bytes: the name's text offset at byte 4, and the byte offset of its
        // first key within the key area at byte 8.
        std::string rec(12, '\0');
        putU32(rec, 4, text(name));
        putU32(rec, 8, keyOffset);
        classes += rec;
    }
    void addKey(char letter, const std::string& name)
    {
        // A key record is 8 bytes: the letter that sets the kind at byte 0, and the name's text
        // offset at byte 4.
        std::string rec(8, '\0');
        rec[0] = letter;
        putU32(rec, 4, text(name));
        keys += rec;
    }
    void addNode(int16_t c, int16_t k, uint8_t count, const std::string& value, uint32_t child)
    {
        // A node record is 16 bytes: class index at 0, key index at 2 (-1 for none), child count
        // at 4, value text offset at 8, and the byte offset of the first child within the node
        // area at 12.
        std::string rec(16, '\0');
        putI16(rec, 0, c);
        putI16(rec, 2, k);
        rec[4] = static_cast<char>(count);
        putU32(rec, 8, text(value));
        putU32(rec, 12, child);
        nodes += rec;
    }
    std::string bytes() const
    {
        // The 88-byte header receives the body size at 64, and the key, node and string area
        // offsets at 76, 80 and 84, all counted from the body's start; the class area sits at body
        // offset 0. With 2 classes (24 bytes) and 12 keys (96 bytes), the keys start at 24 and the
        // nodes at 120.
        std::string header(88, '\0');
        const std::string body = classes + keys + nodes + strings;
        putU32(header, 64, static_cast<uint32_t>(body.size()));
        putU32(header, 76, static_cast<uint32_t>(classes.size()));
        putU32(header, 80, static_cast<uint32_t>(classes.size() + keys.size()));
        putU32(header, 84, static_cast<uint32_t>(classes.size() + keys.size() + nodes.size()));
        return header + body;
    }
};

std::string handMadeFile()
{
    HandFile f;
    f.addClass("Root", 0);
    // Item's keys start at key byte 11 * 8 = 88, which is the twelfth record, the 'T' key "v"
    // added after the loop.
    f.addClass("Item", 11 * 8);
    // Root's eleven keys, one per member node 1 to 11 in the same order.
    const char letters[] = {'S', 'T', 'O', 'P', 'P', 'P', 'R', 'Z', 'M', 'Q', 'S'};
    const char* keyNames[] = {"str", "num", "b1", "b2", "b3", "b4", "list", "odd", "low", "obj", "plain"};
    for (int i = 0; i < 11; ++i)
        f.addKey(letters[i], keyNames[i]);
    f.addKey('T', "v");
    f.addNode(0, -1, 11, "", 16);             // 0 root, named by its class
    f.addNode(0, 0, 0, "null", 0);            // 1 string "null"
    f.addNode(0, 1, 0, "null", 0);            // 2 number "null"
    f.addNode(0, 2, 0, "0abc", 0);            // 3 'O' starting with '0'
    f.addNode(0, 3, 0, "false", 0);           // 4 'P' "false"
    f.addNode(0, 4, 0, "null", 0);            // 5 'P' "null"
    f.addNode(0, 5, 0, "1", 0);               // 6 'P' "1"
    f.addNode(0, 6, 5, "", 12 * 16);          // 7 list of five
    f.addNode(0, 7, 0, "7", 0);               // 8 letter 'Z'
    f.addNode(0, 8, 0, "8", 0);               // 9 letter 'M'
    f.addNode(0, 9, 0, "", 0xFFFFFFF0u);      // 10 object, no children whatever the offset
    f.addNode(0, 10, 0, "text", 0);           // 11 plain string
    f.addNode(1, -1, 1, "", 17 * 16);         // 12 list[0] object named by its class
    f.addNode(1, -1, 0, "named", 0);          // 13 list[1] object named by its value
    f.addNode(-1, -1, 0, "inner", 0);         // 14 list[2] array
    // This class-less keyed node gets its name text from the child field, which is why that field
    // holds the offset of "elem".
    f.addNode(-1, 0, 1, "0", f.text("elem")); // 15 list[3] unkeyed boolean
    f.addNode(-1, 0, 5, "null", 0);           // 16 list[4] unkeyed string "null"
    // Key index 0 under class 1 resolves from Item's key offset 88 to the key "v".
    f.addNode(1, 0, 0, "5", 0);               // 17 Item.v
    return f.bytes();
}

TEST(CocoLoader, KindsNamesAndValuesOfAHandMadeFile)
{
    const std::string bytes = handMadeFile();
    CocoLoader loader;
    ASSERT_TRUE(loader.ReadCocoBinBuff(bytes.data(), bytes.size()));
    stExpCocoNode* root = loader.GetRootNode();
    EXPECT_EQ(3, root->GetType(&loader));
    EXPECT_STREQ("Root", root->GetName(&loader));
    ASSERT_EQ(11, root->GetChildNum());
    stExpCocoNode* m = root->GetChildArray(&loader);

    // Each expected type equals the key's letter code minus 78: 'S' 83 gives 5, 'Z' 90 gives 12,
    // 'M' 77 gives -1. 'O' gives 1 even for "0abc", and every 'P' gives 2 whatever the text. Under
    // 'T', "null" stays "null", while under 'S' it reads "".
    struct Case
    {
        int index;
        int type;
        const char* name;
        const char* value;
    } cases[] = {
        {0, 5, "str", ""},    {1, 6, "num", "null"}, {2, 1, "b1", "0abc"},     {3, 2, "b2", "false"},
        {4, 2, "b3", "null"}, {5, 2, "b4", "1"},     {6, 4, "list", ""},       {7, 'Z' - 78, "odd", "7"},
        {8, -1, "low", "8"},  {9, 3, "obj", ""},     {10, 5, "plain", "text"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type, m[c.index].GetType(&loader));
        EXPECT_STREQ(c.name, m[c.index].GetName(&loader));
        EXPECT_STREQ(c.value, m[c.index].GetValue(&loader));
    }
    // The "null" string was emptied in the body itself: later reads see "".
    EXPECT_STREQ("", m[0].GetValue(&loader));
    // A child count of 0 means obj's far child offset is never followed.
    EXPECT_EQ(0, m[9].GetChildNum());

    ASSERT_EQ(5, m[6].GetChildNum());
    stExpCocoNode* items = m[6].GetChildArray(&loader);
    // Class 1 with children reads as an object named by its class. Class 1 without children is
    // named by its value, and the class-less node 14 reads as an array named "inner".
    EXPECT_EQ(3, items[0].GetType(&loader));
    EXPECT_STREQ("Item", items[0].GetName(&loader));
    ASSERT_EQ(1, items[0].GetChildNum());
    EXPECT_STREQ("v", items[0].GetChildArray(&loader)[0].GetName(&loader));
    EXPECT_STREQ("5", items[0].GetChildArray(&loader)[0].GetValue(&loader));
    EXPECT_STREQ("named", items[1].GetName(&loader));
    EXPECT_EQ(4, items[2].GetType(&loader));
    EXPECT_STREQ("inner", items[2].GetName(&loader));
    EXPECT_EQ(1, items[3].GetType(&loader));
    EXPECT_STREQ("elem", items[3].GetName(&loader));
    EXPECT_EQ(5, items[4].GetType(&loader));
    EXPECT_STREQ("", items[4].GetValue(&loader));
}

TEST(CocoLoader, SecondFileIsIgnored)
{
    // Once a root exists, later reads return true and leave it unchanged. This holds even for a
    // 5-byte buffer, which a fresh loader refuses as shorter than the 88-byte header.
    const std::string first = handMadeFile();
    const std::string second = readFile(fixturePath("ui_sample.csb"));
    CocoLoader loader;
    EXPECT_EQ(nullptr, loader.GetRootNode());
    ASSERT_TRUE(loader.ReadCocoBinBuff(first.data(), first.size()));
    stExpCocoNode* root = loader.GetRootNode();
    EXPECT_TRUE(loader.ReadCocoBinBuff(second.data(), second.size()));
    EXPECT_TRUE(loader.ReadCocoBinBuff("short", 5));
    EXPECT_EQ(root, loader.GetRootNode());
    EXPECT_STREQ("Root", root->GetName(&loader));
}

TEST(CocoLoader, NodesOutliveTheFileBytes)
{
    // The input is freed before the walk, so this passes only if the nodes do not refer to the
    // input bytes.
    auto bytes = std::make_unique<std::string>(readFile(fixturePath("ui_sample_z.csb")));
    CocoLoader loader;
    ASSERT_TRUE(loader.ReadCocoBinBuff(bytes->data(), bytes->size()));
    const size_t size = bytes->size();
    bytes.reset();
    EXPECT_GT(size, 0u);
    CocoWalkLimit limit(loader, "test");
    // The compressed fixture holds 56 nodes, and a full walk stays within the limit.
    EXPECT_EQ(56u, walkAll(loader, loader.GetRootNode(), limit));
    EXPECT_FALSE(limit.stopped());
    EXPECT_STREQ("1.2.0.0", loader.GetRootNode()->GetChildArray(&loader)[1].GetValue(&loader));
}

// Offsets of the records of the plain fixture, read from its own header.
struct Layout
{
    // Area offsets are counted from the body's start, taken from the same header fields
    // HandFile::bytes writes.
    uint32_t body, keys, nodes, strings;
};
Layout layoutOf(const std::string& f) { return {getU32(f, 64), getU32(f, 76), getU32(f, 80), getU32(f, 84)}; }
// The record's file offset is the 88-byte header plus the node area offset plus 16 bytes per node.
// Index 0 is the root, and 1 is its first child.
size_t nodeAt(const Layout& l, size_t index) { return 88 + l.nodes + 16 * index; }

enum class Outcome
{
    Refused,
    RootIsNull,     // read, and the root reads as a null node
    FirstChildNull, // read, and the root's first child reads as a null node
    WalkStopped,    // read, and the walk limit stopped a cycle
    TextsEmpty,     // read, and the root's first member has an empty name
    ReadSafely,     // read: what it holds is noise, walked without reading outside the body
};

struct Malformed
{
    const char* name;
    bool compressed;
    // breakIt damages a fresh copy of the fixture. The compressed cases ignore the layout, which
    // describes the plain fixture.
    std::function<void(std::string&, const Layout&)> breakIt;
    Outcome outcome;
};

TEST(CocoLoader, MalformedFilesAreRefusedOrReadAsNullNodes)
{
    const std::vector<Malformed> cases = {
        {"empty", false, [](std::string& f, const Layout&) { f.clear(); }, Outcome::Refused},
        {"87 bytes", false, [](std::string& f, const Layout&) { f.resize(87); }, Outcome::Refused},
        {"header only", false, [](std::string& f, const Layout&) { f.resize(88); }, Outcome::Refused},
        {"cut at the key area", false, [](std::string& f, const Layout& l) { f.resize(88 + l.keys); },
         Outcome::Refused},
        {"cut at the node area", false, [](std::string& f, const Layout& l) { f.resize(88 + l.nodes); },
         Outcome::Refused},
        {"cut at the string area", false, [](std::string& f, const Layout& l) { f.resize(88 + l.strings); },
         Outcome::Refused},
        {"last byte cut", false, [](std::string& f, const Layout&) { f.pop_back(); }, Outcome::Refused},
        {"body size 0", false, [](std::string& f, const Layout&) { putU32(f, 64, 0); }, Outcome::Refused},
        {"body size over 50 MiB", false, [](std::string& f, const Layout&) { putU32(f, 64, (50u << 20) + 1); },
         Outcome::Refused},
        {"body size one past the file", false, [](std::string& f, const Layout& l) { putU32(f, 64, l.body + 1); },
         Outcome::Refused},
        {"body size 0xFFFFFFFF", false, [](std::string& f, const Layout&) { putU32(f, 64, 0xFFFFFFFFu); },
         Outcome::Refused},
        {"key area past the body", false, [](std::string& f, const Layout& l) { putU32(f, 76, l.body + 1); },
         Outcome::Refused},
        {"node area past the body", false, [](std::string& f, const Layout& l) { putU32(f, 80, l.body - 15); },
         Outcome::Refused},
        {"node area 0xFFFFFFF8", false, [](std::string& f, const Layout&) { putU32(f, 80, 0xFFFFFFF8u); },
         Outcome::Refused},
        {"string area past the body", false, [](std::string& f, const Layout& l) { putU32(f, 84, l.body + 1); },
         Outcome::Refused},
        {"body cut to the string area", false, [](std::string& f, const Layout& l) { putU32(f, 64, l.strings); },
         Outcome::TextsEmpty},
        {"string area at the body's end", false, [](std::string& f, const Layout& l) { putU32(f, 84, l.body); },
         Outcome::TextsEmpty},
        {"compressed size past the end", true,
         [](std::string& f, const Layout&) { putU32(f, 68, static_cast<uint32_t>(f.size() - 88 + 1)); },
         Outcome::Refused},
        {"compressed stream cut", true,
         [](std::string& f, const Layout&) {
             // Halves the compressed length at 68 and cuts the file to match, so the sizes agree
             // but the stream ends early.
             putU32(f, 68, getU32(f, 68) / 2);
             f.resize(88 + getU32(f, 68));
         },
         Outcome::Refused},
        {"compressed stream corrupt", true,
         [](std::string& f, const Layout&) {
             // Offsets 100 and 101 lie 12 bytes into the stream that follows the 88-byte header.
             f[100] ^= 0x5a;
             f[101] ^= 0x33;
         },
         Outcome::Refused},
        {"inflates shorter than declared", true,
         [](std::string& f, const Layout&) { putU32(f, 64, getU32(f, 64) + 1); }, Outcome::Refused},
        {"inflates longer than declared", true, [](std::string& f, const Layout&) { putU32(f, 64, getU32(f, 64) - 1); },
         Outcome::Refused},
        {"root class index out of range", false,
         [](std::string& f, const Layout& l) { putI16(f, nodeAt(l, 0), 0x7fff); }, Outcome::RootIsNull},
        {"root class index just past the class area", false,
         [](std::string& f, const Layout& l) { putI16(f, nodeAt(l, 0), static_cast<int16_t>(l.body / 12)); },
         Outcome::RootIsNull},
        {"member key index out of range", false,
         [](std::string& f, const Layout& l) { putI16(f, nodeAt(l, 1) + 2, 0x7fff); }, Outcome::FirstChildNull},
        {"class key offset past the body", false, [](std::string& f, const Layout&) { putU32(f, 88 + 8, 0xFFFFFFF0u); },
         Outcome::FirstChildNull},
        {"children point at the root", false, [](std::string& f, const Layout& l) { putU32(f, nodeAt(l, 0) + 12, 0); },
         Outcome::WalkStopped},
        {"255 children point at the root", false,
         [](std::string& f, const Layout& l) {
             // Unlike the single-record cycle above, a count of 255 starting at the root is
             // expected to make the first child read as a null node.
             f[nodeAt(l, 0) + 4] = static_cast<char>(255);
             putU32(f, nodeAt(l, 0) + 12, 0);
         },
         Outcome::FirstChildNull},
        {"255 children past the end", false,
         [](std::string& f, const Layout& l) { f[nodeAt(l, 0) + 4] = static_cast<char>(255); },
         Outcome::FirstChildNull},
        {"child offset 0xFFFFFFFF", false,
         [](std::string& f, const Layout& l) { putU32(f, nodeAt(l, 0) + 12, 0xFFFFFFFFu); }, Outcome::FirstChildNull},
        {"text offsets past the body", false,
         [](std::string& f, const Layout& l) {
             // Sets the name offset of every key record, stepping 8 bytes from the key area to the
             // node area; all names should then read empty.
             for (size_t at = 88 + l.keys; at < 88 + l.nodes; at += 8)
                 putU32(f, at + 4, 0xFFFFFFF0u);
         },
         Outcome::TextsEmpty},
        {"node area over the string area", false, [](std::string& f, const Layout& l) { putU32(f, 80, l.strings); },
         Outcome::ReadSafely},
    };
    const std::string plain = readFile(fixturePath("ui_sample.csb"));
    const std::string compressed = readFile(fixturePath("ui_sample_z.csb"));
    const Layout layout = layoutOf(plain);
    // A missing or empty fixture would make every layout-based case meaningless, so it stops here.
    ASSERT_GT(layout.body, 0u);

    for (const Malformed& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string file = c.compressed ? compressed : plain;
        c.breakIt(file, layout);
        // An exact-size heap copy, so that any read past the end is caught under ASan.
        std::unique_ptr<char[]> exact(new char[file.size() + 1]);
        std::memcpy(exact.get(), file.data(), file.size());
        CocoLoader loader;
        // An empty file is passed as nullptr with size 0.
        const bool read = loader.ReadCocoBinBuff(file.empty() ? nullptr : exact.get(), file.size());
        // The copy is freed at once, so the walk below touches only memory the loader holds.
        exact.reset();
        if (c.outcome == Outcome::Refused)
        {
            EXPECT_FALSE(read);
            EXPECT_EQ(nullptr, loader.GetRootNode());
            continue;
        }
        ASSERT_TRUE(read);
        stExpCocoNode* root = loader.GetRootNode();
        CocoWalkLimit limit(loader, "test");
        // Every accepted file is walked in full before its outcome is checked, so any out-of-body
        // read shows up whatever the expected outcome.
        walkAll(loader, root, limit);
        stExpCocoNode* first = root->GetChildArray(&loader);
        switch (c.outcome)
        {
        case Outcome::RootIsNull:
            EXPECT_EQ(0, root->GetType(&loader));
            EXPECT_STREQ("", root->GetName(&loader));
            EXPECT_STREQ("", root->GetValue(&loader));
            // Even a null root yields a child array whose first entry reports no children.
            EXPECT_EQ(0, first->GetChildNum());
            break;
        case Outcome::FirstChildNull:
            EXPECT_EQ(3, root->GetType(&loader));
            EXPECT_EQ(0, first->GetType(&loader));
            EXPECT_STREQ("", first->GetName(&loader));
            EXPECT_EQ(0, first->GetChildNum());
            break;
        case Outcome::WalkStopped:
            EXPECT_TRUE(limit.stopped());
            break;
        case Outcome::TextsEmpty:
            EXPECT_STREQ("", first->GetName(&loader));
            break;
        case Outcome::Refused:
        // ReadSafely checks nothing beyond the full walk.
        case Outcome::ReadSafely:
            break;
        }
    }
}

TEST(CocoWalkLimit, StopsAtTheDepthCap)
{
    const std::string bytes = handMadeFile();
    CocoLoader loader;
    ASSERT_TRUE(loader.ReadCocoBinBuff(bytes.data(), bytes.size()));
    CocoWalkLimit limit(loader, "test");
    // Depth COCO_MAX_DEPTH is still allowed, but one deeper is refused and latches stopped, so
    // even depth 0 is refused afterwards.
    EXPECT_TRUE(limit.enter(COCO_MAX_DEPTH));
    EXPECT_FALSE(limit.enter(COCO_MAX_DEPTH + 1));
    EXPECT_TRUE(limit.stopped());
    EXPECT_FALSE(limit.enter(0));
}

} // namespace
