/*
 * Tests the layer that turns a requested file name into a real path, using FilesCollection's
 * registry of mapped and patch entries, its string search helpers, and the FileUtils singleton's
 * lookup through mappings, patch folders, resolution prefixes and slim search paths. Most tests
 * use the FilesTest fixture, which builds a fresh singleton over temporary bundle and writable
 * folders. The slim-path test builds its own RecordingFileUtils so it can see each directory and
 * file pair the lookup probes. Mapping lists are loaded from JSON files, plain or packed, and
 * checked for parse failures, a nesting cap and targets that leave the bundle or writable folder.
 * Log output is captured from stdout and compared exactly.
 */
#include <gtest/gtest.h>

#include <rapidjson/error/error.h>

#include "FilesFixture.h"
#include "platform/FilesCollection.h"
#include "qwpack/QwPack.h"

using namespace tessera;
using files_test::captureLog;
using files_test::FilesTest;
using files_test::RecordingFileUtils;
using Strings = std::vector<std::string>;

namespace {

// Hashes each resolution prefix and keeps the list's order, which is the order
// getPathWithResolutions tries them in.
std::vector<StringHash> prefixes(const Strings& list)
{
    std::vector<StringHash> out;
    for (const std::string& s : list)
        out.emplace_back(s);
    return out;
}

} // namespace

TEST(FilesCollection, ReplaceOrAppendAndItsResult)
{
    FilesCollection c;
    EXPECT_EQ(c.appendMappingFile("a/x.png", "m1/x.png"), 1) << "append returns the new count";
    EXPECT_EQ(c.appendPatchFile("b/x.png", "/w/patch/3/"), 2);
    // "a/x.png" already sits at index 0, so the call replaces that entry and returns 0 instead of
    // a new count of 3.
    EXPECT_EQ(c.appendPatchFile("a/x.png", "/w/patch/4/"), 0) << "replacing returns the index";
    ASSERT_EQ(c.getFiles().size(), 2u);
    EXPECT_EQ(c.getFiles()[0].folder, "/w/patch/4/");
    EXPECT_EQ(c.getFiles()[0].mapping, "") << "a patch file replacing a mapping clears the mapped path";
    // Replacing entry 1 with a mapping works the other way round, so the patch folder is cleared
    // (checked next).
    EXPECT_EQ(c.appendMappingFile("b/x.png", "m2/x.png"), 1);
    EXPECT_EQ(c.getFiles()[1].folder, "");
    // The entry's hash is the byte sum of its name, so anagrams such as "ab" and "ba" share a
    // hash.
    EXPECT_EQ(c.getFiles()[1].hash, byteSum(std::string("b/x.png")));

    // Names with equal byte sums are told apart by the string comparison.
    FilesCollection same;
    same.appendMappingFile("ab", "first");
    same.appendMappingFile("ba", "second");
    // The empty prefix leaves the name as "ba". Both entries share its hash, and only the second
    // matches as a string.
    EXPECT_EQ(same.getPathWithResolutions(prefixes({""}), "ba"), "second");
}

