// Hand-written functions of the "ccui" widget classes: the listener setters that
// take a script function, the three functions that silence a view's listeners,
// hitTest with the camera of the dispatch, margins as tables and the edit box's
// handler. The rows are patched into the generated classes in their order. The
// video player's listener and the web view's loading callbacks follow their
// classes; the focus listener's and the rich text's link functions are patched
// by the module opener after them.

#include <cfloat>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <lua.hpp>

#include "core/Director.h"
#include "core/EventListenerFocus.h"
#include "core/Scheduler.h"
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
#include "ui/EditBox.h"
#include "ui/LayoutParameter.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/RadioButton.h"
#include "ui/RichText.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/VideoPlayer.h"
#include "ui/WebView.h"

namespace tessera {

namespace {

// What a widget keeps of a script listener: the handler id and the state the
// function lives in. Copied with the widget's callback; it never releases the
// id (the widget's custom handlers go with the widget).
class UiHandler
{
public:
    // The alive flag is shared with every copy of the handler, so all of them see the same value
    // when stack() reads it.
    UiHandler(lua_State* L, int id) : _state(L), _id(id), _alive(luaStateAliveFlag(L)) {}

    // 0 when the script passed something that was not a function.
    int id() const { return _id; }

    // The engine's stack when the state the listener was set in still serves
    // scripts; null after a restart of the script engine.
    LuaStack* stack() const
    {
        // Three ways to get null: the alive flag is false, there is no default engine, or the
        // engine's stack now runs a different state than _state. For example, after the engine is
        // recreated with a new state, the old handler's state no longer matches and its callback
        // does nothing.
        LuaEngine* engine = LuaEngine::_defaultEngine;
        if (!*_alive || !engine || engine->getLuaStack()->getLuaState() != _state)
            return nullptr;
        return engine->getLuaStack();
    }

private:
    // Only compared against the engine's state, never dereferenced, so holding it after the state
    // is gone is harmless.
    lua_State* _state;
    int _id;
    // Read on every stack() call. Its pointee, not the pointer, decides whether the listener may
    // run.
    std::shared_ptr<const bool> _alive;
};

// A widget as "ccui.Widget" (it arrives under its own class), nil for none.
void pushWidget(LuaStack* stack, ui::Widget* widget)
{
    // A null widget arrives in the script as nil instead of an object.
    if (widget)
        stack->pushObject(widget, "ccui.Widget");
    else
        stack->pushNil();
}

// The common event of a widget: the sender as "cc.Ref" (it arrives under its own
// class) and the event's number.
void handleUIEvent(const UiHandler& handler, Ref* sender, int eventType)
{
    // Widget callbacks that call clean() after the function do so here and in the click, radio,
    // group and rich-text closures. The focus, video and web-view calls do not.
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
    // Shared body of the widget addEventListener bindings. install receives the receiver and the
    // handler and must attach the closure itself.
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, countMessage, argc, 1);
    // The receiver is resolved before the argument is referenced, so a bad receiver is handled
    // before any handler id is created.
    W* widget = bind::self<W>(L, luaType, function);
    const UiHandler handler(L, toluafix_ref_function(L, 2, 0));
    // The closure is installed before the id is registered; install only copies the handler, so
    // the order does not change what is stored.
    install(widget, handler);
    // Id 0 means there is no function, so nothing is tied to the widget.
    if (handler.id() != 0)
        ScriptHandlerMgr::getInstance()->addCustomHandler(widget, handler.id());
    return 0;
}

// A disable function: no argument; the widget gets an empty callback.
template <class W, class Clear>
int clearListener(lua_State* L, const char* luaType, const char* function, const char* countMessage, Clear clear)
{
    // Shared body of the disable bindings: zero arguments, then clear replaces the widget's
    // callback with an empty one. Any id tied to the widget by addCustomHandler stays tied to it.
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
    // Touch events arrive in the script as (sender, type), with the touch event type converted to
    // int.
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
            // Unlike the other widget events, a click passes only the sender: one argument.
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
    // May be null outside a visit. It is read before the point is converted, and both are then
    // handed to the widget's hitTest.
    const Camera* camera = Camera::getVisitingCamera();
    Vec2 point;
    // A point that does not convert yields the invalid-arguments result, and hitTest is not
    // called.
    if (!luaval_to_vec2(L, 2, &point, "ccui.Widget:hitTest"))
        return bind::invalidArguments(L, "lua_tessera_ui_Widget_hitTest");
    // The third argument, null, is passed through to the widget's hitTest as is.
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
            // The sender arrives as "ccui.RadioButton" rather than the "cc.Ref" that handleUIEvent
            // would use.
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
            // The script function gets (button, index, type). A null selected button becomes nil,
            // so the argument count stays at three.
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
            // Wrapping the lambda in ccPageViewCallback selects the addEventListener overload that
            // takes that callback type.
            view->addEventListener(
                ui::PageView::ccPageViewCallback([handler](Ref* sender, ui::PageView::EventType type) {
                    handleUIEvent(handler, sender, static_cast<int>(type));
                }));
        });
}

