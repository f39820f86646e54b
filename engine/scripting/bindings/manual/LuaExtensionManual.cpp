/*
 * Connects Lua functions to scroll views, table views, controls and the asset update listener.
 * Scripts register functions per object in ScriptHandlerMgr under a handler kind. The native
 * delegate and data source look that kind up on every event and call it through the default
 * LuaEngine, so handlers may be registered before or after a delegate is set. setDelegate and
 * setDataSource keep their objects alive through the view's user object, which is a dictionary for
 * table views. The register function adds these bindings to class tables already present in the
 * registry, and skips classes missing there.
 */
#include <lua.hpp>

#include <cmath>
#include <memory>
#include <new>

#include "app/AssetsManagerEx.h"
#include "app/EventAssetsManagerEx.h"
#include "app/EventListenerAssetsManagerEx.h"
#include "core/LegacyDictionary.h"
#include "core/Log.h"
#include "core/ScriptSupport.h"
#include "extension/Control.h"
#include "extension/ScrollView.h"
#include "extension/TableView.h"
#include "extension/TableViewCell.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaExtensionDelegates.h"
#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaEventPayloads.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaStateLifetime.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

using HandlerType = ScriptHandlerMgr::HandlerType;
using extension::Control;
using extension::ScrollView;
using extension::TableView;
using extension::TableViewCell;

namespace {

// Keys under which a table view's user-object dictionary holds its delegate and data source, so
// each lives as long as that dictionary holds it.
constexpr const char* kDelegateKey = "TableViewDelegate";
constexpr const char* kDataSourceKey = "TableViewDataSource";
// Script numbers of the view handlers: 0 scroll ... 8 number of cells (kinds 21 to 29).
constexpr int kViewKinds = 9;
// One control kind per event bit (kinds 7 to 15).
constexpr int kControlKinds = 9;

// Turns a family's first kind plus an offset into a HandlerType; callers keep the offset within
// that family's range.
HandlerType kindAt(int value) { return static_cast<HandlerType>(value); }

// A null object and a handler id of 0 both mean no handler.
bool hasHandler(void* object, HandlerType kind)
{
    return object && ScriptHandlerMgr::getInstance()->getObjectHandler(object, kind) != 0;
}

// A script number as the host reads one (a number or a numeric string, else 0),
// truncated; values that are no whole 32-bit number give `invalid`.
int wholeNumberAt(lua_State* L, int lo, int invalid)
{
    const double value = lua_isnumber(L, lo) ? lua_tonumber(L, lo) : 0.0;
    // Negated so that NaN also gives invalid. For example, "3.7" gives 3, -2.9 gives -2, and 1e10
    // gives invalid.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return invalid;
    return static_cast<int>(value);
}

// A cell size from a script: not finite or below 0 reads as 0.
float sizeAt(lua_State* L, int lo)
{
    const double value = lua_isnumber(L, lo) ? lua_tonumber(L, lo) : 0.0;
    // For example, 44.5 stays 44.5, while -5, infinity and NaN all give 0.
    return std::isfinite(value) && value > 0 ? static_cast<float>(value) : 0.0f;
}

} // namespace

// --- the native delegates and data source -----------------------------------------------------------

void LuaScrollViewDelegate::scrollViewDidScroll(ScrollView* view) { notify(view, HandlerType::SCROLLVIEW_SCROLL); }

void LuaScrollViewDelegate::scrollViewDidZoom(ScrollView* view) { notify(view, HandlerType::SCROLLVIEW_ZOOM); }

void LuaScrollViewDelegate::notify(ScrollView* view, HandlerType kind)
{
    // Nothing happens without a view, a default engine or a handler for this kind. The handler is
    // looked up on each call, so one registered after setDelegate is still found.
    LuaEngine* engine = LuaEngine::_defaultEngine;
    if (!view || !engine)
        return;
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(view, kind);
    if (!handler)
        return;
    CommonScriptData data(handler, "", nullptr, "");
    ScriptEvent event(ScriptEventType::COMMON, &data);
    engine->sendEvent(&event);
}

