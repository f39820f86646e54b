// Property lists to and from Value: XML and binary input, XML output.

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <map>
#include <plist/plist.h>

#include "BinaryPlist.h"
#include "FilesFixture.h"
#include "platform/linux/PropertyList.h"
#include "platform/linux/PropertyListCheck.h"
#include "qwpack/QwPack.h"

using namespace tessera;
using namespace std::string_literals;
using files_test::BinaryPlist;
using files_test::captureLog;
using files_test::FilesTest;

namespace {

// Wraps `body` in the XML declaration and the plist root element. The body is inserted as it
// stands, with no escaping, so it must already be plist markup; NUL bytes in a `std::string` body
// survive into the text.
std::string xmlPlist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// The same list in the binary form.
std::string toBinary(const std::string& xml)
{
    plist_t root = nullptr;
    // libplist parses the XML into a tree, which is then re-encoded in binary. The size is passed
    // explicitly, so the text needs no terminator.
    plist_from_memory(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    EXPECT_NE(root, nullptr) << xml;
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    plist_free(root);
    // The bytes are copied out before the library's buffer is released with `std::free`, so the
    // returned string owns its own data.
    std::string out(bin, length);
    std::free(bin);
    // `rfind` with position 0 can only match at the start, so this checks that the output begins
    // with the binary magic `bplist00`.
    EXPECT_EQ(out.rfind("bplist00", 0), 0u);
    return out;
}

// Type and value at once, so that a failure names both.
std::string describe(const Value& v)
{
    // Indexed by the integer value of `Value::Type`, so the order here must follow the
    // enumerators' order.
    static const char* names[] = {"none", "byte",   "integer", "unsigned", "float",      "double",
                                  "bool", "string", "vector",  "map",      "int-key-map"};
    // The type name always comes first. Scalars then add ":" and their text, so a mismatch shows
    // both type and value, e.g. "integer:-42" against "double:-42.0000000000000000".
    std::string out = names[static_cast<int>(v.getType())];
    switch (v.getType())
    {
    case Value::Type::VECTOR:
        out += "[";
        // Each element is described recursively and followed by a comma, so even the last one has
        // a trailing comma: a vector holding 1 reads "vector[integer:1,]".
        for (const Value& e : v.asValueVector())
            out += describe(e) + ",";
        return out + "]";
    case Value::Type::MAP:
    {
        // Keys are copied into a `std::map` so the text comes out in sorted key order, whatever
        // order the `ValueMap` iterates in.
        std::map<std::string, std::string> sorted;
        for (const auto& e : v.asValueMap())
            sorted[e.first] = describe(e.second);
        out += "{";
        for (const auto& e : sorted)
            out += e.first + "=" + e.second + ",";
        return out + "}";
    }
    // A null value prints its type name alone, with no ":" part; this is why date and data entries
    // show as "none".
    case Value::Type::NONE:
        return out;
    default:
        // Every other type is printed through `asString`. The expected strings in these tests show
        // doubles printed with sixteen decimals, e.g. "double:3.5000000000000000".
        return out + ":" + v.asString();
    }
}

// `levels` arrays, each holding the next; the innermost holds the integer 7.
std::string nestedXml(int levels)
{
    // For levels 2 the body is "<array><array><integer>7</integer></array></array>", and
    // `vectorDepth` of the read result is 2.
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<array>";
    text += "<integer>7</integer>";
    for (int i = 0; i < levels; ++i)
        text += "</array>";
    return xmlPlist(text);
}

std::string nestedBinary(int levels)
{
    // Array `i` names object `i + 1` and the last object added is the integer, so object 0 is the
    // root. For levels 2: array{1}, array{2}, integer 7.
    BinaryPlist list;
    for (int i = 0; i < levels; ++i)
        list.array({i + 1});
    list.integer(7);
    return list.bytes(0);
}

// How many vectors are nested in the value, following the first element.
int vectorDepth(const ValueVector& vector)
{
    // The outer vector counts as level 1. Only the first element is followed, and the walk stops
    // at an empty vector or a non-vector element. For [[[7]]] the count goes 1, 2, 3, then stops
    // at the integer.
    int depth = 1;
    const ValueVector* v = &vector;
    while (!v->empty() && v->front().getType() == Value::Type::VECTOR)
    {
        v = &v->front().asValueVector();
        ++depth;
    }
    return depth;
}

} // namespace

// Writes one map holding a value of each kind to an XML file and reads it back. `readBack` is the
// value expected after the read, which can differ in type from what was written.
TEST_F(FilesTest, EveryValueKindRoundTripsThroughAnXmlFile)
{
    ValueMap inner;
    inner["deep"] = Value("yes");
    ValueVector list{Value(1), Value("two"), Value(3.5), Value(ValueVector{Value(false)})};
    struct Case
    {
        const char* key;
        Value written;
        Value readBack;
    } cases[] = {
        {"byte", Value(static_cast<unsigned char>(200)), Value(200)},
        {"int", Value(-123456), Value(-123456)},
        {"intMax", Value(INT32_MAX), Value(INT32_MAX)},
        {"unsignedSmall", Value(7u), Value(7)},
        {"unsignedLarge", Value(4000000000u), Value(4000000000u)},
        {"float", Value(1.5f), Value(1.5)},
        {"double", Value(0.1), Value(0.1)},
        {"doubleIntegral", Value(2.0), Value(2.0)},
        {"true", Value(true), Value(true)},
        {"false", Value(false), Value(false)},
        {"string", Value("héllo <&> \"w\""), Value("héllo <&> \"w\"")},
        {"emptyString", Value(""), Value("")},
        {"vector", Value(list), Value(list)},
        {"emptyVector", Value(ValueVector()), Value(ValueVector())},
        {"map", Value(inner), Value(inner)},
        {"emptyMap", Value(ValueMap()), Value(ValueMap())},
    };
    // Every key is distinct, so the map has exactly one entry per case.
    ValueMap map;
    for (const auto& c : cases)
        map[c.key] = c.written;

    const std::string path = writable.file("all.plist");
    ASSERT_TRUE(fu->writeValueMapToFile(map, path));
    // The file must start with the XML declaration, not the binary magic.
    ASSERT_EQ(writable.read("all.plist").rfind("<?xml", 0), 0u) << "written as XML";
    const ValueMap back = fu->getValueMapFromFile(path);
    // Equal sizes show that no entry was dropped or added on the way through the file.
    EXPECT_EQ(back.size(), map.size());
    for (const auto& c : cases)
    {
        auto it = back.find(c.key);
        ASSERT_NE(it, back.end()) << c.key;
        // Descriptions are compared rather than values, so a byte read back as integer, or a float
        // read back as double, is caught by its type name.
        EXPECT_EQ(describe(it->second), describe(c.readBack)) << c.key;
    }

    // writeToFile is the same write.
    ASSERT_TRUE(fu->writeToFile(map, writable.file("same.plist")));
    // The second file must read back exactly like the first.
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile(writable.file("same.plist")))), describe(Value(back)));
}