TEST(FilesCollection, GetPathWithResolutions)
{
    FilesCollection c;
    c.appendPatchFile("ui/a.png", "/w/patch/3/");
    c.appendMappingFile("hd/ui/a.png", "repo/0001");
    c.appendPatchFile("sd/ui/a.png", "/w/patch/5/");

    struct Row
    {
        Strings resolutions;
        const char* name;
        const char* expected;
    };
    // A patch hit gives folder, prefix and name joined, and a mapping hit gives the mapped string
    // as stored. "xx/" builds the unregistered "xx/ui/a.png", so the result is "". "a.png" and
    // "x/a.png" show that only whole registered names match, never a suffix. An empty prefix list
    // tries nothing.
    const Row rows[] = {
        {{""}, "ui/a.png", "/w/patch/3/ui/a.png"},
        {{"hd/", ""}, "ui/a.png", "repo/0001"},                     // the first prefix wins over registration order
        {{"sd/", "hd/", ""}, "ui/a.png", "/w/patch/5/sd/ui/a.png"}, // folder + prefix + name
        {{"xx/"}, "ui/a.png", ""},
        {{""}, "a.png", ""},
        {{""}, "x/a.png", ""},
        {{}, "ui/a.png", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(c.getPathWithResolutions(prefixes(row.resolutions), row.name), row.expected)
            << row.name << " with " << ::testing::PrintToString(row.resolutions);
}

TEST(FilesCollection, StringSearchHelpers)
{
    struct Find
    {
        const char* text;
        int start;
        const char* needle;
        int limit;
        int expected;
    };
    // The search looks for the four-character needle at or after start and returns its index or
    // -1, and -1 as limit means no bound. With limit 8 the match at 4..7 is found, but with 7 it
    // is not. "xxabcdab" from 3 misses the "abcd" at 2 because that match begins before start. In
    // "<Node>.<Node>", starting at 2 skips the first hit at 1 and returns 8.
    const Find finds[] = {
        {"abcdefgh", 0, "abcd", -1, 0}, // at the start index itself
        {"abcdefgh", 2, "cdef", -1, 2},      {"abcdefgh", 0, "efgh", -1, 4},      {"abcdefgh", 0, "fghi", -1, -1},
        {"abcdefgh", 5, "abcd", -1, -1},     {"abc", 0, "abcd", -1, -1}, // fewer than four characters
        {"abcdefgh", 6, "ghxx", -1, -1},     {"xxabcdab", 3, "abcd", -1, -1},     {"abcdefgh", 0, "efgh", 8, 4},
        {"abcdefgh", 0, "efgh", 7, -1}, // window must end before the limit
        {"<Node>.<Node>", 1, "Node", -1, 1}, {"<Node>.<Node>", 2, "Node", -1, 8},
    };
    for (const Find& f : finds)
        EXPECT_EQ(strQuickFind4Chars(f.text, f.start, f.needle, f.limit), f.expected)
            << f.text << " from " << f.start << " for " << f.needle << " limit " << f.limit;

    struct Last
    {
        const char* text;
        int start;
        char c;
        int expected;
    };
    // The search goes backward from start, and start itself counts: in "a/b/c", from 4 it finds
    // the slash at 3, and from 1 it finds 1. From 0 nothing is left to search, and a negative
    // start gives -1.
    const Last lasts[] = {
        {"a/b/c", 4, '/', 3},  {"a/b/c", 2, '/', 1},   {"a/b/c", 1, '/', 1},
        {"a/b/c", 0, '/', -1}, {"a/b/c", -1, 'a', -1}, {"abc", 2, 'a', 0},
    };
    for (const Last& l : lasts)
        EXPECT_EQ(strFindLastOf(l.text, l.start, l.c), l.expected) << l.text << " from " << l.start;
}

TEST_F(FilesTest, MappingMatchesTheWholeRegisteredName)
{
    bundle.write("store/c.png", "stored");
    bundle.write("c.png", "plain c");
    fu->setPopupNotify(false);
    // The result 1 is the count of registered entries after this first one.
    EXPECT_EQ(fu->addFileMapping("a/b/c.png", "store/c.png"), 1);

    EXPECT_EQ(fu->fullPathForFilename("a/b/c.png"), bundle.file("store/c.png"));
    // The mapping key is the whole name "a/b/c.png". A request that only shares its file name is
    // not redirected.
    EXPECT_EQ(fu->fullPathForFilename("c.png"), bundle.file("c.png")) << "same key, other name: ordinary search";
    EXPECT_EQ(fu->fullPathForFilename("x/c.png"), "");
    EXPECT_EQ(fu->getStringFromFile("a/b/c.png"), "stored");
}

TEST_F(FilesTest, MappingPrefersTheFirstResolutionPrefix)
{
    bundle.write("store/hd-a.png", "hd");
    bundle.write("store/a.png", "sd");
    fu->setSearchResolutionsOrder({"hd"});
    fu->addFileMapping("ui/a.png", "store/a.png");
    fu->addFileMapping("hd/ui/a.png", "store/hd-a.png");
    // The order {"hd"} makes the lookup try "hd/ui/a.png" before the bare name, so that mapping
    // wins even though both targets exist.
    EXPECT_EQ(fu->fullPathForFilename("ui/a.png"), bundle.file("store/hd-a.png"));
}

TEST_F(FilesTest, PatchFilesResolveWithoutAnExistenceTest)
{
    // No file is written anywhere, so this shows that a patch path is built and returned without
    // checking the disk.
    fu->addPatchFile("ui/a.png", "/w/patch/3/");
    EXPECT_EQ(fu->fullPathForFilename("ui/a.png"), "/w/patch/3/ui/a.png");
    EXPECT_EQ(fu->getRawPathInRepoCache("/w/patch/3/ui/a.png"), "/w/patch/3/ui/a.png")
        << "only relative mappings are recorded in the repository cache";

    // A later registration of the same name wins.
    fu->addPatchFile("ui/a.png", "/w/patch/5/");
    // The first answer for "ui/a.png" is cached. Without the purge the lookup would keep returning
    // the /w/patch/3/ path.
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("ui/a.png"), "/w/patch/5/ui/a.png");
}

TEST_F(FilesTest, RelativeMappingsAndTheRepositoryCache)
{
    bundle.write("repo/0001", "data");
    bundle.write("ui/b.png", "real b");
    fu->setPopupNotify(false);
    fu->addFileMapping("ui/a.png", "repo/0001");
    fu->addFileMapping("ui/b.png", "repo/missing");

    const std::string a = fu->fullPathForFilename("ui/a.png");
    EXPECT_EQ(a, bundle.file("repo/0001"));
    // A relative mapping is recorded against the full path it resolved to, so the repository cache
    // maps that path back to the registered name.
    EXPECT_EQ(fu->getRawPathInRepoCache(a), "ui/a.png");

    // Mapped to a path that no slim search path holds: the ordinary search answers.
    const std::string b = fu->fullPathForFilename("ui/b.png");
    EXPECT_EQ(b, bundle.file("ui/b.png"));
    // "repo/missing" does not resolve, so the lookup falls back to searching for the name itself.
    // Nothing is recorded, and the cache returns the path unchanged, as it does for any path it
    // never saw.
    EXPECT_EQ(fu->getRawPathInRepoCache(b), b);
    EXPECT_EQ(fu->getRawPathInRepoCache("/never/resolved"), "/never/resolved");
}

TEST(FileMappingSlim, SlimSearchPathsChangeOnlyWhatIsProbed)
{
    tessera_test::TempDir root;
    platform::setBundlePath(root.path());
    RecordingFileUtils fu;
    fu.setPopupNotify(false);
    const std::string old = root.file("old/");
    fu.setSearchPaths({old});
    const Strings before = fu.getSearchPaths();

    // Only the list probed for files changes. getSearchPaths still reports the old list, and
    // getOriginalSearchPaths gives the slim one.
    fu.setSlimSearchPaths({"a", "b"});
    EXPECT_EQ(fu.getSearchPaths(), before);
    EXPECT_EQ(fu.getOriginalSearchPaths(), (Strings{"a", "b"}));
    fu.fullPathForFilename("x.png");
    // Each slim path is joined to the name in order, and the bare name is probed last.
    EXPECT_EQ(fu.probes, (Strings{"a/x.png", "b/x.png", "x.png"}));

    // A file only under a path left out of the slim list is not found.
    root.write("old/y.png", "y");
    EXPECT_EQ(fu.fullPathForFilename("y.png"), "");
    root.write("old/sub/keep", "");
    // Directory lookup still uses the reported list, which holds "old/", so "sub" is found there
    // although file lookups skip that folder.
    EXPECT_EQ(fu.fullPathForDirectory("sub"), old + "sub") << "directories still walk the reported list";

    // addSearchPath adds to both lists; setSearchPaths makes them equal again.
    fu.addSearchPath(old);
    // Once addSearchPath puts "old/" into the probed list, y.png becomes reachable.
    EXPECT_EQ(fu.fullPathForFilename("y.png"), old + "y.png");
    fu.setSearchPaths({"c"});
    fu.probes.clear();
    fu.fullPathForFilename("z.png");
    // After setSearchPaths the probed list is just "c" again, so "a" and "b" are no longer tried.
    EXPECT_EQ(fu.probes, (Strings{"c/z.png", "z.png"}));
}

TEST_F(FilesTest, MappingListLoading)
{
    // Each key is a requested name, and its "mapping" field is the target. Other fields such as
    // "size" are ignored, and the log line counts the accepted entries.
    bundle.write("repository/repo.mapping",
                 R"({"src/app/main.lua": {"mapping": "repo/aa01", "size": 3},
                     "src/app/util.lua": {"mapping": "repo/aa02"}})");
    bundle.write("repo/aa01", "main");
    bundle.write("repo/aa02", "util");
    bundle.write("repo/bb01", "obb main");

    bool loaded = false;
    std::string out = captureLog([&] { loaded = fu->loadFileMappingFromFile("repository/repo.mapping"); });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(out, "loadFileMappingFromFile 2 in repo from repository/repo.mapping\n");
    fu->setSearchPaths({"src"});
    EXPECT_EQ(fu->getStringFromFile("src/app/main.lua"), "main");
    EXPECT_EQ(fu->getStringFromFile("src/app/util.lua"), "util");

    // The second list overwrites equal names of the first; it may be stored packed.
    bundle.write("repository/obb.repo.mapping",
                 qwpack::packCompressed(R"({"src/app/main.lua": {"mapping": "repo/bb01"}})"));
    out = captureLog([&] { loaded = fu->loadFileMappingFromFile("repository/obb.repo.mapping"); });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(out, "loadFileMappingFromFile 1 in repo from repository/obb.repo.mapping\n");
    // main.lua's path from the first list is cached, so the purge is needed before the second
    // list's target can be seen.
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->getStringFromFile("src/app/main.lua"), "obb main");
}

