// CCArray: the older interface's array of engine objects for older scripts.
// Indices are checked here against the array (the engine's array does not):
// reading outside it gives nil, changing outside it raises an error.

#include <cstdint>

#include "core/LegacyArray.h"
#include "core/Log.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/deprecated/LuaDeprecatedSupport.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace tessera {
namespace deprecated {

namespace {

constexpr const char* kArray = "CCArray";
constexpr const char* kObject = "cc.Ref";
// Larger capacities are refused rather than reserved: a script's number
// would otherwise decide how much memory is taken at once.
constexpr double kMaxCapacity = 16777216.0;

// The argument tests of a function, one letter per position from 1: 'C' the
// class table, 'A' an array, 'O' an engine object, 'N' a number, 'S' a
// string, 'b' an optional boolean; nothing may follow. Logs the notice first.
void test(lua_State* L, const char* function, const char* kinds, bool withNotice = true)
{
    if (withNotice)
        notice(kArray);
    testArguments(L, function, kArray, kinds, {{'A', kArray}, {'O', kObject}});
}

__Array* receiver(lua_State* L, const char* function)
{
    auto* array = objectAt<__Array>(L, 1);
    if (!array)
        invalidSelf(L, function);
    return array;
}

// An array or object argument: nil and gone objects cannot be stored or read.
__Array* arrayArgument(lua_State* L, int index, const char* function)
{
    auto* array = objectAt<__Array>(L, index);
    if (!array)
        missingObject(L, index, kArray, function);
    return array;
}

Ref* objectArgument(lua_State* L, int index, const char* function)
{
    Ref* object = refAt(L, index);
    if (!object)
        missingObject(L, index, kObject, function);
    return object;
}

// A script's number as the unsigned 32-bit index it truncates to.
uint32_t indexArgument(lua_State* L, int index)
{
    return static_cast<uint32_t>(conversions_detail::toInt64(tolua_tonumber(L, index, 0)));
}

// Absent or nil: true. Only an explicit false keeps the array's reference.
bool releaseFlag(lua_State* L, int index) { return lua_isnoneornil(L, index) || lua_toboolean(L, index); }

// An index that must name an object of the array (or, with end, the place
// after the last one).
ssize_t checkedIndex(lua_State* L, __Array* array, uint32_t index, const char* function, bool end = false)
{
    const ssize_t count = array->count();
    if (static_cast<ssize_t>(index) > count || (!end && static_cast<ssize_t>(index) == count))
        luaL_error(L, "index %u is outside the %d objects of the array in function '%s'", index,
                   static_cast<int>(count), function);
    return static_cast<ssize_t>(index);
}

void pushArray(lua_State* L, __Array* array) { luaval_push_ref_object(L, array, kArray); }
void pushObject(lua_State* L, Ref* object) { luaval_push_ref_object(L, object, kObject); }

int create(lua_State* L)
{
    test(L, "create", "C");
    pushArray(L, __Array::create());
    return 1;
}

int createWithObject(lua_State* L)
{
    test(L, "createWithObject", "CO");
    pushArray(L, __Array::createWithObject(objectArgument(L, 2, "createWithObject")));
    return 1;
}

int createWithArray(lua_State* L)
{
    test(L, "createWithArray", "CA");
    pushArray(L, __Array::createWithArray(arrayArgument(L, 2, "createWithArray")));
    return 1;
}

int createWithCapacity(lua_State* L)
{
    test(L, "createWithCapacity", "CN");
    const double capacity = tolua_tonumber(L, 2, 0);
    if (!(capacity <= kMaxCapacity))
    {
        log("CCArray: a capacity of %g is refused", capacity);
        lua_pushnil(L);
        return 1;
    }
    pushArray(L, __Array::createWithCapacity(static_cast<ssize_t>(capacity)));
    return 1;
}

int createWithContentsOfFile(lua_State* L)
{
    test(L, "createWithContentsOfFile", "CS");
    // tolua++'s string test lets nil through.
    const char* path = lua_tostring(L, 2);
    __Array* array = __Array::createWithContentsOfFile(path ? path : "");
    // A file that gives no values gives an empty array.
    pushArray(L, array ? array : __Array::create());
    return 1;
}

int count(lua_State* L)
{
    test(L, "count", "A");
    lua_pushnumber(L, static_cast<lua_Number>(receiver(L, "count")->count()));
    return 1;
}

int capacity(lua_State* L)
{
    test(L, "capacity", "A", false);
    lua_pushnumber(L, static_cast<lua_Number>(receiver(L, "capacity")->capacity()));
    return 1;
}

int indexOfObject(lua_State* L)
{
    test(L, "indexOfObject", "AO");
    __Array* array = receiver(L, "indexOfObject");
    Ref* object = refAt(L, 2);
    const ssize_t index = object ? array->getIndexOfObject(object) : -1;
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<uint32_t>(index)));
    return 1;
}

