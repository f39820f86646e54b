#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace tessera {

class NativeValue;
using NativeDictionary = std::map<std::string, NativeValue>;

// A value crossing the native-call bridge, in the kinds a native method takes
// and gives: nil, a number with its type encoding ("i" int, "B" bool, "f"
// float, "d" double, "q" 64-bit int), a string, a dictionary with string keys,
// or an object of another kind, seen only through its description.
class NativeValue
{
public:
    enum class Type
    {
        NIL,
        NUMBER,
        STRING,
        DICTIONARY,
        OBJECT,
    };

    NativeValue() = default;

    static NativeValue fromInt(int value) { return number(value, "i"); }
    static NativeValue fromBool(bool value) { return number(value ? 1 : 0, "B"); }
    static NativeValue fromFloat(float value) { return number(value, "f"); }
    static NativeValue fromDouble(double value) { return number(value, "d"); }
    static NativeValue fromLongLong(long long value) { return number(static_cast<double>(value), "q"); }
    static NativeValue fromString(std::string value);
    static NativeValue fromDictionary(NativeDictionary value);
    static NativeValue fromObject(std::string description);

    Type getType() const { return _type; }
    bool isNil() const { return _type == Type::NIL; }
    // The number's type encoding; "" for other kinds.
    const std::string& getEncoding() const { return _encoding; }
    int asInt() const;
    bool asBool() const { return _number != 0; }
    float asFloat() const { return static_cast<float>(_number); }
    double asDouble() const { return _number; }
    // The string, or the description of an object; "" for other kinds.
    const std::string& asString() const { return _text; }
    // Empty for other kinds.
    const NativeDictionary& asDictionary() const;

private:
    static NativeValue number(double value, const char* encoding);

    Type _type = Type::NIL;
    double _number = 0;
    std::string _encoding;
    std::string _text;
    std::shared_ptr<const NativeDictionary> _dictionary;
};

// What a native method gives back: the type encoding of its return value ("" for
// none, "@" an object, "i", "f", "B", or any other encoding the bridge does not
// take) and the value.
struct NativeResult
{
    std::string returnType;
    NativeValue value;

    static NativeResult none() { return {}; }
    static NativeResult object(NativeValue v) { return {"@", std::move(v)}; }
    static NativeResult ofInt(int v) { return {"i", NativeValue::fromInt(v)}; }
    static NativeResult ofFloat(float v) { return {"f", NativeValue::fromFloat(v)}; }
    static NativeResult ofBool(bool v) { return {"B", NativeValue::fromBool(v)}; }
    static NativeResult ofLongLong(long long v) { return {"q", NativeValue::fromLongLong(v)}; }
};

// A class method: the dictionary of a selector ending in ':', or null for a
// selector without argument. A method reports failure by throwing a
// std::exception.
using NativeMethod = std::function<NativeResult(const NativeDictionary* args)>;

// The native classes scripts may call, by name: each class is a set of named
// static methods, as a class runtime would look them up by selector ("master:"
// takes the dictionary, "deviceName" takes nothing). Main thread only.
class NativeClassRegistry
{
public:
    static NativeClassRegistry* getInstance();

    // Adds (or replaces) a method; the class exists from its first method on.
    void registerClassMethod(const std::string& className, const std::string& selector, NativeMethod method);
    void removeClass(const std::string& className);

    bool hasClass(const std::string& className) const;
    // Null when the class or the method is unknown.
    const NativeMethod* findClassMethod(const std::string& className, const std::string& selector) const;

private:
    std::unordered_map<std::string, std::unordered_map<std::string, NativeMethod>> _classes;
};

} // namespace tessera
