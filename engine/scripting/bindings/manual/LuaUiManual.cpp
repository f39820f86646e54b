// Hand-written functions of the "ccui" widget classes: the listener setters that
// take a script function, the three functions that silence a view's listeners,
// and hitTest with the camera of the dispatch. The rows are patched into the
// generated classes in their order.

#include <functional>
#include <iterator>
#include <memory>

#include <lua.hpp>

#include "scene/Camera.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/bindings/manual/LuaManualPatch.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaStateLifetime.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"
#include "ui/CheckBox.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/RadioButton.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"

namespace tessera {

namespace {

// What a widget keeps of a script listener: the handler id and the state the
// function lives in. Copied with the widget's callback; it never releases the
// id (the widget's custom handlers go with the widget).
class UiHandler
{
public:
    UiHandler(lua_State* L, int id) : _state(L), _id(id), _alive(luaStateAliveFlag(L)) {}

    int id() const { return _id; }

    // The engine's stack when the state the listener was set in still serves
    // scripts; null after a restart of the script engine.
    LuaStack* stack() const
    {
        LuaEngine* engine = LuaEngine::_defaultEngine;
        if (!*_alive || !engine || engine->getLuaStack()->getLuaState() != _state)
            return nullptr;
        return engine->getLuaStack();
    }

private:
    lua_State* _state;
    int _id;
    std::shared_ptr<const bool> _alive;
};

// The common event of a widget: the sender as "cc.Ref" (it arrives under its own
// class) and the event's number.
void handleUIEvent(const UiHandler& handler, Ref* sender, int eventType)
{
    LuaStack* stack = handler.stack();
    if (!stack)
        return;
    stack->pushObject(sender, "cc.Ref");
    stack->pushInt(eventType);
    stack->executeFunctionByHandler(handler.id(), 2);
    stack->clean();
}

// A listener setter: the count (one function), the receiver checked as the
// generated rows check it, the closure handed to the widget, the id tied to
// the widget. A value that is no function gives id 0: the closure is set all
// the same and reports the missing function when it fires.
template <class W, class Install>
int setListener(lua_State* L, const char* luaType, const char* function, const char* countMessage, Install install)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, countMessage, argc, 1);
    W* widget = bind::self<W>(L, luaType, function);
    const UiHandler handler(L, toluafix_ref_function(L, 2, 0));
    install(widget, handler);
    if (handler.id() != 0)
        ScriptHandlerMgr::getInstance()->addCustomHandler(widget, handler.id());
    return 0;
}

// A disable function: no argument; the widget gets an empty callback.
template <class W, class Clear>
int clearListener(lua_State* L, const char* luaType, const char* function, const char* countMessage, Clear clear)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, countMessage, argc, 0);
    clear(bind::self<W>(L, luaType, function));
    return 0;
}

int lua_tessera_Widget_addTouchEventListener(lua_State* L)
{
    return setListener<ui::Widget>(
        L, "ccui.Widget", "lua_tessera_Widget_addTouchEventListener",
        "'addTouchEventListener' function of Widget has wrong number of arguments: %d, was expecting %d\n",
        [](ui::Widget* widget, const UiHandler& handler) {
            widget->addTouchEventListener([handler](Ref* sender, ui::Widget::TouchEventType type) {
                handleUIEvent(handler, sender, static_cast<int>(type));
            });
        });
}

int lua_tessera_Widget_addClickEventListener(lua_State* L)
{
    return setListener<ui::Widget>(
        L, "ccui.Widget", "lua_tessera_Widget_addClickEventListener",
        "'addClickEventListener' function of Widget has wrong number of arguments: %d, was expecting %d\n",
        [](ui::Widget* widget, const UiHandler& handler) {
            widget->addClickEventListener([handler](Ref* sender) {
                LuaStack* stack = handler.stack();
                if (!stack)
                    return;
                stack->pushObject(sender, "cc.Ref");
                stack->executeFunctionByHandler(handler.id(), 1);
                stack->clean();
            });
        });
}

// hitTest(point): the widget's test with the camera being visited (the
// dispatch's, inside a touch callback); false when no camera is visited.
int lua_tessera_ui_Widget_hitTest(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bind::arityError(L, bind::Format::Member, "ccui.Widget:hitTest", argc, 1);
    auto* widget = bind::self<ui::Widget>(L, "ccui.Widget", "lua_tessera_ui_Widget_hitTest");
    const Camera* camera = Camera::getVisitingCamera();
    Vec2 point;
    if (!luaval_to_vec2(L, 2, &point, "ccui.Widget:hitTest"))
        return bind::invalidArguments(L, "lua_tessera_ui_Widget_hitTest");
    lua_pushboolean(L, widget->hitTest(point, camera, nullptr));
    return 1;
}

