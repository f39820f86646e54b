/*
 * Converts between libplist nodes and engine values in both directions, and reads and writes whole
 * property lists. Reading passes the bytes through checkPropertyList first, parses the checked
 * copy with libplist and walks the tree into Value maps and vectors under a depth cap. Writing
 * builds a libplist tree from values and renders it as XML. writeFileAtomically puts bytes into a
 * file by way of a temporary file and a rename.
 */
#include "platform/linux/PropertyList.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <plist/plist.h>
#include <unistd.h>

#include "core/Log.h"
#include "platform/linux/PropertyListCheck.h"

namespace tessera {

namespace {

// Nesting deeper than this is refused: a crafted list must not exhaust the stack.
constexpr int kMaxDepth = platform::kMaxPropertyListDepth;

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
        // The key is not asked for here: the library's key getter aborts on a key holding a NUL.
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, nullptr, &value);
        if (!value)
            break;
        // The key node is fetched from the value and read by its stored length, so a key holding a
        // NUL is cut there. Two keys that are equal after the cut keep the later value.
        map[platform::propertyListKey(plist_dict_item_get_key(value))] = convertNode(value, depth + 1);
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
    // Examples: a stored 0xFFFFFFFFFFFFFFFF reads as the int -1; 3000000000 fits only 32 unsigned
    // bits and becomes unsigned; 2^40 becomes the double 1099511627776.0.
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Value(static_cast<int>(v));
    if (v > INT32_MAX && v <= static_cast<int64_t>(UINT32_MAX))
        return Value(static_cast<unsigned int>(v));
    return Value(static_cast<double>(v));
}

Value convertNode(plist_t node, int depth)
{
    if (!node)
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
        return Value(platform::propertyListString(node));
    case PLIST_ARRAY:
        // At the depth cap a container becomes null instead of being walked, which bounds the
        // recursion; the root is depth 0.
        return depth < kMaxDepth ? Value(convertArray(node, depth)) : Value();
    case PLIST_DICT:
        return depth < kMaxDepth ? Value(convertDict(node, depth)) : Value();
    default:
        return Value();
    }
}

// Stores the 64-bit two's-complement pattern, the form integerValue reads back.
plist_t numberNode(int64_t v) { return plist_new_uint(static_cast<uint64_t>(v)); }

plist_t doubleNode(double d)
{
    // An integral double beyond 32 bits is what a 64-bit integer reads back as: write it as an
    // integer again. 2^63 itself does not fit.
    constexpr double kTwo63 = 9223372036854775808.0;
    const bool beyond32 = d < static_cast<double>(INT32_MIN) || d > static_cast<double>(UINT32_MAX);
    // Examples: 5e9 is integral and beyond 32 bits, so it is written as the integer 5000000000 and
    // reads back as the same double. 3e9 lies within 32 unsigned bits and stays a real, and 1e19
    // is at or above 2^63 and stays a real too.
    if (beyond32 && std::isfinite(d) && std::trunc(d) == d && d >= -kTwo63 && d < kTwo63)
        return numberNode(static_cast<int64_t>(d));
    return plist_new_real(d);
}

plist_t convertValue(const Value& value, int depth);

// Null when an element has no property-list form or the value is nested too deeply for one.
plist_t arrayNode(const ValueVector& vector, int depth)
{
    // The cap is tested before the array is created, so nothing needs freeing at this point.
    if (depth >= kMaxDepth)
        return nullptr;
    plist_t array = plist_new_array();
    for (const Value& element : vector)
    {
        plist_t item = convertValue(element, depth + 1);
        if (!item)
        {
            // Freeing the array also frees the items already appended; the failed item is null, so
            // nothing else is left.
            plist_free(array);
            return nullptr;
        }
        plist_array_append_item(array, item);
    }
    return array;
}

plist_t dictNode(const ValueMap& map, int depth)
{
    if (depth >= kMaxDepth)
        return nullptr;
    plist_t dict = plist_new_dict();
    for (const auto& entry : map)
    {
        plist_t item = convertValue(entry.second, depth + 1);
        if (!item)
        {
            plist_free(dict);
            return nullptr;
        }
        plist_dict_set_item(dict, entry.first.c_str(), item);
    }
    return dict;
}

plist_t convertValue(const Value& value, int depth)
{
    switch (value.getType())
    {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        return numberNode(value.asInt());
    case Value::Type::UNSIGNED:
        // The unsigned value is widened to 64 bits before the cast, so 4294967295 is written as
        // that positive integer, not as -1.
        return numberNode(static_cast<int64_t>(value.asUnsignedInt()));
    case Value::Type::FLOAT:
        // Floats are written as reals without the integer rule that doubleNode applies to doubles.
        return plist_new_real(static_cast<double>(value.asFloat()));
    case Value::Type::DOUBLE:
        return doubleNode(value.asDouble());
    case Value::Type::BOOLEAN:
        return plist_new_bool(value.asBool() ? 1 : 0);
    case Value::Type::STRING:
        return plist_new_string(value.asString().c_str());
    case Value::Type::VECTOR:
        return arrayNode(value.asValueVector(), depth);
    case Value::Type::MAP:
        return dictNode(value.asValueMap(), depth);
    // Every other type gives null, which makes any container holding it null as well.
    default:
        return nullptr;
    }
}