// One dictionary is stored as XML and as binary, and both forms, plus the binary bytes read from
// memory, must give the same description. Reals read as doubles; date and data read as none.
TEST_F(FilesTest, XmlAndBinaryListsReadAlike)
{
    const std::string body = "<dict>"
                             "<key>s</key><string>text</string>"
                             "<key>i</key><integer>-42</integer>"
                             "<key>r</key><real>3.25</real>"
                             "<key>t</key><true/><key>f</key><false/>"
                             "<key>a</key><array><integer>1</integer><dict><key>x</key><real>3.5</real></dict></array>"
                             "<key>d</key><dict><key>n</key><array><real>3.5</real></array></dict>"
                             "<key>date</key><date>2020-01-01T00:00:00Z</date>"
                             "<key>data</key><data>AAEC</data>"
                             "</dict>";
    const std::string expected = "map{"
                                 "a=vector[integer:1,map{x=double:3.5000000000000000,},],"
                                 "d=map{n=vector[double:3.5000000000000000,],},"
                                 "data=none,date=none,f=bool:false,i=integer:-42,"
                                 "r=double:3.2500000000000000,s=string:text,t=bool:true,}";
    const std::string xml = xmlPlist(body);
    // Files written through `bundle` are read by bare name below, while `writable` files are read
    // by the full path from `writable.file`.
    bundle.write("x.plist", xml);
    bundle.write("b.plist", toBinary(xml));
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile("x.plist"))), expected);
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile("b.plist"))), expected);
    const std::string bin = toBinary(xml);
    // Reading from memory goes through the same conversion as reading the binary file.
    EXPECT_EQ(describe(Value(fu->getValueMapFromData(bin.data(), static_cast<int>(bin.size())))), expected);

    // Arrays at the top level, both forms.
    const std::string arrayXml = xmlPlist("<array><string>a</string><integer>5</integer><array/></array>");
    bundle.write("xa.plist", arrayXml);
    bundle.write("ba.plist", toBinary(arrayXml));
    // The empty inner `<array/>` must come back as an empty vector, not be dropped.
    for (const char* name : {"xa.plist", "ba.plist"})
        EXPECT_EQ(describe(Value(fu->getValueVectorFromFile(name))), "vector[string:a,integer:5,vector[],]") << name;
}