// The scroll view's own callback (the virtual member), for scroll views and lists alike.
void setScrollCallback(ui::ScrollView* view, const UiHandler& handler)
{
    // For a list view, this call through a ScrollView pointer reaches the scroll view's listener
    // rather than the list view's own.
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

// The empty ccScrollViewCallback replaces the script listener, so later scroll events call
// nothing.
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
            // The list view's own event type, separate from its scroll events, which
            // addScrollViewEventListener sets.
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
            // Going through the ScrollView pointer clears the scroll listener. Calling
            // list->addEventListener directly would be looked up in ListView first.
            static_cast<ui::ScrollView*>(list)->addEventListener(ui::ScrollView::ccScrollViewCallback());
        });
}

// A number as a float the way the hardware narrows it, without the undefined
// cast of a finite double beyond the float range.
float narrowToFloat(double value)
{
    // Examples: 1e39 gives positive infinity, -1e39 gives negative infinity, and 3.5 gives 3.5f.
    // NaN fails both comparisons and reaches the cast, which keeps it NaN.
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

int lua_tessera_LayoutParameter_setMargin(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(
            L, "'setMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n", argc,
            1);
    auto* parameter =
        bind::self<ui::LayoutParameter>(L, "ccui.LayoutParameter", "lua_tessera_LayoutParameter_setMargin");
    // A key that is absent or nil leaves its side at 0.
    float values[4] = {0, 0, 0, 0};
    // Same order as the ui::Margin constructor's arguments below.
    static const char* const keys[] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i)
    {
        lua_pushstring(L, keys[i]);
        // Metamethods apply; a value that is no table raises the library's own error.
        lua_gettable(L, 2);
        // A non-nil value goes through lua_tonumber, so "2" gives 2 and a table or boolean gives
        // 0. For example, {left = 5, top = "2"} becomes 5, 2, 0, 0.
        if (!lua_isnil(L, -1))
            values[i] = narrowToFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    parameter->setMargin(ui::Margin(values[0], values[1], values[2], values[3]));
    return 0;
}

int lua_tessera_LayoutParameter_getMargin(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(
            L, "'getMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n", argc,
            0);
    auto* parameter =
        bind::self<ui::LayoutParameter>(L, "ccui.LayoutParameter", "lua_tessera_LayoutParameter_getMargin");
    const ui::Margin margin = parameter->getMargin();
    // Filled with lua_rawset, so the new table gets exactly four number fields and no metamethod
    // runs.
    lua_newtable(L);
    const std::pair<const char*, float> fields[] = {
        {"left", margin.left}, {"top", margin.top}, {"right", margin.right}, {"bottom", margin.bottom}};
    for (const auto& field : fields)
    {
        lua_pushstring(L, field.first);
        lua_pushnumber(L, field.second);
        lua_rawset(L, -3);
    }
    return 1;
}

// Takes the script-side name first, then the received and expected counts.
const char kEditBoxCount[] = "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n";

int tolua_tessera_EditBox_registerScriptEditBoxHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, kEditBoxCount, "ccui.EditBox:registerScriptEditBoxHandler", argc, 1);
    auto* box = bind::self<ui::EditBox>(L, "ccui.EditBox", "tolua_tessera_EditBox_registerScriptEditBoxHandler");
    // The box releases the id it had; a value that is no function gives 0: no handler.
    box->registerScriptEditBoxHandler(toluafix_ref_function(L, 2, 0));
    return 0;
}

int tolua_tessera_EditBox_unregisterScriptEditBoxHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, kEditBoxCount, "ccui.EditBox:unregisterScriptEditBoxHandler", argc, 0);
    // Zero arguments. What the box releases is up to the box's own unregister member.
    bind::self<ui::EditBox>(L, "ccui.EditBox", "tolua_tessera_EditBox_unregisterScriptEditBoxHandler")
        ->unregisterScriptEditBoxHandler();
    return 0;
}

const char kFocusCount[] = "%s has wrong number of arguments: %d, was expecting %d\n";
// Each focus listener keeps its script handler in the registry under this kind. clone reads it
// back from there.
constexpr auto kFocusKind = ScriptHandlerMgr::HandlerType::EVENT_FOCUS;

