/*
 * Implements a tagged union that stores one scalar inline, or one heap-allocated string, vector,
 * map or int-keyed map, with _type naming the live member. Heap members are owned: clear() frees
 * the one _type names, and reset() switches the type and allocates an empty container. Every
 * assignment builds its new contents before calling either of them. The as* conversions translate
 * between scalar kinds and parse strings, while the container accessors read the union without
 * checking the type. getDescription renders nested values as an indented tree.
 */
#include "core/Value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/Utils.h"

namespace tessera {

// Constant, empty instances of each container type and of Value.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;
const Value Value::Null;

// Each constructor zeroes doubleVal before setting a narrower member, so no union bytes are left
// undefined. This matters because the default branch of copy assignment copies the whole union.
Value::Value() : _type(Type::NONE) { _field.doubleVal = 0; }
Value::Value(unsigned char v) : _type(Type::BYTE)
{
    _field.doubleVal = 0;
    _field.byteVal = v;
}
Value::Value(int v) : _type(Type::INTEGER)
{
    _field.doubleVal = 0;
    _field.intVal = v;
}
Value::Value(unsigned int v) : _type(Type::UNSIGNED)
{
    _field.doubleVal = 0;
    _field.unsignedVal = v;
}
Value::Value(float v) : _type(Type::FLOAT)
{
    _field.doubleVal = 0;
    _field.floatVal = v;
}
Value::Value(double v) : _type(Type::DOUBLE) { _field.doubleVal = v; }
Value::Value(bool v) : _type(Type::BOOLEAN)
{
    _field.doubleVal = 0;
    _field.boolVal = v;
}
// A null pointer becomes an empty string rather than being dereferenced.
Value::Value(const char* v) : _type(Type::STRING) { _field.strVal = new std::string(v ? v : ""); }
Value::Value(const std::string& v) : _type(Type::STRING) { _field.strVal = new std::string(v); }
Value::Value(const ValueVector& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(v); }
Value::Value(ValueVector&& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(std::move(v)); }
Value::Value(const ValueMap& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(v); }
Value::Value(ValueMap&& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(std::move(v)); }
Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP) { _field.intKeyMapVal = new ValueMapIntKey(v); }
Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP) { _field.intKeyMapVal = new ValueMapIntKey(std::move(v)); }

// _type starts as NONE so that the reset or clear inside operator= finds nothing to free.
Value::Value(const Value& other) : _type(Type::NONE)
{
    _field.doubleVal = 0;
    *this = other;
}

// Starts empty so the move assignment below can clear this value without deleting an uninitialised
// pointer.
Value::Value(Value&& other) noexcept : _type(Type::NONE)
{
    _field.doubleVal = 0;
    *this = std::move(other);
}

Value::~Value() { clear(); }

// Every assignment takes its copy before releasing what this value owns: the
// source may live inside that (v = v.asValueVector()[0] when walking a tree).
Value& Value::operator=(const Value& other)
{
    if (this == &other)
        return *this;
    switch (other._type)
    {
    case Type::STRING:
        // Heap-owning types go through the typed assignments, which deep-copy the container. Only
        // scalars reach the default branch.
        return *this = *other._field.strVal;
    case Type::VECTOR:
        return *this = *other._field.vectorVal;
    case Type::MAP:
        return *this = *other._field.mapVal;
    case Type::INT_KEY_MAP:
        return *this = *other._field.intKeyMapVal;
    default:
    {
        // Scalars copy the raw union; reset frees any heap member this value owned first. For
        // example, assigning INTEGER 5 over a STRING deletes the string and then stores 5.
        const auto field = other._field;
        const Type type = other._type;
        reset(type);
        _field = field;
        return *this;
    }
    }
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other)
        return *this;
    // Takes other's union, heap pointer included, then marks other NONE so its destructor frees
    // nothing. Ownership moves without copying. Because other is emptied before clear() runs, it
    // is harmless even if other lived inside what clear() deletes.
    const auto field = other._field;
    const Type type = other._type;
    other._field.doubleVal = 0;
    other._type = Type::NONE;
    clear();
    _field = field;
    _type = type;
    return *this;
}

