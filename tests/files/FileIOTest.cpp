// Typed reads and writes, directories, sizes, listings and ZIP entries.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/stat.h>

#include "FilesFixture.h"
#include "core/QWAllocator.h"
#include "qwpack/QwPack.h"

using namespace tessera;
using files_test::captureLog;
using files_test::FilesTest;

namespace {

// stat follows symbolic links, so this holds for files, folders and links whose target exists.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string asString(const Data& data)
{
    // Builds the string with an explicit length, so embedded NULs are kept.
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

} // namespace

TEST_F(FilesTest, TypedReadsSeeWhatTheWritersWrote)
{
    // The length argument is needed. Without it the literal would stop at the embedded NUL.
    const std::string binary("a\0b\xff\n", 5);
    ASSERT_TRUE(fu->writeStringToFile(binary, writable.file("s.bin")));
    // Checks that the write neither moved from nor cleared the caller's string.
    EXPECT_EQ(binary.size(), 5u) << "the string lent to the write is left as it was";
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>("data!"), 5);
    ASSERT_TRUE(fu->writeDataToFile(data, writable.file("d.bin")));
    EXPECT_EQ(asString(data), "data!");

    EXPECT_EQ(fu->getStringFromFile(writable.file("s.bin")), binary);
    EXPECT_EQ(asString(fu->getDataFromFile(writable.file("s.bin"))), binary);
    EXPECT_EQ(asString(fu->getRawDataFromFile(writable.file("d.bin"))), "data!");
    allocator::ByteBuffer buffer = fu->getBufferFromFile(writable.file("d.bin"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size()), "data!");
    ssize_t size = 0;
    // getFileData hands over a block that the caller releases with ccFree. The length comes back
    // through size.
    unsigned char* block = fu->getFileData(writable.file("d.bin"), "rb", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), static_cast<size_t>(size)), "data!");
    ccFree(block);

    // The raw read keeps a packed file as stored; the others unpack it.
    const std::string packed = qwpack::packCompressed("plain words plain words");
    ASSERT_TRUE(fu->writeStringToFile(packed, writable.file("p.qw")));
    // The raw read returns the packed bytes unchanged, while getStringFromFile unpacks them.
    EXPECT_EQ(asString(fu->getRawDataFromFile(writable.file("p.qw"))), packed);
    EXPECT_EQ(fu->getStringFromFile(writable.file("p.qw")), "plain words plain words");

    // An empty Data truncates the file and counts as written.
    ASSERT_TRUE(fu->writeDataToFile(Data(), writable.file("s.bin")));
    // The file still exists after an empty write; it is truncated, not removed.
    EXPECT_TRUE(exists(writable.file("s.bin")));
    EXPECT_EQ(fu->getStringFromFile(writable.file("s.bin")), "");

    // Missing files read as empty.
    EXPECT_EQ(fu->getStringFromFile(writable.file("none.txt")), "");
    // The Data read of a missing file is null, not just empty.
    EXPECT_TRUE(fu->getDataFromFile(writable.file("none.txt")).isNull());
}

TEST_F(FilesTest, WritesThatDoNotCompleteReportFalse)
{
    struct Case
    {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing folder", writable.file("no/such/dir/f.txt")},
        {"a folder", writable.path()},
        // Opening works; the bytes never reach the device.
        {"full device", "/dev/full"},
    };
    // Ten bytes give the /dev/full case something that can fail to be written.
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>("0123456789"), 10);
    for (const auto& c : cases)
    {
        std::string out = captureLog([&] {
            EXPECT_FALSE(fu->writeDataToFile(data, c.path)) << c.what;
            EXPECT_FALSE(fu->writeStringToFile("text", c.path)) << c.what;
        });
        // Both calls run inside the capture, so the log must name writeDataToFile for every case.
        EXPECT_NE(out.find("writeDataToFile"), std::string::npos) << c.what << ": " << out;
    }
}

