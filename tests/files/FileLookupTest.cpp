/*
 * Tests how FileUtils turns names into full paths. They cover the probe order over search paths
 * and resolution folders, and the caches of found files, directories and repository paths,
 * including which setters clear them. They also cover how search path lists and names are
 * normalised, the lookup dictionary and its plist loader, and the statuses of raw reads. Most
 * tests use the FilesTest fixture, whose fu reads a temporary bundle and writes to a temporary
 * writable folder. Two tests build a RecordingFileUtils directly and read the list of paths it
 * probed. Cache contents are checked through getFullPathInCache and logs through captureLog.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "FilesFixture.h"

using namespace tessera;
using files_test::captureLog;
using files_test::FilesTest;
using files_test::RecordingFileUtils;
using Strings = std::vector<std::string>;

namespace {

std::string plistWithLookup(int version, const std::string& from, const std::string& to)
{
    // The plist holds a metadata dict with the version and a filenames dict with one mapping. The
    // loader accepts version 1 and refuses version 2, as shown below.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n"
           "<key>metadata</key><dict><key>version</key><integer>" +
           std::to_string(version) +
           "</integer></dict>\n"
           "<key>filenames</key><dict><key>" +
           from + "</key><string>" + to +
           "</string></dict>\n"
           "</dict></plist>\n";
}

} // namespace

TEST(FileLookupOrder, SlimPathsOuterResolutionFoldersInner)
{
    tessera_test::TempDir root;
    // The bundle path is set before the object is built, so relative probes land in root.
    platform::setBundlePath(root.path());
    RecordingFileUtils fu;
    const std::string a = root.file("A/");
    const std::string b = root.file("B/");
    fu.setSearchPaths({a, b});
    fu.setSearchResolutionsOrder({"hd"});
    fu.setPopupNotify(false);

    EXPECT_EQ(fu.fullPathForFilename("ui/x.png"), "");
    // Every search path is tried with each resolution folder ("hd/" before the empty one) before
    // moving on to the next search path.
    const Strings expected{a + "hd/ui/x.png", a + "ui/x.png", b + "hd/ui/x.png", b + "ui/x.png",
                           // the default root (empty) comes last and is looked up in the bundle
                           "hd/ui/x.png", "ui/x.png"};
    EXPECT_EQ(fu.probes, expected);

    // The first hit in that order wins, and later lookups are answered from the cache.
    root.write("B/ui/x.png", "b");
    root.write("B/hd/ui/x.png", "bhd");
    fu.probes.clear();
    EXPECT_EQ(fu.fullPathForFilename("ui/x.png"), b + "hd/ui/x.png");
    // The probes are A/hd, A and B/hd, and the third one hits, so exactly 3 are made.
    EXPECT_EQ(fu.probes.size(), 3u);
    fu.probes.clear();
    EXPECT_EQ(fu.fullPathForFilename("ui/x.png"), b + "hd/ui/x.png");
    EXPECT_TRUE(fu.probes.empty()) << "expected a cache hit, got " << fu.probes.size() << " probes";

    // With an empty resolution list nothing is probed.
    fu.setSearchResolutionsOrder({});
    // The empty list becomes one empty entry, so each search path is still probed once, with no
    // resolution folder.
    EXPECT_EQ(fu.getSearchResolutionsOrder(), Strings{""}) << "an empty list gets the empty entry";
}

TEST_F(FilesTest, RelativeSearchPathsResolveInTheBundle)
{
    bundle.write("src/main.lua", "print(1)");
    bundle.write("top.txt", "t");
    fu->setSearchPaths({"src"});
    EXPECT_EQ(fu->fullPathForFilename("main.lua"), bundle.file("src/main.lua"));
    // The default root is appended after the given path "src/".
    EXPECT_EQ(fu->fullPathForFilename("top.txt"), bundle.file("top.txt")) << "the default root is searched too";
    EXPECT_TRUE(fu->isFileExist("main.lua"));
    EXPECT_EQ(fu->getStringFromFile("main.lua"), "print(1)");
}

TEST_F(FilesTest, EmptyAndAbsoluteNames)
{
    std::string path;
    std::string out = captureLog([&] { path = fu->fullPathForFilename(""); });
    EXPECT_EQ(path, "");
    EXPECT_EQ(out, "") << "the empty name is not reported as missing";

    out = captureLog([&] { path = fu->fullPathForFilename("/abs/x"); });
    // The path comes back exactly as given, and nothing is logged, even though /abs/x does not
    // exist.
    EXPECT_EQ(path, "/abs/x") << "absolute names are not tested for existence";
    EXPECT_EQ(out, "");
    EXPECT_EQ(fu->getFullPathInCache("/abs/x"), "") << "absolute names are not cached";
}

TEST_F(FilesTest, MissingNamesAreLoggedUnlessSilencedAndNeverCached)
{
    std::string out = captureLog([&] { fu->fullPathForFilename("nope.png"); });
    // The miss is logged in this exact wording.
    EXPECT_EQ(out, "tessera: fullPathForFilename: No file found at nope.png. Possible missing file.\n");

    fu->setPopupNotify(false);
    EXPECT_FALSE(fu->isPopupNotify());
    out = captureLog([&] { EXPECT_FALSE(fu->isFileExist("nope.png")); });
    EXPECT_EQ(out, "");

    // A miss is probed again on the next call.
    bundle.write("nope.png", "now here");
    // A miss leaves no cache entry, so the newly written file is found.
    EXPECT_EQ(fu->fullPathForFilename("nope.png"), bundle.file("nope.png"));
}

TEST_F(FilesTest, FoundNamesAreServedFromTheCacheUntilPurged)
{
    bundle.write("a.png", "a");
    const std::string full = fu->fullPathForFilename("a.png");
    ASSERT_EQ(full, bundle.file("a.png"));
    EXPECT_EQ(fu->getFullPathInCache("a.png"), full);

    std::remove(full.c_str());
    // The cache answer is not checked against the disk.
    EXPECT_EQ(fu->fullPathForFilename("a.png"), full) << "a stale entry stays until a clearing operation";
    std::string s;
    // getContents accepts the cached path and then fails to read it, so the status is ReadFailed
    // rather than NotFound.
    EXPECT_EQ(fu->getContents("a.png", &s), FileUtils::Status::ReadFailed) << "stat of the stale path fails";

    fu->purgeCachedEntries();
    EXPECT_EQ(fu->getFullPathInCache("a.png"), "");
    fu->setPopupNotify(false);
    EXPECT_EQ(fu->fullPathForFilename("a.png"), "");
}

TEST_F(FilesTest, AddSearchPathKeepsCachedAnswers)
{
    bundle.write("a.png", "root");
    bundle.write("first/a.png", "first");
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle.file("a.png"));
    // Adding "first" at the front does not clear the cache, so the root copy is still answered
    // until the purge.
    fu->addSearchPath("first", true);
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle.file("a.png"));
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle.file("first/a.png"));
}

// Which operations clear which of the three caches.
TEST_F(FilesTest, CacheInvalidationTable)
{
    struct Row
    {
        const char* operation;
        std::function<void(FileUtils*)> run;
        bool clears;
    };
    // The "same" rows pass values that the expectations treat as already current, and they are
    // expected to leave the caches intact. The setter therefore clears only on a real change.
    const std::vector<Row> rows = {
        {"purgeCachedEntries", [](FileUtils* f) { f->purgeCachedEntries(); }, true},
        {"setSearchPaths", [](FileUtils* f) { f->setSearchPaths(f->getOriginalSearchPaths()); }, true},
        {"setSlimSearchPaths", [](FileUtils* f) { f->setSlimSearchPaths({""}); }, true},
        {"setFilenameLookupDictionary", [](FileUtils* f) { f->setFilenameLookupDictionary({}); }, true},
        {"changing setSearchResolutionsOrder", [](FileUtils* f) { f->setSearchResolutionsOrder({"hd"}); }, true},
        {"changing setDefaultResourceRootPath", [](FileUtils* f) { f->setDefaultResourceRootPath("/elsewhere"); },
         true},
        {"same setSearchResolutionsOrder", [](FileUtils* f) { f->setSearchResolutionsOrder({""}); }, false},
        {"same setDefaultResourceRootPath", [](FileUtils* f) { f->setDefaultResourceRootPath(""); }, false},
        {"addSearchPath", [](FileUtils* f) { f->addSearchPath("other", true); }, false},
        {"addSearchResolutionsOrder", [](FileUtils* f) { f->addSearchResolutionsOrder("hd", true); }, false},
        {"addFilenameLookup of another name", [](FileUtils* f) { f->addFilenameLookup("z", "y"); }, false},
        {"addFileMapping", [](FileUtils* f) { f->addFileMapping("q/r.png", "r.png"); }, false},
        {"addPatchFile", [](FileUtils* f) { f->addPatchFile("q/s.png", "/w/patch/1/"); }, false},
    };

    bundle.write("res/plain.png", "p");
    bundle.write("store/m.png", "m");
    fu->setSearchPaths({bundle.path()});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.operation);
        // A fresh instance for every row, so one row's clearing cannot hide another's.
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        fu->setPopupNotify(false);
        fu->setSearchPaths({bundle.path()});
        // The mapping fills the repository cache, which maps the found path back to the requested
        // name.
        fu->addFileMapping("mapped.png", "store/m.png");

        const std::string plain = fu->fullPathForFilename("res/plain.png");
        const std::string dir = fu->fullPathForDirectory("res");
        const std::string mapped = fu->fullPathForFilename("mapped.png");
        ASSERT_EQ(plain, bundle.file("res/plain.png"));
        ASSERT_EQ(dir, bundle.file("res"));
        ASSERT_EQ(mapped, bundle.file("store/m.png"));
        ASSERT_EQ(fu->getRawPathInRepoCache(mapped), "mapped.png");

        row.run(fu);

        EXPECT_EQ(fu->getFullPathInCache("res/plain.png").empty(), row.clears) << "full-path cache";
        // Once cleared, the repository lookup answers the full path itself.
        EXPECT_EQ(fu->getRawPathInRepoCache(mapped) == mapped, row.clears) << "repository cache";
        // The directory cache shows through a folder that has gone since it was cached.
        ::rename(bundle.file("res").c_str(), bundle.file("res.gone").c_str());
        EXPECT_EQ(fu->fullPathForDirectory("res").empty(), row.clears) << "directory cache";
        ::rename(bundle.file("res.gone").c_str(), bundle.file("res").c_str());
    }
}

TEST_F(FilesTest, AddFilenameLookupDropsOnlyThatCachedName)
{
    bundle.write("a.png", "a");
    bundle.write("b.png", "b");
    bundle.write("c.png", "c");
    fu->fullPathForFilename("a.png");
    fu->fullPathForFilename("c.png");
    // Only the remapped name's cache entry is dropped; c.png keeps its entry.
    fu->addFilenameLookup("a.png", "b.png");
    EXPECT_EQ(fu->getFullPathInCache("a.png"), "");
    EXPECT_EQ(fu->getFullPathInCache("c.png"), bundle.file("c.png"));
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle.file("b.png"));
}

TEST_F(FilesTest, SearchPathLists)
{
    struct Row
    {
        Strings given;
        Strings searchPaths;
    };
    // Rows show the rules. Each path gains a trailing slash. A leading "./", doubled slashes and
    // backslashes are cleaned up. An empty root is appended when none is given. A repeated empty
    // entry is dropped. The original list is kept as given.
    const std::vector<Row> rows = {
        {{"src", "patch/"}, {"src/", "patch/", ""}},
        {{"src", "", "lib"}, {"src/", "", "lib/"}},
        {{"", "src", ""}, {"", "src/"}},
        {{"./a/", "b//", "c\\d\\", "/abs"}, {"a/", "b/", "c/d/", "/abs/", ""}},
        {{}, {""}},
    };
    for (const Row& row : rows)
    {
        fu->setSearchPaths(row.given);
        EXPECT_EQ(fu->getSearchPaths(), row.searchPaths) << "setSearchPaths of " << ::testing::PrintToString(row.given);
        EXPECT_EQ(fu->getOriginalSearchPaths(), row.given);
    }

    fu->setSearchPaths({"a"});
    fu->addSearchPath("res");
    EXPECT_EQ(fu->getSearchPaths(), (Strings{"a/", "res/", ""}));
    fu->setSearchPaths({"a"});
    fu->addSearchPath("res", true);
    // Adding at the front also puts "res" first in the original list.
    EXPECT_EQ(fu->getSearchPaths(), (Strings{"res/", "a/", ""}));
    EXPECT_EQ(fu->getOriginalSearchPaths(), (Strings{"res", "a"}));

    // A root that is not last any more: addSearchPath appends.
    fu->setSearchPaths({"", "a"});
    fu->addSearchPath("/abs");
    // The root is appended by setSearchPaths only when it is missing. Here it is already present,
    // so "/abs/" goes after "a/".
    EXPECT_EQ(fu->getSearchPaths(), (Strings{"", "a/", "/abs/"}));
}

TEST_F(FilesTest, DefaultResourceRoot)
{
    fu->setSearchPaths({"src"});
    fu->setDefaultResourceRootPath("/root");
    EXPECT_EQ(fu->getDefaultResourceRootPath(), "/root/");
    // The root set earlier replaces the empty default root at the end of the list.
    EXPECT_EQ(fu->getSearchPaths(), (Strings{"src/", "/root/"}));
    fu->addSearchPath("more");
    EXPECT_EQ(fu->getSearchPaths(), (Strings{"src/", "/root/more/", "/root/"}))
        << "relative paths added later get the root in front";
}

TEST_F(FilesTest, SearchResolutionsOrder)
{
    fu->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Strings{"hd/", ""}));
    fu->setSearchResolutionsOrder({"", "sd"});
    // "sd" gains a slash and stays after the given empty entry, and no second empty entry is
    // added.
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Strings{"", "sd/"})) << "an empty entry given is not added again";
    fu->addSearchResolutionsOrder("x", true);
    fu->addSearchResolutionsOrder("y");
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Strings{"x/", "", "sd/", "y/"}));
}

TEST(FileLookupPaths, ConvertPathFormatToNormal)
{
    struct Row
    {
        const char* in;
        const char* out;
        bool logged;
    };
    // Rows whose result starts with a dot and has more characters after it are logged, for example
    // "../a" and ".hidden". "." and "./" are not logged. A name with one inner backslash is kept
    // as is, while "x\y\" turns into "x/y/".
    const Row rows[] = {
        {"", "", false},
        {"./a", "a", false},
        {"././a", "a", false},
        {".", ".", false},
        {"./", "", false},
        {"../a", "../a", true},
        {".hidden", ".hidden", true},
        {"./../a", "../a", true},
        {"a/./", "a/", false},
        {"abc//", "abc", false},
        {"a/b/", "a/b/", false},
        {"a\\b", "a\\b", false},
        {"x\\y\\", "x/y/", false},
        {"plain.png", "plain.png", false},
    };
    for (const Row& row : rows)
    {
        std::string result;
        const std::string out = captureLog([&] { result = convertPathFormatToNormal(row.in); });
        EXPECT_EQ(result, row.out) << "for \"" << row.in << "\"";
        // The logged text is the converted name, not the input.
        const std::string expected = row.logged ? std::string(row.out) + " not valid file path\n" : "";
        EXPECT_EQ(out, expected) << "for \"" << row.in << "\"";
    }
}

TEST_F(FilesTest, DotSlashNamesAreLookedUpNormalisedButCachedAsRequested)
{
    bundle.write("a/b.png", "b");
    EXPECT_EQ(fu->fullPathForFilename("./a/b.png"), bundle.file("a/b.png"));
    // The cache is keyed by the name as the caller wrote it, so "a/b.png" has no entry.
    EXPECT_EQ(fu->getFullPathInCache("./a/b.png"), bundle.file("a/b.png"));
    EXPECT_EQ(fu->getFullPathInCache("a/b.png"), "");

    bundle.write("up.png", "u");
    bundle.write("sub/keep", "");
    fu->setSearchPaths({bundle.file("sub/")});
    std::string found;
    const std::string out = captureLog([&] { found = fu->fullPathForFilename("../up.png"); });
    // "../" is only warned about; the lookup uses the name unchanged under the search path.
    EXPECT_EQ(found, bundle.file("sub/../up.png")) << "looked up unchanged";
    EXPECT_NE(out.find("../up.png not valid file path\n"), std::string::npos) << out;
}

TEST_F(FilesTest, LookupDictionary)
{
    bundle.write("a.png", "a");
    bundle.write("b.png", "b");
    bundle.write("c.png", "c");
    ValueMap dict;
    dict["a.png"] = Value("b.png");
    dict["c.png"] = Value("");
    fu->setFilenameLookupDictionary(dict);

    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle.file("b.png"));
    // An empty replacement string means the name itself is used.
    EXPECT_EQ(fu->fullPathForFilename("c.png"), bundle.file("c.png")) << "an empty replacement means the name itself";
    EXPECT_EQ(fu->getNewFilename("a.png"), "b.png");
    EXPECT_EQ(fu->getNewFilename("./a.png"), "b.png") << "normalised before the look-up";
    EXPECT_TRUE(fu->isInLookupDictionary("c.png"));
    EXPECT_FALSE(fu->isInLookupDictionary("b.png"));

    fu->addFilenameLookup("d.png", "d.png");
    EXPECT_TRUE(fu->isInLookupDictionary("d.png"));
    EXPECT_EQ(fu->getNewFilename("d.png"), "d.png");

    // The name is looked up in the dictionary and joined to the folder of the relative file. A
    // relative file with no folder leaves the name as it is.
    EXPECT_EQ(fu->fullPathFromRelativeFile("a.png", "/x/y/sheet.plist"), "/x/y/b.png");
    EXPECT_EQ(fu->fullPathFromRelativeFile("q.png", "sheet.plist"), "q.png");
}

TEST_F(FilesTest, LookupDictionaryFromPropertyList)
{
    bundle.write("a.png", "a");
    bundle.write("b.png", "b");
    bundle.write("lookup-v1.plist", plistWithLookup(1, "a.png", "b.png"));
    bundle.write("lookup-v2.plist", plistWithLookup(2, "b.png", "a.png"));

    std::string out = captureLog([&] { fu->loadFilenameLookupDictionaryFromFile("lookup-v1.plist"); });
    EXPECT_EQ(out, "");
    // Version 1 installs the mapping, so a.png resolves to b.png.
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle.file("b.png"));

    out = captureLog([&] { fu->loadFilenameLookupDictionaryFromFile("lookup-v2.plist"); });
    // Version 2 is refused with this exact message.
    EXPECT_EQ(out, "tessera: ERROR: Invalid filenameLookup dictionary version: 2. Filename: lookup-v2.plist\n");
    EXPECT_TRUE(fu->isInLookupDictionary("a.png")) << "the dictionary is left as it was";
    EXPECT_FALSE(fu->isInLookupDictionary("b.png"));

    fu->setPopupNotify(false);
    // A missing plist is ignored, and the current dictionary stays.
    fu->loadFilenameLookupDictionaryFromFile("missing.plist");
    EXPECT_TRUE(fu->isInLookupDictionary("a.png"));
}

TEST_F(FilesTest, RawReadStatuses)
{
    bundle.write("empty.bin", "");
    bundle.write("data.bin", std::string("a\0b", 3));
    bundle.write("folder/inside.txt", "x");
    fu->setPopupNotify(false);

    struct Row
    {
        const char* name;
        FileUtils::Status status;
        // The numeric value pins the enum's numbers as well as the enumerator.
        int value;
        std::string contents;
    };
    const Row rows[] = {
        {"", FileUtils::Status::NotFound, 1, ""},
        {"missing.bin", FileUtils::Status::NotFound, 1, ""},
        {"folder", FileUtils::Status::NotRegularFile, 7, ""},
        {"empty.bin", FileUtils::Status::OK, 0, ""},
        {"data.bin", FileUtils::Status::OK, 0, std::string("a\0b", 3)},
    };
    for (const Row& row : rows)
    {
        // s starts as "stale", so an OK read of an empty file must replace it with an empty
        // string.
        std::string s = "stale";
        ResizableBufferAdapter<std::string> adapter(&s);
        // The adapter lets getContents resize and fill the caller's string.
        const FileUtils::Status status = fu->getContents(row.name, &adapter);
        EXPECT_EQ(status, row.status) << row.name;
        EXPECT_EQ(static_cast<int>(status), row.value) << row.name;
        if (status == FileUtils::Status::OK)
        {
            EXPECT_EQ(s, row.contents) << row.name;
        }
    }

    // A root user can read a file with no permission bits, so the check runs only for other users.
    if (geteuid() != 0)
    {
        bundle.write("locked.bin", "secret");
        ::chmod(bundle.file("locked.bin").c_str(), 0);
        std::string s;
        EXPECT_EQ(fu->getContents("locked.bin", &s), FileUtils::Status::OpenFailed);
    }
}

TEST_F(FilesTest, DirectoriesAndExistence)
{
    bundle.write("assets/hd/ui/x.png", "x");
    fu->setSearchPaths({bundle.file("assets")});
    fu->setSearchResolutionsOrder({"hd"});

    // Directories are probed through the resolution folders too, so "ui" is found under hd.
    EXPECT_EQ(fu->fullPathForDirectory("ui"), bundle.file("assets/hd/ui"));
    EXPECT_TRUE(fu->isDirectoryExist("ui"));
    EXPECT_TRUE(fu->isDirectoryExist(bundle.file("assets")));
    // A regular file does not count as a directory.
    EXPECT_FALSE(fu->isDirectoryExist(bundle.file("assets/hd/ui/x.png")));
    EXPECT_TRUE(fu->isFileExist("ui/x.png"));
    EXPECT_TRUE(fu->isFileExist(bundle.file("assets/hd/ui/x.png")));
    EXPECT_FALSE(fu->isFileExist(bundle.file("assets/none.png")));

    std::string out = captureLog([&] { EXPECT_EQ(fu->fullPathForDirectory("nowhere"), ""); });
    EXPECT_EQ(out, "tessera: fullPathForDirectory: No directory found at nowhere. Possible missing directory.\n");
}

TEST_F(FilesTest, WritablePath)
{
    EXPECT_EQ(fu->getWritablePath(), writable.path());
    // The path is stored exactly as given, trailing slash included.
    fu->setWritablePath("/x/");
    EXPECT_EQ(fu->getWritablePath(), "/x/");
    EXPECT_EQ(fu->getBundlePath(), bundle.path());
}

TEST(FileLookupPaths, ExtensionBasenameAndAbsolute)
{
    tessera_test::TempDir root;
    platform::setBundlePath(root.path());
    RecordingFileUtils fu;
    const std::pair<const char*, const char*> extensions[] = {
        {"dir.old/File.PNG", ".png"}, {"dir.old/file", ".old/file"}, {"noext", ""}, {"a.Tar.GZ", ".gz"}};
    for (const auto& e : extensions)
        EXPECT_EQ(fu.getFileExtension(e.first), e.second) << e.first;

    const std::pair<const char*, const char*> basenames[] = {
        {"a/b/c.png", "c.png"}, {"a\\b\\c.png", "c.png"}, {"c.png", "c.png"}, {"a/", ""}};
    for (const auto& b : basenames)
        EXPECT_EQ(fu.getFileBasename(b.first), b.second) << b.first;

    EXPECT_TRUE(fu.isAbsolutePath("/a"));
    EXPECT_FALSE(fu.isAbsolutePath(""));
    EXPECT_FALSE(fu.isAbsolutePath("a/b"));
    // A name with a space comes back unchanged.
    EXPECT_EQ(fu.getSuitableFOpen("x y"), "x y");
}
