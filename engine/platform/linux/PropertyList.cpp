#include "platform/linux/PropertyList.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <plist/plist.h>
#include <unistd.h>

#include "core/Log.h"

namespace tessera {

namespace {

// Nesting deeper than this is refused: a crafted list must not exhaust the stack.
constexpr int kMaxDepth = 256;

Value convertNode(plist_t node, int depth);

ValueMap convertDict(plist_t node, int depth)
{
    ValueMap map;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    if (!iter)
        return map;
    for (;;)
    {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &key, &value);
        if (!value)
        {
            std::free(key);
            break;
        }
        if (key)
            map[key] = convertNode(value, depth + 1);
        std::free(key);
    }
    std::free(iter);
    return map;
}

ValueVector convertArray(plist_t node, int depth)
{
    ValueVector vector;
    const uint32_t count = plist_array_get_size(node);
    vector.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        vector.push_back(convertNode(plist_array_get_item(node, i), depth + 1));
    return vector;
}

Value integerValue(uint64_t stored)
{
    // libplist keeps every integer as 64 bits; negative ones in two's complement.
    const auto v = static_cast<int64_t>(stored);
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Value(static_cast<int>(v));
    if (v > INT32_MAX && v <= static_cast<int64_t>(UINT32_MAX))
        return Value(static_cast<unsigned int>(v));
    return Value(static_cast<double>(v));
}

Value convertNode(plist_t node, int depth)
{
    if (!node || depth > kMaxDepth)
        return Value();
    switch (plist_get_node_type(node))
    {
    case PLIST_BOOLEAN:
    {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT:
    {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return integerValue(v);
    }
    case PLIST_REAL:
    {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING:
    {
        char* s = nullptr;
        plist_get_string_val(node, &s);
        Value v(s ? s : "");
        std::free(s);
        return v;
    }
    case PLIST_ARRAY:
        return Value(convertArray(node, depth));
    case PLIST_DICT:
        return Value(convertDict(node, depth));
    default:
        return Value();
    }
}

plist_t numberNode(int64_t v) { return plist_new_uint(static_cast<uint64_t>(v)); }

plist_t doubleNode(double d)
{
    // An integral double beyond 32 bits is what a 64-bit integer reads back as: write it as an
    // integer again. 2^63 itself does not fit.
    constexpr double kTwo63 = 9223372036854775808.0;
    const bool beyond32 = d < static_cast<double>(INT32_MIN) || d > static_cast<double>(UINT32_MAX);
    if (beyond32 && std::isfinite(d) && std::trunc(d) == d && d >= -kTwo63 && d < kTwo63)
        return numberNode(static_cast<int64_t>(d));
    return plist_new_real(d);
}

plist_t convertValue(const Value& value);

// Null when an element has no property-list form.
plist_t arrayNode(const ValueVector& vector)
{
    plist_t array = plist_new_array();
    for (const Value& element : vector)
    {
        plist_t item = convertValue(element);
        if (!item)
        {
            plist_free(array);
            return nullptr;
        }
        plist_array_append_item(array, item);
    }
    return array;
}

plist_t dictNode(const ValueMap& map)
{
    plist_t dict = plist_new_dict();
    for (const auto& entry : map)
    {
        plist_t item = convertValue(entry.second);
        if (!item)
        {
            plist_free(dict);
            return nullptr;
        }
        plist_dict_set_item(dict, entry.first.c_str(), item);
    }
    return dict;
}

plist_t convertValue(const Value& value)
{
    switch (value.getType())
    {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        return numberNode(value.asInt());
    case Value::Type::UNSIGNED:
        return numberNode(static_cast<int64_t>(value.asUnsignedInt()));
    case Value::Type::FLOAT:
        return plist_new_real(static_cast<double>(value.asFloat()));
    case Value::Type::DOUBLE:
        return doubleNode(value.asDouble());
    case Value::Type::BOOLEAN:
        return plist_new_bool(value.asBool() ? 1 : 0);
    case Value::Type::STRING:
        return plist_new_string(value.asString().c_str());
    case Value::Type::VECTOR:
        return arrayNode(value.asValueVector());
    case Value::Type::MAP:
        return dictNode(value.asValueMap());
    default:
        return nullptr;
    }
}

plist_t parse(const char* bytes, size_t length)
{
    if (!bytes || length == 0 || length > UINT32_MAX)
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(bytes, static_cast<uint32_t>(length), &root);
    return root;
}

bool toXml(plist_t root, std::string* xml)
{
    if (!root)
        return false;
    char* text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &text, &length);
    plist_free(root);
    if (!text)
        return false;
    xml->assign(text, length);
    std::free(text);
    return true;
}

} // namespace

Value convertNSObjectToCCValue(PlistObject object) { return convertNode(static_cast<plist_t>(object), 0); }

PlistObject convertCCValueToNSObject(const Value& value) { return convertValue(value); }

void addNSObjectToCCMap(const char* key, PlistObject object, ValueMap& map)
{
    if (key)
        map[key] = convertNSObjectToCCValue(object);
}

void addNSObjectToCCVector(PlistObject object, ValueVector& vector)
{
    vector.push_back(convertNSObjectToCCValue(object));
}

namespace platform {

ValueMap readPropertyListMap(const char* bytes, size_t length)
{
    plist_t root = parse(bytes, length);
    if (!root)
        return ValueMap();
    ValueMap map;
    if (plist_get_node_type(root) == PLIST_DICT)
        map = convertDict(root, 0);
    plist_free(root);
    return map;
}

ValueVector readPropertyListVector(const char* bytes, size_t length)
{
    plist_t root = parse(bytes, length);
    if (!root)
        return ValueVector();
    ValueVector vector;
    if (plist_get_node_type(root) == PLIST_ARRAY)
        vector = convertArray(root, 0);
    plist_free(root);
    return vector;
}

bool propertyListXml(const ValueMap& map, std::string* xml) { return toXml(dictNode(map), xml); }

bool propertyListXml(const ValueVector& vector, std::string* xml) { return toXml(arrayNode(vector), xml); }

bool writeFileAtomically(const std::string& path, const void* bytes, size_t length)
{
    if (path.empty() || (!bytes && length > 0))
        return false;

    static std::atomic<unsigned> s_counter{0};
    const std::string temporary =
        path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(s_counter.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;

    bool ok = true;
    const auto* p = static_cast<const char*>(bytes);
    size_t left = length;
    while (ok && left > 0)
    {
        const ssize_t written = ::write(fd, p, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ok = false;
        else
        {
            p += written;
            left -= static_cast<size_t>(written);
        }
    }
    // The data must be on disk before the rename makes it the file.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

} // namespace platform
} // namespace tessera