int objectAtIndex(lua_State* L)
{
    test(L, "objectAtIndex", "AN");
    __Array* array = receiver(L, "objectAtIndex");
    const uint32_t index = indexArgument(L, 2);
    pushObject(L, static_cast<ssize_t>(index) < array->count() ? array->getObjectAtIndex(index) : nullptr);
    return 1;
}

int lastObject(lua_State* L)
{
    test(L, "lastObject", "A");
    pushObject(L, receiver(L, "lastObject")->getLastObject());
    return 1;
}

int randomObject(lua_State* L)
{
    test(L, "randomObject", "A");
    pushObject(L, receiver(L, "randomObject")->getRandomObject());
    return 1;
}

int isEqualToArray(lua_State* L)
{
    test(L, "isEqualToArray", "AA");
    __Array* array = receiver(L, "isEqualToArray");
    lua_pushboolean(L, array->isEqualToArray(arrayArgument(L, 2, "isEqualToArray")));
    return 1;
}

int containsObject(lua_State* L)
{
    test(L, "containsObject", "AO");
    __Array* array = receiver(L, "containsObject");
    Ref* object = refAt(L, 2);
    lua_pushboolean(L, object && array->containsObject(object));
    return 1;
}

int addObject(lua_State* L)
{
    test(L, "addObject", "AO");
    __Array* array = receiver(L, "addObject");
    array->addObject(objectArgument(L, 2, "addObject"));
    return 0;
}

int addObjectsFromArray(lua_State* L)
{
    test(L, "addObjectsFromArray", "AA");
    __Array* array = receiver(L, "addObjectsFromArray");
    __Array* other = arrayArgument(L, 2, "addObjectsFromArray");
    // Appending an array to itself would walk the objects it is adding: the
    // same objects are added from a snapshot.
    if (other == array)
    {
        other = __Array::createWithCapacity(array->count());
        if (!other)
            return 0;
        other->addObjectsFromArray(array);
    }
    array->addObjectsFromArray(other);
    return 0;
}

int insertObject(lua_State* L)
{
    test(L, "insertObject", "AON");
    __Array* array = receiver(L, "insertObject");
    Ref* object = objectArgument(L, 2, "insertObject");
    array->insertObject(object, checkedIndex(L, array, indexArgument(L, 3), "insertObject", true));
    return 0;
}

int removeLastObject(lua_State* L)
{
    test(L, "removeLastObject", "Ab");
    receiver(L, "removeLastObject")->removeLastObject(releaseFlag(L, 2));
    return 0;
}

int removeObject(lua_State* L)
{
    test(L, "removeObject", "AOb");
    __Array* array = receiver(L, "removeObject");
    if (Ref* object = refAt(L, 2))
        array->removeObject(object, releaseFlag(L, 3));
    return 0;
}

int removeObjectAtIndex(lua_State* L)
{
    test(L, "removeObjectAtIndex", "ANb");
    __Array* array = receiver(L, "removeObjectAtIndex");
    array->removeObjectAtIndex(checkedIndex(L, array, indexArgument(L, 2), "removeObjectAtIndex"), releaseFlag(L, 3));
    return 0;
}

int removeObjectsInArray(lua_State* L)
{
    test(L, "removeObjectsInArray", "AA");
    __Array* array = receiver(L, "removeObjectsInArray");
    __Array* other = arrayArgument(L, 2, "removeObjectsInArray");
    // Removing an array from itself empties it.
    if (other == array)
        array->removeAllObjects();
    else
        array->removeObjectsInArray(other);
    return 0;
}

