// The diff list: shape and name checks, the assets it yields, download units and their URLs.

#include "HotUpdateFixture.h"

#include <rapidjson/document.h>

using namespace hotupdate_test;

namespace {

// Digest of the three bytes "aaa"; files written below as "aaa" match it.
const std::string kA = patchserver::md5Hex("aaa");

// Casting to unsigned char keeps toupper defined for negative char values.
std::string upperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// The same digest in upper case, used to show that digests compare exactly.
const std::string kAUpper = upperCase(kA);

// Builds a complete list with each top-level member in its expected type and puts the given
// entries inside the files array; an empty argument gives an empty array.
std::string diffWithFile(const std::string& fileJson)
{
    return R"({"patch_url":"http://h/p","shenhe_version":"","app_version":"1.0.0","patch":4,"update_close":false,)"
           R"("files":[)" +
           fileJson + "]}";
}

// size and patch are spliced in raw, so tests can pass reals, quoted strings or numbers beyond
// int32.
std::string file(const std::string& name, const std::string& md5 = kA, const std::string& size = "3",
                 const std::string& patch = "4")
{
    return R"({"name":")" + name + R"(","md5":")" + md5 + R"(","size":)" + size + R"(,"patch":)" + patch + "}";
}

class DifflistTest : public HotUpdateTest
{
protected:
    // Writes the text to d/version.diff and parses a fresh list from it. The folder d/ becomes the
    // list's search path and the base for storage paths.
    Difflist* load(const std::string& text)
    {
        writable.write("d/version.diff", text);
        list = Difflist::create();
        list->parse(writable.file("d/version.diff"));
        return list;
    }
    Difflist* list = nullptr;
};

// Returns everything written to standard output while fn runs.
std::string captured(const std::function<void()>& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

} // namespace

TEST_F(DifflistTest, AWellFormedListLoads)
{
    load(diffWithFile(file("a/b.png") + "," + file("c.txt", kA, "0", "-3")));
    ASSERT_TRUE(list->isVersionLoaded());
    ASSERT_TRUE(list->isLoaded());
    // A trailing slash is added to patch_url.
    EXPECT_EQ(list->getPackageUrl(), "http://h/p/");
    EXPECT_EQ(list->getVersion(), "1.0.0");
    EXPECT_EQ(list->getPatch(), "4");
    EXPECT_FALSE(list->isUpdateClose());
    EXPECT_EQ(list->getSearchPaths(), std::vector<std::string>{writable.file("d/")});
    ASSERT_EQ(list->getAssets().size(), 2u);
    const ManifestAsset& c = list->getAssets().at("c.txt");
    // The negative patch -3 is stored as "t3".
    EXPECT_EQ(c.patch, "t3");
    EXPECT_EQ(c.size, 0.0f);
    // A listed asset reads 0, and an unknown name reads 3.
    EXPECT_EQ(list->getAssetDownloadState("c.txt"), 0);
    EXPECT_EQ(list->getAssetDownloadState("nothing"), 3);
    EXPECT_TRUE(list->getManifestFileUrl().empty());
    EXPECT_TRUE(list->getVersionFileUrl().empty());

    load(diffWithFile(""));
    EXPECT_TRUE(list->isLoaded()) << "an empty file list is valid";
    EXPECT_TRUE(list->getAssets().empty());
}

TEST_F(DifflistTest, AnyBadMemberOrNameRejectsTheWholeList)
{
    const std::string good = file("ok.txt");
    // Each case must leave the list unloaded with no assets, and validDifflist must also reject
    // the parsed JSON. The name cases cover absolute paths, parent and dot components, empty
    // components, backslashes, NUL, a trailing slash and the list's own name.
    struct Case
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"size written as a real", diffWithFile(file("a.txt", kA, "5.0"))},
        {"size as text", diffWithFile(file("a.txt", kA, "\"5\""))},
        {"size beyond int32", diffWithFile(file("a.txt", kA, "3000000000"))},
        {"patch beyond int32", diffWithFile(file("a.txt", kA, "3", "-3000000000"))},
        {"missing md5", diffWithFile(good + R"(,{"name":"x","size":1,"patch":4})")},
        {"file not an object", diffWithFile(good + ",3")},
        {"absolute name", diffWithFile(good + "," + file("/etc/passwd"))},
        {"parent component", diffWithFile(good + "," + file("../x"))},
        {"inner parent component", diffWithFile(good + "," + file("a/../../x"))},
        {"bare parent", diffWithFile(good + "," + file(".."))},
        {"backslash", diffWithFile(good + "," + file("a\\\\b"))},
        {"empty name", diffWithFile(good + "," + file(""))},
        {"the diff list itself", diffWithFile(good + "," + file("version.diff"))},
        {"empty component", diffWithFile(good + "," + file("a//b"))},
        {"dot component", diffWithFile(good + "," + file("./a"))},
        {"folder name", diffWithFile(good + "," + file("a/"))},
        {"NUL in name", diffWithFile(good + "," + file("a\\u0000b"))},
        {"root is an array", "[1,2]"},
        {"update_close missing", R"({"patch_url":"","shenhe_version":"","app_version":"1","patch":4,"files":[]})"},
        {"shenhe_version a number",
         R"({"patch_url":"","shenhe_version":1,"app_version":"1","patch":4,"update_close":false,"files":[]})"},
        {"patch a real",
         R"({"patch_url":"","shenhe_version":"","app_version":"1","patch":4.5,"update_close":false,"files":[]})"},
        {"files an object",
         R"({"patch_url":"","shenhe_version":"","app_version":"1","patch":4,"update_close":false,"files":{}})"},
        {"trailing text", diffWithFile(good) + " x"},
    };
    for (const Case& c : cases)
    {
        load(c.text);
        EXPECT_FALSE(list->isVersionLoaded()) << c.what;
        EXPECT_FALSE(list->isLoaded()) << c.what;
        EXPECT_TRUE(list->getAssets().empty()) << c.what;
        rapidjson::Document json;
        json.Parse(c.text.c_str());
        EXPECT_FALSE(validDifflist(json)) << c.what;
    }
}

