/*
 * Checks how BinLocalizationManager loads a FlatBuffers language file (a LanguageSet of key and
 * text LanguageItems) and looks strings up. languageFile builds such files in memory, leaving out
 * any field given as null, and the fixture writes the bytes to a temporary file before calling
 * initLanguageData. The tests expect that later duplicates replace earlier ones, that entries with
 * empty or missing keys are skipped, and that an unknown key returns the key itself. Any failed
 * load, whether empty, malformed, truncated or missing, must leave no data from the previous load
 * behind.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor-support/studio/LanguageData_generated.h"
#include "editor-support/studio/LocalizationManager.h"
#include "support/TempDir.h"

using namespace studio;

namespace {

struct Entry
{
    const char* key; // null: the field is left out
    const char* text;
};

// Serializes entries into a finished LanguageSet and returns a copy of the builder's bytes. With
// withVector false the items vector is left out entirely, which is a different case from an empty
// vector.
std::string languageFile(const std::vector<Entry>& entries, bool withVector = true)
{
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<lang::LanguageItem>> items;
    for (const Entry& e : entries)
    {
        // A default-constructed offset is 0, which the generated Create function treats as "field
        // absent".
        auto key = e.key ? builder.CreateString(e.key) : flatbuffers::Offset<flatbuffers::String>();
        auto text = e.text ? builder.CreateString(e.text) : flatbuffers::Offset<flatbuffers::String>();
        items.push_back(lang::CreateLanguageItem(builder, key, text));
    }
    auto vector = withVector ? builder.CreateVector(items) : 0;
    builder.Finish(lang::CreateLanguageSet(builder, vector));
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// The manager is a singleton, so each load replaces whatever the previous test left loaded.
class Localization : public ::testing::Test
{
protected:
    bool load(const std::string& bytes)
    {
        dir.write("lang.bin", bytes);
        return manager->initLanguageData(dir.file("lang.bin"));
    }
    tessera_test::TempDir dir;
    BinLocalizationManager* manager = BinLocalizationManager::getInstance();
};

TEST_F(Localization, CurrentManagerIsTheBinaryOne)
{
    EXPECT_EQ(static_cast<ILocalizationManager*>(manager), LocalizationHelper::getCurrentManager());
    EXPECT_TRUE(LocalizationHelper::isBinManager());
}

// Duplicates and skipped entries are mixed in with normal ones to show how each is resolved.
TEST_F(Localization, EntriesMapKeysToTexts)
{
    ASSERT_TRUE(load(languageFile({{"hello", "bonjour"},
                                   {"dup", "first"},
                                   {"", "skipped"},
                                   {nullptr, "no key"},
                                   {"blank", ""},
                                   {"notext", nullptr},
                                   {"dup", "second"}})));
    struct Case
    {
        const char* key;
        const char* text;
    } cases[] = {{"hello", "bonjour"},   {"dup", "second"},     {"", ""}, {"blank", ""}, {"notext", ""},
                 {"unknown", "unknown"}, {"skipped", "skipped"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.text, manager->getLocalizationString(c.key));
    }
}

// Each failing payload is loaded right after a valid file. When a lookup of "hello" echoes the
// key, the failure has discarded the earlier table instead of keeping it.
TEST_F(Localization, FailedLoadLeavesNothingLoaded)
{
    const std::string valid = languageFile({{"hello", "bonjour"}});
    const std::vector<std::pair<const char*, std::string>> failing = {
        {"no entries", languageFile({})},
        {"no entry vector", languageFile({}, false)},
        {"not a language file", std::string("\xff\xff\xff\x7f garbage of some length", 28)},
        {"one byte", std::string("\x04", 1)},
        {"empty", std::string()},
    };
    for (const auto& f : failing)
    {
        SCOPED_TRACE(f.first);
        // Reloading before every case makes each one start from a loaded table, so each failure is
        // seen to clear it.
        ASSERT_TRUE(load(valid));
        ASSERT_EQ("bonjour", manager->getLocalizationString("hello"));
        EXPECT_FALSE(load(f.second));
        EXPECT_EQ("hello", manager->getLocalizationString("hello"));
    }
    ASSERT_TRUE(load(valid));
    // A missing file fails and clears the data the same way.
    EXPECT_FALSE(manager->initLanguageData(dir.file("missing.bin")));
    EXPECT_EQ("hello", manager->getLocalizationString("hello"));
}

// Tries every prefix of a valid file shorter than the whole. A prefix may load only if it drops
// fewer than 8 trailing bytes, and then every entry must be intact. Any refused prefix must leave
// nothing loaded.
TEST_F(Localization, TruncatedFilesAreRefused)
{
    const std::string valid = languageFile({{"hello", "bonjour"}, {"cat", "chat"}});
    for (size_t length = 0; length < valid.size(); ++length)
    {
        SCOPED_TRACE(length);
        // Only trailing alignment padding (under 8 bytes) may go without losing anything.
        if (load(valid.substr(0, length)))
        {
            // length + 8 ≥ size means the prefix dropped at most 8 trailing bytes.
            EXPECT_GE(length + 8, valid.size());
            EXPECT_EQ("chat", manager->getLocalizationString("cat"));
            EXPECT_EQ("bonjour", manager->getLocalizationString("hello"));
        }
        else
        {
            EXPECT_EQ("cat", manager->getLocalizationString("cat"));
        }
    }
    EXPECT_TRUE(load(valid));
    EXPECT_EQ("chat", manager->getLocalizationString("cat"));
}

} // namespace
