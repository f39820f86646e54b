/*
 * Tests DictionaryHelper's JSON accessors against one parsed document holding a member of each
 * JSON kind. The fixture parses kDocument before each test and fetches the shared instance. Each
 * scalar getter is tried by key on every member and on values that are not objects. The array
 * element getters are tried with in-range, one-past-the-end and negative indexes, and the
 * existence checks by key and by index. The last test covers the singleton's destroy and re-create
 * cycle.
 */
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/JsonParse.h"
#include "editor-support/studio/DictionaryHelper.h"

using studio::DictionaryHelper;

namespace {

// "dup" appears twice and the tests expect the first value, 1. "long" and "short" cover strings on
// both sides of an inline short-string length.
const char* kDocument = R"({
  "null": null, "false": false, "true": true, "int": 7, "neg": -7,
  "int64": 8589934597, "uint64": 18446744073709551615, "double": 2.75, "negdouble": -3.9, "big": 1e12,
  "short": "ab", "long": "a text longer than any inline short string", "empty": "",
  "array": [1, 2.5, "s", null, {"k": 1}], "object": {"k": 1}, "dup": 1, "dup": 2
})";

class DictionaryHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A parse failure aborts SetUp, so no test runs on a partial document.
        ASSERT_FALSE(tessera::json::parse(doc, kDocument, std::strlen(kDocument), "test").IsError());
        helper = DictionaryHelper::getInstance();
        ASSERT_NE(nullptr, helper);
    }
    rapidjson::Document doc;
    DictionaryHelper* helper = nullptr;
};