void LUA_TableViewDelegate::scrollViewDidScroll(ScrollView* view)
{
    // Scroll events pass a null cell in the payload.
    notify(view, nullptr, HandlerType::SCROLLVIEW_SCROLL);
}

void LUA_TableViewDelegate::scrollViewDidZoom(ScrollView* view) { notify(view, nullptr, HandlerType::SCROLLVIEW_ZOOM); }

void LUA_TableViewDelegate::tableCellTouched(TableView* table, TableViewCell* cell)
{
    // A null cell sends no event, in this callback and in the three cell callbacks below.
    if (cell)
        notify(table, cell, HandlerType::TABLECELL_TOUCHED);
}

void LUA_TableViewDelegate::tableCellHighlight(TableView* table, TableViewCell* cell)
{
    if (cell)
        notify(table, cell, HandlerType::TABLECELL_HIGHLIGHT);
}

void LUA_TableViewDelegate::tableCellUnhighlight(TableView* table, TableViewCell* cell)
{
    if (cell)
        notify(table, cell, HandlerType::TABLECELL_UNHIGHLIGHT);
}

void LUA_TableViewDelegate::tableCellWillRecycle(TableView* table, TableViewCell* cell)
{
    if (cell)
        notify(table, cell, HandlerType::TABLECELL_WILL_RECYCLE);
}

void LUA_TableViewDelegate::notify(ScrollView* view, TableViewCell* cell, HandlerType kind)
{
    LuaEngine* engine = LuaEngine::_defaultEngine;
    if (!engine || !hasHandler(view, kind))
        return;
    // The payload holds the cell, and handleEvent is given the view as the object whose handler
    // for this kind it calls.
    TableViewEventPayload value(cell);
    BasicScriptData data(view, &value);
    engine->handleEvent(kind, &data);
}

Size LUA_TableViewDataSource::tableCellSizeForIndex(TableView* table, ssize_t idx)
{
    float width = 0;
    float height = 0;
    // Asks for two results and pops both. Without a handler the lambda never runs and the size
    // stays 0 by 0.
    ask(table, idx, HandlerType::TABLECELL_SIZE_FOR_INDEX, 2, [&](lua_State* L, int) {
        // The last result is the height, the one before it the width.
        height = sizeAt(L, -1);
        lua_pop(L, 1);
        width = sizeAt(L, -1);
        lua_pop(L, 1);
    });
    return Size(width, height);
}

TableViewCell* LUA_TableViewDataSource::tableCellAtIndex(TableView* table, ssize_t idx)
{
    TableViewCell* cell = nullptr;
    ask(table, idx, HandlerType::TABLECELL_AT_INDEX, 1, [&](lua_State* L, int) {
        // Only a live cell counts: any other value would have its bytes taken for one.
        const int result = lua_gettop(L);
        if (!lua_isnil(L, result) && !bind::toLiveObject(L, result, "cc.TableViewCell", &cell, "tableCellAtIndex"))
            cell = nullptr;
        // Pops the single result this call asked for.
        lua_pop(L, 1);
    });
    return cell;
}

ssize_t LUA_TableViewDataSource::numberOfCellsInTableView(TableView* table)
{
    double count = 0;
    // The index has no meaning for this kind and is passed as 0.
    ask(table, 0, HandlerType::TABLEVIEW_NUMS_OF_CELLS, 1, [&](lua_State* L, int) {
        count = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
        lua_pop(L, 1);
    });
    // Not a number or below 0: no cells. A count too large for an index is
    // passed on as the largest, which the table refuses with a log line.
    if (!(count >= 0))
        return 0;
    // 9e18 lies just under the largest signed 64-bit value (about 9.22e18), so the cast stays
    // defined. For example, 1e19 returns 9e18, 12.7 returns 12 and NaN returns 0.
    if (count >= 9.0e18)
        return static_cast<ssize_t>(9000000000000000000LL);
    return static_cast<ssize_t>(count);
}

