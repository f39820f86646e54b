/*
 * Builds self-owning values for one push into a script: each factory sets the kind tag, then
 * stores the payload in the union, with strings, dictionaries, arrays and the object's type name
 * held on the heap. Copies go through copy, which allocates fresh payloads and retains the object
 * again, while moves and assignment only exchange members through swap. The destructor frees or
 * releases exactly what the tag says the union holds. A heap payload may be null when a nothrow
 * allocation fails, so every accessor falls back to a shared static empty value.
 */
#include "scripting/lua/LuaValue.h"

#include <new>
#include <utility>

#include "core/Ref.h"

namespace tessera {

LuaValue LuaValue::intValue(int intValue)
{
    LuaValue value;
    value._type = LuaValueTypeInt;
    value._field.intValue = intValue;
    return value;
}

LuaValue LuaValue::floatValue(float floatValue)
{
    LuaValue value;
    value._type = LuaValueTypeFloat;
    value._field.floatValue = floatValue;
    return value;
}

LuaValue LuaValue::booleanValue(bool booleanValue)
{
    LuaValue value;
    value._type = LuaValueTypeBoolean;
    value._field.booleanValue = booleanValue;
    return value;
}

LuaValue LuaValue::stringValue(const char* stringValue)
{
    LuaValue value;
    value._type = LuaValueTypeString;
    // new (std::nothrow) yields null instead of throwing when allocation fails; stringValue() then
    // reads as empty.
    value._field.stringValue = new (std::nothrow) std::string(stringValue ? stringValue : "");
    return value;
}

LuaValue LuaValue::stringValue(const std::string& stringValue)
{
    LuaValue value;
    value._type = LuaValueTypeString;
    value._field.stringValue = new (std::nothrow) std::string(stringValue);
    return value;
}

LuaValue LuaValue::dictValue(const LuaValueDict& dictValue)
{
    LuaValue value;
    value._type = LuaValueTypeDict;
    value._field.dictValue = new (std::nothrow) LuaValueDict(dictValue);
    return value;
}

LuaValue LuaValue::arrayValue(const LuaValueArray& arrayValue)
{
    LuaValue value;
    value._type = LuaValueTypeArray;
    value._field.arrayValue = new (std::nothrow) LuaValueArray(arrayValue);
    return value;
}

LuaValue LuaValue::ccobjectValue(Ref* ccobjectValue, const char* objectTypename)
{
    return LuaValue::ccobjectValue(ccobjectValue, std::string(objectTypename ? objectTypename : ""));
}

LuaValue LuaValue::ccobjectValue(Ref* ccobjectValue, const std::string& objectTypename)
{
    LuaValue value;
    value._type = LuaValueTypeObject;
    value._field.ccobjectValue = ccobjectValue;
    // This retain is balanced by the release in the destructor, one per LuaValue holding the
    // pointer.
    if (ccobjectValue)
        ccobjectValue->retain();
    value._ccobjectType = new (std::nothrow) std::string(objectTypename);
    return value;
}

LuaValue::LuaValue(const LuaValue& rhs) { copy(rhs); }

// The new value starts as the integer 0 with a null type name, so after the swap rhs holds nothing
// its destructor must free.
LuaValue::LuaValue(LuaValue&& rhs) noexcept { swap(rhs); }

// Copy-and-swap: rhs is already a copy or a moved-from value, and the old contents leave with it
// when it is destroyed.
LuaValue& LuaValue::operator=(LuaValue rhs) noexcept
{
    swap(rhs);
    return *this;
}

LuaValue::~LuaValue()
{
    switch (_type)
    {
    case LuaValueTypeString:
        delete _field.stringValue;
        break;
    case LuaValueTypeDict:
        delete _field.dictValue;
        break;
    case LuaValueTypeArray:
        delete _field.arrayValue;
        break;
    case LuaValueTypeObject:
        if (_field.ccobjectValue)
            _field.ccobjectValue->release();
        delete _ccobjectType;
        break;
    default:
        break;
    }
}

// Called only from the copy constructor, so this object still holds the default members and
// nothing is leaked by overwriting them.
void LuaValue::copy(const LuaValue& rhs)
{
    _type = rhs._type;
    switch (rhs._type)
    {
    case LuaValueTypeString:
        _field.stringValue = rhs._field.stringValue ? new (std::nothrow) std::string(*rhs._field.stringValue) : nullptr;
        break;
    case LuaValueTypeDict:
        _field.dictValue = rhs._field.dictValue ? new (std::nothrow) LuaValueDict(*rhs._field.dictValue) : nullptr;
        break;
    case LuaValueTypeArray:
        _field.arrayValue = rhs._field.arrayValue ? new (std::nothrow) LuaValueArray(*rhs._field.arrayValue) : nullptr;
        break;
    case LuaValueTypeObject:
        _field.ccobjectValue = rhs._field.ccobjectValue;
        if (_field.ccobjectValue)
            _field.ccobjectValue->retain();
        _ccobjectType = rhs._ccobjectType ? new (std::nothrow) std::string(*rhs._ccobjectType) : nullptr;
        break;
    default:
        // Plain kinds copy the whole union.
        _field = rhs._field;
        break;
    }
}

void LuaValue::swap(LuaValue& other) noexcept
{
    // All three members must move together, or the tag would no longer match the union or the type
    // name's owner.
    std::swap(_field, other._field);
    std::swap(_type, other._type);
    std::swap(_ccobjectType, other._ccobjectType);
}

const std::string& LuaValue::getObjectTypename() const
{
    static const std::string empty;
    return _type == LuaValueTypeObject && _ccobjectType ? *_ccobjectType : empty;
}

const std::string& LuaValue::stringValue() const
{
    static const std::string empty;
    return _type == LuaValueTypeString && _field.stringValue ? *_field.stringValue : empty;
}

const LuaValueDict& LuaValue::dictValue() const
{
    static const LuaValueDict empty;
    return _type == LuaValueTypeDict && _field.dictValue ? *_field.dictValue : empty;
}

const LuaValueArray& LuaValue::arrayValue() const
{
    static const LuaValueArray empty;
    return _type == LuaValueTypeArray && _field.arrayValue ? *_field.arrayValue : empty;
}

} // namespace tessera