// clear() runs only when the type changes; assigning an int to an INTEGER just overwrites intVal.
// clear() also zeroes the union before the narrower member is set.
#define TESSERA_VALUE_SCALAR_ASSIGN(CType, TYPE, member)                                                               \
    Value& Value::operator=(CType v)                                                                                   \
    {                                                                                                                  \
        if (_type != Type::TYPE)                                                                                       \
        {                                                                                                              \
            clear();                                                                                                   \
            _type = Type::TYPE;                                                                                        \
        }                                                                                                              \
        _field.member = v;                                                                                             \
        return *this;                                                                                                  \
    }

TESSERA_VALUE_SCALAR_ASSIGN(unsigned char, BYTE, byteVal)
TESSERA_VALUE_SCALAR_ASSIGN(int, INTEGER, intVal)
TESSERA_VALUE_SCALAR_ASSIGN(unsigned int, UNSIGNED, unsignedVal)
TESSERA_VALUE_SCALAR_ASSIGN(float, FLOAT, floatVal)
TESSERA_VALUE_SCALAR_ASSIGN(double, DOUBLE, doubleVal)
TESSERA_VALUE_SCALAR_ASSIGN(bool, BOOLEAN, boolVal)
#undef TESSERA_VALUE_SCALAR_ASSIGN

Value& Value::operator=(const char* v)
{
    std::string copy(v ? v : "");
    // If this value is already STRING, reset keeps the existing string object and only its
    // contents are replaced.
    reset(Type::STRING);
    *_field.strVal = std::move(copy);
    return *this;
}

Value& Value::operator=(const std::string& v)
{
    std::string copy(v);
    reset(Type::STRING);
    *_field.strVal = std::move(copy);
    return *this;
}

// Each const& container overload copies into a temporary and reuses the rvalue overload below.
Value& Value::operator=(const ValueVector& v) { return *this = ValueVector(v); }

Value& Value::operator=(ValueVector&& v)
{
    // The argument is moved out before reset, so v may be an element of this value's own
    // container.
    ValueVector taken(std::move(v));
    reset(Type::VECTOR);
    *_field.vectorVal = std::move(taken);
    return *this;
}

Value& Value::operator=(const ValueMap& v) { return *this = ValueMap(v); }

Value& Value::operator=(ValueMap&& v)
{
    ValueMap taken(std::move(v));
    reset(Type::MAP);
    *_field.mapVal = std::move(taken);
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v) { return *this = ValueMapIntKey(v); }

Value& Value::operator=(ValueMapIntKey&& v)
{
    ValueMapIntKey taken(std::move(v));
    reset(Type::INT_KEY_MAP);
    *_field.intKeyMapVal = std::move(taken);
    return *this;
}

bool Value::operator==(const Value& v) const
{
    if (this == &v)
        return true;
    // Different tags are never equal, so INTEGER 1, UNSIGNED 1 and FLOAT 1.0 all compare unequal.
    if (v._type != _type)
        return false;
    switch (_type)
    {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return _field.byteVal == v._field.byteVal;
    case Type::INTEGER:
        return _field.intVal == v._field.intVal;
    case Type::UNSIGNED:
        return _field.unsignedVal == v._field.unsignedVal;
    case Type::FLOAT:
        // This is a plain floating-point ==. A NaN therefore equals only itself through the
        // identity check above, not a copy of itself.
        return _field.floatVal == v._field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal == v._field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal == v._field.boolVal;
    case Type::STRING:
        return *_field.strVal == *v._field.strVal;
    case Type::VECTOR:
        // Containers compare element by element, recursing into this operator for nested values.
        return *_field.vectorVal == *v._field.vectorVal;
    case Type::MAP:
        return *_field.mapVal == *v._field.mapVal;
    case Type::INT_KEY_MAP:
        return *_field.intKeyMapVal == *v._field.intKeyMapVal;
    }
    // Reached only for a type with no case above.
    return false;
}

