/*
 * Hand-written Lua functions for menu items, menus and layer multiplexes, installed into their
 * classes by the patch table. Each function counts its arguments as the stack top minus one,
 * because position 1 holds the receiver or class. It rejects a wrong count, converts the rest with
 * stringAt, nodeAt or readObjects, calls the engine, and pushes any result with object_to_luaval.
 * Tap handlers go to ScriptHandlerMgr under MENU_CLICKED, keyed by the item. Both alignment
 * functions share alignItems, which leaves the menu untouched unless the counts place all of its
 * children.
 */
#include "scripting/bindings/manual/LuaMenuManual.h"

#include <string>

#include "core/Log.h"
#include "effects/Menu.h"
#include "effects/MenuItem.h"
#include "effects/MenuItemLabel.h"
#include "effects/MenuItemSprite.h"
#include "effects/MenuItemToggle.h"
#include "scene/LayerMultiplex.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// tolua++'s string reading: a value that is not a string (or a number) is the
// empty string.
std::string stringAt(lua_State* L, int index)
{
    // Numbers pass because lua_tolstring converts them to text, in place on the stack. Tables,
    // booleans, nil and userdata give the empty string instead of an error.
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        return std::string();
    size_t length = 0;
    // Reading the length as well keeps strings with embedded zero bytes whole.
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// A node argument: nil gives null; a value of another class is refused.
bool nodeAt(lua_State* L, int index, Node** out, const char* function)
{
    // This is also true when the index lies past the stack top, so a missing trailing argument
    // reads as null.
    if (lua_isnoneornil(L, index))
    {
        *out = nullptr;
        return true;
    }
    // A value that is not userdata fails here without reaching toObject. A userdata of another
    // class is refused by toObject.
    return lua_type(L, index) == LUA_TUSERDATA && bind::toObject<Node>(L, index, "cc.Node", out, function);
}

// The counts per row or column must place every item: a count below one
// places one (as the menu reads it).
bool countsCoverItems(Menu* menu, const ValueVector& counts, const char* function)
{
    // Summed as long long so that many large counts cannot overflow. Example: counts {2, 0, 3} add
    // up to 2 + 1 + 3 = 6, so a menu with 7 children is refused with a log line, while one with 6
    // is aligned.
    long long total = 0;
    for (const Value& count : counts)
        total += count.asInt() < 1 ? 1 : count.asInt();
    // Every child is counted, as getChildrenCount reports them, not only menu items.
    const ssize_t items = menu->getChildrenCount();
    if (total >= items)
        return true;
    log("%s: the counts place %lld of the %d items; the menu is left as it was", function, total,
        static_cast<int>(items));
    return false;
}

// The shared body of both alignment functions. countMessage is formatted with argc and 1 for the
// Lua error, function names the operation in the log, and receiverName names it in the receiver
// error. The count check runs before the receiver is read. A failed conversion or too few places
// returns no values and leaves the menu as it was.
template <class Align>
int alignItems(lua_State* L, const char* countMessage, const char* function, const char* receiverName, Align&& align)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc < 1)
        return luaL_error(L, countMessage, argc, 1);
    Menu* menu = bind::self<Menu>(L, "cc.Menu", receiverName);
    ValueVector counts;
    if (!luavals_variadic_to_ccvaluevector(L, argc, &counts) || !countsCoverItems(menu, counts, function))
        return 0;
    align(menu, counts);
    return 0;
}

} // namespace

int tolua_tessera_MenuItem_registerScriptTapHandler(lua_State* L)
{
    if (!L)
        return 0;
    // The receiver is not counted, so exactly one value, the handler, must follow it.
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, "cc.MenuItem:registerScriptTapHandler", argc, 1);
    MenuItem* item = bind::self<MenuItem>(L, "cc.MenuItem", "tolua_tessera_MenuItem_registerScriptTapHandler");
    // toluafix_ref_function takes a reference to the function at position 2, and the manager files
    // that reference under this item and MENU_CLICKED.
    ScriptHandlerMgr::getInstance()->addObjectHandler(item, toluafix_ref_function(L, 2, 0), HandlerType::MENU_CLICKED);
    return 0;
}

int tolua_tessera_MenuItem_unregisterScriptTapHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCount(L, "cc.MenuItem:unregisterScriptTapHandler", argc, 0);
    MenuItem* item = bind::self<MenuItem>(L, "cc.MenuItem", "tolua_tessera_MenuItem_unregisterScriptTapHandler");
    ScriptHandlerMgr::getInstance()->removeObjectHandler(item, HandlerType::MENU_CLICKED);
    return 0;
}

int tolua_tessera_MenuItemImage_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    MenuItemImage* item = nullptr;
    // The accepted counts are 0, 2 and 3. Any other count, including 1, fails with an error that
    // names 0 as expected. Non-string arguments read as empty file names.
    if (argc == 0)
        item = MenuItemImage::create();
    else if (argc == 2)
        item = MenuItemImage::create(stringAt(L, 2), stringAt(L, 3));
    else if (argc == 3)
        item = MenuItemImage::create(stringAt(L, 2), stringAt(L, 3), stringAt(L, 4));
    else
        return manual::wrongCount(L, "cc.MenuItemImage:create", argc, 0);
    object_to_luaval<MenuItemImage>(L, "cc.MenuItemImage", item);
    return 1;
}