// Each damaged or wrongly shaped input must read as an empty container rather than a partial one.
// A file that does not exist reads as empty too.
TEST_F(FilesTest, WrongShapesAndDamagedListsReadAsEmpty)
{
    const std::string array = xmlPlist("<array><integer>1</integer></array>");
    const std::string dict = xmlPlist("<dict><key>k</key><integer>1</integer></dict>");
    const std::string binary = toBinary(dict);
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"array read as a map", array},
        {"dictionary read as a vector", dict},
        {"not a list", "hello"},
        {"cut XML", dict.substr(0, dict.size() / 2)},
        {"cut binary", binary.substr(0, binary.size() - 9)},
        {"binary header only", "bplist00"},
        {"empty", ""},
    };
    fu->setPopupNotify(false);
    for (const auto& c : cases)
    {
        // Every case reuses the same file name, so the cache is purged before each read to make
        // sure the new bytes are read.
        bundle.write("case.plist", c.bytes);
        fu->purgeCachedEntries();
        // The reads run inside `captureLog`, which collects whatever they log while the bad inputs
        // are parsed.
        captureLog([&] {
            // A well-formed list is only read in the shape it does not have, because the matching
            // read would succeed.
            if (c.bytes == array)
                EXPECT_TRUE(fu->getValueMapFromFile("case.plist").empty()) << c.what;
            else if (c.bytes == dict)
                EXPECT_TRUE(fu->getValueVectorFromFile("case.plist").empty()) << c.what;
            else
            {
                // Input that is no list at all must fail as a map, as a vector and from memory
                // alike.
                EXPECT_TRUE(fu->getValueMapFromFile("case.plist").empty()) << c.what;
                EXPECT_TRUE(fu->getValueVectorFromFile("case.plist").empty()) << c.what;
                EXPECT_TRUE(fu->getValueMapFromData(c.bytes.data(), static_cast<int>(c.bytes.size())).empty())
                    << c.what;
            }
        });
    }
    // A missing file also gives empty results for both shapes.
    EXPECT_TRUE(fu->getValueMapFromFile("missing.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("missing.plist").empty());
}

TEST_F(FilesTest, PackedDictionariesReadButPackedArraysDoNot)
{
    // A 16-byte key and salt are used. The key is registered with `FileUtils` before any read, so
    // the encrypted dictionary can be unpacked.
    const qwpack::Key key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const qwpack::Key salt = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    FileUtils::setResourceKey(key, 16);
    bundle.write("d.plist",
                 qwpack::packCompressedEncrypted(xmlPlist("<dict><key>k</key><string>v</string></dict>"), key, salt));
    bundle.write("a.plist", qwpack::packCompressed(xmlPlist("<array><string>v</string></array>")));
    // The packed, encrypted dictionary reads back in full.
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile("d.plist"))), "map{k=string:v,}");
    // The array, packed only with compression, must read as an empty vector.
    EXPECT_TRUE(fu->getValueVectorFromFile("a.plist").empty());
}

