// Property lists to and from Value: XML and binary input, XML output.

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <map>
#include <plist/plist.h>

#include "FilesFixture.h"
#include "platform/linux/PropertyList.h"
#include "qwpack/QwPack.h"

using namespace tessera;
using files_test::captureLog;
using files_test::FilesTest;

namespace {

std::string xmlPlist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// The same list in the binary form.
std::string toBinary(const std::string& xml)
{
    plist_t root = nullptr;
    plist_from_memory(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    EXPECT_NE(root, nullptr) << xml;
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    plist_free(root);
    std::string out(bin, length);
    std::free(bin);
    EXPECT_EQ(out.rfind("bplist00", 0), 0u);
    return out;
}

// Type and value at once, so that a failure names both.
std::string describe(const Value& v)
{
    static const char* names[] = {"none", "byte",   "integer", "unsigned", "float",      "double",
                                  "bool", "string", "vector",  "map",      "int-key-map"};
    std::string out = names[static_cast<int>(v.getType())];
    switch (v.getType())
    {
    case Value::Type::VECTOR:
        out += "[";
        for (const Value& e : v.asValueVector())
            out += describe(e) + ",";
        return out + "]";
    case Value::Type::MAP:
    {
        std::map<std::string, std::string> sorted;
        for (const auto& e : v.asValueMap())
            sorted[e.first] = describe(e.second);
        out += "{";
        for (const auto& e : sorted)
            out += e.first + "=" + e.second + ",";
        return out + "}";
    }
    case Value::Type::NONE:
        return out;
    default:
        return out + ":" + v.asString();
    }
}

} // namespace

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
    ValueMap map;
    for (const auto& c : cases)
        map[c.key] = c.written;

    const std::string path = writable.file("all.plist");
    ASSERT_TRUE(fu->writeValueMapToFile(map, path));
    ASSERT_EQ(writable.read("all.plist").rfind("<?xml", 0), 0u) << "written as XML";
    const ValueMap back = fu->getValueMapFromFile(path);
    EXPECT_EQ(back.size(), map.size());
    for (const auto& c : cases)
    {
        auto it = back.find(c.key);
        ASSERT_NE(it, back.end()) << c.key;
        EXPECT_EQ(describe(it->second), describe(c.readBack)) << c.key;
    }

    // writeToFile is the same write.
    ASSERT_TRUE(fu->writeToFile(map, writable.file("same.plist")));
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile(writable.file("same.plist")))), describe(Value(back)));
}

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
    bundle.write("x.plist", xml);
    bundle.write("b.plist", toBinary(xml));
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile("x.plist"))), expected);
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile("b.plist"))), expected);
    const std::string bin = toBinary(xml);
    EXPECT_EQ(describe(Value(fu->getValueMapFromData(bin.data(), static_cast<int>(bin.size())))), expected);

    // Arrays at the top level, both forms.
    const std::string arrayXml = xmlPlist("<array><string>a</string><integer>5</integer><array/></array>");
    bundle.write("xa.plist", arrayXml);
    bundle.write("ba.plist", toBinary(arrayXml));
    for (const char* name : {"xa.plist", "ba.plist"})
        EXPECT_EQ(describe(Value(fu->getValueVectorFromFile(name))), "vector[string:a,integer:5,vector[],]") << name;
}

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
        bundle.write("case.plist", c.bytes);
        fu->purgeCachedEntries();
        captureLog([&] {
            if (c.bytes == array)
                EXPECT_TRUE(fu->getValueMapFromFile("case.plist").empty()) << c.what;
            else if (c.bytes == dict)
                EXPECT_TRUE(fu->getValueVectorFromFile("case.plist").empty()) << c.what;
            else
            {
                EXPECT_TRUE(fu->getValueMapFromFile("case.plist").empty()) << c.what;
                EXPECT_TRUE(fu->getValueVectorFromFile("case.plist").empty()) << c.what;
                EXPECT_TRUE(fu->getValueMapFromData(c.bytes.data(), static_cast<int>(c.bytes.size())).empty())
                    << c.what;
            }
        });
    }
    EXPECT_TRUE(fu->getValueMapFromFile("missing.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("missing.plist").empty());
}

TEST_F(FilesTest, PackedDictionariesReadButPackedArraysDoNot)
{
    const qwpack::Key key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const qwpack::Key salt = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    FileUtils::setResourceKey(key, 16);
    bundle.write("d.plist",
                 qwpack::packCompressedEncrypted(xmlPlist("<dict><key>k</key><string>v</string></dict>"), key, salt));
    bundle.write("a.plist", qwpack::packCompressed(xmlPlist("<array><string>v</string></array>")));
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile("d.plist"))), "map{k=string:v,}");
    EXPECT_TRUE(fu->getValueVectorFromFile("a.plist").empty());
}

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
        EXPECT_EQ(describe(Value(reread)), describe(Value(read))) << name;
    }

    // Doubles that are not whole numbers, or fit 32 bits, stay reals.
    ValueMap reals{{"half", Value(4294967296.5)}, {"small", Value(3.0)}, {"huge", Value(1e300)}};
    ASSERT_TRUE(fu->writeValueMapToFile(reals, writable.file("reals.plist")));
    EXPECT_EQ(writable.read("reals.plist").find("<integer>"), std::string::npos);
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile(writable.file("reals.plist")))), describe(Value(reals)));
}

