// Saved settings: typed values, persistence across a restart and the older XML file.

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "BinaryPlist.h"
#include "FilesFixture.h"
#include "platform/UserDefault.h"
#include "platform/StandardUserDefaults.h"

using namespace tessera;
using files_test::captureLog;
using namespace std::string_literals;

namespace {

// Each test gets its own caches folder for the older XML file, and both singletons are torn down
// around it, so no value carries over from another test.
class UserDefaultTest : public files_test::FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // The caches path is set before getInstance, so the new instance looks for UserDefault.xml
        // in this test's folder.
        platform::setCachesPath(caches.path());
        // Both destroyInstance and reset are needed to drop what a previous test left in memory;
        // TearDown and restart use the same pair.
        UserDefault::destroyInstance();
        platform::StandardUserDefaults::reset();
        ud = UserDefault::getInstance();
    }

    void TearDown() override
    {
        UserDefault::destroyInstance();
        platform::StandardUserDefaults::reset();
        FilesTest::TearDown();
    }

    // What a new process would see: the settings read back from their file.
    void restart()
    {
        // Dropping both the instance and StandardUserDefaults makes the next getInstance read the
        // plist back from disk, as a new process would.
        UserDefault::destroyInstance();
        platform::StandardUserDefaults::reset();
        ud = UserDefault::getInstance();
    }

    // Wraps the children in the root element of the older file, with its XML declaration.
    void writeXml(const std::string& children)
    {
        caches.write("UserDefault.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>" + children +
                                            "</userDefaultRoot>\n");
    }

    std::string xml() const { return caches.read("UserDefault.xml"); }

    // The size is passed explicitly, so bytes after an embedded NUL are copied too.
    static Data bytes(const std::string& s)
    {
        Data d;
        d.copy(reinterpret_cast<const unsigned char*>(s.data()), static_cast<ssize_t>(s.size()));
        return d;
    }

    static std::string text(const Data& d)
    {
        // Reads getSize bytes, so a value holding NULs compares whole.
        return std::string(reinterpret_cast<const char*>(d.getBytes()), static_cast<size_t>(d.getSize()));
    }

    tessera_test::TempDir caches;
    UserDefault* ud = nullptr;
};

} // namespace