// Integers that fit a signed 32-bit value read as integer. Those above INT32_MAX up to UINT32_MAX
// read as unsigned. Anything else reads as a double, e.g. 4294967296 (2^32) and -2147483649;
// 9007199254740992 is 2^53.
TEST_F(FilesTest, SixtyFourBitIntegersKeepTheirValue)
{
    struct Case
    {
        const char* text;
        std::string readAs;
    } cases[] = {
        {"2147483647", "integer:2147483647"},
        {"2147483648", "unsigned:2147483648"},
        {"4294967295", "unsigned:4294967295"},
        {"-2147483648", "integer:-2147483648"},
        {"4294967296", "double:4294967296.0000000000000000"},
        {"-2147483649", "double:-2147483649.0000000000000000"},
        {"1700000000123", "double:1700000000123.0000000000000000"},
        {"-9007199254740992", "double:-9007199254740992.0000000000000000"},
        {"9007199254740992", "double:9007199254740992.0000000000000000"},
    };
    std::string body = "<dict>";
    for (const auto& c : cases)
        body += std::string("<key>") + c.text + "</key><integer>" + c.text + "</integer>";
    body += "</dict>";
    const std::string xml = xmlPlist(body);
    bundle.write("n.plist", xml);
    bundle.write("nb.plist", toBinary(xml));

    for (const char* name : {"n.plist", "nb.plist"})
    {
        const ValueMap read = fu->getValueMapFromFile(name);
        for (const auto& c : cases)
        {
            auto it = read.find(c.text);
            ASSERT_NE(it, read.end()) << c.text;
            EXPECT_EQ(describe(it->second), c.readAs) << name << " " << c.text;
        }

        // Written back, every number is still an integer of the same value.
        ASSERT_TRUE(fu->writeValueMapToFile(read, writable.file("again.plist")));
        const std::string again = writable.read("again.plist");
        for (const auto& c : cases)
            EXPECT_NE(again.find(std::string("<integer>") + c.text + "</integer>"), std::string::npos)
                << name << " " << c.text;
        const ValueMap reread = fu->getValueMapFromFile(writable.file("again.plist"));
        // Reading the rewritten file gives the same types and values as the first read.
        EXPECT_EQ(describe(Value(reread)), describe(Value(read))) << name;
    }

    // Doubles that are not whole numbers, or fit 32 bits, stay reals.
    ValueMap reals{{"half", Value(4294967296.5)}, {"small", Value(3.0)}, {"huge", Value(1e300)}};
    ASSERT_TRUE(fu->writeValueMapToFile(reals, writable.file("reals.plist")));
    EXPECT_EQ(writable.read("reals.plist").find("<integer>"), std::string::npos);
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile(writable.file("reals.plist")))), describe(Value(reals)));
}

