// The device log "qw_device.log": its members and where they come from, the missing-source rules,
// the storage figures, the calendar year, the device id and the atomic replacement.

#include <rapidjson/document.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "ShellTestSupport.h"
#include "app/DeviceLog.h"
#include "platform/linux/AppPaths.h"

using namespace tessera;
using namespace shell_test;

namespace {

// The fixture writes qw_device.log through DeviceLog and reads it back as JSON. Each test controls
// which plists the bundle holds.
class DeviceLogTest : public ShellFoldersTest
{
protected:
    // Writes the log and parses it back.
    rapidjson::Document write(std::string* logged = nullptr)
    {
        // The log output is captured, both to keep it quiet and so that tests can check what was
        // logged.
        const std::string out = captureLog([] { DeviceLog::writeFileArray(); });
        if (logged)
            *logged = out;
        rapidjson::Document doc;
        const std::string text = readFile(writable.file("qw_device.log"));
        doc.Parse(text.c_str());
        EXPECT_FALSE(doc.HasParseError()) << text;
        return doc;
    }

    // Each flag decides whether its plist exists. patchEntry is the raw plist entry, so tests can
    // store the patch as an integer or as text.
    void writeBundle(bool info, bool version, bool channel, const std::string& patchEntry)
    {
        if (info)
            bundle.write("Info.plist", plist({{"CFBundleDisplayName", "Tessera Demo"},
                                              {"CFBundleVersion", "117"},
                                              {"CFBundleIdentifier", "org.tessera.demo"}}));
        if (version)
            bundle.write("res/version.plist", plist({{"app_version", "1.2.0"}, {"patch", patchEntry}}));
        if (channel)
            bundle.write("res/channel.plist", plist({{"channel", "store"}, {"tag", "beta"}}));
    }
};

// A missing member or a non-string member gives the placeholder, so a failure shows which of the
// two happened.
std::string text(const rapidjson::Document& doc, const char* key)
{
    const auto it = doc.FindMember(key);
    return it != doc.MemberEnd() && it->value.IsString() ? it->value.GetString() : "<absent or not text>";
}

} // namespace