TEST_F(DifflistTest, SafeNamesAreTheOnlyOnesAccepted)
{
    // Accepted: dots inside a component, leading dots other than "." and "..", and names that
    // merely begin with version.diff.
    for (const char* name : {"a", "res/version.plist", "a/b/c.png", "a..b", ".hidden", "dir.d/x", "version.diff.bak"})
        EXPECT_TRUE(isSafePatchFileName(name)) << name;
    // Rejected: empty names, a leading slash, any "." or ".." component, empty components, a
    // trailing slash, a backslash, and exactly version.diff.
    for (const char* name :
         {"", "/a", "..", "../a", "a/..", "a/../b", ".", "./a", "a/./b", "a//b", "a/", "a\\b", "version.diff"})
        EXPECT_FALSE(isSafePatchFileName(name)) << name;
}

TEST_F(DifflistTest, ParseFailuresLogTheirLines)
{
    // An existing but empty file is reported as content that could not be read.
    writable.write("d/empty.diff", "");
    list = Difflist::create();
    std::string out = captured([&] { list->parse(writable.file("d/empty.diff")); });
    EXPECT_NE(out.find("Fail to retrieve local file content: " + writable.file("d/empty.diff") + "\n"),
              std::string::npos)
        << out;

    out = captured([&] { load(R"({"patch_url": @})"); });
    // The log gives the parser's error code and quotes the input from the point where parsing
    // stopped.
    EXPECT_NE(out.find("File parse error 3 at < @}>\n"), std::string::npos) << out;

    out = captured([&] { list->parse(writable.file("d/missing.diff")); });
    // A file that does not exist logs no content message and leaves the list unloaded.
    EXPECT_EQ(out.find("Fail to retrieve"), std::string::npos) << "a missing file is not reported here";
    EXPECT_FALSE(list->isLoaded());

    // Nesting is capped before parsing (200,000 brackets used to overflow the stack).
    const std::string deep = R"({"files":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
    out = captured([&] { load(deep); });
    // Offset 264 is the 256th '[' after the nine characters of {"files":. With the outer object,
    // 256 levels are already open at that point.
    EXPECT_NE(out.find("tessera: Manifest: JSON nested deeper than 256 arrays and objects refused (at offset 264)\n"
                       "File parse error 16 at <[[[[[[[[[[>\n"),
              std::string::npos)
        << out.substr(0, 300);
    EXPECT_FALSE(list->isLoaded());
    DiffInfo info;
    // parseDiff meets the same cap; its output is discarded.
    captured([&] { EXPECT_FALSE(parseDiff(deep, &info)); });
}

TEST_F(DifflistTest, RepeatedNamesKeepTheFirstEntry)
{
    // Two entries named a.txt; the first, with patch 4, is kept.
    load(diffWithFile(file("a.txt", kA, "3", "4") + "," + file("a.txt", kA, "3", "9")));
    ASSERT_EQ(list->getAssets().size(), 1u);
    EXPECT_EQ(list->getAssets().at("a.txt").patch, "4");
}