// Null values are dropped at every level when a map is written, including inside nested maps and
// vectors. The caller's map is not changed by the write.
TEST_F(FilesTest, WritingAMapDropsNullsButLeavesTheCallersMapAlone)
{
    ValueMap nested{{"keep", Value(1)}, {"drop", Value()}};
    ValueMap map{{"a", Value("x")},
                 {"null", Value()},
                 {"nested", Value(nested)},
                 {"list", Value(ValueVector{Value(1), Value(), Value(2)})}};
    // The description is taken before the write so any change to `map` made by the write shows up.
    const std::string before = describe(Value(map));

    ASSERT_TRUE(fu->writeValueMapToFile(map, writable.file("m.plist")));
    EXPECT_EQ(describe(Value(map)), before) << "the caller's map is unchanged";
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile(writable.file("m.plist")))),
              "map{a=string:x,list=vector[integer:1,integer:2,],nested=map{keep=integer:1,},}");

    // Compaction itself works in place, nested levels included.
    fu->valueMapCompact(map);
    EXPECT_EQ(describe(Value(map)), "map{a=string:x,list=vector[integer:1,integer:2,],nested=map{keep=integer:1,},}");
}

// Each failing write must return false, log something, and leave no file at the target path.
TEST_F(FilesTest, PropertyListWritesReportFailure)
{
    ValueMapIntKey intKeys{{1, Value("one")}};
    const std::string good = writable.file("ok.plist");
    struct Case
    {
        const char* what;
        std::function<bool()> write;
        // The path is checked after each case; for the first three cases it is the shared `good`
        // path.
        std::string path; // must not exist afterwards
    } cases[] = {
        {"vector holding a null",
         [&] {
             return fu->writeValueVectorToFile({Value(1), Value()}, good);
         },
         good},
        {"vector holding an int-keyed map", [&] { return fu->writeValueVectorToFile({Value(intKeys)}, good); }, good},
        {"map holding an int-keyed map",
         [&] {
             return fu->writeValueMapToFile({{"k", Value(intKeys)}}, good);
         },
         good},
        {"map into a missing folder",
         [&] {
             return fu->writeValueMapToFile({{"k", Value(1)}}, writable.file("no/dir/m.plist"));
         },
         writable.file("no/dir/m.plist")},
        {"vector into a missing folder",
         [&] { return fu->writeValueVectorToFile({Value(1)}, writable.file("no/dir/v.plist")); },
         writable.file("no/dir/v.plist")},
    };
    for (const auto& c : cases)
    {
        // `captureLog` returns the text logged while the lambda runs.
        const std::string out = captureLog([&] { EXPECT_FALSE(c.write()) << c.what; });
        EXPECT_FALSE(out.empty()) << c.what << ": one log line";
        // Covers both the rejected contents and the target folders that were never created.
        EXPECT_FALSE(fu->isFileExist(c.path)) << c.what;
    }

    // A vector that can be written reads back in order.
    ValueVector vector{Value("a"), Value(2), Value(ValueMap{{"k", Value(true)}})};
    ASSERT_TRUE(fu->writeValueVectorToFile(vector, good));
    EXPECT_EQ(describe(Value(fu->getValueVectorFromFile(good))), describe(Value(vector)));

    // A failed rewrite leaves the earlier file whole, and no temporary behind.
    EXPECT_FALSE(captureLog([&] { EXPECT_FALSE(fu->writeValueVectorToFile({Value()}, good)); }).empty());
    EXPECT_EQ(describe(Value(fu->getValueVectorFromFile(good))), describe(Value(vector)));
    DIR* dir = ::opendir(writable.path().c_str());
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    // Names starting with '.' are skipped, which leaves out "." and "..".
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    ::closedir(dir);
    // Only the earlier file may remain. Any leftover temporary file, or a "no" folder from the
    // earlier cases, would make this fail.
    EXPECT_EQ(names, std::vector<std::string>{"ok.plist"});
}