TEST_F(FilesTest, MappingListFailures)
{
    struct Row
    {
        const char* name;
        std::string contents;
        bool loaded;
        std::string log;
    };
    // Parse errors log the rapidjson error code and then an empty line. A root that is not an
    // object is refused with its own message. Entries whose value is not an object, or that lack a
    // string "mapping", are skipped without failing the load, which is why odd-entries counts only
    // d.png.
    const Row rows[] = {
        {"empty-object.mapping", "{}", true, "loadFileMappingFromFile 0 in repo from empty-object.mapping\n"},
        {"broken.mapping", "{\"a\": ", false,
         "loadFileMappingFromFile ParseError " + std::to_string(rapidjson::kParseErrorValueInvalid) + "\n\n"},
        {"empty-file.mapping", "", false,
         "loadFileMappingFromFile ParseError " + std::to_string(rapidjson::kParseErrorDocumentEmpty) + "\n\n"},
        {"array.mapping", "[1, 2]", false, "loadFileMappingFromFile array.mapping is not a JSON object\n"},
        // Nesting is capped before the parser runs; brackets inside names do not count.
        {"deep.mapping", "{\"a\": " + std::string(200000, '[') + std::string(200000, ']') + "}", false,
         "tessera: loadFileMappingFromFile: JSON nested deeper than 256 arrays and objects refused (at offset "
         "261)\nloadFileMappingFromFile ParseError " +
             std::to_string(rapidjson::kParseErrorTermination) + "\n\n"},
        {"at-cap.mapping",
         "{\"[[[[.png\": {\"mapping\": \"x/y.png\", \"extra\": " + std::string(254, '[') + std::string(254, ']') + "}}",
         true, "loadFileMappingFromFile 1 in repo from at-cap.mapping\n"},
        {"odd-entries.mapping",
         R"({"a.png": {"mapping": 5}, "b.png": "c.png", "c.png": {}, "d.png": {"mapping": "x/d.png"}})", true,
         "loadFileMappingFromFile 1 in repo from odd-entries.mapping\n"},
    };
    for (const Row& row : rows)
    {
        bundle.write(row.name, row.contents);
        // Starting from the opposite of the expected value makes a row fail if the call never
        // assigns the result.
        bool loaded = !row.loaded;
        const std::string out = captureLog([&] { loaded = fu->loadFileMappingFromFile(row.name); });
        EXPECT_EQ(loaded, row.loaded) << row.name;
        EXPECT_EQ(out, row.log) << row.name;
    }

    fu->setPopupNotify(false);
    bool loaded = true;
    // This file was never written, so the load fails, and with popup notification off it prints
    // nothing.
    const std::string out = captureLog([&] { loaded = fu->loadFileMappingFromFile("repository/none.mapping"); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(out, "") << "a missing list is not logged";
}

// A mapping list is outside input: its targets must stay in the bundle or the writable folder.
TEST_F(FilesTest, MappingTargetsAreConfined)
{
    bundle.write("inside.png", "bundle file");
    writable.write("patch/1/w.png", "writable file");
    fu->setPopupNotify(false);

    struct Row
    {
        std::string target;
        bool accepted;
    };
    // Absolute targets are accepted only inside the bundle or the writable folder. Relative
    // targets are refused once ".." climbs above their start, with either kind of separator. An
    // accepted target returns a non-negative result and logs nothing, and a refused one returns a
    // negative result and logs a line.
    const std::vector<Row> rows = {
        {bundle.file("inside.png"), true},
        {writable.file("patch/1/w.png"), true},
        {"relative/file.png", true},
        {"/etc/passwd", false},
        {bundle.file("../escape.png"), false},
        {writable.path(), false}, // the folder itself is not a file inside it
        {"../../etc/passwd", false},
        {"a/../../b.png", false},
        {"..\\..\\b.png", false},
    };
    int index = 0;
    for (const Row& row : rows)
    {
        // Each row gets its own name so that entries never replace each other, which lets m0 and
        // m1 be read back afterwards.
        const std::string name = "dir/m" + std::to_string(index++) + ".png";
        std::string out;
        int result = 0;
        out = captureLog([&] { result = fu->addFileMapping(name, row.target); });
        EXPECT_EQ(result >= 0, row.accepted) << row.target;
        EXPECT_EQ(out.empty(), row.accepted) << row.target << ": " << out;
        if (!row.accepted)
        {
            EXPECT_EQ(fu->fullPathForFilename(name), "") << "a refused entry maps nothing: " << row.target;
        }
    }
    EXPECT_EQ(fu->getStringFromFile("dir/m0.png"), "bundle file");
    EXPECT_EQ(fu->getStringFromFile("dir/m1.png"), "writable file");

    // The same holds for lists loaded from a file.
    bundle.write("evil.mapping", R"({"etc.txt": {"mapping": "/etc/passwd"}, "ok.png": {"mapping": "inside.png"}})");
    const std::string out = captureLog([&] { EXPECT_TRUE(fu->loadFileMappingFromFile("evil.mapping")); });
    // Only "ok.png" is accepted. The /etc/passwd entry is dropped, and the load as a whole still
    // succeeds.
    EXPECT_NE(out.find("loadFileMappingFromFile 1 in repo from evil.mapping"), std::string::npos) << out;
    EXPECT_EQ(fu->fullPathForFilename("etc.txt"), "");

    // Patch files from a diff list may not climb out of their patch folder.
    const std::string refusal =
        captureLog([&] { EXPECT_LT(fu->addPatchFile("../../outside.png", writable.file("patch/1/")), 0); });
    EXPECT_NE(refusal.find("../../outside.png"), std::string::npos) << refusal;
    EXPECT_GE(fu->addPatchFile("ui/w.png", writable.file("patch/1/")), 0);
}