// Scalars own nothing. The value ends as NONE with a zeroed union, so calling clear twice is
// harmless.
void Value::clear()
{
    switch (_type)
    {
    case Type::STRING:
        delete _field.strVal;
        break;
    case Type::VECTOR:
        delete _field.vectorVal;
        break;
    case Type::MAP:
        delete _field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    _type = Type::NONE;
    _field.doubleVal = 0;
}

void Value::reset(Type type)
{
    // For the same type this is a no-op that keeps the current contents, which callers overwrite
    // right after. Otherwise the old member is freed, and heap types get a fresh empty container.
    if (_type == type)
        return;
    clear();
    switch (type)
    {
    case Type::STRING:
        _field.strVal = new std::string();
        break;
    case Type::VECTOR:
        _field.vectorVal = new ValueVector();
        break;
    case Type::MAP:
        _field.mapVal = new ValueMap();
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = new ValueMapIntKey();
        break;
    default:
        break;
    }
    _type = type;
}

namespace {

// Truncation toward zero, clamped so out-of-range floats do not hit undefined behaviour.
int truncToInt(double d)
{
    // Examples: 3.9 gives 3, -3.9 gives -3, 3e9 gives 2147483647, and NaN gives 0.
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647;
    // The minimum is written as -2147483647 - 1 because 2147483648 on its own is not an int
    // literal.
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(d);
}

unsigned int truncToUnsigned(double d)
{
    // Negatives and NaN give 0; for example, -1.5 gives 0 and 5e9 gives 4294967295.
    if (std::isnan(d) || d <= 0.0)
        return 0;
    if (d >= 4294967295.0)
        return 4294967295u;
    return static_cast<unsigned int>(d);
}

} // namespace

// Keeps only the low 8 bits of asInt, so 300 gives 44 and -1 gives 255.
unsigned char Value::asByte() const { return static_cast<unsigned char>(asInt() & 0xFF); }

int Value::asInt() const
{
    switch (_type)
    {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::UNSIGNED:
        return static_cast<int>(_field.unsignedVal);
    case Type::FLOAT:
        return truncToInt(_field.floatVal);
    case Type::DOUBLE:
        return truncToInt(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::STRING:
        // atoi parses a leading number, so "12abc" gives 12 and text with no number gives 0.
        return std::atoi(_field.strVal->c_str());
    default:
        return 0;
    }
}

unsigned int Value::asUnsignedInt() const
{
    switch (_type)
    {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return static_cast<unsigned int>(_field.intVal);
    case Type::UNSIGNED:
        return _field.unsignedVal;
    case Type::FLOAT:
        return truncToUnsigned(_field.floatVal);
    case Type::DOUBLE:
        return truncToUnsigned(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1u : 0u;
    case Type::STRING:
        // Base 10 is used, and parsing stops at the first non-digit, so "42px" gives 42.
        return static_cast<unsigned int>(std::strtoul(_field.strVal->c_str(), nullptr, 10));
    default:
        return 0;
    }
}

// A FLOAT widens to double and then narrows back, so its value is kept.
float Value::asFloat() const { return static_cast<float>(asDouble()); }

double Value::asDouble() const
{
    switch (_type)
    {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::UNSIGNED:
        return _field.unsignedVal;
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        return utils::atof(_field.strVal->c_str());
    default:
        return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type)
    {
    case Type::BYTE:
        return _field.byteVal != 0;
    case Type::INTEGER:
        return _field.intVal != 0;
    case Type::UNSIGNED:
        return _field.unsignedVal != 0;
    case Type::FLOAT:
        return _field.floatVal != 0.0f;
    case Type::DOUBLE:
        return _field.doubleVal != 0.0;
    case Type::BOOLEAN:
        return _field.boolVal;
    case Type::STRING:
        // Only the exact strings "0" and "false" are false; "", "False" and "no" are all true.
        return !(*_field.strVal == "0" || *_field.strVal == "false");
    default:
        return false;
    }
}

std::string Value::asString() const
{
    char buf[512];
    switch (_type)
    {
    case Type::STRING:
        return *_field.strVal;
    case Type::BYTE:
        // A BYTE becomes one character, not its number, so 65 gives "A".
        return std::string(1, static_cast<char>(_field.byteVal));
    case Type::INTEGER:
        return std::to_string(_field.intVal);
    case Type::UNSIGNED:
        return std::to_string(_field.unsignedVal);
    case Type::FLOAT:
        // Fixed-point output with seven decimals, so 1.5f gives "1.5000000". The 512-byte buffer
        // also holds %.16f of any finite double, which has at most 309 integer digits.
        std::snprintf(buf, sizeof(buf), "%.7f", static_cast<double>(_field.floatVal));
        return buf;
    case Type::DOUBLE:
        // Sixteen decimals, so 0.1 gives "0.1000000000000000".
        std::snprintf(buf, sizeof(buf), "%.16f", _field.doubleVal);
        return buf;
    case Type::BOOLEAN:
        return _field.boolVal ? "true" : "false";
    default:
        // NONE and every container type give an empty string.
        return std::string();
    }
}

// No type check is made. The caller must have seen the matching getType(), or the union is read as
// the wrong member.
ValueVector& Value::asValueVector() { return *_field.vectorVal; }
const ValueVector& Value::asValueVector() const { return *_field.vectorVal; }
ValueMap& Value::asValueMap() { return *_field.mapVal; }
const ValueMap& Value::asValueMap() const { return *_field.mapVal; }
ValueMapIntKey& Value::asIntKeyMap() { return *_field.intKeyMapVal; }
const ValueMapIntKey& Value::asIntKeyMap() const { return *_field.intKeyMapVal; }

namespace {

void dumpValue(std::string& out, const Value& v, int depth)
{
    // tabs indents this level's brackets, and inner indents its entries one level deeper.
    std::string tabs(static_cast<size_t>(depth), '\t');
    std::string inner(static_cast<size_t>(depth + 1), '\t');
    switch (v.getType())
    {
    case Value::Type::VECTOR:
    {
        // A nested container starts on a new line after its parent's "key: " prefix; the top level
        // does not. For example, [1, [2]] becomes "[\n\t0: 1\n\t1: \n\t[\n\t\t0: 2\n\t]\n]\n".
        if (depth > 0)
            out += "\n";
        out += tabs + "[\n";
        int i = 0;
        for (const auto& child : v.asValueVector())
        {
            out += inner + std::to_string(i++) + ": ";
            dumpValue(out, child, depth + 1);
        }
        out += tabs + "]\n";
        break;
    }
    case Value::Type::MAP:
    {
        if (depth > 0)
            out += "\n";
        out += tabs + "{\n";
        for (const auto& entry : v.asValueMap())
        {
            out += inner + entry.first + ": ";
            dumpValue(out, entry.second, depth + 1);
        }
        out += tabs + "}\n";
        break;
    }
    case Value::Type::INT_KEY_MAP:
    {
        if (depth > 0)
            out += "\n";
        out += tabs + "{\n";
        for (const auto& entry : v.asIntKeyMap())
        {
            out += inner + std::to_string(entry.first) + ": ";
            dumpValue(out, entry.second, depth + 1);
        }
        out += tabs + "}\n";
        break;
    }
    default:
        // Scalars print on the same line as their key, by asString.
        out += v.asString() + "\n";
        break;
    }
}

} // namespace

std::string Value::getDescription() const
{
    // The text always begins with a newline; for example, a map {a: 1} gives "\n{\n\ta: 1\n}\n".
    std::string out = "\n";
    dumpValue(out, *this, 0);
    return out;
}

} // namespace tessera