void LUA_TableViewDataSource::ask(TableView* table, ssize_t idx, HandlerType kind, int results,
                                  const std::function<void(lua_State*, int)>& read)
{
    LuaEngine* engine = LuaEngine::_defaultEngine;
    // Without an engine or a handler the reader never runs, so each caller's starting values
    // stand: a zero size, no cell, or 0 cells.
    if (!engine || !hasHandler(table, kind))
        return;
    // The payload points at this local index, which lives until handleEvent has returned.
    long index = static_cast<long>(idx);
    TableViewEventPayload value(&index);
    BasicScriptData data(table, &value);
    engine->handleEvent(kind, &data, results, read);
}

namespace {

// --- cc.Control --------------------------------------------------------------------------------------

int tolua_tessera_Control_registerControlEventHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s function of Control has wrong number of arguments: %d, was expecting %d\n",
                          "cc.Control:registerControlEventHandler", argc, 2);
    Control* control = bind::self<Control>(L, "cc.Control", "tolua_tessera_Control_registerControlEventHandler");
    // The reference to the function in slot 2 is taken before the mask is read; the code treats 0
    // as no reference.
    const int handler = toluafix_ref_function(L, 2, 0);
    const int mask = wholeNumberAt(L, 3, 0);
    // Each kind keeps an id of its own: replacing or unregistering one kind
    // releases only its id, and the others still name the function.
    bool first = true;
    // Bit i of the mask selects kind CONTROL_TOUCH_DOWN + i for i from 0 to 8, and higher bits are
    // ignored. For example, mask 5 registers the first and third kinds. A non-numeric mask reads
    // as 0 and selects nothing.
    for (int i = 0; i < kControlKinds; ++i)
    {
        if (!(mask & (1 << i)))
            continue;
        int id = handler;
        // Every kind after the first gets a fresh reference to the same function, fetched through
        // the first id and referenced again.
        if (!first && handler)
        {
            toluafix_get_function_by_refid(L, handler);
            id = toluafix_ref_function(L, lua_gettop(L), 0);
            lua_pop(L, 1);
        }
        first = false;
        ScriptHandlerMgr::getInstance()->addObjectHandler(
            control, id, kindAt(static_cast<int>(HandlerType::CONTROL_TOUCH_DOWN) + i));
    }
    // A mask without event bits keeps nothing.
    if (first && handler)
        toluafix_remove_function_by_refid(L, handler);
    return 0;
}

int tolua_tessera_control_unregisterControlEventHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, "%s function of Control  has wrong number of arguments: %d, was expecting %d\n",
                          "cc.Control:unregisterControlEventHandler", argc, 1);
    Control* control = bind::self<Control>(L, "cc.Control", "tolua_tessera_control_unregisterControlEventHandler");
    const int mask = wholeNumberAt(L, 2, 0);
    // Stops at the lowest set bit, so mask 6 removes only kind CONTROL_TOUCH_DOWN + 1.
    for (int i = 0; i < kControlKinds; ++i)
    {
        if (mask & (1 << i))
        {
            ScriptHandlerMgr::getInstance()->removeObjectHandler(
                control, kindAt(static_cast<int>(HandlerType::CONTROL_TOUCH_DOWN) + i));
            break;
        }
    }
    return 0;
}

// --- view handlers, shared by cc.ScrollView and cc.TableView -------------------------------------------