int lua_tessera_CheckBox_addEventListener(lua_State* L)
{
    return setListener<ui::CheckBox>(
        L, "ccui.CheckBox", "lua_tessera_CheckBox_addEventListener",
        "'addEventListener' function of CheckBox has wrong number of arguments: %d, was expecting %d\n",
        [](ui::CheckBox* box, const UiHandler& handler) {
            box->addEventListener([handler](Ref* sender, ui::CheckBox::EventType type) {
                handleUIEvent(handler, sender, static_cast<int>(type));
            });
        });
}

int lua_tessera_RadioButton_addEventListener(lua_State* L)
{
    return setListener<ui::RadioButton>(
        L, "ccui.RadioButton", "lua_tessera_RadioButton_addEventListener",
        "'addEventListener' function of RadioButton has wrong number of arguments: %d, was expecting %d\n",
        [](ui::RadioButton* button, const UiHandler& handler) {
            button->addEventListener([handler](ui::RadioButton* sender, ui::RadioButton::EventType type) {
                LuaStack* stack = handler.stack();
                if (!stack)
                    return;
                stack->pushObject(sender, "ccui.RadioButton");
                stack->pushInt(static_cast<int>(type));
                stack->executeFunctionByHandler(handler.id(), 2);
                stack->clean();
            });
        });
}

int lua_tessera_RadioButtonGroup_addEventListener(lua_State* L)
{
    return setListener<ui::RadioButtonGroup>(
        L, "ccui.RadioButtonGroup", "lua_tessera_RadioButtonGroup_addEventListener",
        "'addEventListener' function of RadioButtonGroup has wrong number of arguments: %d, was expecting %d\n",
        [](ui::RadioButtonGroup* group, const UiHandler& handler) {
            group->addEventListener(
                [handler](ui::RadioButton* selected, int index, ui::RadioButtonGroup::EventType type) {
                    LuaStack* stack = handler.stack();
                    if (!stack)
                        return;
                    if (selected)
                        stack->pushObject(selected, "ccui.RadioButton");
                    else
                        stack->pushNil();
                    stack->pushInt(index);
                    stack->pushInt(static_cast<int>(type));
                    stack->executeFunctionByHandler(handler.id(), 3);
                    stack->clean();
                });
        });
}

int lua_tessera_Slider_addEventListener(lua_State* L)
{
    return setListener<ui::Slider>(
        L, "ccui.Slider", "lua_tessera_Slider_addEventListener",
        "'addEventListener' function of Slider has wrong number of arguments: %d, was expecting %d\n",
        [](ui::Slider* slider, const UiHandler& handler) {
            slider->addEventListener([handler](Ref* sender, ui::Slider::EventType type) {
                handleUIEvent(handler, sender, static_cast<int>(type));
            });
        });
}

int lua_tessera_TextField_addEventListener(lua_State* L)
{
    return setListener<ui::TextField>(
        L, "ccui.TextField", "lua_tessera_TextField_addEventListener",
        "'addEventListener' function of TextField has wrong number of arguments: %d, was expecting %d\n",
        [](ui::TextField* field, const UiHandler& handler) {
            field->addEventListener([handler](Ref* sender, ui::TextField::EventType type) {
                handleUIEvent(handler, sender, static_cast<int>(type));
            });
        });
}

int lua_tessera_PageView_addEventListener(lua_State* L)
{
    return setListener<ui::PageView>(
        L, "ccui.PageView", "lua_tessera_PageView_addEventListener",
        "'addEventListener' function of PageView has wrong number of arguments: %d, was expecting %d\n",
        [](ui::PageView* view, const UiHandler& handler) {
            view->addEventListener(
                ui::PageView::ccPageViewCallback([handler](Ref* sender, ui::PageView::EventType type) {
                    handleUIEvent(handler, sender, static_cast<int>(type));
                }));
        });
}

// The scroll view's own callback (the virtual member), for scroll views and lists alike.
void setScrollCallback(ui::ScrollView* view, const UiHandler& handler)
{
    view->addEventListener(ui::ScrollView::ccScrollViewCallback([handler](Ref* sender, ui::ScrollView::EventType type) {
        handleUIEvent(handler, sender, static_cast<int>(type));
    }));
}

int lua_tessera_ScrollView_addEventListener(lua_State* L)
{
    return setListener<ui::ScrollView>(
        L, "ccui.ScrollView", "lua_tessera_ScrollView_addEventListener",
        "'addEventListener' function of ScrollView has wrong number of arguments: %d, was expecting %d\n",
        setScrollCallback);
}