TEST_F(DifflistTest, UnitsTakeTheirUrlsFromTheFoldersAndSkipCompleteFiles)
{
    // A non-empty shenhe_version of "R1". The entries cover a positive, zero and negative patch, a
    // complete file on disk, size 0, an upper-case digest, and a file 2 bytes short.
    const std::string text = R"({"patch_url":"http://h/p","shenhe_version":"R1","app_version":"1","patch":4,)"
                             R"("update_close":false,"files":[)" +
                             file("a/b.png", kA, "3", "12") + "," + file("zero.txt", kA, "3", "0") + "," +
                             file("neg.txt", kA, "3", "-3") + "," + file("done.txt", kA, "3", "4") + "," +
                             file("nosize.txt", kA, "0", "4") + "," + file("upper.txt", kAUpper, "3", "4") + "," +
                             file("short.txt", kA, "3", "4") + "]}";
    writable.write("d/done.txt", "aaa");
    writable.write("d/nosize.txt", "aaa");
    writable.write("d/upper.txt", "aaa");
    writable.write("d/short.txt", "aa");
    load(text);
    ASSERT_TRUE(list->isLoaded());

    DownloadUnits units;
    list->genResumeAssetsList(&units);
    // The five units are a/b.png, zero.txt, neg.txt, upper.txt and short.txt.
    EXPECT_EQ(units.size(), 5u);
    // The URL is patch_url, then the patch folder, then the name; a positive patch uses its number
    // as the folder.
    EXPECT_EQ(units.at("a/b.png").requestURL, "http://h/p/12/a/b.png");
    EXPECT_EQ(units.at("a/b.png").storagePath, writable.file("d/a/b.png"));
    // Patch 0 with a non-empty shenhe_version puts that value after folder 0.
    EXPECT_EQ(units.at("zero.txt").requestURL, "http://h/p/0/R1/zero.txt");
    // A negative patch uses the folder "t" plus its magnitude.
    EXPECT_EQ(units.at("neg.txt").requestURL, "http://h/p/t3/neg.txt");
    EXPECT_EQ(units.count("done.txt"), 0u);
    EXPECT_EQ(units.count("nosize.txt"), 0u) << "a size of 0 skips the size check";
    EXPECT_EQ(units.count("upper.txt"), 1u) << "digests compare exactly";
    EXPECT_EQ(units.count("short.txt"), 1u);
    // A file found complete reads 2, and one still to fetch reads 0.
    EXPECT_EQ(list->getAssetDownloadState("done.txt"), 2);
    EXPECT_EQ(list->getAssetDownloadState("short.txt"), 0);

    // diffWithFile leaves shenhe_version empty.
    load(diffWithFile(file("zero.txt", kA, "3", "0")));
    units.clear();
    list->genResumeAssetsList(&units);
    EXPECT_EQ(units.at("zero.txt").requestURL, "http://h/p/0/zero.txt") << "no review build: folder 0 itself";
}

TEST(ParseDiff, ReadsValidListsAndRejectsOthers)
{
    DiffInfo info;
    // parseDiff keeps raw numbers, so patch -2 stays -2 instead of becoming a folder name.
    ASSERT_TRUE(parseDiff(diffWithFile(file("a.txt") + "," + file("b.txt", kA, "0", "-2")), &info));
    EXPECT_EQ(info.patch, 4);
    EXPECT_EQ(info.app_version, "1.0.0");
    EXPECT_EQ(info.patch_url, "http://h/p");
    EXPECT_FALSE(info.update_close);
    ASSERT_EQ(info.files.size(), 2u);
    EXPECT_EQ(info.files[1].name, "b.txt");
    EXPECT_EQ(info.files[1].patch, -2);
    EXPECT_EQ(info.files[0].size, 3);

    // On each failure the output is left untouched: patch keeps 99 and no files are added.
    DiffInfo untouched;
    untouched.patch = 99;
    EXPECT_FALSE(parseDiff("{", &untouched));
    EXPECT_FALSE(parseDiff(R"({"patch":4,"files":[{"name":"a"}]})", &untouched));
    EXPECT_FALSE(parseDiff(diffWithFile(file("../escape")), &untouched));
    EXPECT_EQ(untouched.patch, 99);
    EXPECT_TRUE(untouched.files.empty());
}
