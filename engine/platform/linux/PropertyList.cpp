#include "platform/linux/PropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <plist/plist.h>

namespace tessera {
namespace platform {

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
        return Value(static_cast<int>(static_cast<uint32_t>(v)));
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
    {
        ValueVector vector;
        const uint32_t count = plist_array_get_size(node);
        vector.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            vector.push_back(convertNode(plist_array_get_item(node, i), depth + 1));
        return Value(std::move(vector));
    }
    case PLIST_DICT:
        return Value(convertDict(node, depth));
    default:
        return Value();
    }
}

} // namespace

ValueMap readPropertyListMap(const char* bytes, size_t length)
{
    if (!bytes || length == 0 || length > UINT32_MAX)
        return ValueMap();
    plist_t root = nullptr;
    plist_from_memory(bytes, static_cast<uint32_t>(length), &root);
    if (!root)
        return ValueMap();
    ValueMap map;
    if (plist_get_node_type(root) == PLIST_DICT)
        map = convertDict(root, 0);
    plist_free(root);
    return map;
}

} // namespace platform
} // namespace tessera