TEST_F(FilesTest, CreateAndRemoveDirectories)
{
    // Three missing levels are created by one call.
    const std::string nested = writable.file("a/b/c");
    EXPECT_TRUE(fu->createDirectory(nested));
    EXPECT_TRUE(fu->isDirectoryExist(nested));
    writable.write("a/b/c/f.txt", "f");
    writable.write("a/g.txt", "g");
    // An existing folder is answered true and left alone.
    EXPECT_TRUE(fu->createDirectory(writable.file("a/b")));
    EXPECT_TRUE(exists(writable.file("a/b/c/f.txt")));
    // A trailing slash on the new folder is accepted.
    EXPECT_TRUE(fu->createDirectory(writable.file("a/b/d/")));
    EXPECT_TRUE(fu->isDirectoryExist(writable.file("a/b/d")));

    // A file in the way.
    std::string out = captureLog([&] { EXPECT_FALSE(fu->createDirectory(writable.file("a/g.txt/x"))); });
    // rfind(prefix, 0) == 0 is a starts-with test. Only the prefix is fixed, because the system's
    // reason text follows the colon.
    EXPECT_EQ(out.rfind("Fail to create directory \"" + writable.file("a/g.txt/x") + "\": ", 0), 0u) << out;
    // A file at the path itself: the reason given is that it is not a folder.
    out = captureLog([&] { EXPECT_FALSE(fu->createDirectory(writable.file("a/g.txt"))); });
    EXPECT_NE(out.find(std::strerror(ENOTDIR)), std::string::npos) << out;

    // The folder still holds files and a subfolder, so removal is recursive. A trailing slash is
    // accepted.
    EXPECT_TRUE(fu->removeDirectory(writable.file("a/")));
    EXPECT_FALSE(exists(writable.file("a")));

    out = captureLog([&] { EXPECT_FALSE(fu->removeDirectory("")); });
    // An empty path is refused before the file system is touched, and the message is exact.
    EXPECT_EQ(out, "Fail to remove directory, path is empty!\n");
    out = captureLog([&] { EXPECT_FALSE(fu->removeDirectory(writable.file("gone"))); });
    EXPECT_EQ(out, "Fail to remove: " + writable.file("gone") + " \n");

    // A symbolic link inside is removed, not followed.
    bundle.write("keep/k.txt", "k");
    ASSERT_TRUE(fu->createDirectory(writable.file("links")));
    // The link points into the bundle, so the folder that must survive sits outside the folder
    // being removed.
    ASSERT_EQ(::symlink(bundle.file("keep").c_str(), writable.file("links/to-keep").c_str()), 0);
    EXPECT_TRUE(fu->removeDirectory(writable.file("links")));
    EXPECT_FALSE(exists(writable.file("links")));
    EXPECT_TRUE(exists(bundle.file("keep/k.txt")));
}

TEST_F(FilesTest, RemoveAndRenameFiles)
{
    writable.write("d/a", "A");
    writable.write("da", "DA");
    // "d/" plus "a" gives "d/a", renamed to "d/b".
    EXPECT_TRUE(fu->renameFile(writable.file("d/"), "a", "b"));
    EXPECT_EQ(writable.read("d/b"), "A");
    // No separator is put between folder and name.
    EXPECT_TRUE(fu->renameFile(writable.file("d"), "a", "b"));
    EXPECT_EQ(writable.read("db"), "DA");
    EXPECT_TRUE(fu->renameFile(writable.file("db"), writable.file("d/c")));
    EXPECT_EQ(writable.read("d/c"), "DA");

    std::string out =
        captureLog([&] { EXPECT_FALSE(fu->renameFile(writable.file("missing"), writable.file("other"))); });
    // The failure message carries error code -1, not the system's errno.
    EXPECT_EQ(out, "Fail to rename file " + writable.file("missing") + " to " + writable.file("other") +
                       " !Error code is -1\n");

    EXPECT_TRUE(fu->removeFile(writable.file("d/c")));
    EXPECT_FALSE(exists(writable.file("d/c")));
    // Removing a file that is already gone reports false.
    EXPECT_FALSE(fu->removeFile(writable.file("d/c")));
}