// Registers the function for script number 0 to 8 (kinds 21 to 29); any other
// number would land on another family's kind, so it is refused.
int registerViewHandler(lua_State* L, ScrollView* view, const char* display)
{
    // The reference is taken before the number is checked, so a refused number has to release it.
    const int handler = toluafix_ref_function(L, 2, 0);
    // A non-numeric argument reads as 0 and registers the function for the scroll kind. NaN and
    // values beyond 32 bits read as -1 and are refused.
    const int number = wholeNumberAt(L, 3, -1);
    if (number < 0 || number >= kViewKinds)
    {
        if (handler)
            toluafix_remove_function_by_refid(L, handler);
        // Logs the raw argument when it is numeric, and "?" otherwise.
        log("tessera: %s: handler number %s refused (0 to 8)", display, lua_isnumber(L, 3) ? lua_tostring(L, 3) : "?");
        return 0;
    }
    // Number n maps to kind SCROLLVIEW_SCROLL + n, so 0 is scroll and 8 is the number of cells.
    ScriptHandlerMgr::getInstance()->addObjectHandler(
        view, handler, kindAt(static_cast<int>(HandlerType::SCROLLVIEW_SCROLL) + number));
    return 0;
}

int unregisterViewHandler(lua_State* L, ScrollView* view)
{
    // A non-numeric argument reads as 0 and removes the scroll handler. Any other number outside 0
    // to 8 is ignored without a message.
    const int number = wholeNumberAt(L, 2, -1);
    if (number >= 0 && number < kViewKinds)
        ScriptHandlerMgr::getInstance()->removeObjectHandler(
            view, kindAt(static_cast<int>(HandlerType::SCROLLVIEW_SCROLL) + number));
    return 0;
}

// --- cc.ScrollView -----------------------------------------------------------------------------------

int tolua_tessera_ScrollView_setDelegate(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, "'setDelegate' function of ScrollView wrong number of arguments: %d, was expecting %d\n",
                          argc, 0);
    ScrollView* view = bind::self<ScrollView>(L, "cc.ScrollView", "tolua_tessera_ScrollView_setDelegate");
    // A new delegate is made on each call. The user object takes it before the release below drops
    // the creation reference, so the order of these three calls matters.
    auto* delegate = new (std::nothrow) LuaScrollViewDelegate();
    if (!delegate)
        return 0;
    // The user object holds it; the view forgets whatever its earlier user object held.
    view->setUserObject(delegate);
    // Called without virtual dispatch, so an override of setDelegate in a subclass of the view is
    // not used.
    view->ScrollView::setDelegate(delegate);
    delegate->release();
    return 0;
}

int tolua_tessera_ScrollView_registerScriptHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s function of ScrollView has wrong number of arguments: %d, was expecting %d\n",
                          "cc.ScrollView:registerScriptHandler", argc, 2);
    ScrollView* view = bind::self<ScrollView>(L, "cc.ScrollView", "tolua_tessera_ScrollView_registerScriptHandler");
    // argc counts only the arguments after the view, which registerViewHandler reads from slots 2
    // and 3.
    return registerViewHandler(L, view, "ScrollView");
}

int tolua_tessera_ScrollView_unregisterScriptHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, "%s function of ScrollView  has wrong number of arguments: %d, was expecting %d\n",
                          "cc.ScrollView:unregisterScriptHandler", argc, 1);
    ScrollView* view = bind::self<ScrollView>(L, "cc.ScrollView", "tolua_tessera_ScrollView_unregisterScriptHandler");
    return unregisterViewHandler(L, view);
}

// --- cc.TableView ------------------------------------------------------------------------------------

// The view's dictionary of script delegates, made when it has no user object;
// null (after a Lua error) when its user object is of another kind.
__Dictionary* holderOf(lua_State* L, TableView* view, const char* function)
{
    Ref* user = view->getUserObject();
    if (!user)
    {
        // If the dictionary cannot be made, the null goes back to the callers, which then make no
        // delegate or data source.
        __Dictionary* made = __Dictionary::create();
        if (made)
            view->setUserObject(made);
        return made;
    }
    auto* dictionary = dynamic_cast<__Dictionary*>(user);
    // luaL_error raises a Lua error and does not return, so the binding stops here rather than
    // making a delegate.
    if (!dictionary)
        luaL_error(L, "%s: the table view's user object is not the dictionary of its script delegates", function);
    return dictionary;
}

