#pragma once

// What every generated binding function calls (tools/bindgen writes them from
// the tables in engine/scripting/bindings/tables/): the receiver check, fast
// forms of the host's readers, the error raisers and class registration.
// Hand-written bindings may use it too. Main thread only.
//
// Receivers. An engine object pushed through the identity tables gets a
// RefBox userdata (scripting/lua/tolua_root.h): the object pointer first (what tolua++ reads), then a tag
// that says the pointer is a Ref. A member function takes its receiver with
// self<T>(): one length check and one tag compare find the Ref, and a small
// per-class cache of C++ dynamic types (a dynamic_cast on a miss) says whether
// it is a T. Any other value at position 1 (a dot call, nil, a table, another
// class, a foreign userdata) or a destroyed object raises a Lua error naming
// the function; a receiver never reaches engine code as a bad pointer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "core/Ref.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/tolua_root.h"

namespace tessera {

struct ResourceData;

namespace bind {

// ---- errors: each raises a Lua error and never returns ----

enum class Format
{
    Member,  // member functions and constructors: "... %d \n"
    Static1, // static functions with one signature: "... %d\n "
    StaticN, // static functions with several: "... %d"
};

// "%s has wrong number of arguments: %d, was expecting %d" in the format's form.
int arityError(lua_State* L, Format format, const char* display, int argc, int expected);
// "invalid arguments in function '<function>'".
int invalidArguments(lua_State* L, const char* function);
// "invalid 'cobj' in function '<function>'" (the receiver's object is gone).
[[noreturn]] void destroyedSelf(lua_State* L, const char* function);
// "invalid 'self' in function '<function>': <type> expected, got <what>".
[[noreturn]] void wrongSelf(lua_State* L, const char* luaType, const char* function);

// ---- receivers ----

// Whether the Lua class registered for the object's dynamic type is luaType
// or derives from it; true when the dynamic type has no registered class (its
// objects take the Lua type of whatever pushed them).
bool luaClassAccepts(Ref* ref, const char* luaType);

// Whether the Ref is a T (of Lua type luaType), by its dynamic type: a T in
// C++ whose registered Lua class, if any, is luaType or a subclass (the
// Director is a Ref in C++, not a "cc.Ref" in Lua). The answers for the last
// few types seen are kept per T: the common call costs two loads and a compare.
template <class T> struct RefClass
{
    static bool accepts(Ref* ref, const char* luaType)
    {
        const std::type_info* type = &typeid(*ref);
        const size_t slot = (reinterpret_cast<uintptr_t>(type) >> 4) & (kSlots - 1);
        if (seen[slot] == type)
            return true;
        if (!dynamic_cast<T*>(ref) || !luaClassAccepts(ref, luaType))
            return false;
        seen[slot] = type;
        return true;
    }
    static constexpr size_t kSlots = 8;
    static inline const std::type_info* seen[kSlots] = {};
};

// The Ref held by the value at position 1, from a userdata made by tolua++
// alone (not a RefBox) whose class is one of the registered Ref classes;
// raises the receiver errors otherwise. Leaves the stack as it was.
Ref* refSelfSlow(lua_State* L, const char* luaType, const char* function);

// The receiver of a member function of an engine (Ref) class.
template <class T> inline T* self(lua_State* L, const char* luaType, const char* function)
{
    Ref* ref;
    auto* box = static_cast<RefBox*>(lua_touserdata(L, 1));
    // The length first: a light userdata or a smaller block has no tag to read.
    if (box && lua_objlen(L, 1) == sizeof(RefBox) && box->tag == &kRefBoxTag)
    {
        ref = static_cast<Ref*>(box->object);
        if (!ref)
            destroyedSelf(L, function);
    }
    else
        ref = refSelfSlow(L, luaType, function);
    if constexpr (std::is_base_of<Ref, T>::value)
    {
        if (!RefClass<T>::accepts(ref, luaType))
            wrongSelf(L, luaType, function);
        return static_cast<T*>(ref);
    }
    else
    {
        // An interface beside Ref (the transitions' easing): scripts hold the
        // object under its own class, which the interface's Lua class is no base
        // of, so the C++ object alone says whether it implements it.
        T* object = dynamic_cast<T*>(ref);
        if (!object)
            wrongSelf(L, luaType, function);
        return object;
    }
}

// The object of a userdata of luaType (or a class derived from it in Lua),
// for classes not derived from Ref; raises the receiver errors otherwise.
void* plainSelf(lua_State* L, const char* luaType, const char* function);

template <class T> inline T* selfPlain(lua_State* L, const char* luaType, const char* function)
{
    return static_cast<T*>(plainSelf(L, luaType, function));
}

// Whether a script owns the object: made by `new` of a plain class and not
// collected yet (pushOwned adds it, collect removes it).
bool isOwned(const void* object);

// The receiver of a plain singleton class (file utilities, saved settings,
// the task pool): the live instance, or an object the script made with `new`.
// A userdata kept from before destroyInstance (or the Director's reset) holds
// a freed pointer: it raises "invalid 'cobj'" instead.
template <class T> inline T* selfInstance(lua_State* L, const char* luaType, const char* function, const T* instance)
{
    T* object = selfPlain<T>(L, luaType, function);
    if (object != instance && !isOwned(object))
        destroyedSelf(L, function);
    return object;
}

// ---- arguments: the host's readers (LuaBasicConversions.h), with the common
// case of a plain number or boolean taken without the general checks ----

// The characters a "-> cstr" row pushes, from a pointer or a string.
inline const char* cString(const char* text) { return text; }
inline const char* cString(const std::string& text) { return text.c_str(); }

inline bool toNumber(lua_State* L, int lo, double* out, const char* funcName)
{
    int isNumber = 0;
    const lua_Number d = lua_tonumberx(L, lo, &isNumber);
    if (isNumber)
    {
        *out = d;
        return true;
    }
    return luaval_to_number(L, lo, out, funcName);
}

inline bool toInt32(lua_State* L, int lo, int* out, const char* funcName)
{
    double d;
    if (!toNumber(L, lo, &d, funcName))
        return false;
    *out = conversions_detail::toInt32(d);
    return true;
}

inline bool toUint32(lua_State* L, int lo, unsigned int* out, const char* funcName)
{
    double d;
    if (!toNumber(L, lo, &d, funcName))
        return false;
    *out = conversions_detail::toUint32(d);
    return true;
}

inline bool toUint16(lua_State* L, int lo, unsigned short* out, const char* funcName)
{
    return luaval_to_uint16(L, lo, out, funcName);
}

inline bool toLong(lua_State* L, int lo, long* out, const char* funcName)
{
    return luaval_to_long(L, lo, out, funcName);
}

inline bool toSsize(lua_State* L, int lo, ssize_t* out, const char* funcName)
{
    return luaval_to_ssize(L, lo, out, funcName);
}

inline bool toBoolean(lua_State* L, int lo, bool* out, const char* funcName)
{
    if (lua_type(L, lo) == LUA_TBOOLEAN)
    {
        *out = lua_toboolean(L, lo) != 0;
        return true;
    }
    return luaval_to_boolean(L, lo, out, funcName);
}

// An engine object of luaType (or a subclass) or nil (a null pointer, after
// the host's warning), as luaval_to_object reads it; for a Ref class the
// object must also be a T in C++ (a script can retype a userdata).
template <class T> bool toObject(lua_State* L, int lo, const char* luaType, T** out, const char* funcName)
{
    void* object = nullptr;
    if (!luaval_read_object(L, lo, luaType, &object, funcName))
        return false;
    if constexpr (std::is_base_of<Ref, T>::value)
    {
        Ref* ref = static_cast<Ref*>(object);
        if (ref && !RefClass<T>::accepts(ref, luaType))
            return false;
        *out = static_cast<T*>(ref);
    }
    else
        *out = static_cast<T*>(object);
    return true;
}

// As toObject, but nil and destroyed objects are refused: for arguments the
// engine must never get as null (the scene to run, the frame's services).
template <class T> bool toLiveObject(lua_State* L, int lo, const char* luaType, T** out, const char* funcName)
{
    if (lua_isnil(L, lo))
        return false;
    T* object = nullptr;
    if (!toObject(L, lo, luaType, &object, funcName) || !object)
        return false;
    *out = object;
    return true;
}

// A pointer slot of a value type no class registers: only nil converts, to a
// null pointer (with the host's warning), as luaval_to_object reads it.
template <class T> bool toNilOnly(lua_State* L, int lo, const char* luaType, T** out, const char* funcName)
{
    if (!lua_isnil(L, lo))
        return false;
    void* object = nullptr;
    if (!luaval_read_object(L, lo, luaType, &object, funcName))
        return false;
    *out = nullptr;
    return true;
}

// A table of {x, y} points for engine calls that read an array of them; the
// count the engine reads is checked against size() by the caller.
class PointArray
{
public:
    const Vec2* data() const { return _points.empty() ? nullptr : _points.data(); }
    size_t size() const { return _points.size(); }
    std::vector<Vec2>& points() { return _points; }

private:
    std::vector<Vec2> _points;
};
bool toPointArray(lua_State* L, int lo, PointArray* out, const char* funcName);

// The callable passed where a script cannot pass one and the engine would call
// it unconditionally: does nothing and returns a value-initialised result.
struct Noop
{
    struct Result
    {
        template <class R> operator R() const { return R(); }
    };
    template <class... Args> Result operator()(Args&&...) const { return {}; }
};

// ---- objects an engine object points at without holding them ----

// The engine object at `object`'s address when scripts have it and it lives:
// the identity root keeps every pushed object until the object dies. Null for
// a gone object and for one no script was ever given.
Ref* pushedObject(lua_State* L, const void* object);

// `object` when it is a live T that scripts know (see pushedObject), else null.
template <class T> T* liveObject(lua_State* L, T* object)
{
    Ref* ref = object ? pushedObject(L, object) : nullptr;
    return ref ? dynamic_cast<T*>(ref) : nullptr;
}

// Whether the node an action works on may be touched: the action has none, or
// it still lives. An action the manager dropped without stopping it (stopAction
// and the like) keeps its last node, which may have gone since; every such node
// came to the action through a script, which has it (an action aimed at a node
// no script has is treated as aimed at a gone one and left alone).
template <class A> bool targetAlive(lua_State* L, A* action)
{
    auto* target = action->getTarget();
    return !target || liveObject(L, target) != nullptr;
}

// ---- results ----

// Pushes an object of a class not derived from Ref that the script now owns
// (the Lua collector frees it through the class's collector); false, nil
// pushed, when there is no object or no such class.
bool pushOwnedObject(lua_State* L, void* object, const char* luaType);

template <class T> void pushOwned(lua_State* L, T* object, const char* luaType)
{
    if (!pushOwnedObject(L, object, luaType))
        delete object;
}

// A widget's description of one of its images, which the host has no writer
// for: the table {type = texture kind, file = name, plist = frame list}.
void pushResourceData(lua_State* L, const ResourceData& data);

// Forgets an owned object the collector is about to free.
void disown(const void* object);

// The collector of every class not derived from Ref, for the objects a script
// owns (made by `new`, or handed over by hand-written code through pushOwned):
// tolua++'s default one would free() memory that new allocated. The destructor
// runs first (a task pool stops and joins its workers there).
template <class T> int collect(lua_State* L)
{
    T* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    disown(object);
    // A class whose destructor is not public is never handed to a script to own.
    if constexpr (std::is_destructible<T>::value)
        delete object;
    return 0;
}

// Makes the userdata at index `holder` keep the one at index `held` alive for
// as long as the holder lives (a namespace of a tree keeps the tree's root);
// nothing for values that are not userdata.
void keepAlive(lua_State* L, int holder, int held);

// Pushes an object the engine made for the caller (reference count 1, not
// autoreleased): the script owns that reference and releases it. When no class
// can take the object (nil pushed) it is released here instead of leaking.
template <class T> void pushNewObject(lua_State* L, const char* luaType, T* object)
{
    object_to_luaval<T>(L, luaType, object);
    if (object && lua_isnil(L, -1))
        object->release();
}

// ---- registration ----

struct BoundFunction
{
    const char* name;
    lua_CFunction function;
};

struct ClassInfo
{
    const char* name;     // "Node"
    const char* luaType;  // "cc.Node"
    const char* base;     // "cc.Ref", or "" for none
    const char* rttiName; // typeid(tessera::Node).name()
    bool ref;             // derived from Ref
    lua_CFunction collector = nullptr;
};

// Registers the class into the open module (between tolua_beginmodule and
// tolua_endmodule of the module table): usertype, class (with no collector but
// for classes not derived from Ref),
// its functions in the order given, and the g_luaType / g_typeCast entries.
void registerClass(lua_State* L, const ClassInfo& info, const BoundFunction* functions, size_t count);

// Whether luaType names a registered class derived from Ref (so a userdata of
// it holds a Ref pointer).
bool isRefClass(const char* luaType);

} // namespace bind
} // namespace tessera