TEST_F(UserDefaultTest, TypedValuesDefaultsAndDeletion)
{
    // The XML path lies in the caches folder set in SetUp, and merely asking for the path does not
    // create the file.
    EXPECT_EQ(UserDefault::getXMLFilePath(), caches.file("UserDefault.xml"));
    EXPECT_FALSE(UserDefault::isXMLFileExist());

    // Each getter on a missing key answers its type's zero value, or the default when one is
    // given.
    EXPECT_FALSE(ud->getBoolForKey("b"));
    EXPECT_EQ(ud->getIntegerForKey("i"), 0);
    EXPECT_EQ(ud->getFloatForKey("f"), 0.0f);
    EXPECT_EQ(ud->getDoubleForKey("d"), 0.0);
    EXPECT_EQ(ud->getStringForKey("s"), "");
    EXPECT_TRUE(ud->getDataForKey("x").isNull());
    EXPECT_EQ(ud->getStringForKey("s", "fallback"), "fallback");
    EXPECT_EQ(ud->getIntegerForKey("i", -9), -9);

    // Eleven bytes starting with a NUL; the length argument keeps the bytes a C string would cut
    // off.
    const std::string blob("\0\x01\xff binary\n", 11);
    ud->setBoolForKey("b", true);
    ud->setIntegerForKey("i", -123456);
    ud->setFloatForKey("f", 0.1f);
    ud->setDoubleForKey("d", 0.1);
    ud->setStringForKey("s", "héllo");
    ud->setDataForKey("x", bytes(blob));
    // Readable at once, without a flush.
    EXPECT_TRUE(ud->getBoolForKey("b", false));
    EXPECT_EQ(ud->getIntegerForKey("i", 0), -123456);
    EXPECT_EQ(ud->getFloatForKey("f", 0.0f), 0.1f);
    EXPECT_EQ(ud->getDoubleForKey("d", 0.0), 0.1);
    EXPECT_EQ(ud->getStringForKey("s", ""), "héllo");
    Data copy = ud->getDataForKey("x", Data::Null);
    EXPECT_EQ(text(copy), blob);
    EXPECT_NE(text(ud->getDataForKey("x")), "");

    // Numbers convert between kinds; numbers read as strings give their text.
    ud->setDoubleForKey("real", 2.75);
    // "real" checks that 2.75 truncates to the integer 2; "numeric" checks that leading spaces are
    // skipped and trailing letters ignored when reading a number, while the string read gives the
    // text unchanged.
    ud->setStringForKey("numeric", "  42abc");
    struct Case
    {
        const char* key;
        bool b;
        int i;
        double d;
        std::string s;
    } cases[] = {
        {"i", true, -123456, -123456.0, "-123456"},
        {"real", true, 2, 2.75, "2.75"},
        {"b", true, 1, 1.0, "1"},
        {"numeric", true, 42, 42.0, "  42abc"},
    };
    for (const auto& c : cases)
    {
        // A bool read is true for each of these non-zero values, "  42abc" included.
        EXPECT_EQ(ud->getBoolForKey(c.key, false), c.b) << c.key;
        EXPECT_EQ(ud->getIntegerForKey(c.key, 0), c.i) << c.key;
        EXPECT_EQ(ud->getDoubleForKey(c.key, 0.0), c.d) << c.key;
        EXPECT_EQ(ud->getStringForKey(c.key, ""), c.s) << c.key;
    }
    // A byte block is no number and no string; a number is no byte block.
    EXPECT_EQ(ud->getIntegerForKey("x", 5), 5);
    EXPECT_EQ(ud->getStringForKey("x", "def"), "def");
    EXPECT_TRUE(ud->getDataForKey("i").isNull());

    ud->deleteValueForKey("i");
    ud->deleteValueForKey("x");
    EXPECT_EQ(ud->getIntegerForKey("i", 7), 7);
    EXPECT_TRUE(ud->getDataForKey("x").isNull());
    // A null key logs this line and changes nothing; the set and get below show it also stores
    // nothing.
    EXPECT_EQ(captureLog([&] { ud->deleteValueForKey(nullptr); }), "the key is invalid\n");
    // A null key reads the default and stores nothing.
    ud->setIntegerForKey(nullptr, 3);
    EXPECT_EQ(ud->getIntegerForKey(nullptr, 4), 4);
}