int lua_tessera_TableView_setDelegate(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, "'setDelegate' function of TableView wrong number of arguments: %d, was expecting %d\n",
                          argc, 0);
    TableView* view = bind::self<TableView>(L, "cc.TableView", "lua_tessera_TableView_setDelegate");
    __Dictionary* holder = holderOf(L, view, "lua_tessera_TableView_setDelegate");
    // With no holder no delegate is made, and the view's delegate is left as it was.
    auto* delegate = holder ? new (std::nothrow) LUA_TableViewDelegate() : nullptr;
    if (!delegate)
        return 0;
    // Stored under kDelegateKey, so a second call replaces the first delegate in the dictionary
    // before the creation reference is released.
    holder->setObject(delegate, kDelegateKey);
    view->setDelegate(delegate);
    delegate->release();
    return 0;
}

int lua_tessera_TableView_setDataSource(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, "'setDataSource' function of TableView wrong number of arguments: %d, was expecting %d\n",
                          argc, 0);
    TableView* view = bind::self<TableView>(L, "cc.TableView", "lua_tessera_TableView_setDataSource");
    __Dictionary* holder = holderOf(L, view, "lua_tessera_TableView_setDataSource");
    auto* source = holder ? new (std::nothrow) LUA_TableViewDataSource() : nullptr;
    if (!source)
        return 0;
    // Same ownership as the delegate, under kDataSourceKey.
    holder->setObject(source, kDataSourceKey);
    view->setDataSource(source);
    source->release();
    return 0;
}

int lua_tessera_TableView_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return luaL_error(L, "'create' function of TableView wrong number of arguments: %d, was expecting %d\n", argc,
                          1);
    Size size;
    // A size that does not convert falls back to a zero size rather than an error.
    if (!luaval_to_size(L, 2, &size, "lua_tessera_TableView_create"))
        size = Size::ZERO;
    Node* container = nullptr;
    // Only a node (or nil) is a container: any other value would have its bytes taken for one.
    if (argc == 2 && !bind::toObject(L, 3, "cc.Node", &container, "lua_tessera_TableView_create"))
        return bind::invalidArguments(L, "lua_tessera_TableView_create");

    auto* source = new (std::nothrow) LUA_TableViewDataSource();
    // The data source goes to the view at creation, while this function still holds the creation
    // reference.
    TableView* view = argc == 1 ? TableView::create(source, size) : TableView::create(source, size, container);
    if (!view)
    {
        if (source)
            source->release();
        return 0;
    }
    view->reloadData();
    // The dictionary becomes the user object and holds the source. Without one, the view's data
    // source is cleared, because after the release below nothing here would hold it.
    if (__Dictionary* holder = __Dictionary::create())
    {
        holder->setObject(source, kDataSourceKey);
        view->setUserObject(holder);
    }
    else
    {
        view->setDataSource(nullptr);
    }
    source->release();
    object_to_luaval<TableView>(L, "cc.TableView", view);
    return 1;
}

int lua_tessera_TableView_registerScriptHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n",
                          "cc.TableView:registerScriptHandler", argc, 2);
    TableView* view = bind::self<TableView>(L, "cc.TableView", "lua_tessera_TableView_registerScriptHandler");
    return registerViewHandler(L, view, "TableView");
}

int lua_tessera_TableView_unregisterScriptHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n",
                          "cc.TableView:unregisterScriptHandler", argc, 1);
    TableView* view = bind::self<TableView>(L, "cc.TableView", "lua_tessera_TableView_unregisterScriptHandler");
    return unregisterViewHandler(L, view);
}

// --- hot update ----------------------------------------------------------------------------------------

using extension::AssetsManagerEx;
using extension::EventAssetsManagerEx;
using extension::EventListenerAssetsManagerEx;