int pushFocusListener(lua_State* L, EventListenerFocus* listener)
{
    // A null listener returns no value, so the script sees nil.
    if (!listener)
        return 0;
    object_to_luaval<EventListenerFocus>(L, "cc.EventListenerFocus", listener);
    return 1;
}

int tolua_tessera_EventListenerFocus_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, kFocusCount, "cc.EventListenerFocus:create", argc, 0);
    return pushFocusListener(L, EventListenerFocus::create());
}

// Calls the focus handler the registry keeps for the listener when it fires:
// the id of a clone is its own, the state the one it was cloned in.
void callFocusHandler(const UiHandler& handler, int id, ui::Widget* lost, ui::Widget* gained)
{
    // The id is a separate parameter, so a clone can pass the id it looks up at event time while
    // the state check still uses the handler.
    LuaStack* stack = handler.stack();
    if (!stack)
        return;
    pushWidget(stack, lost);
    pushWidget(stack, gained);
    // No clean() follows this call, unlike the widget event callbacks.
    stack->executeFunctionByHandler(id, 2);
}

int tolua_tessera_EventListenerFocus_registerScriptHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, kFocusCount, "cc.EventListenerFocus:registerScriptHandler", argc, 1);
    auto* listener = bind::self<EventListenerFocus>(L, "cc.EventListenerFocus",
                                                    "tolua_tessera_EventListenerFocus_registerScriptHandler");
    // Referenced before the registry call so the id can be stored there. It may be 0 when the
    // argument is not a function.
    const UiHandler handler(L, toluafix_ref_function(L, 2, 0));
    // The listener's earlier handler is released; this one goes with the listener.
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler.id(), kFocusKind);
    listener->onFocusChanged = [handler](ui::Widget* lost, ui::Widget* gained) {
        callFocusHandler(handler, handler.id(), lost, gained);
    };
    return 0;
}

int tolua_tessera_EventListenerFocus_clone(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, kFocusCount, "cc.EventListenerFocus:clone", argc, 0);
    auto* source = bind::self<EventListenerFocus>(L, "cc.EventListenerFocus", "tolua_tessera_EventListenerFocus_clone");
    // A fresh listener: only the script handler is carried over from the source below, nothing
    // else of it.
    EventListenerFocus* copy = EventListenerFocus::create();
    if (!copy)
        return 0;
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    // A source without a registered handler reads as 0, and so does a null source.
    const int sourceId = source ? handlers->getObjectHandler(source, kFocusKind) : 0;
    LuaEngine* engine = LuaEngine::_defaultEngine;
    // Without a handler or without an engine, the clone is returned with no focus callback at all.
    if (sourceId != 0 && engine)
    {
        // A second id for the same function, released with the clone.
        handlers->addObjectHandler(copy, engine->reallocateScriptHandler(sourceId), kFocusKind);
        // Id 0 here: this handler is kept only for its state check in stack(). The id to call is
        // looked up in the registry at each event.
        const UiHandler state(L, 0);
        copy->onFocusChanged = [state, copy](ui::Widget* lost, ui::Widget* gained) {
            // Looking the id up at each event means the clone calls whatever id the registry holds
            // for it when focus changes.
            callFocusHandler(state, ScriptHandlerMgr::getInstance()->getObjectHandler(copy, kFocusKind), lost, gained);
        };
    }
    return pushFocusListener(L, copy);
}

int lua_tessera_ui_RichText_setOpenUrlHandler(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bind::arityError(L, bind::Format::Member, "ccui.RichText:setOpenUrlHandler", argc, 1);
    // Nothing is stored before the receiver resolves.
    auto* text = bind::self<ui::RichText>(L, "ccui.RichText", "lua_tessera_ui_RichText_setOpenUrlHandler");
    const UiHandler handler(L, toluafix_ref_function(L, 2, 0));
    text->setOpenUrlHandler([handler](const std::string& url) {
        LuaStack* stack = handler.stack();
        if (!stack)
            return;
        // The explicit length passes the whole URL, bytes after a NUL included, unlike the web
        // view's pushString.
        stack->pushString(url.c_str(), static_cast<int>(url.size()));
        stack->executeFunctionByHandler(handler.id(), 1);
        stack->clean();
    });
    // Tied to the rich text, so setting the handler again does not pile up ids.
    if (handler.id() != 0)
        ScriptHandlerMgr::getInstance()->addCustomHandler(text, handler.id());
    return 0;
}