int tolua_tessera_MenuItemLabel_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, "cc.MenuItemLabel:create", argc, 1);
    // An item without its label has nothing to show or measure: nil is refused.
    Node* label = nullptr;
    if (!bind::toLiveObject<Node>(L, 2, "cc.Node", &label, "tolua_tessera_MenuItemLabel_create"))
        return bind::invalidArguments(L, "tolua_tessera_MenuItemLabel_create");
    object_to_luaval<MenuItemLabel>(L, "cc.MenuItemLabel", MenuItemLabel::create(label));
    return 1;
}

int tolua_tessera_MenuItemFont_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, "cc.MenuItemFont:create", argc, 1);
    object_to_luaval<MenuItemFont>(L, "cc.MenuItemFont", MenuItemFont::create(stringAt(L, 2)));
    return 1;
}

int tolua_tessera_MenuItemSprite_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 3)
        return manual::wrongCount(L, "cc.MenuItemSprite:create", argc, 3);
    // With two arguments the third slot stays null and is passed to create as null. nodeAt also
    // lets nil through in any slot.
    Node* images[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < argc; ++i)
        if (!nodeAt(L, 2 + i, &images[i], "tolua_tessera_MenuItemSprite_create"))
            return bind::invalidArguments(L, "tolua_tessera_MenuItemSprite_create");
    object_to_luaval<MenuItemSprite>(L, "cc.MenuItemSprite", MenuItemSprite::create(images[0], images[1], images[2]));
    return 1;
}

int tolua_tessera_MenuItemToggle_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc < 1)
        return manual::wrongCount(L, "cc.MenuItemToggle:create", argc, 1);
    Vector<MenuItem*> items;
    if (!manual::readObjects<MenuItem>(L, 2, argc + 1, false, "cc.MenuItem", &items,
                                       "tolua_tessera_MenuItemToggle_create"))
        return bind::invalidArguments(L, "tolua_tessera_MenuItemToggle_create");
    // Items are added in argument order once the toggle exists, then index 0, the first argument,
    // is selected. A null toggle returns no values.
    MenuItemToggle* toggle = MenuItemToggle::create();
    if (!toggle)
        return 0;
    for (MenuItem* item : items)
        toggle->addSubItem(item);
    toggle->setSelectedIndex(0);
    object_to_luaval<MenuItemToggle>(L, "cc.MenuItemToggle", toggle);
    return 1;
}

int tolua_tessera_Menu_create(lua_State* L)
{
    if (!L)
        return 0;
    const int top = lua_gettop(L);
    // top includes the class at position 1, so the reported count is top minus one. A top of 1
    // means no items and gives an empty menu.
    if (top < 1)
        return luaL_error(L, "create wrong number of arguments: %d, was expecting %d\n", top - 1, 0);
    Menu* menu = nullptr;
    if (top == 1)
        menu = Menu::create();
    else
    {
        Vector<MenuItem*> items;
        if (!manual::readObjects<MenuItem>(L, 2, top, false, "cc.MenuItem", &items, "tolua_tessera_Menu_create"))
            return bind::invalidArguments(L, "tolua_tessera_Menu_create");
        menu = Menu::createWithArray(items);
    }
    object_to_luaval<Menu>(L, "cc.Menu", menu);
    return 1;
}

int tolua_tessera_Menu_alignItemsInRows(lua_State* L)
{
    return alignItems(L,
                      "'alignItemsInRows' has wrong number of arguments in tolua_tessera_Menu_alignItemsInRows: %d, "
                      "was expecting %d\n",
                      "cc.Menu:alignItemsInRows", "alignItemsInRowsWithArray",
                      [](Menu* menu, const ValueVector& counts) { menu->alignItemsInRowsWithArray(counts); });
}

int tolua_tessera_Menu_alignItemsInColumns(lua_State* L)
{
    return alignItems(L,
                      "'alignItemsInColumns' has wrong number of arguments in tolua_tessera_Menu_alignItemsInColumns: "
                      "%d, was expecting %d\n",
                      "cc.Menu:alignItemsInColumns", "alignItemsInColumnsWithArray",
                      [](Menu* menu, const ValueVector& counts) { menu->alignItemsInColumnsWithArray(counts); });
}

int tolua_tessera_LayerMultiplex_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    // At least one layer is required. A failed read below raises a plain error rather than the
    // invalid-arguments error the menu functions use.
    if (argc < 1)
        return manual::wrongCount(L, "cc.LayerMultiplex:create", argc, 1);
    Vector<Layer*> layers;
    // Only layers: any other engine object fails the call, as a value that is
    // no engine object at all is skipped.
    if (!manual::readObjects<Layer>(L, 2, argc + 1, false, "cc.Layer", &layers, "tolua_tessera_LayerMultiplex_create"))
        return luaL_error(L, "error in tolua_tessera_LayerMultiplex_create \n");
    object_to_luaval<LayerMultiplex>(L, "cc.LayerMultiplex", LayerMultiplex::createWithArray(layers));
    return 1;
}

} // namespace tessera