// cc.EventListenerAssetsManagerEx:create(manager, function): a listener that hands each update event
// of the manager to the function as "cc.EventAssetsManagerEx". The function's id lives as long as
// the Lua state.
int lua_tessera_Extension_EventListenerAssetsManagerEx_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", "create", argc, 2);

    // Only a manager is read as one: any other value would have its bytes taken for a pointer.
    // Such a listener has no manager, so it is never registered and hears nothing.
    AssetsManagerEx* manager = nullptr;
    if (!bind::toObject(L, 2, "cc.AssetsManagerEx", &manager, "create"))
        manager = nullptr;
    // This reference is not released here; the callback keeps calling it for as long as the state
    // lives.
    const int handler = toluafix_ref_function(L, 3, 0);
    // A flag shared with the state's lifetime and copied into the callback, so the callback can
    // tell later that L was closed.
    const std::shared_ptr<const bool> alive = luaStateAliveFlag(L);

    auto* listener = EventListenerAssetsManagerEx::create(manager, [L, handler, alive](EventAssetsManagerEx* event) {
        // The updater's state closes at the restart; the listener may outlive it.
        LuaEngine* engine = LuaEngine::_defaultEngine;
        // The call is skipped when L has closed, when no engine exists, or when the engine's state
        // is no longer L.
        if (!*alive || !engine || engine->getLuaStack()->getLuaState() != L)
            return;
        LuaStack* stack = engine->getLuaStack();
        if (event)
            stack->pushObject(event, "cc.EventAssetsManagerEx");
        else
            stack->pushNil();
        // Calls the function with one argument: the event, or nil.
        stack->executeFunctionByHandler(handler, 1);
    });
    object_to_luaval<EventListenerAssetsManagerEx>(L, "cc.EventListenerAssetsManagerEx", listener);
    return 1;
}

// The class metatable registered under the Lua type, pushed; false (nothing pushed) when absent.
bool pushClass(lua_State* L, const char* luaType)
{
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// After the two pushes, the class table that pushClass left on top sits at -3, and the function is
// set on it.
void setFunction(lua_State* L, const char* name, lua_CFunction function)
{
    lua_pushstring(L, name);
    lua_pushcclosure(L, function, 0);
    lua_rawset(L, -3);
}

} // namespace

int register_all_tessera_extension_manual(lua_State* L)
{
    // Each class table is found in the registry, given its functions and then popped; a class
    // missing from the registry is skipped.
    if (pushClass(L, "cc.Control"))
    {
        setFunction(L, "registerControlEventHandler", tolua_tessera_Control_registerControlEventHandler);
        setFunction(L, "unregisterControlEventHandler", tolua_tessera_control_unregisterControlEventHandler);
        lua_pop(L, 1);
    }
    if (pushClass(L, "cc.ScrollView"))
    {
        setFunction(L, "setDelegate", tolua_tessera_ScrollView_setDelegate);
        setFunction(L, "registerScriptHandler", tolua_tessera_ScrollView_registerScriptHandler);
        setFunction(L, "unregisterScriptHandler", tolua_tessera_ScrollView_unregisterScriptHandler);
        lua_pop(L, 1);
    }
    if (pushClass(L, "cc.TableView"))
    {
        setFunction(L, "setDelegate", lua_tessera_TableView_setDelegate);
        setFunction(L, "setDataSource", lua_tessera_TableView_setDataSource);
        setFunction(L, "create", lua_tessera_TableView_create);
        setFunction(L, "registerScriptHandler", lua_tessera_TableView_registerScriptHandler);
        setFunction(L, "unregisterScriptHandler", lua_tessera_TableView_unregisterScriptHandler);
        lua_pop(L, 1);
    }
    // cc.Manifest is only looked up and popped; nothing is added to it.
    if (pushClass(L, "cc.Manifest"))
        lua_pop(L, 1);
    if (pushClass(L, "cc.EventListenerAssetsManagerEx"))
    {
        setFunction(L, "create", lua_tessera_Extension_EventListenerAssetsManagerEx_create);
        lua_pop(L, 1);
    }
    return 0;
}

} // namespace tessera