// The video player's events reach scripts on the main thread only; an event
// reported from another thread is posted there with its sender held.
struct VideoEventCall
{
    // Copied into every task posted to the main thread, together with its alive flag.
    UiHandler handler;
    // Recorded when the script registers the listener, from the thread running the binding.
    std::thread::id mainThread;

    void operator()(Ref* sender, experimental::ui::VideoPlayer::EventType type) const
    {
        // An event on any other thread never touches the Lua stack there. It is re-posted and
        // handled when the main thread runs the task.
        if (std::this_thread::get_id() != mainThread)
        {
            // The retain keeps the sender alive until the posted task has run. The task releases
            // it afterwards, so each retain is balanced by one release.
            if (sender)
                sender->retain();
            // A by-value copy, so the task does not depend on the listener object that made the
            // call.
            const VideoEventCall call = *this;
            Director::getInstance()->getScheduler()->performFunctionInMainThread([call, sender, type] {
                // Runs on the main thread, so the thread check passes and the script path below is
                // taken.
                call(sender, type);
                if (sender)
                    sender->release();
            });
            return;
        }
        LuaStack* stack = handler.stack();
        if (!stack)
            return;
        stack->pushObject(sender, "cc.Ref");
        stack->pushInt(static_cast<int>(type));
        stack->executeFunctionByHandler(handler.id(), 2);
    }
};

const char kExperimentalCount[] = "%s has wrong number of arguments: %d, was expecting %d\n ";

int lua_tessera_experimental_video_VideoPlayer_addEventListener(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, kExperimentalCount, "ccexp.VideoPlayer:addEventListener", argc, 1);
    auto* player = bind::self<experimental::ui::VideoPlayer>(
        L, "ccexp.VideoPlayer", "lua_tessera_experimental_video_VideoPlayer_addEventListener");
    const UiHandler handler(L, toluafix_ref_function(L, 2, 0));
    // std::this_thread::get_id() here is the thread the script runs on, and it becomes the thread
    // events must reach.
    player->addEventListener(VideoEventCall{handler, std::this_thread::get_id()});
    // Tied to the player, so listening again does not pile up ids.
    if (handler.id() != 0)
        ScriptHandlerMgr::getInstance()->addCustomHandler(player, handler.id());
    return 0;
}

// The web view's callbacks: the view and the URL (up to its first NUL); the
// script's answer as a number, 0 when the call could not be made.
int callWebViewHandler(const UiHandler& handler, experimental::ui::WebView* view, const std::string& url)
{
    // A state that no longer serves scripts gives 0, the same as a script that answered 0.
    LuaStack* stack = handler.stack();
    if (!stack)
        return 0;
    stack->pushObject(view, "ccexp.WebView");
    stack->pushString(url.c_str());
    return stack->executeFunctionByHandler(handler.id(), 2);
}

// The id is registered with the view before install attaches the closure. Id 0 is not registered.
template <class Install>
int setWebViewCallback(lua_State* L, const char* display, const char* function, Install install)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, kExperimentalCount, display, argc, 1);
    auto* view = bind::self<experimental::ui::WebView>(L, "ccexp.WebView", function);
    const UiHandler handler(L, toluafix_ref_function(L, 2, 0));
    if (handler.id() != 0)
        ScriptHandlerMgr::getInstance()->addCustomHandler(view, handler.id());
    install(view, handler);
    return 0;
}

int lua_tessera_experimental_WebView_setOnShouldStartLoading(lua_State* L)
{
    return setWebViewCallback(
        L, "ccexp.WebView:setOnShouldStartLoading", "lua_tessera_experimental_WebView_setOnShouldStartLoading",
        [](experimental::ui::WebView* view, const UiHandler& handler) {
            view->setOnShouldStartLoading([handler](experimental::ui::WebView* sender, const std::string& url) {
                // A nonzero answer gives true. An answer of 0, or a call that could not be made,
                // gives false.
                return callWebViewHandler(handler, sender, url) != 0;
            });
        });
}

int lua_tessera_experimental_WebView_setOnDidFinishLoading(lua_State* L)
{
    return setWebViewCallback(
        L, "ccexp.WebView:setOnDidFinishLoading", "lua_tessera_experimental_WebView_setOnDidFinishLoading",
        [](experimental::ui::WebView* view, const UiHandler& handler) {
            view->setOnDidFinishLoading([handler](experimental::ui::WebView* sender, const std::string& url) {
                // The script's answer is ignored for finish and fail events.
                callWebViewHandler(handler, sender, url);
            });
        });
}