int removeAllObjects(lua_State* L)
{
    test(L, "removeAllObjects", "A");
    receiver(L, "removeAllObjects")->removeAllObjects();
    return 0;
}

int fastRemoveObject(lua_State* L)
{
    test(L, "fastRemoveObject", "AO");
    __Array* array = receiver(L, "fastRemoveObject");
    if (Ref* object = refAt(L, 2))
        array->fastRemoveObject(object);
    return 0;
}

int fastRemoveObjectAtIndex(lua_State* L)
{
    test(L, "fastRemoveObjectAtIndex", "AN");
    __Array* array = receiver(L, "fastRemoveObjectAtIndex");
    array->fastRemoveObjectAtIndex(checkedIndex(L, array, indexArgument(L, 2), "fastRemoveObjectAtIndex"));
    return 0;
}

int exchangeObject(lua_State* L)
{
    test(L, "exchangeObject", "AOO");
    __Array* array = receiver(L, "exchangeObject");
    Ref* first = refAt(L, 2);
    Ref* second = refAt(L, 3);
    if (first && second)
        array->exchangeObject(first, second);
    return 0;
}

int exchangeObjectAtIndex(lua_State* L)
{
    test(L, "exchangeObjectAtIndex", "ANN");
    __Array* array = receiver(L, "exchangeObjectAtIndex");
    const ssize_t first = checkedIndex(L, array, indexArgument(L, 2), "exchangeObjectAtIndex");
    const ssize_t second = checkedIndex(L, array, indexArgument(L, 3), "exchangeObjectAtIndex");
    array->exchangeObjectAtIndex(first, second);
    return 0;
}

int reverseObjects(lua_State* L)
{
    test(L, "reverseObjects", "A");
    receiver(L, "reverseObjects")->reverseObjects();
    return 0;
}

int reduceMemoryFootprint(lua_State* L)
{
    test(L, "reduceMemoryFootprint", "A");
    receiver(L, "reduceMemoryFootprint")->reduceMemoryFootprint();
    return 0;
}

int replaceObjectAtIndex(lua_State* L)
{
    test(L, "replaceObjectAtIndex", "ANOb");
    __Array* array = receiver(L, "replaceObjectAtIndex");
    const ssize_t index = checkedIndex(L, array, indexArgument(L, 2), "replaceObjectAtIndex");
    array->replaceObjectAtIndex(index, objectArgument(L, 3, "replaceObjectAtIndex"), releaseFlag(L, 4));
    return 0;
}

const bind::BoundFunction kFunctions[] = {
    {"create", create},
    {"createWithObject", createWithObject},
    {"createWithArray", createWithArray},
    {"createWithCapacity", createWithCapacity},
    {"createWithContentsOfFile", createWithContentsOfFile},
    {"count", count},
    {"capacity", capacity},
    {"indexOfObject", indexOfObject},
    {"objectAtIndex", objectAtIndex},
    {"lastObject", lastObject},
    {"randomObject", randomObject},
    {"isEqualToArray", isEqualToArray},
    {"containsObject", containsObject},
    {"addObject", addObject},
    {"addObjectsFromArray", addObjectsFromArray},
    {"insertObject", insertObject},
    {"removeLastObject", removeLastObject},
    {"removeObject", removeObject},
    {"removeObjectAtIndex", removeObjectAtIndex},
    {"removeObjectsInArray", removeObjectsInArray},
    {"removeAllObjects", removeAllObjects},
    {"fastRemoveObject", fastRemoveObject},
    {"fastRemoveObjectAtIndex", fastRemoveObjectAtIndex},
    {"exchangeObject", exchangeObject},
    {"exchangeObjectAtIndex", exchangeObjectAtIndex},
    {"reverseObjects", reverseObjects},
    {"reduceMemoryFootprint", reduceMemoryFootprint},
    {"replaceObjectAtIndex", replaceObjectAtIndex},
};

} // namespace

void registerArrayClass(lua_State* L)
{
    bind::registerClass(L, {"CCArray", kArray, "CCObject", typeid(__Array).name(), true}, kFunctions,
                        sizeof(kFunctions) / sizeof(kFunctions[0]));
    // Global classes take no short-name entry: tolua.cast passes "CCArray" on as it is.
    g_typeCast.erase("CCArray");
}

} // namespace deprecated
} // namespace tessera