TEST(PropertyListConversions, ObjectsAndValues)
{
    // The vector holding 1 and "s" becomes one list object. Both additions below convert that same
    // object.
    PlistObject object = convertCCValueToNSObject(Value(ValueVector{Value(1), Value("s")}));
    ASSERT_NE(object, nullptr);
    ValueVector vector;
    addNSObjectToCCVector(object, vector);
    ValueMap byKey;
    addNSObjectToCCMap("k", object, byKey);
    // Adding under the same key twice leaves a single entry, as the expected "map{k=...}" shows.
    addNSObjectToCCMap("k", object, byKey);
    // The object is freed before the results are described, so the vector and map must hold their
    // own converted values.
    plist_free(static_cast<plist_t>(object));
    EXPECT_EQ(describe(Value(vector)), "vector[vector[integer:1,string:s,],]");
    EXPECT_EQ(describe(Value(byKey)), "map{k=vector[integer:1,string:s,],}");
    // A null value has no list form. A map holding a null also gives no object at all, rather than
    // one with the null left out.
    EXPECT_EQ(convertCCValueToNSObject(Value()), nullptr);
    EXPECT_EQ(convertCCValueToNSObject(Value(ValueMap{{"n", Value()}})), nullptr);
    EXPECT_TRUE(convertNSObjectToCCValue(nullptr).isNull());
}

// The library aborts the process when asked for a string whose stored length disagrees with its
// text (a NUL inside). Such text is cut at the NUL, in both forms, for keys and for values.
TEST(PropertyListHostileInput, NulCharactersCutStringsAndKeys)
{
    BinaryPlist values;
    // The same string object is used as the value for both "a" and "d", so it is converted twice.
    const int shared = values.utf16(u"x\u00e9\0y"s);
    const std::vector<int> valueKeys{values.ascii("a"), values.ascii("b"), values.ascii("c"), values.ascii("d")};
    // The `s` suffix keeps the NUL inside each literal. The UTF-16 value starting with NUL must
    // read as an empty string.
    const std::vector<int> valueValues{shared, values.ascii("p\0q"s), values.utf16(u"\0z"s), shared};
    const int valuesRoot = values.dict(valueKeys, valueValues);
    BinaryPlist keys;
    const std::vector<int> keyKeys{keys.utf16(u"k\u00e9\0tail"s), keys.ascii("m\0n"s)};
    const std::vector<int> keyValues{keys.ascii("one"), keys.integer(2)};
    const int keysRoot = keys.dict(keyKeys, keyValues);
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"XML value", xmlPlist("<dict><key>k</key><string>x\0y</string></dict>"s), "map{k=string:x,}"},
        {"XML key", xmlPlist("<dict><key>a\0b</key><string>v</string></dict>"s), "map{a=string:v,}"},
        {"XML, the rest of the text goes",
         xmlPlist("<dict><key>k</key><string>x\0 &lt;y&gt;</string><key>j</key><string>ok</string></dict>"s),
         "map{j=string:ok,k=string:x,}"},
        {"binary values (UTF-16, ASCII, at the start, one string named twice)", values.bytes(valuesRoot),
         "map{a=string:x\u00e9,b=string:p,c=string:,d=string:x\u00e9,}"},
        {"binary keys", keys.bytes(keysRoot), "map{k\u00e9=string:one,m=integer:2,}"},
    };
    for (const auto& c : cases)
    {
        // The pointer and length are passed together, so embedded NULs in `bytes` reach the
        // reader.
        const ValueMap map = platform::readPropertyListMap(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(describe(Value(map)), c.expected) << c.what;
    }

    // Arrays and the library's own objects read the same way.
    BinaryPlist array;
    const int element = array.utf16(u"s\0t"s);
    const std::string bytes = array.bytes(array.array({element}));
    EXPECT_EQ(describe(Value(platform::readPropertyListVector(bytes.data(), bytes.size()))), "vector[string:s,]");

    // Written strings and keys end at a NUL too, so what is written reads back the same.
    ValueMap written{{"w\0x"s, Value("v\0w"s)}};
    std::string xml;
    ASSERT_TRUE(platform::propertyListXml(written, &xml));
    EXPECT_EQ(describe(Value(platform::readPropertyListMap(xml.data(), xml.size()))), "map{w=string:v,}");
}

