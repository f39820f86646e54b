/*
 * Reads values out of rapidjson trees without failing. Every lookup goes through findMember or
 * element, which give null or the shared s_null for a wrong kind, a missing key or an out-of-range
 * index, so chained lookups such as getSubDictionary_json(root, key, idx) always return a usable
 * reference. Scalar getters then check the value's kind and give the caller's default on a
 * mismatch. The helper holds no state of its own: getInstance lazily allocates one shared object
 * and destroyInstance deletes it, after which getInstance makes a new one.
 */
#include "editor-support/studio/DictionaryHelper.h"

#include <cstdint>
#include <new>

#include <rapidjson/document.h>

namespace studio {

namespace {

DictionaryHelper* s_sharedHelper = nullptr;
// Default-constructed, so of null type, with static storage, so references handed out by the
// accessors stay valid for the whole program.
const rapidjson::Value s_null;

// The member named key of an object; null for anything else or an absent name.
const rapidjson::Value* findMember(const rapidjson::Value& root, const char* key)
{
    if (!root.IsObject() || !key)
        return nullptr;
    auto it = root.FindMember(key);
    return it == root.MemberEnd() ? nullptr : &it->value;
}

const rapidjson::Value& element(const rapidjson::Value& array, int idx)
{
    // Negative indices are rejected before the cast, because casting -1 to the unsigned SizeType
    // would wrap to a huge value; e.g. idx -1 on a 3-element array gives s_null.
    if (!array.IsArray() || idx < 0 || static_cast<rapidjson::SizeType>(idx) >= array.Size())
        return s_null;
    return array[static_cast<rapidjson::SizeType>(idx)];
}

// The scalar accessors' common road: null value, absent member and null member give nothing.
const rapidjson::Value* presentMember(const rapidjson::Value& root, const char* key)
{
    if (root.IsNull())
        return nullptr;
    const rapidjson::Value* member = findMember(root, key);
    return member && !member->IsNull() ? member : nullptr;
}

bool toFloat(const rapidjson::Value& value, float* out)
{
    if (!value.IsNumber())
        return false;
    *out = static_cast<float>(value.GetDouble());
    return true;
}

} // namespace

DictionaryHelper* DictionaryHelper::getInstance()
{
    if (!s_sharedHelper)
        s_sharedHelper = new (std::nothrow) DictionaryHelper();
    return s_sharedHelper;
}

void DictionaryHelper::destroyInstance()
{
    delete s_sharedHelper;
    s_sharedHelper = nullptr;
}

const rapidjson::Value& DictionaryHelper::nullValue() { return s_null; }

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key)
{
    const rapidjson::Value* member = findMember(root, key);
    return member ? *member : s_null;
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key, int idx)
{
    return element(getSubDictionary_json(root, key), idx);
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, int idx)
{
    return element(root, idx);
}

int DictionaryHelper::getIntValue_json(const rapidjson::Value& root, const char* key, int def)
{
    const rapidjson::Value* member = presentMember(root, key);
    if (!member || !member->IsNumber())
        return def;
    // IsInt holds only for values that fit an int; e.g. 3000000000 fails it, passes IsUint below
    // and reads as its low 32 bits, -1294967296.
    if (member->IsInt())
        return member->GetInt();
    // Wider integers keep their low 32 bits.
    if (member->IsUint())
        return static_cast<int>(member->GetUint());
    if (member->IsInt64())
        return static_cast<int>(static_cast<uint32_t>(member->GetInt64()));
    if (member->IsUint64())
        return static_cast<int>(static_cast<uint32_t>(member->GetUint64()));
    const double value = member->GetDouble();
    // Only numbers stored as doubles reach here. The test is written negated so NaN fails it and
    // yields def. The bounds are one past INT_MIN and INT_MAX, so any value that passes converts
    // without overflow, truncating toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return def;
    return static_cast<int>(value);
}

float DictionaryHelper::getFloatValue_json(const rapidjson::Value& root, const char* key, float def)
{
    const rapidjson::Value* member = presentMember(root, key);
    float value = def;
    return member && toFloat(*member, &value) ? value : def;
}

bool DictionaryHelper::getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def)
{
    const rapidjson::Value* member = presentMember(root, key);
    if (!member)
        return def;
    // Only a JSON true gives true: a present false, a number or the string "true" all give false,
    // not def.
    return member->IsTrue();
}

const char* DictionaryHelper::getStringValue_json(const rapidjson::Value& root, const char* key, const char* def)
{
    const rapidjson::Value* member = presentMember(root, key);
    return member && member->IsString() ? member->GetString() : def;
}

int DictionaryHelper::getArrayCount_json(const rapidjson::Value& root, const char* key, int def)
{
    const rapidjson::Value* member = presentMember(root, key);
    return member && member->IsArray() ? static_cast<int>(member->Size()) : def;
}

float DictionaryHelper::getFloatValueFromArray_json(const rapidjson::Value& root, const char* arrayKey, int idx,
                                                    float def)
{
    // A null root gives def at once; any other root without the array also ends in def, because
    // the lookup yields s_null and toFloat refuses a non-number.
    if (root.IsNull())
        return def;
    float value = def;
    return toFloat(getSubDictionary_json(root, arrayKey, idx), &value) ? value : def;
}

const char* DictionaryHelper::getStringValueFromArray_json(const rapidjson::Value& root, const char* arrayKey, int idx,
                                                           const char* def)
{
    if (root.IsNull())
        return def;
    const rapidjson::Value& item = getSubDictionary_json(root, arrayKey, idx);
    return item.IsString() ? item.GetString() : def;
}

const rapidjson::Value& DictionaryHelper::getDictionaryFromArray_json(const rapidjson::Value& root, const char* key,
                                                                      int idx)
{
    return getSubDictionary_json(root, key, idx);
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root) { return !root.IsNull(); }

// Unlike the scalar getters, a key whose value is JSON null still counts as existing here.
bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, const char* key)
{
    return findMember(root, key) != nullptr;
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, int index)
{
    return root.IsArray() && index >= 0 && static_cast<rapidjson::SizeType>(index) < root.Size();
}

} // namespace studio