TEST_F(FilesTest, FileSizes)
{
    bundle.write("res/five.txt", "12345");
    fu->setPopupNotify(false);
    // Relative names go through the lookup, and a miss gives 0. An absolute path that cannot be
    // stat'ed gives -1. The empty name gives 0.
    const std::pair<std::string, long> cases[] = {
        {"res/five.txt", 5},                  // relative, found through the lookup
        {bundle.file("res/five.txt"), 5},     // absolute
        {"res/unknown.txt", 0},               // relative, not found
        {bundle.file("res/unknown.txt"), -1}, // absolute, cannot be examined
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fu->getFileSize(c.first), c.second) << "'" << c.first << "'";
}

TEST_F(FilesTest, ListingIncludesDotEntriesAndMarksFolders)
{
    bundle.write("D/x", "x");
    bundle.write("D/s/y", "y");
    bundle.write("D/s/t/z", "z");
    const std::string d = bundle.file("D");
    // D/s/t and D/s/y are missing on purpose: the plain listing goes only one level deep.
    const std::set<std::string> expected = {d + "/./", d + "/../", d + "/s/", d + "/x"};

    // With or without a trailing slash on the folder, the entries come out the same, with no
    // doubled slash.
    for (const std::string& given : {d, d + "/"})
    {
        const std::vector<std::string> files = fu->listFiles(given);
        EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), expected) << given;
        // The size check catches duplicates that the set comparison would hide.
        EXPECT_EQ(files.size(), expected.size()) << given;
    }
    // A relative folder is found through the search paths, in the bundle.
    const std::vector<std::string> relative = fu->listFiles("D");
    EXPECT_EQ(std::set<std::string>(relative.begin(), relative.end()), expected);

    fu->setPopupNotify(false);
    EXPECT_TRUE(fu->listFiles(bundle.file("nowhere")).empty());
    // A regular file given as the folder also gives an empty listing.
    EXPECT_TRUE(fu->listFiles(bundle.file("D/x")).empty());
}

TEST_F(FilesTest, RecursiveListingPutsEachFolderBeforeItsEntries)
{
    bundle.write("D/x", "x");
    bundle.write("D/s/y", "y");
    bundle.write("D/s/t/z", "z");
    bundle.write("D/e/.hidden", "h");
    // d ends in a slash, so entries are written as d + "x".
    const std::string d = bundle.file("D/");

    // The list is pre-filled to show that results are appended after what the caller passed.
    std::vector<std::string> files = {"kept"};
    fu->listFilesRecursively(d, &files);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front(), "kept") << "the listing appends";
    files.erase(files.begin());

    // Hidden entries are listed, dot entries are not, and folders end in a slash.
    const std::set<std::string> expected = {d + "x",     d + "s/", d + "s/y",      d + "s/t/",
                                            d + "s/t/z", d + "e/", d + "e/.hidden"};
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), expected);
    EXPECT_EQ(files.size(), expected.size());
    // Every entry comes after its folder, and a folder's entries follow it without a gap.
    for (const std::string& folder : {d + "s/", d + "s/t/", d + "e/"})
    {
        // For each folder, this counts the run of entries right after it that start with its path.
        // It then compares that run with all entries under it, so the two match only when the run
        // has no gap. For d + "s/", y, t/ and t/z follow it, so both counts are 3.
        const auto at = std::find(files.begin(), files.end(), folder);
        ASSERT_NE(at, files.end()) << folder;
        auto next = at + 1;
        while (next != files.end() && next->rfind(folder, 0) == 0)
            ++next;
        const auto inside = std::count_if(files.begin(), files.end(),
                                          [&](const std::string& f) { return f != folder && f.rfind(folder, 0) == 0; });
        EXPECT_EQ(next - at - 1, inside) << folder;
    }
}