TEST_F(DeviceLogTest, MembersComeFromTheBundleTheDeviceAndTheStorage)
{
    writeBundle(true, true, true, integerEntry(7));
    std::string logged;
    const rapidjson::Document doc = write(&logged);
    ASSERT_TRUE(doc.IsObject());

    EXPECT_EQ(text(doc, "type"), "ios");
    EXPECT_EQ(text(doc, "game_name"), "Tessera Demo");
    EXPECT_EQ(text(doc, "version_code"), "117");
    EXPECT_EQ(text(doc, "package_name"), "org.tessera.demo");
    EXPECT_EQ(text(doc, "svn_version"), "1.2.0");
    ASSERT_TRUE(doc.HasMember("svn_patch"));
    // Because the patch was stored with integerEntry, it must come out as a JSON number.
    EXPECT_TRUE(doc["svn_patch"].IsInt()) << "a number in the list stays a number";
    EXPECT_EQ(doc["svn_patch"].GetInt(), 7);
    EXPECT_EQ(text(doc, "sdk"), "store");
    EXPECT_EQ(text(doc, "manufacturer"), "Linux");
    EXPECT_NE(text(doc, "type_int"), "<absent or not text>");
    // Total space is given in whole GB and available space in whole MB, as text.
    EXPECT_TRUE(std::regex_match(text(doc, "total_memory"), std::regex("[0-9]+ GB"))) << text(doc, "total_memory");
    EXPECT_TRUE(std::regex_match(text(doc, "available_memory"), std::regex("[0-9]+ MB")))
        << text(doc, "available_memory");
    // The device id takes the form of an uppercase UUID: groups of 8-4-4-4-12 hex digits.
    EXPECT_TRUE(std::regex_match(text(doc, "imei"), std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")))
        << text(doc, "imei");
    const std::string start = text(doc, "game_start_time");
    EXPECT_TRUE(std::regex_match(start, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"))) << start;
    // Thirteen members: each key checked above, with none repeated.
    EXPECT_EQ(doc.MemberCount(), 13u) << "every member once, \"type\" too";

    // The log line has two spaces after '=' before the time.
    EXPECT_NE(logged.find("game_start_time =  " + start + "\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("\"package_name\":\"org.tessera.demo\""), std::string::npos) << "the object is logged";

    const std::string reread = captureLog([] { DeviceLog::readFileArray(); });
    EXPECT_NE(reread.find("\"svn_version\":\"1.2.0\""), std::string::npos) << reread;
}

TEST_F(DeviceLogTest, MissingSourcesLeaveTheirMembersOut)
{
    struct Case
    {
        const char* label;
        bool info, version, channel;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"no channel list", true, true, false, {"sdk"}},
        {"no version list", true, false, true, {"svn_version", "svn_patch"}},
        {"no information list", false, true, true, {"game_name", "version_code", "package_name"}},
    };
    for (const Case& c : cases)
    {
        // All three plists are removed before each case, so files from the previous case cannot
        // fill in members that should be absent.
        std::remove(bundle.file("Info.plist").c_str());
        std::remove(bundle.file("res/version.plist").c_str());
        std::remove(bundle.file("res/channel.plist").c_str());
        writeBundle(c.info, c.version, c.channel, integerEntry(3));
        const rapidjson::Document doc = write();
        for (const char* key : c.absent)
            EXPECT_FALSE(doc.HasMember(key)) << c.label << ": " << key;
        // The device id does not depend on the bundle, so it is present in every case.
        EXPECT_TRUE(doc.HasMember("imei")) << c.label;
    }
}

TEST_F(DeviceLogTest, PatchStoredAsTextStaysText)
{
    writeBundle(true, true, true, "12");
    const rapidjson::Document doc = write();
    ASSERT_TRUE(doc.HasMember("svn_patch"));
    EXPECT_TRUE(doc["svn_patch"].IsString());
    EXPECT_EQ(text(doc, "svn_patch"), "12");
}

TEST_F(DeviceLogTest, FailedStorageQueryGivesZeroFigures)
{
    // HOME is saved, pointed at a folder that does not exist so that the storage query fails, and
    // restored before the figures are checked further.
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    setenv("HOME", (writable.path() + "no-such-folder").c_str(), 1);
    // A failed query gives -1 for total, free and used space alike.
    EXPECT_EQ(DeviceLog::getTotalDiskSpace(), -1);
    EXPECT_EQ(DeviceLog::getFreeDiskSpace(), -1);
    EXPECT_EQ(DeviceLog::getUsedDiskSpace(), -1);
    const rapidjson::Document doc = write();
    if (home)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    // The -1 figures appear in the log as zero, not as negative sizes.
    EXPECT_EQ(text(doc, "total_memory"), "0 GB");
    EXPECT_EQ(text(doc, "available_memory"), "0 MB");

    // Once HOME is valid again, used space must equal total minus free.
    const long long total = DeviceLog::getTotalDiskSpace();
    const long long available = DeviceLog::getFreeDiskSpace();
    ASSERT_GT(total, 0);
    EXPECT_EQ(DeviceLog::getUsedDiskSpace(), total - available);
}

TEST_F(DeviceLogTest, LaunchTimeShowsTheCalendarYear)
{
    const char* tz = std::getenv("TZ");
    const std::string saved = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    // tzset makes the C library reread TZ, so the times below are formatted in UTC.
    tzset();
    // 2024-12-30 and 31 belong to week 1 of 2025; 2021-01-01 to the last week of 2020.
    EXPECT_EQ(DeviceLog::formatLaunchTime(1735603200), "2024-12-31 00:00:00");
    // 3723 seconds is 1 h 2 min 3 s past midnight, hence 01:02:03.
    EXPECT_EQ(DeviceLog::formatLaunchTime(1735516800 + 3723), "2024-12-30 01:02:03");
    // These two times are one second apart and sit on either side of the new year.
    EXPECT_EQ(DeviceLog::formatLaunchTime(1609459199), "2020-12-31 23:59:59");
    EXPECT_EQ(DeviceLog::formatLaunchTime(1609459200), "2021-01-01 00:00:00");
    if (tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(DeviceLogTest, DeviceIdIsMadeOnceAndKeptInTheSavedSettings)
{
    // The id is written twice in one launch and must come out the same both times.
    const std::string first = text(write(), "imei");
    EXPECT_EQ(text(write(), "imei"), first);
    relaunch();
    EXPECT_EQ(text(write(), "imei"), first) << "kept across launches";
    EXPECT_NE(readFile(writable.file("UserDefault.plist")).find(first), std::string::npos);

    // On a system without /etc/machine-id, the read is empty and this check is skipped.
    std::string machineId = readFile("/etc/machine-id");
    if (!machineId.empty())
    {
        // The id is uppercase hex without its dashes, so the machine id is uppercased before
        // searching it for the bare id.
        for (char& c : machineId)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string bare = first;
        bare.erase(std::remove(bare.begin(), bare.end(), '-'), bare.end());
        EXPECT_EQ(machineId.find(bare), std::string::npos) << "never the machine id";
    }

    // A fresh writable folder (another device) gets another id.
    tessera_test::TempDir other;
    // Switching the writable path stands in for another device. The path is switched back before
    // the assertion, so a failure does not leave it switched.
    platform::setWritablePath(other.path());
    relaunch();
    const std::string second = DeviceLog::deviceIdentifier();
    platform::setWritablePath(writable.path());
    EXPECT_NE(second, first);
}

TEST_F(DeviceLogTest, EachLaunchReplacesTheFileWhole)
{
    // The old file is large and all 'x', so any leftover tail would show up as a run of x in the
    // new text.
    writable.write("qw_device.log", std::string(100000, 'x'));
    writeBundle(true, true, true, integerEntry(1));
    write();
    const std::string text = readFile(writable.file("qw_device.log"));
    // The test searches for a run of 11 x characters.
    EXPECT_EQ(text.find('x' + std::string(10, 'x')), std::string::npos) << "nothing of the old file is left";
    // Only these three names may remain in the writable folder, so no temporary file from the
    // replacement is left behind.
    for (const std::string& name : listFolder(writable.path()))
        EXPECT_TRUE(name == "qw_device.log" || name == "UserDefault.plist" || name == "qw_debug.log") << name;
}
