// ccs.CustomGUIReader: widget classes of the UI files written as script functions.

#include "scripting/bindings/manual/LuaCustomGUIReader.h"

#include <memory>
#include <new>
#include <typeinfo>

#include <lua.hpp>
#include <tolua++.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/ObjectFactory.h"
#include "editor-support/studio/GUIReader.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaCSLoaderManual.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_fix.h"
#include "ui/Widget.h"

using namespace tessera;

namespace studio {

namespace {

// Returns null when there is no Lua engine or stack; createInstance and setCustomProps then do
// nothing.
lua_State* scriptState()
{
    LuaEngine* engine = manual::luaEngine();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack ? stack->getLuaState() : nullptr;
}

// Only a live widget counts: any other value makes nothing.
void readWidget(lua_State* L, void* out)
{
    ui::Widget* widget = nullptr;
    // The type is tested first, so a non-userdata result leaves out untouched without a conversion
    // attempt. The caller's initial null therefore stands for anything other than a live widget.
    if (lua_type(L, -1) == LUA_TUSERDATA &&
        bind::toLiveObject<ui::Widget>(L, -1, "ccui.Widget", &widget, "ccs.CustomGUIReader:createInstance"))
        *static_cast<ui::Widget**>(out) = widget;
}

} // namespace

CustomGUIReader* CustomGUIReader::create(const std::string& className, int createFunc, int setPropsFunc)
{
    // When allocation fails, create returns null and init never runs.
    auto* reader = new (std::nothrow) CustomGUIReader();
    if (reader)
        reader->init(className, createFunc, setPropsFunc);
    return reader;
}

CustomGUIReader::~CustomGUIReader()
{
    LuaEngine* engine = manual::luaEngine();
    // Both handler ids are removed through the engine and then zeroed. Ids of 0 are skipped.
    for (int* handler : {&_createHandler, &_setPropsHandler})
    {
        if (*handler && engine)
            engine->removeScriptHandler(*handler);
        *handler = 0;
    }
}

void CustomGUIReader::init(const std::string& className, int createFunc, int setPropsFunc)
{
    _className = className;
    _createHandler = createFunc;
    _setPropsHandler = setPropsFunc;
    // Without a GUI reader, nothing is registered and no extra reference is taken.
    GUIReader* guiReader = GUIReader::getInstance();
    if (!guiReader)
        return;
    // The creator holds a reference: the GUI reader's entries never outlive this reader, and
    // replacing the creator (a later registration of the name) lets it go.
    retain();
    // The custom deleter releases rather than deletes, so the reference taken above is dropped
    // when the last copy of the creator callable is destroyed.
    std::shared_ptr<CustomGUIReader> held(this, [](CustomGUIReader* reader) { reader->release(); });
    guiReader->registerTypeAndCallBack(className,
                                       ObjectFactory::InstanceFunc([held]() -> Ref* { return held->createInstance(); }),
                                       this, parseselector(CustomGUIReader::setCustomProps));
}

Ref* CustomGUIReader::createInstance()
{
    lua_State* L = scriptState();
    if (!L || !_createHandler)
        return nullptr;
    ui::Widget* widget = nullptr;
    // The function may register the name again, which lets this reader go.
    retain();
    {
        // While the scope is open, the shared scene loader is not destroyed under the running
        // load.
        tessera::manual::LoadScriptScope scope;
        tessera::manual::callHandler(L, _createHandler, 0, readWidget, &widget);
    }
    release();
    return widget;
}

void CustomGUIReader::setCustomProps(const std::string& classType, Ref* object, const rapidjson::Value& customOptions)
{
    lua_State* L = scriptState();
    if (!L || !_setPropsHandler)
        return;
    // The custom options are serialized to compact JSON text for the script function.
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    customOptions.Accept(writer);

    // This retain and release pair has the same purpose as the one in createInstance: the script
    // may replace the registration while the call runs.
    retain();
    lua_pushlstring(L, classType.data(), classType.size());
    // The function receives nil when there is no object.
    if (object)
        toluafix_pushusertype_ccobject(L, static_cast<int>(object->_objectID), &object->_luaID, object, "cc.Ref");
    else
        lua_pushnil(L);
    lua_pushlstring(L, text.GetString(), text.GetSize());
    {
        tessera::manual::LoadScriptScope scope;
        // The three arguments are the class type, the object or nil, and the JSON text; the result
        // is ignored.
        tessera::manual::callHandler(L, _setPropsHandler, 3);
    }
    release();
}

} // namespace studio

namespace tessera {

namespace {

int lua_tessera_CustomGUIReader_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    // Position 1 is the class table. lua_isstring also accepts a number as the class name.
    if (argc != 3 || !lua_isstring(L, 2))
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", "ccs.CustomGUIReader:create",
                          argc, 3);
    size_t length = 0;
    const char* name = lua_tolstring(L, 2, &length);
    const std::string className(name, length);
    // References to the functions at positions 3 and 4 are stored in the registry; the reader
    // removes them in its destructor.
    const int createFunc = toluafix_ref_function(L, 3, 0);
    const int setPropsFunc = toluafix_ref_function(L, 4, 0);
    // The script owns the reference create gives; the registration holds its own.
    bind::pushNewObject<studio::CustomGUIReader>(L, "ccs.CustomGUIReader",
                                                 studio::CustomGUIReader::create(className, createFunc, setPropsFunc));
    return 1;
}

} // namespace

int lua_register_tessera_studio_CustomGUIReader(lua_State* L)
{
    static const bind::BoundFunction functions[] = {{"create", lua_tessera_CustomGUIReader_create}};
    // Opens the global module, then "ccs" inside it; the two endmodule calls close them in reverse
    // order.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ccs", 0);
    tolua_beginmodule(L, "ccs");
    bind::registerClass(
        L, {"CustomGUIReader", "ccs.CustomGUIReader", "cc.Ref", typeid(studio::CustomGUIReader).name(), true},
        functions, 1);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

} // namespace tessera