TEST_F(UserDefaultTest, ValuesSurviveARestart)
{
    ud->setIntegerForKey("app_version", 12);
    ud->setStringForKey("patch", "3.1");
    ud->setDataForKey("blob", bytes(std::string("\0\x02", 2)));
    ud->setFloatForKey("volume", 0.25f);
    // flush writes the plist, so the checks on the file below see every value set above.
    ud->flush();

    // The store is one XML property list in the writable folder.
    const std::string file = writable.file("UserDefault.plist");
    // rfind at position 0 tests that the file starts with "<?xml", the XML form of a property
    // list.
    EXPECT_EQ(writable.read("UserDefault.plist").rfind("<?xml", 0), 0u);
    // getValueMapFromFile reading the file shows it is a plain dictionary keyed by the setting
    // names.
    const ValueMap onDisk = fu->getValueMapFromFile(file);
    EXPECT_EQ(onDisk.at("app_version").asInt(), 12);
    EXPECT_EQ(onDisk.at("patch").asString(), "3.1");

    restart();
    EXPECT_EQ(ud->getIntegerForKey("app_version", 0), 12);
    EXPECT_EQ(ud->getStringForKey("patch", ""), "3.1");
    EXPECT_EQ(text(ud->getDataForKey("blob")), std::string("\0\x02", 2));
    EXPECT_EQ(ud->getFloatForKey("volume", 0.0f), 0.25f);

    // A process that ends without flushing still writes what it set.
    EXPECT_EXIT(
        {
            UserDefault::getInstance()->setIntegerForKey("late", 99);
            UserDefault::getInstance()->deleteValueForKey("patch");
            UserDefault::getInstance()->setIntegerForKey("unflushed", 5);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The death test body runs in a child process; std::exit there runs exit-time handlers, and
    // these checks show they write the unflushed "late" and "unflushed" values and the deletion of
    // "patch".
    restart();
    EXPECT_EQ(ud->getIntegerForKey("late", 0), 99);
    EXPECT_EQ(ud->getIntegerForKey("unflushed", 0), 5);
    EXPECT_EQ(ud->getStringForKey("patch", "gone"), "gone");
    EXPECT_EQ(ud->getIntegerForKey("app_version", 0), 12);

    // A process killed outright keeps everything up to its last flush.
    EXPECT_EXIT(
        {
            UserDefault::getInstance()->setIntegerForKey("flushed", 1);
            UserDefault::getInstance()->flush();
            UserDefault::getInstance()->setIntegerForKey("lost", 1);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    // std::_Exit skips those handlers, so only values up to the child's flush survive; "late" from
    // the previous child is still present.
    restart();
    EXPECT_EQ(ud->getIntegerForKey("flushed", 0), 1);
    EXPECT_EQ(ud->getIntegerForKey("late", 0), 99);
}

TEST_F(UserDefaultTest, DamagedStoreStartsEmptyAndIsReplaced)
{
    // The dict is cut off after a key, so the store cannot be parsed.
    writable.write("UserDefault.plist", "<?xml version=\"1.0\"?><plist><dict><key>a</key>");
    std::string out = captureLog([&] {
        // restart runs inside captureLog so the load complaint, which names the file, is caught;
        // the store starts empty and the default is answered.
        restart();
        EXPECT_EQ(ud->getIntegerForKey("a", -1), -1);
    });
    EXPECT_NE(out.find("UserDefault.plist"), std::string::npos) << out;
    // The next flush replaces the damaged file with a readable one, as the value after restart
    // shows.
    ud->setIntegerForKey("a", 2);
    ud->flush();
    restart();
    EXPECT_EQ(ud->getIntegerForKey("a", -1), 2);
}

TEST_F(UserDefaultTest, KeysMoveOutOfTheOlderXmlFile)
{
    // The keys cover each getter's reading of element text: "TRUE" against "true", base64 text and
    // text that is not, an element without text, and "other", which a later write replaces.
    writeXml("<level>7</level><flag>TRUE</flag><yes>true</yes><name>bob</name><ratio>0.5</ratio>"
             "<big>2.25</big><blob>AAEC/w==</blob><bad>!!!</bad><empty/><other>9</other>");
    ASSERT_TRUE(UserDefault::isXMLFileExist());

    // The first lookup of a key moves its value from the XML file into the store and removes its
    // element from the file.
    EXPECT_EQ(ud->getIntegerForKey("level", 0), 7);
    EXPECT_EQ(xml().find("<level>"), std::string::npos) << "migrated keys leave the file";
    EXPECT_FALSE(ud->getBoolForKey("flag", true)) << "the comparison with \"true\" is exact";
    EXPECT_TRUE(ud->getBoolForKey("yes", false));
    EXPECT_EQ(ud->getStringForKey("name", ""), "bob");
    EXPECT_EQ(ud->getFloatForKey("ratio", 0.0f), 0.5f);
    EXPECT_EQ(ud->getDoubleForKey("big", 0.0), 2.25);
    EXPECT_EQ(text(ud->getDataForKey("blob")), std::string("\x00\x01\x02\xff", 4));
    // Text that decodes to nothing stays where it is.
    EXPECT_EQ(text(ud->getDataForKey("bad", bytes("def"))), "def");
    EXPECT_NE(xml().find("<bad>!!!</bad>"), std::string::npos);
    // An element without text is dropped and the default answered.
    EXPECT_EQ(ud->getIntegerForKey("empty", 5), 5);
    // The element without text disappears from the file entirely, not just its value.
    EXPECT_EQ(xml().find("empty"), std::string::npos);
    // Writing a key drops the old element; the new value wins.
    ud->setIntegerForKey("other", 3);
    EXPECT_EQ(xml().find("<other>"), std::string::npos);
    EXPECT_EQ(ud->getIntegerForKey("other", 0), 3);

    // The moved values are in the store itself, also after a restart.
    restart();
    // After the restart these values come from the plist; the XML file no longer holds them.
    EXPECT_EQ(ud->getIntegerForKey("level", 0), 7);
    EXPECT_FALSE(ud->getBoolForKey("flag", true));
    EXPECT_EQ(ud->getStringForKey("name", ""), "bob");
    EXPECT_EQ(text(ud->getDataForKey("blob")), std::string("\x00\x01\x02\xff", 4));
}

TEST_F(UserDefaultTest, XmlFileIsDeletedOnceEmpty)
{
    writeXml("<level>7</level>");
    EXPECT_EQ(ud->getIntegerForKey("level", 0), 7);
    EXPECT_TRUE(UserDefault::isXMLFileExist()) << "the emptied file stays until the next lookup";
    // A lookup of any key, even a missing one, finds the file without entries and deletes it.
    EXPECT_EQ(ud->getStringForKey("anything", "d"), "d");
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    EXPECT_EQ(ud->getIntegerForKey("level", 0), 7);
}

TEST_F(UserDefaultTest, UnreadableXmlFilesFallBackToTheStore)
{
    // The value sits in the store before each damaged XML file is written, so a lookup that fails
    // on the XML file must still find it there.
    ud->setIntegerForKey("k", 4);
    struct Case
    {
        const char* what;
        std::string contents;
        const char* log;
    } cases[] = {
        {"empty file", "", "can not read xml file\n"},
        {"no root element", "<?xml version=\"1.0\"?><!-- nothing -->", "read root node error\n"},
        {"plain text", "just words", "read root node error\n"},
    };
    for (const auto& c : cases)
    {
        // Each case overwrites the XML file; the lookup logs exactly one line about it and still
        // answers 4 from the store.
        caches.write("UserDefault.xml", c.contents);
        int value = 0;
        const std::string out = captureLog([&] { value = ud->getIntegerForKey("k", 0); });
        EXPECT_EQ(value, 4) << c.what;
        EXPECT_EQ(out, c.log) << c.what;
    }
}

// A settings file holding a NUL inside a key or a string used to abort every start.
TEST_F(UserDefaultTest, StoredNulCharactersAreCutAndDeepFilesStartEmpty)
{
    // BinaryPlist builds a binary property list whose keys and values hold NUL characters, written
    // both as UTF-16 and as ASCII strings.
    files_test::BinaryPlist binary;
    const std::vector<int> keys{binary.utf16(u"name\0hidden"s), binary.ascii("title")};
    const std::vector<int> values{binary.utf16(u"Zo\u00eb\0rest"s), binary.ascii("A\0B"s)};
    const std::string binaryFile = binary.bytes(binary.dict(keys, values));
    const std::string xmlFile = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                "<key>name\0hidden</key><string>Zo\u00eb\0rest</string>"
                                "<key>title</key><string>A\0B</string></dict></plist>"s;
    // The same content is checked once as a binary and once as an XML property list.
    for (const std::string& file : {binaryFile, xmlFile})
    {
        writable.write("UserDefault.plist", file);
        restart();
        // Each key and string ends at its first NUL: "name\0hidden" is found under "name" and the
        // values read as "Zoë" and "A".
        EXPECT_EQ(ud->getStringForKey("name", ""), "Zo\u00eb");
        EXPECT_EQ(ud->getStringForKey("title", ""), "A");
        // "A" is no number, so the integer read gives 0 rather than the default -1.
        EXPECT_EQ(ud->getIntegerForKey("title", -1), 0);
        ud->setIntegerForKey("more", 1);
        // flush rewrites the file from the already cut values, which the restart then reads back
        // unchanged.
        ud->flush();
        restart();
        EXPECT_EQ(ud->getStringForKey("name", ""), "Zo\u00eb") << "the rewritten file reads the same";
        EXPECT_EQ(ud->getIntegerForKey("more", 0), 1);
    }

    // Written strings end at a NUL as well, so a value reads back as the file will hold it.
    ud->setStringForKey("set", "x\0y"s);
    // The std::string literal keeps the NUL, but the stored value holds only "x", matching what
    // the file would hold.
    EXPECT_EQ(ud->getStringForKey("set", ""), "x");
    restart();

    // 200000 nested arrays under one key; the reader logs a message containing "nested deeper
    // than" and starts with an empty store.
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>";
    for (int i = 0; i < 200000; ++i)
        deep += "<array>";
    for (int i = 0; i < 200000; ++i)
        deep += "</array>";
    writable.write("UserDefault.plist", deep + "</dict></plist>");
    const std::string out = captureLog([&] {
        restart();
        // "more", set in the loop above, is gone too, so the whole store was dropped, not just the
        // deep key.
        EXPECT_EQ(ud->getIntegerForKey("more", -1), -1);
    });
    EXPECT_NE(out.find("nested deeper than"), std::string::npos) << out;
}

// A write killed between creating its temporary file and renaming it leaves that file behind;
// the next start removes it when its process is gone or it is old.
TEST_F(UserDefaultTest, StaleTemporaryFilesAreRemovedAtStart)
{
    // A child that exits at once and is reaped with waitpid gives a pid whose process has ended.
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string self = std::to_string(getpid());
    // The cases name temporary files as this prefix, a pid and a counter: a dead pid is removed
    // even when new, the own pid only when older than the age limit, a non-numeric pid or another
    // file's prefix never.
    const std::string prefix = "UserDefault.plist.tmp";
    struct Case
    {
        std::string name;
        bool old;
        bool kept;
    } cases[] = {
        {prefix + std::to_string(dead) + ".0", false, false},
        {prefix + self + ".7", true, false},
        {prefix + self + ".8", false, true}, // a write of a live process may be under way
        {prefix + "x.0", true, true},
        {"Other.plist.tmp" + std::to_string(dead) + ".0", true, true},
    };
    for (const Case& c : cases)
    {
        writable.write(c.name, "partial");
        if (c.old)
        {
            // Backdates access and modification times by 120 seconds so the file counts as old.
            const utimbuf times{::time(nullptr) - 120, ::time(nullptr) - 120};
            ASSERT_EQ(utime(writable.file(c.name).c_str(), &times), 0);
        }
    }
    // The stale files are removed while the value is set and flushed, and each removal is logged.
    const std::string out = captureLog([&] {
        ud->setIntegerForKey("k", 1);
        ud->flush();
    });
    EXPECT_EQ(ud->getIntegerForKey("k", 0), 1);

    std::vector<std::string> left;
    // The listing also holds ".", ".." and the store itself; only the case names are counted
    // below.
    if (DIR* dir = opendir(writable.path().c_str()))
    {
        while (const dirent* e = readdir(dir))
            left.push_back(e->d_name);
        closedir(dir);
    }
    for (const Case& c : cases)
    {
        EXPECT_EQ(std::count(left.begin(), left.end(), c.name), c.kept ? 1 : 0) << c.name;
        // A file must be logged as removed exactly when it is gone from the folder.
        EXPECT_EQ(out.find("removed " + c.name + ", left by an interrupted write") != std::string::npos, !c.kept)
            << out;
    }
}
