// The run-time keys: the nibble reversal, the resource key's form, and files packed with the key
// that tools/qwpack derives ("-k app") opening in the engine.

#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <regex>

#include "ShellTestSupport.h"
#include "app/ResourceKey.h"
#include "platform/FileUtils.h"
#include "qwpack/QwPack.h"

using namespace tessera;
using namespace shell_test;

TEST(ResourceKey, ConfuseKeyReversesTheNibbles)
{
    // The eight hex digits come back in reverse order: 0x12345678 gives 0x87654321, 0xF0000000
    // gives 0x0000000F and zero stays zero.
    EXPECT_EQ(confuseKey(0x12345678u), 0x87654321u);
    EXPECT_EQ(confuseKey(0xF0000000u), 0x0000000Fu);
    EXPECT_EQ(confuseKey(0u), 0u);
    // Reversing twice restores the word, checked for three sample words.
    for (uint32_t word : {0xDEADBEEFu, 0x01020304u, 0xFFFFFFFFu})
        EXPECT_EQ(confuseKey(confuseKey(word)), word);
}

TEST(ResourceKey, KeysAreFixedAndOfTheirForm)
{
    const std::string key = makeResourceKey();
    // The resource key is 32 lowercase hex digits, identical on every call; the texture key parts
    // must not all be zero.
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{32}"))) << key;
    EXPECT_EQ(makeResourceKey(), key) << "the same every time";
    uint32_t parts[4];
    makeTextureKeyParts(parts);
    EXPECT_FALSE(parts[0] == 0 && parts[1] == 0 && parts[2] == 0 && parts[3] == 0);

    // Four indexes give four characters; only the -1 is checked, which falls outside the table and
    // gives '?'.
    const signed char indexes[] = {0, 127, -1, 5};
    const std::string chars = _mappingChars(indexes, 4);
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[2], '?') << "an index outside the table";
}

class PackedWithAppKeyTest : public ShellFoldersTest
{
protected:
    void TearDown() override
    {
        // The key is cleared after each test so no later file read decrypts with it.
        FileUtils::setResourceKey(nullptr, 0);
        ShellFoldersTest::TearDown();
    }
};

TEST_F(PackedWithAppKeyTest, FilesPackedByTheToolOpenWithTheKeyTheShellInstalls)
{
    const std::string script = "return 'packed with the application key'\n";
    bundle.write("plain.lua", script);
    // The packing tool runs as its own process with "-k app"; the packed file must begin with the
    // "qw!" header.
    const std::string command =
        std::string(TESSERA_QWPACK_PATH) + " -m ! -k app " + bundle.file("plain.lua") + " " + bundle.file("packed.lua");
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const std::string packed = readFile(bundle.file("packed.lua"));
    ASSERT_EQ(packed.compare(0, 3, "qw!"), 0);

    // The library writer with the same derivation gives a file the engine opens too.
    qwpack::Key key;
    // The hex resource key parsed into bytes, with a fixed salt, gives a second encrypted file
    // written by the library.
    ASSERT_TRUE(qwpack::parseHexKey(makeResourceKey(), key));
    const qwpack::Key salt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    bundle.write("library.lua", qwpack::packEncrypted(script, key, salt));

    // What the application's constructor does before main.
    const std::string appKey = makeResourceKey();
    // With the application key installed, both files read back as the plain script.
    FileUtils::setResourceKey(appKey.data(), static_cast<int>(appKey.size()));
    FileUtils* files = FileUtils::getInstance();
    EXPECT_EQ(files->getStringFromFile(bundle.file("packed.lua")), script);
    EXPECT_EQ(files->getStringFromFile(bundle.file("library.lua")), script);

    const std::string otherKey(32, 'a');
    FileUtils::setResourceKey(otherKey.data(), 32);
    // A key of 32 'a' characters does not give back the script.
    EXPECT_NE(files->getStringFromFile(bundle.file("packed.lua")), script) << "another key does not open it";
}
