/*
 * Builds tagged NativeValue kinds and keeps a process-wide table from class name to selector to
 * method, filled by registerClassMethod and read through findClassMethod.
 */
#include "scripting/lua/NativeClassRegistry.h"

#include <cmath>

namespace tessera {

NativeValue NativeValue::number(double value, const char* encoding)
{
    NativeValue v;
    v._type = Type::NUMBER;
    v._number = value;
    v._encoding = encoding;
    return v;
}

NativeValue NativeValue::fromString(std::string value)
{
    NativeValue v;
    v._type = Type::STRING;
    v._text = std::move(value);
    return v;
}

NativeValue NativeValue::fromDictionary(NativeDictionary value)
{
    NativeValue v;
    v._type = Type::DICTIONARY;
    v._dictionary = std::make_shared<const NativeDictionary>(std::move(value));
    return v;
}

NativeValue NativeValue::fromObject(std::string description)
{
    NativeValue v;
    v._type = Type::OBJECT;
    v._text = std::move(description);
    return v;
}

// Examples: 3.9 gives 3, -3.9 gives -3, 3e9 gives 2147483647, NaN gives 0.
int NativeValue::asInt() const
{
    // Truncated and saturated, as a number object's int value would be.
    if (std::isnan(_number))
        return 0;
    if (_number >= 2147483647.0)
        return 2147483647;
    // Written as a difference because the literal 2147483648 does not fit in int.
    if (_number <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(_number);
}

const NativeDictionary& NativeValue::asDictionary() const
{
    static const NativeDictionary empty;
    // Only fromDictionary sets the pointer.
    return _dictionary ? *_dictionary : empty;
}

NativeClassRegistry* NativeClassRegistry::getInstance()
{
    // Function-local static: built on the first call.
    static NativeClassRegistry instance;
    return &instance;
}

void NativeClassRegistry::registerClassMethod(const std::string& className, const std::string& selector,
                                              NativeMethod method)
{
    // operator[] creates the class's selector map on first use, and an existing method under the
    // same selector is replaced.
    _classes[className][selector] = std::move(method);
}

void NativeClassRegistry::removeClass(const std::string& className) { _classes.erase(className); }

bool NativeClassRegistry::hasClass(const std::string& className) const { return _classes.count(className) != 0; }

const NativeMethod* NativeClassRegistry::findClassMethod(const std::string& className,
                                                         const std::string& selector) const
{
    auto cls = _classes.find(className);
    if (cls == _classes.end())
        return nullptr;
    auto method = cls->second.find(selector);
    // The pointer refers into the table and dangles once removeClass erases its class.
    return method == cls->second.end() ? nullptr : &method->second;
}

} // namespace tessera