class ZipEntries : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        std::string big;
        // 30000 bytes from a fixed formula, so the entry is the same on every run and large enough
        // for the damage test below.
        for (int i = 0; i < 30000; ++i)
            big += static_cast<char>((i * 7919) % 251);
        bigEntry = big;
        bundle.write("src/a.txt", "alpha\n");
        bundle.write("src/Dir/B.bin", big);
        bundle.write("src/empty", "");
        // Running zip from inside src stores the entries as "a.txt", "Dir/B.bin" and "empty". This
        // needs a zip tool on the PATH, and SetUp fails if the command does not return 0.
        const std::string command =
            "cd '" + bundle.file("src") + "' && zip -q -r '" + bundle.file("pack.zip") + "' a.txt Dir/B.bin empty";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    std::string entry(const std::string& zip, const std::string& name, ssize_t* size)
    {
        // The returned block is released with std::free below.
        unsigned char* bytes = fu->getFileDataFromZip(zip, name, size);
        if (!bytes)
            return "<null>";
        std::string out(reinterpret_cast<char*>(bytes), static_cast<size_t>(*size));
        std::free(bytes);
        return out;
    }

    std::string bigEntry;
};

TEST_F(ZipEntries, ReadsEntriesOfAnArchiveMadeByTheZipTool)
{
    const std::string zip = bundle.file("pack.zip");
    ssize_t size = -1;
    EXPECT_EQ(entry(zip, "a.txt", &size), "alpha\n");
    EXPECT_EQ(size, 6);
    EXPECT_EQ(entry(zip, "Dir/B.bin", &size), bigEntry);
    EXPECT_EQ(size, static_cast<ssize_t>(bigEntry.size()));
    EXPECT_EQ(entry(zip, "empty", &size), "");
    EXPECT_EQ(size, 0);

    struct Case
    {
        const char* what;
        std::string zip;
        std::string name;
    } failures[] = {
        {"name differing in case", zip, "A.TXT"},
        {"folder name in other case", zip, "dir/B.bin"},
        {"missing entry", zip, "nothing"},
        {"missing archive", bundle.file("none.zip"), "a.txt"},
        {"not an archive", bundle.file("src/a.txt"), "a.txt"},
        {"empty archive path", "", "a.txt"},
        {"relative archive path is not looked up", "pack.zip", "a.txt"},
    };
    for (const auto& c : failures)
    {
        // size starts at 99, so the check below proves the failure sets it to 0.
        size = 99;
        unsigned char* bytes = nullptr;
        captureLog([&] { bytes = fu->getFileDataFromZip(c.zip, c.name, &size); });
        EXPECT_EQ(bytes, nullptr) << c.what;
        EXPECT_EQ(size, 0) << c.what;
        std::free(bytes);
    }
}

TEST_F(ZipEntries, DamagedEntryDataIsRefused)
{
    // Flip bytes inside the stored data of the large entry: inflating or the CRC check fails.
    std::string archive = bundle.read("pack.zip");
    // The first match is the name in the entry's local header, which comes before that entry's
    // data. So offsets 200 to 259 past it fall within the stored bytes of the 30000-byte entry.
    const size_t at = archive.find("Dir/B.bin");
    ASSERT_NE(at, std::string::npos);
    for (size_t i = at + 200; i < at + 260; ++i)
        archive[i] = static_cast<char>(archive[i] ^ 0x5A);
    bundle.write("bad.zip", archive);

    ssize_t size = 99;
    unsigned char* bytes = nullptr;
    const std::string out =
        captureLog([&] { bytes = fu->getFileDataFromZip(bundle.file("bad.zip"), "Dir/B.bin", &size); });
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(size, 0);
    std::free(bytes);
    // The other entries of the archive still read.
    EXPECT_EQ(entry(bundle.file("bad.zip"), "a.txt", &size), "alpha\n");
}
