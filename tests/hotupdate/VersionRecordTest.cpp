// The local version record, its saved settings and the version helpers.

#include "HotUpdateFixture.h"

#include "core/CCCrypto.h"

using namespace hotupdate_test;

namespace {

// Stores a setting under its hashed key, the same way the version record reads it. keyWithHash
// returns one shared buffer, so the key is copied into a string before the next call can overwrite
// it.
void save(const char* name, const std::string& value)
{
    const std::string key = keyWithHash(name);
    UserDefault::getInstance()->setStringForKey(key.c_str(), value);
}

} // namespace

// On first launch the record takes its values from the bundle's version list and saves the app
// version and the patch.
TEST_F(HotUpdateTest, FirstLaunchSavesTheVersionListsValues)
{
    VersionList list = bundleList();
    list.forOBB = true;
    writeBundle(list);

    const VersionPlistInfo info = getLocalVersion();
    EXPECT_EQ(info.version, "1.0.0");
    EXPECT_EQ(info.patch, 3);
    EXPECT_EQ(info.versionUrl, server->versionUrl());
    EXPECT_EQ(info.reportUrl, "http://127.0.0.1:9/report");
    EXPECT_FALSE(info.forShenhe);
    EXPECT_TRUE(info.forOBB);
    EXPECT_EQ(savedString("morvek_app1"), "1.0.0");
    EXPECT_EQ(savedInt("morvek_version2"), 3);
}

// A saved value overrides the bundle list. The exceptions are an empty app version and a patch of
// "0", which fall back to the list's 1.0.0 and 3.
TEST_F(HotUpdateTest, SavedValuesWinUnlessEmptyOrZero)
{
    struct Case
    {
        std::string app, patch;
        std::string wantApp;
        int wantPatch;
    } cases[] = {
        {"1.2.0", "7", "1.2.0", 7},
        {"1.2.0", "12", "1.2.0", 12}, // the patch saved as text, as the commit writes it
        {"", "7", "1.0.0", 7},        // an empty app version is replaced
        {"1.2.0", "0", "1.2.0", 3},   // patch 0 is the same as none
    };
    for (const Case& c : cases)
    {
        // Both keys are written in every case, so no case inherits the previous one's values.
        save("morvek_app1", c.app);
        save("morvek_version2", c.patch);
        const VersionPlistInfo info = getLocalVersion();
        EXPECT_EQ(info.version, c.wantApp) << c.app << "/" << c.patch;
        EXPECT_EQ(info.patch, c.wantPatch) << c.app << "/" << c.patch;
    }
}

// The last component is dropped and the rest are packed one byte each, most significant first. For
// example "1.2.3" keeps 1 and 2, giving 1 * 256 + 2 = 258. A version with only one component, an
// empty string and nullptr give 0. Four 255 components fill all 32 bits, which reads as -1.
TEST(VersionHelpers, IntValueOfAppVersionIgnoresTheLastComponent)
{
    struct Case
    {
        const char* version;
        int32_t value;
    } cases[] = {
        {"2", 0},
        {"", 0},
        {"1.2.3", 258},
        {"1.2.9", 258},
        {"1.3.0", 259},
        {"1.10.0", 266},
        {"1.2.3.4", 65536 + 2 * 256 + 3},
        {"255.255.255.255.0", -1},
        {"9.1.2.3.4.5", (1 << 24) + (2 << 16) + (3 << 8) + 4}, // components past four before the last drop out
    };
    for (const Case& c : cases)
        EXPECT_EQ(getIntValueByAppVersion(c.version), c.value) << c.version;
    EXPECT_EQ(getIntValueByAppVersion(nullptr), 0);
}

// split appends to out without clearing it, which the leading "kept" entry shows.
TEST(VersionHelpers, SplitKeepsInnerEmptyPiecesButNoTrailingOne)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a.b", {"a", "b"}}, {"a..b", {"a", "", "b"}}, {"a.", {"a"}}, {".a", {"", "a"}}, {"", {}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> out = {"kept"};
        split(c.text, '.', out);
        std::vector<std::string> want = {"kept"};
        want.insert(want.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, want) << c.text;
    }
}

// keyWithHash returns the same buffer on every call, holding the MD5 text of the latest name, so
// first changes when second is computed.
TEST(VersionHelpers, KeyWithHashIsTheNamesDigestInOneBuffer)
{
    const char* first = keyWithHash("morvek_app1");
    EXPECT_EQ(std::string(first), CCCrypto::MD5String("morvek_app1", 11));
    const char* second = keyWithHash("morvek_version2");
    EXPECT_EQ(first, second) << "one static buffer";
    EXPECT_EQ(std::string(first), CCCrypto::MD5String("morvek_version2", 15));
}

// With the channel list unreadable, both the channel and the tag come back empty. Cached entries
// are purged so that the rewritten file is read again.
TEST_F(HotUpdateTest, ChannelAndTagComeFromTheChannelList)
{
    EXPECT_EQ(getChannelAndTag(), std::make_pair(std::string("store"), std::string("beta")));
    bundle.write("res/channel.plist", "not a list");
    FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_EQ(getChannelAndTag(), std::make_pair(std::string(), std::string()));
}