int lua_tessera_ScrollView_disableEventListener(lua_State* L)
{
    return clearListener<ui::ScrollView>(
        L, "ccui.ScrollView", "lua_tessera_ScrollView_disableEventListener",
        "'disableEventListener' function of ScrollView has wrong number of arguments: %d, was expecting %d\n",
        [](ui::ScrollView* view) { view->addEventListener(ui::ScrollView::ccScrollViewCallback()); });
}

int lua_tessera_ListView_addEventListener(lua_State* L)
{
    return setListener<ui::ListView>(
        L, "ccui.ListView", "lua_tessera_ListView_addEventListener",
        "'addEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n",
        [](ui::ListView* list, const UiHandler& handler) {
            list->addEventListener(
                ui::ListView::ccListViewCallback([handler](Ref* sender, ui::ListView::EventType type) {
                    handleUIEvent(handler, sender, static_cast<int>(type));
                }));
        });
}

int lua_tessera_ListView_addScrollViewEventListener(lua_State* L)
{
    return setListener<ui::ListView>(
        L, "ccui.ListView", "lua_tessera_ListView_addScrollViewEventListener",
        "'addScrollViewEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n",
        [](ui::ListView* list, const UiHandler& handler) { setScrollCallback(list, handler); });
}

int lua_tessera_ListView_disableEventListener(lua_State* L)
{
    return clearListener<ui::ListView>(
        L, "ccui.ListView", "lua_tessera_ListView_disableEventListener",
        "'disableEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n",
        [](ui::ListView* list) { list->addEventListener(ui::ListView::ccListViewCallback()); });
}

int lua_tessera_ListView_disableScrollViewEventListener(lua_State* L)
{
    return clearListener<ui::ListView>(
        L, "ccui.ListView", "lua_tessera_ListView_disableScrollViewEventListener",
        "'disableScrollViewEventListener' function of ListView has wrong number of arguments: %d, was expecting "
        "%d\n",
        [](ui::ListView* list) {
            static_cast<ui::ScrollView*>(list)->addEventListener(ui::ScrollView::ccScrollViewCallback());
        });
}

const bind::BoundFunction kWidget[] = {
    {"addTouchEventListener", lua_tessera_Widget_addTouchEventListener},
    {"addClickEventListener", lua_tessera_Widget_addClickEventListener},
    {"hitTest", lua_tessera_ui_Widget_hitTest},
};
const bind::BoundFunction kCheckBox[] = {{"addEventListener", lua_tessera_CheckBox_addEventListener}};
const bind::BoundFunction kRadioButton[] = {{"addEventListener", lua_tessera_RadioButton_addEventListener}};
const bind::BoundFunction kRadioButtonGroup[] = {{"addEventListener", lua_tessera_RadioButtonGroup_addEventListener}};
const bind::BoundFunction kSlider[] = {{"addEventListener", lua_tessera_Slider_addEventListener}};
const bind::BoundFunction kTextField[] = {{"addEventListener", lua_tessera_TextField_addEventListener}};
const bind::BoundFunction kPageView[] = {{"addEventListener", lua_tessera_PageView_addEventListener}};
const bind::BoundFunction kScrollView[] = {
    {"addEventListener", lua_tessera_ScrollView_addEventListener},
    {"disableEventListener", lua_tessera_ScrollView_disableEventListener},
};
const bind::BoundFunction kListView[] = {
    {"addEventListener", lua_tessera_ListView_addEventListener},
    {"addScrollViewEventListener", lua_tessera_ListView_addScrollViewEventListener},
    {"disableEventListener", lua_tessera_ListView_disableEventListener},
    {"disableScrollViewEventListener", lua_tessera_ListView_disableScrollViewEventListener},
};

const manual::PatchRow kUiPatch[] = {
    {"ccui.Widget", kWidget, std::size(kWidget)},
    {"ccui.CheckBox", kCheckBox, std::size(kCheckBox)},
    {"ccui.RadioButton", kRadioButton, std::size(kRadioButton)},
    {"ccui.RadioButtonGroup", kRadioButtonGroup, std::size(kRadioButtonGroup)},
    {"ccui.Slider", kSlider, std::size(kSlider)},
    {"ccui.TextField", kTextField, std::size(kTextField)},
    {"ccui.PageView", kPageView, std::size(kPageView)},
    {"ccui.ScrollView", kScrollView, std::size(kScrollView)},
    {"ccui.ListView", kListView, std::size(kListView)},
};

} // namespace

namespace manual {

const PatchRow* uiPatchTable(size_t* count)
{
    *count = std::size(kUiPatch);
    return kUiPatch;
}

} // namespace manual

int register_all_tessera_ui_manual(lua_State* L)
{
    if (!L)
        return 0;
    manual::applyPatchTable(L, kUiPatch, std::size(kUiPatch));
    return 0;
}

} // namespace tessera