std::string unescapeXmlText(const char* text, size_t length)
{
    static const struct
    {
        const char* entity;
        char c;
    } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(length);
    // Only these five named entities are decoded; any other '&' text, numeric references included,
    // is copied as it stands. Example: "a&amp;b" gives "a&b".
    for (size_t i = 0; i < length; ++i)
    {
        bool replaced = false;
        if (text[i] == '&')
        {
            for (const auto& e : entities)
            {
                const size_t n = std::strlen(e.entity);
                if (length - i >= n && std::memcmp(text + i, e.entity, n) == 0)
                {
                    out += e.c;
                    i += n - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i];
    }
    return out;
}

bool toXml(plist_t root, std::string* xml)
{
    if (!root)
        return false;
    char* text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &text, &length);
    // Takes ownership of root: it is freed once the text is made, whether or not that succeeds, so
    // the callers never free it.
    plist_free(root);
    if (!text)
        return false;
    xml->assign(text, length);
    std::free(text);
    return true;
}

} // namespace

Value convertNSObjectToCCValue(PlistObject object) { return convertNode(static_cast<plist_t>(object), 0); }

PlistObject convertCCValueToNSObject(const Value& value) { return convertValue(value, 0); }

void addNSObjectToCCMap(const char* key, PlistObject object, ValueMap& map)
{
    // A null key leaves the map unchanged.
    if (key)
        map[key] = convertNSObjectToCCValue(object);
}

void addNSObjectToCCVector(PlistObject object, ValueVector& vector)
{
    vector.push_back(convertNSObjectToCCValue(object));
}

namespace platform {

std::string propertyListString(PlistObject node)
{
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(static_cast<plist_t>(node), &length);
    if (!text)
        return std::string();
    // strnlen stops at the stored length, so text without a NUL is read whole and text with one is
    // cut at its first NUL.
    return std::string(text, strnlen(text, static_cast<size_t>(length)));
}

std::string propertyListKey(PlistObject keyNode)
{
    plist_t node = static_cast<plist_t>(keyNode);
    if (!node || plist_get_node_type(node) != PLIST_KEY)
        return std::string();
    // The library has no key getter that takes the stored length; its XML writer does, so the
    // key is read back from the node's XML form.
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    if (!xml)
        return std::string();
    const std::string text(xml, length);
    std::free(xml);
    const size_t begin = text.find("<key>");
    const size_t end = text.rfind("</key>");
    if (begin == std::string::npos || end == std::string::npos || end < begin + 5)
        return std::string();
    // The key's text lies between the first "<key>" and the last "</key>". The writer's escaping
    // is undone before the cut at the first NUL.
    std::string key = unescapeXmlText(text.data() + begin + 5, end - begin - 5);
    key.resize(strnlen(key.c_str(), key.size()));
    return key;
}

PlistObject parsePropertyList(const char* bytes, size_t length)
{
    // The library calls below take a 32-bit length, so anything longer is refused, as are a null
    // or empty buffer.
    if (!bytes || length == 0 || length > UINT32_MAX)
        return nullptr;
    std::string checked;
    bool binary = false;
    if (!checkPropertyList(bytes, length, &checked, &binary))
        return nullptr;
    plist_t root = nullptr;
    // The checked copy is parsed, not the caller's bytes: it may have had NUL bytes removed or
    // string counts shortened.
    if (binary)
        plist_from_bin(checked.data(), static_cast<uint32_t>(checked.size()), &root);
    else
        plist_from_xml(checked.data(), static_cast<uint32_t>(checked.size()), &root);
    return root;
}

ValueMap readPropertyListMap(const char* bytes, size_t length)
{
    plist_t root = static_cast<plist_t>(parsePropertyList(bytes, length));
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
    plist_t root = static_cast<plist_t>(parsePropertyList(bytes, length));
    if (!root)
        return ValueVector();
    ValueVector vector;
    if (plist_get_node_type(root) == PLIST_ARRAY)
        vector = convertArray(root, 0);
    plist_free(root);
    return vector;
}

bool propertyListXml(const ValueMap& map, std::string* xml) { return toXml(dictNode(map, 0), xml); }

bool propertyListXml(const ValueVector& vector, std::string* xml) { return toXml(arrayNode(vector, 0), xml); }

bool writeFileAtomically(const std::string& path, const void* bytes, size_t length)
{
    if (path.empty() || (!bytes && length > 0))
        return false;

    static std::atomic<unsigned> s_counter{0};
    // The process id and a per-process counter keep concurrent writers, in other processes or on
    // other threads, from picking the same temporary name. O_EXCL makes a leftover file of that
    // name fail the call instead of being reused.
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
        // An interrupted write is retried; a write that returns 0 counts as failure, so the loop
        // cannot spin.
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
    // The descriptor is closed whatever happened, so it never leaks; a failing close fails the
    // whole write.
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    // The temporary file is removed on any failure, a failed rename included.
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

} // namespace platform
} // namespace tessera