int lua_tessera_experimental_WebView_setOnDidFailLoading(lua_State* L)
{
    return setWebViewCallback(
        L, "ccexp.WebView:setOnDidFailLoading", "lua_tessera_experimental_WebView_setOnDidFailLoading",
        [](experimental::ui::WebView* view, const UiHandler& handler) {
            view->setOnDidFailLoading([handler](experimental::ui::WebView* sender, const std::string& url) {
                callWebViewHandler(handler, sender, url);
            });
        });
}

// Script names on the widget base class. The other ui arrays below are one row each per class.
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

const bind::BoundFunction kLayoutParameter[] = {
    {"setMargin", lua_tessera_LayoutParameter_setMargin},
    {"getMargin", lua_tessera_LayoutParameter_getMargin},
};
const bind::BoundFunction kEditBox[] = {
    {"registerScriptEditBoxHandler", tolua_tessera_EditBox_registerScriptEditBoxHandler},
    {"unregisterScriptEditBoxHandler", tolua_tessera_EditBox_unregisterScriptEditBoxHandler},
};
const bind::BoundFunction kEventListenerFocus[] = {
    {"create", tolua_tessera_EventListenerFocus_create},
    {"registerScriptHandler", tolua_tessera_EventListenerFocus_registerScriptHandler},
    {"clone", tolua_tessera_EventListenerFocus_clone},
};
const bind::BoundFunction kRichText[] = {{"setOpenUrlHandler", lua_tessera_ui_RichText_setOpenUrlHandler}};

// Applied by register_all_tessera_ui_manual in this order, the layout parameter and edit box rows
// first.
const manual::PatchRow kUiPatch[] = {
    {"ccui.LayoutParameter", kLayoutParameter, std::size(kLayoutParameter)},
    {"ccui.EditBox", kEditBox, std::size(kEditBox)},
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

const bind::BoundFunction kVideoPlayer[] = {
    {"addEventListener", lua_tessera_experimental_video_VideoPlayer_addEventListener}};
const bind::BoundFunction kWebView[] = {
    {"setOnShouldStartLoading", lua_tessera_experimental_WebView_setOnShouldStartLoading},
    {"setOnDidFinishLoading", lua_tessera_experimental_WebView_setOnDidFinishLoading},
    {"setOnDidFailLoading", lua_tessera_experimental_WebView_setOnDidFailLoading},
};
// The video player and web view rows have tables of their own, so each can be applied by its own
// registration function.
const manual::PatchRow kVideoPatch[] = {{"ccexp.VideoPlayer", kVideoPlayer, std::size(kVideoPlayer)}};
const manual::PatchRow kWebViewPatch[] = {{"ccexp.WebView", kWebView, std::size(kWebView)}};

// Patched by the module opener after the video player and the web view.
const manual::PatchRow kUiFocusLinkPatch[] = {
    {"cc.EventListenerFocus", kEventListenerFocus, std::size(kEventListenerFocus)},
    {"ccui.RichText", kRichText, std::size(kRichText)},
};

} // namespace

namespace manual {

// Each accessor writes its table's row count to *count and returns the rows. count must not be
// null.
const PatchRow* uiPatchTable(size_t* count)
{
    *count = std::size(kUiPatch);
    return kUiPatch;
}

const PatchRow* videoPatchTable(size_t* count)
{
    *count = std::size(kVideoPatch);
    return kVideoPatch;
}

const PatchRow* webViewPatchTable(size_t* count)
{
    *count = std::size(kWebViewPatch);
    return kWebViewPatch;
}

const PatchRow* uiFocusLinkPatchTable(size_t* count)
{
    *count = std::size(kUiFocusLinkPatch);
    return kUiFocusLinkPatch;
}

} // namespace manual

// Applies only kUiPatch. The video, web-view and focus-link tables each have a registration
// function of their own below.
int register_all_tessera_ui_manual(lua_State* L)
{
    if (!L)
        return 0;
    manual::applyPatchTable(L, kUiPatch, std::size(kUiPatch));
    return 0;
}

int register_all_tessera_experimental_video_manual(lua_State* L)
{
    if (!L)
        return 0;
    manual::applyPatchTable(L, kVideoPatch, std::size(kVideoPatch));
    return 0;
}

int register_all_tessera_experimental_webview_manual(lua_State* L)
{
    if (!L)
        return 0;
    manual::applyPatchTable(L, kWebViewPatch, std::size(kWebViewPatch));
    return 0;
}

// Applies the focus-listener and rich-text rows. It does nothing for a null state and always
// returns 0.
int register_ui_focus_link_manual(lua_State* L)
{
    if (!L)
        return 0;
    manual::applyPatchTable(L, kUiFocusLinkPatch, std::size(kUiFocusLinkPatch));
    return 0;
}

} // namespace tessera