// Every scalar accessor against every kind of member (defaults: int 99, float -1.5, bool true, text "D", count -5).
TEST_F(DictionaryHelperTest, ScalarAccessorsOnEveryKind)
{
    // The int getter truncates: 8589934597 = 2^33 + 5 gives 5, the largest uint64 gives -1, 2.75
    // gives 2 and -3.9 gives -3, but 1e12 gives the default. The bool getter returns its default
    // only for absent or null members; any other non-bool member gives false. Text comes only from
    // strings, and a count only from arrays.
    struct Case
    {
        const char* key;
        int i;
        float f;
        bool b;
        const char* s;
        int count;
    } cases[] = {
        {"absent", 99, -1.5f, true, "D", -5},
        {"null", 99, -1.5f, true, "D", -5},
        {"false", 99, -1.5f, false, "D", -5},
        {"true", 99, -1.5f, true, "D", -5},
        {"int", 7, 7.0f, false, "D", -5},
        {"neg", -7, -7.0f, false, "D", -5},
        {"int64", 5, 8589934597.0f, false, "D", -5},
        {"uint64", -1, 18446744073709551615.0f, false, "D", -5},
        {"double", 2, 2.75f, false, "D", -5},
        {"negdouble", -3, -3.9f, false, "D", -5},
        {"big", 99, 1e12f, false, "D", -5},
        {"short", 99, -1.5f, false, "ab", -5},
        {"long", 99, -1.5f, false, "a text longer than any inline short string", -5},
        {"empty", 99, -1.5f, false, "", -5},
        {"array", 99, -1.5f, false, "D", 5},
        {"object", 99, -1.5f, false, "D", -5},
        {"dup", 1, 1.0f, false, "D", -5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // Each default is a value no member holds, so a default return can't be mistaken for a
        // read.
        EXPECT_EQ(c.i, helper->getIntValue_json(doc, c.key, 99));
        EXPECT_FLOAT_EQ(c.f, helper->getFloatValue_json(doc, c.key, -1.5f));
        EXPECT_EQ(c.b, helper->getBooleanValue_json(doc, c.key, true));
        EXPECT_STREQ(c.s, helper->getStringValue_json(doc, c.key, "D"));
        EXPECT_EQ(c.count, helper->getArrayCount_json(doc, c.key, -5));
    }
    // A value that is not an object has no members.
    for (const char* key : {"null", "int", "array", "short"})
    {
        SCOPED_TRACE(key);
        const rapidjson::Value& value = doc[key];
        EXPECT_EQ(4, helper->getIntValue_json(value, "k", 4));
        EXPECT_FLOAT_EQ(0.5f, helper->getFloatValue_json(value, "k", 0.5f));
        EXPECT_TRUE(helper->getBooleanValue_json(value, "k", true));
        EXPECT_STREQ("D", helper->getStringValue_json(value, "k", "D"));
        EXPECT_EQ(3, helper->getArrayCount_json(value, "k", 3));
        // A key lookup on a value that is not an object yields a null value instead of failing.
        EXPECT_TRUE(helper->getSubDictionary_json(value, "k").IsNull());
        EXPECT_FALSE(helper->checkObjectExist_json(value, "k"));
    }
}

TEST_F(DictionaryHelperTest, ElementAccessors)
{
    // Index 5 is one past the five-element array and -1 is negative, so both give defaults. So
    // does any index into an object, an absent key, a null member or a string. Element 2 gives
    // text but no float, and elements 0 and 1 give floats but no text.
    struct Case
    {
        const char* key;
        int index;
        float f;
        const char* s;
        bool isObject;
    } cases[] = {
        {"array", 0, 1.0f, "D", false},   {"array", 1, 2.5f, "D", false},   {"array", 2, -1.5f, "s", false},
        {"array", 3, -1.5f, "D", false},  {"array", 4, -1.5f, "D", true},   {"array", 5, -1.5f, "D", false},
        {"array", -1, -1.5f, "D", false}, {"object", 0, -1.5f, "D", false}, {"absent", 0, -1.5f, "D", false},
        {"null", 0, -1.5f, "D", false},   {"short", 0, -1.5f, "D", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + "[" + std::to_string(c.index) + "]");
        EXPECT_FLOAT_EQ(c.f, helper->getFloatValueFromArray_json(doc, c.key, c.index, -1.5f));
        EXPECT_STREQ(c.s, helper->getStringValueFromArray_json(doc, c.key, c.index, "D"));
        EXPECT_EQ(c.isObject, helper->getDictionaryFromArray_json(doc, c.key, c.index).IsObject());
        // The key-and-index form of getSubDictionary_json must agree with
        // getDictionaryFromArray_json.
        EXPECT_EQ(c.isObject, helper->getSubDictionary_json(doc, c.key, c.index).IsObject());
    }
    const rapidjson::Value& array = helper->getSubDictionary_json(doc, "array");
    EXPECT_TRUE(helper->getSubDictionary_json(array, 4).IsObject());
    EXPECT_TRUE(helper->getSubDictionary_json(array, 5).IsNull());
    EXPECT_TRUE(helper->getSubDictionary_json(doc["object"], 0).IsNull());
    EXPECT_TRUE(helper->getSubDictionary_json(doc, "absent").IsNull());
    // Absent lookups return a reference to the shared nullValue, so a caller can keep the returned
    // reference; comparing addresses pins this.
    EXPECT_EQ(&DictionaryHelper::nullValue(), &helper->getSubDictionary_json(doc, "absent"));
    // A null value gives the defaults whatever it is asked.
    EXPECT_FLOAT_EQ(-1.5f, helper->getFloatValueFromArray_json(doc["null"], "array", 0, -1.5f));
    EXPECT_STREQ("D", helper->getStringValueFromArray_json(doc["null"], "array", 2, "D"));
}

TEST_F(DictionaryHelperTest, CheckObjectExist)
{
    EXPECT_TRUE(helper->checkObjectExist_json(doc));
    EXPECT_FALSE(helper->checkObjectExist_json(doc["null"]));
    // The key "null" exists even though its value is null, yet the int getter still treats that
    // value as absent and returns 99.
    EXPECT_TRUE(helper->checkObjectExist_json(doc, "null"));
    EXPECT_EQ(99, helper->getIntValue_json(doc, "null", 99));
    EXPECT_FALSE(helper->checkObjectExist_json(doc, "absent"));
    EXPECT_FALSE(helper->checkObjectExist_json(doc["null"], "null"));

    const rapidjson::Value& array = doc["array"];
    EXPECT_TRUE(helper->checkObjectExist_json(array, 0));
    EXPECT_TRUE(helper->checkObjectExist_json(array, 4));
    EXPECT_FALSE(helper->checkObjectExist_json(array, 5));
    // A negative index reports false rather than wrapping around.
    EXPECT_FALSE(helper->checkObjectExist_json(array, -1));
    EXPECT_FALSE(helper->checkObjectExist_json(doc["object"], 0));
    EXPECT_FALSE(helper->checkObjectExist_json(doc["null"], 0));
}

TEST(DictionaryHelper, DestroyedInstanceIsMadeAnew)
{
    DictionaryHelper* first = DictionaryHelper::getInstance();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, DictionaryHelper::getInstance());
    DictionaryHelper::destroyInstance();
    // A second destroy with no live instance must be harmless, and getInstance afterwards makes a
    // new instance.
    DictionaryHelper::destroyInstance();
    EXPECT_NE(nullptr, DictionaryHelper::getInstance());
}

} // namespace
