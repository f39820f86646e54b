#pragma once

#include <map>
#include <string>
#include <vector>

namespace tessera {

class Ref;
class LuaValue;

typedef std::map<std::string, LuaValue> LuaValueDict;
typedef std::vector<LuaValue> LuaValueArray;

enum LuaValueType
{
    LuaValueTypeInt = 0,
    LuaValueTypeFloat,
    LuaValueTypeBoolean,
    LuaValueTypeString,
    LuaValueTypeDict,
    LuaValueTypeArray,
    LuaValueTypeObject,
};

// A value engine code builds to hand to a script in one push (LuaStack::pushLuaValue).
// It owns what it holds: copies are deep and an object is retained once per copy.
class LuaValue
{
public:
    static LuaValue intValue(int intValue);
    static LuaValue floatValue(float floatValue);
    static LuaValue booleanValue(bool booleanValue);
    // A null pointer gives the empty string.
    static LuaValue stringValue(const char* stringValue);
    static LuaValue stringValue(const std::string& stringValue);
    static LuaValue dictValue(const LuaValueDict& dictValue);
    static LuaValue arrayValue(const LuaValueArray& arrayValue);
    // Pushed through the object identity tables under objectTypename.
    static LuaValue ccobjectValue(Ref* ccobjectValue, const char* objectTypename);
    static LuaValue ccobjectValue(Ref* ccobjectValue, const std::string& objectTypename);

    // The integer 0.
    LuaValue() = default;
    LuaValue(const LuaValue& rhs);
    LuaValue(LuaValue&& rhs) noexcept;
    LuaValue& operator=(LuaValue rhs) noexcept;
    ~LuaValue();

    LuaValueType getType() const { return _type; }
    // Empty unless an object.
    const std::string& getObjectTypename() const;

    int intValue() const { return _type == LuaValueTypeInt ? _field.intValue : 0; }
    float floatValue() const { return _type == LuaValueTypeFloat ? _field.floatValue : 0.0f; }
    bool booleanValue() const { return _type == LuaValueTypeBoolean && _field.booleanValue; }
    // Empty, or an empty container, when the value is of another kind.
    const std::string& stringValue() const;
    const LuaValueDict& dictValue() const;
    const LuaValueArray& arrayValue() const;
    Ref* ccobjectValue() const { return _type == LuaValueTypeObject ? _field.ccobjectValue : nullptr; }

private:
    void copy(const LuaValue& rhs);
    void swap(LuaValue& other) noexcept;

    union
    {
        int intValue;
        float floatValue;
        bool booleanValue;
        std::string* stringValue;
        LuaValueDict* dictValue;
        LuaValueArray* arrayValue;
        Ref* ccobjectValue;
    } _field{0};
    LuaValueType _type = LuaValueTypeInt;
    std::string* _ccobjectType = nullptr;
};

} // namespace tessera