TEST_F(FilesTest, WritingAMapDropsNullsButLeavesTheCallersMapAlone)
{
    ValueMap nested{{"keep", Value(1)}, {"drop", Value()}};
    ValueMap map{{"a", Value("x")},
                 {"null", Value()},
                 {"nested", Value(nested)},
                 {"list", Value(ValueVector{Value(1), Value(), Value(2)})}};
    const std::string before = describe(Value(map));

    ASSERT_TRUE(fu->writeValueMapToFile(map, writable.file("m.plist")));
    EXPECT_EQ(describe(Value(map)), before) << "the caller's map is unchanged";
    EXPECT_EQ(describe(Value(fu->getValueMapFromFile(writable.file("m.plist")))),
              "map{a=string:x,list=vector[integer:1,integer:2,],nested=map{keep=integer:1,},}");

    // Compaction itself works in place, nested levels included.
    fu->valueMapCompact(map);
    EXPECT_EQ(describe(Value(map)), "map{a=string:x,list=vector[integer:1,integer:2,],nested=map{keep=integer:1,},}");
}

TEST_F(FilesTest, PropertyListWritesReportFailure)
{
    ValueMapIntKey intKeys{{1, Value("one")}};
    const std::string good = writable.file("ok.plist");
    struct Case
    {
        const char* what;
        std::function<bool()> write;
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
        const std::string out = captureLog([&] { EXPECT_FALSE(c.write()) << c.what; });
        EXPECT_FALSE(out.empty()) << c.what << ": one log line";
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
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    ::closedir(dir);
    EXPECT_EQ(names, std::vector<std::string>{"ok.plist"});
}

TEST(PropertyListConversions, ObjectsAndValues)
{
    // Deep nesting in outside data stops converting instead of exhausting the stack.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    for (int i = 0; i < 5000; ++i)
        deep += "</array>";
    const std::string xml = xmlPlist("<dict><key>k</key>" + deep + "</dict>");
    const ValueMap map = platform::readPropertyListMap(xml.data(), xml.size());
    // Either the parser refuses it or the converter cuts it off; both leave a usable result.
    if (!map.empty())
    {
        EXPECT_EQ(map.at("k").getType(), Value::Type::VECTOR);
    }

    PlistObject object = convertCCValueToNSObject(Value(ValueVector{Value(1), Value("s")}));
    ASSERT_NE(object, nullptr);
    ValueVector vector;
    addNSObjectToCCVector(object, vector);
    ValueMap byKey;
    addNSObjectToCCMap("k", object, byKey);
    addNSObjectToCCMap("k", object, byKey);
    plist_free(static_cast<plist_t>(object));
    EXPECT_EQ(describe(Value(vector)), "vector[vector[integer:1,string:s,],]");
    EXPECT_EQ(describe(Value(byKey)), "map{k=vector[integer:1,string:s,],}");
    EXPECT_EQ(convertCCValueToNSObject(Value()), nullptr);
    EXPECT_EQ(convertCCValueToNSObject(Value(ValueMap{{"n", Value()}})), nullptr);
    EXPECT_TRUE(convertNSObjectToCCValue(nullptr).isNull());
}