// The library reads binary lists and frees every list recursively: nesting is checked first.
TEST(PropertyListHostileInput, NestingBeyondTheCapIsRefusedBeforeParsing)
{
    // The refusal message this test expects names a depth of 256.
    const int cap = platform::kMaxPropertyListDepth;
    struct Case
    {
        const char* what;
        std::string bytes;
        // Otherwise this is the depth that `vectorDepth` must measure on the result.
        int depth; // 0: refused
    } cases[] = {
        {"XML at the cap", nestedXml(cap), cap},         {"XML one beyond", nestedXml(cap + 1), 0},
        {"XML 200,000 levels", nestedXml(200000), 0},    {"binary at the cap", nestedBinary(cap), cap},
        {"binary one beyond", nestedBinary(cap + 1), 0}, {"binary 200,000 levels", nestedBinary(200000), 0},
    };
    for (const auto& c : cases)
    {
        ValueVector vector;
        const std::string out =
            captureLog([&] { vector = platform::readPropertyListVector(c.bytes.data(), c.bytes.size()); });
        // A refused input gives an empty vector and logs the refusal message.
        if (c.depth == 0)
        {
            EXPECT_TRUE(vector.empty()) << c.what;
            EXPECT_NE(out.find("property list refused: nested deeper than 256"), std::string::npos) << c.what;
        }
        else
        {
            ASSERT_FALSE(vector.empty()) << c.what;
            EXPECT_EQ(vectorDepth(vector), c.depth) << c.what;
            // A list at the cap reads with nothing logged at all.
            EXPECT_EQ(out, "") << c.what;
        }
    }

    // Dictionaries count as levels as well; a closing tag inside a comment closes nothing.
    auto dicts = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "<dict><key>k</key><!-- </dict> -->";
        text += "<true/>";
        for (int i = 0; i < levels; ++i)
            text += "</dict>";
        return xmlPlist(text);
    };
    const std::string atCap = dicts(cap);
    // Exactly `cap` nested dictionaries still read.
    EXPECT_FALSE(platform::readPropertyListMap(atCap.data(), atCap.size()).empty());
    const std::string beyond = dicts(cap + 1);
    const std::string out =
        captureLog([&] { EXPECT_TRUE(platform::readPropertyListMap(beyond.data(), beyond.size()).empty()); });
    EXPECT_NE(out.find("nested deeper than"), std::string::npos);

    // A binary container holding itself, and 64 levels each naming the next twice (2^64 objects
    // once expanded), are refused as well.
    BinaryPlist cycle;
    cycle.array({0});
    BinaryPlist shared;
    // Array `i` names object `i + 1` twice and object 64 is the integer. Expanding every reference
    // would give 2^64 leaves.
    for (int i = 0; i < 64; ++i)
        shared.array({i + 1, i + 1});
    shared.integer(1);
    for (const std::string& bytes : {cycle.bytes(0), shared.bytes(0)})
        captureLog([&] { EXPECT_TRUE(platform::readPropertyListVector(bytes.data(), bytes.size()).empty()); });
}

TEST(PropertyListHostileInput, ValuesNestedBeyondTheCapHaveNoListForm)
{
    const int cap = platform::kMaxPropertyListDepth;
    // `nested(n)` wraps the integer 1 in `n` vectors, so `nested(cap).asValueVector()` is an outer
    // vector of depth `cap` as `vectorDepth` counts.
    auto nested = [](int levels) {
        Value v(1);
        for (int i = 0; i < levels; ++i)
            v = Value(ValueVector{v});
        return v;
    };
    std::string xml;
    ASSERT_TRUE(platform::propertyListXml(nested(cap).asValueVector(), &xml));
    // What is written at the cap reads back at the same depth.
    EXPECT_EQ(vectorDepth(platform::readPropertyListVector(xml.data(), xml.size())), cap);
    // One level more and the XML write returns false.
    EXPECT_FALSE(platform::propertyListXml(nested(cap + 1).asValueVector(), &xml));
    // One level more and the conversion to a library object gives nullptr.
    EXPECT_EQ(convertCCValueToNSObject(nested(cap + 1)), nullptr);
}
