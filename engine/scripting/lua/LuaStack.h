#pragma once

#include <functional>
#include <string>

#include "core/Ref.h"
#include "scripting/lua/LuaValue.h"

struct lua_State;

namespace tessera {

class __Array;

// Script file extensions; neither executeScriptFile nor the loader looks for ".luac".
extern const std::string BYTECODE_FILE_EXT;
extern const std::string NOT_BYTECODE_FILE_EXT;

// Owns the one Lua state and is the only road from engine code into scripts:
// it opens the state, registers the script interface, keeps the search path,
// compiles chunks and calls script functions under the global error handler
// "__G__TRACKBACK__". No call, however wrong, raises into engine code: errors
// are reported (by the handler or as "[LUA ERROR] %s") and the call returns 0.
// Main thread only.
class LuaStack final : public Ref
{
public:
    // Autoreleased, with init already run.
    static LuaStack* create();

    ~LuaStack() override;

    // Opens the state and registers everything in a fixed order; true.
    bool init();

    lua_State* getLuaState() const { return _state; }

    // package.path becomes "".
    virtual void resetSearchPath();
    // package.path becomes "<old>;<path>/?.lua".
    virtual void addSearchPath(const char* path);
    // Puts a native searcher at position 2 of package.loaders (after the preload
    // searcher, before LuaJIT's file searchers).
    virtual void addLuaLoader(int (*func)(lua_State*));
    // Forgets a loaded module and requires it again.
    virtual int reload(const char* moduleFileName);
    virtual void removeScriptObjectByObject(Ref* object);
    virtual void removeScriptHandler(int nHandler);
    // A second, independent function reference id for the handler's function; -1 when none.
    virtual int reallocateScriptHandler(int nHandler);
    virtual int executeString(const char* codes);
    // Runs name.lua, or name without extension; 0 when it cannot be read or compiled.
    virtual int executeScriptFile(const char* filename);
    virtual int executeGlobalFunction(const char* functionName);
    // Empties the Lua stack.
    virtual void clean();
    virtual void pushInt(int intValue);
    virtual void pushFloat(float floatValue);
    virtual void pushLong(long longValue);
    virtual void pushBoolean(bool boolValue);
    virtual void pushString(const char* stringValue);
    virtual void pushString(const char* stringValue, int length);
    virtual void pushNil();
    virtual void pushObject(Ref* objectValue, const char* typeName);
    virtual void pushLuaValue(const LuaValue& value);
    virtual void pushLuaValueDict(const LuaValueDict& dict);
    virtual void pushLuaValueArray(const LuaValueArray& array);
    // Pushes the function kept under the handler id; false, with nothing
    // pushed, when there is none.
    virtual bool pushFunctionByHandler(int nHandler);
    // Calls the function lying under numArgs arguments on top of the stack. The
    // result is its one return value as an int (a number or numeric string, a
    // boolean as 0 or 1, anything else 0); function and arguments are taken off.
    virtual int executeFunction(int numArgs);
    // Calls the handler's function with the numArgs values the caller pushed,
    // then empties the stack.
    virtual int executeFunctionByHandler(int nHandler, int numArgs);
    // Appends the numResults results to resultArray, last result first. The
    // arguments are always taken off.
    virtual bool executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray);
    // Hands the results, still on the stack, to func(state, numResults); the
    // stack ends as it was below the arguments. 1 when called (or nothing to
    // call), 0 on failure.
    virtual int executeFunction(int handler, int numArgs, int numResults,
                                const std::function<void(lua_State*, int)>& func);
    // While a script call is running, raises the message as a Lua error (and
    // does not return); false otherwise.
    virtual bool handleAssert(const char* msg);

    // Compiles a chunk without running it: 0 leaves the function on top, any
    // other status the error message. A leading UTF-8 byte-order mark is skipped.
    static int loadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);

protected:
    LuaStack() = default;

    lua_State* _state = nullptr;
    int _callFromLua = 0;
    // Registry slots of the function reference table and of "__G__TRACKBACK__".
    int _functionTableRef = 0;
    int _tracebackNameRef = 0;
    // Registry slots of the error handler of handler calls and of the table it
    // answers with when "__G__TRACKBACK__" is no function (see init).
    int _errorHandlerRef = 0;
    int _unhandledRef = 0;

private:
    // Pushes the one value push(L) pushes, under a protected call (nil when it
    // keeps failing): allocating may run a script's failing finalizer.
    template <typename Push> void pushOne(Push&& push);
    // Puts "__G__TRACKBACK__" under the function at funcIndex (absolute) when it
    // is a function; returns the handler's index or 0.
    int insertTraceback(int funcIndex);
    // Pushes the function table, the error handler and the handler's function
    // above top; false when there is no function (the stack may hold more).
    bool pushHandlerCall(int top, int nHandler);
    // The same from the registry's metatable alone, without asking whether
    // the handler's slot holds a function; false with nothing pushed when the
    // registry has no metatable.
    bool pushHandlerSlot(int nHandler);
    // Calls the handler pushed above the numArgs arguments (by pushHandlerCall,
    // checked, or by the common road, unchecked), reports a failure and empties
    // the stack; the result.
    template <bool Checked> int callPushedHandler(int nHandler, int numArgs);
    // Reports the failure of that call (status) and empties the stack; 0.
    int handlerCallFailed(int status);
    // The same for an unchecked call: when its slot held no function, the
    // careful road takes the call over from the stack as the caller left it.
    int uncheckedCallFailed(int status, int nHandler, int numArgs);
    // Run by the error handler of handler calls with the error message: a
    // marker when the failure is an unchecked call's own function slot holding
    // no function, nothing otherwise.
    static int calledNoFunction(lua_State* L);
    // executeFunctionByHandler for any call, top the stack height it found.
    int executeHandlerCarefully(int top, int nHandler, int numArgs);
    // lua_pcall of the function at funcIndex with the handler; logs the error
    // when there is no handler. True on success.
    bool protectedCall(int numArgs, int numResults, int traceback);
    // After a failed call under the error handler (on top: its answer), logs
    // the error the way protectedCall does when no handler reported it.
    void reportUnhandled(int status);
};

} // namespace tessera
