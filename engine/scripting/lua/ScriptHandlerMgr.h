#pragma once

#include <map>
#include <utility>
#include <vector>

struct lua_State;

namespace tessera {

// The script callbacks engine objects keep: per object address, (kind, function
// reference id) pairs in registration order. Replacing, removing or clearing a
// handler forgets its Lua function. The registry lives for the process and
// outlives a replacement of the script engine (ids of a closed Lua state are
// simply never found again). An object that gets handlers must have been
// pushed to Lua, or remove them itself before it dies: its entry is cleared by
// the script engine when a pushed object is destroyed. Main thread only.
class ScriptHandlerMgr
{
public:
    // The kinds of callbacks; scripts pass the same numbers.
    enum class HandlerType : int
    {
        NODE = 0,
        MENU_CLICKED = 1,
        CALLFUNC = 2,
        SCHEDULE = 3,
        TOUCHES = 4,
        KEYPAD = 5,
        ACCELEROMETER = 6,

        // 7 + the bit number of the control event in the control event mask.
        CONTROL_TOUCH_DOWN = 7,
        CONTROL_TOUCH_DRAG_INSIDE,
        CONTROL_TOUCH_DRAG_OUTSIDE,
        CONTROL_TOUCH_DRAG_ENTER,
        CONTROL_TOUCH_DRAG_EXIT,
        CONTROL_TOUCH_UP_INSIDE,
        CONTROL_TOUCH_UP_OUTSIDE,
        CONTROL_TOUCH_CANCEL,
        CONTROL_VALUE_CHANGED = 15,

        WEBSOCKET_OPEN = 16,
        WEBSOCKET_MESSAGE,
        WEBSOCKET_CLOSE,
        WEBSOCKET_ERROR = 19,

        GL_NODE_DRAW = 20,

        SCROLLVIEW_SCROLL = 21,
        SCROLLVIEW_ZOOM = 22,
        TABLECELL_TOUCHED = 23,
        TABLECELL_HIGHLIGHT,
        TABLECELL_UNHIGHLIGHT,
        TABLECELL_WILL_RECYCLE = 26,
        TABLECELL_SIZE_FOR_INDEX = 27,
        TABLECELL_AT_INDEX = 28,
        TABLEVIEW_NUMS_OF_CELLS = 29,

        XMLHTTPREQUEST_READY_STATE_CHANGE = 30,

        ASSETSMANAGER_PROGRESS = 31,
        ASSETSMANAGER_SUCCESS = 32,
        ASSETSMANAGER_ERROR = 33,

        ARMATURE_EVENT = 35,

        EVENT_ACC = 36,
        EVENT_CUSTOM = 37,
        EVENT_KEYBOARD_PRESSED = 38,
        EVENT_KEYBOARD_RELEASED = 39,
        EVENT_TOUCH_BEGAN = 40,
        EVENT_TOUCH_MOVED,
        EVENT_TOUCH_ENDED,
        EVENT_TOUCH_CANCELLED = 43,
        EVENT_TOUCHES_BEGAN = 44,
        EVENT_TOUCHES_MOVED,
        EVENT_TOUCHES_ENDED,
        EVENT_TOUCHES_CANCELLED = 47,
        EVENT_MOUSE_DOWN = 48,
        EVENT_MOUSE_UP,
        EVENT_MOUSE_MOVE,
        EVENT_MOUSE_SCROLL = 51,

        EVENT_FOCUS = 57,

        SKELETON_START = 64,
        SKELETON_INTERRUPT,
        SKELETON_END,
        SKELETON_DISPOSE,
        SKELETON_COMPLETE,
        SKELETON_EVENT = 69,

        // Kinds made per object by addCustomHandler.
        EVENT_CUSTOM_BEGAN = 10000,
    };

    using HandlerPair = std::pair<HandlerType, int>;
    using VecHandlerPairs = std::vector<HandlerPair>;

    static ScriptHandlerMgr* getInstance();
    static void destroyInstance();

    virtual ~ScriptHandlerMgr();

    // Replaces the object's handler of that kind (forgetting the earlier one).
    void addObjectHandler(void* object, int handler, HandlerType handlerType);
    // Forgets the first handler of that kind; the others keep their order.
    void removeObjectHandler(void* object, HandlerType handlerType);
    // The id of the first handler of that kind, 0 when none.
    int getObjectHandler(void* object, HandlerType handlerType);
    // Forgets every handler of the object and its entry.
    void removeObjectAllHandlers(void* object);
    // A new kind for the object, from 10000 up, never equal to one it has.
    HandlerType addCustomHandler(void* object, int handler);

    // Handlers of every object, for inspection.
    const std::map<void*, VecHandlerPairs>& getMapObjectHandlers() const { return _mapObjectHandlers; }

protected:
    ScriptHandlerMgr() = default;

    static ScriptHandlerMgr* _scriptHandlerMgr;

    std::map<void*, VecHandlerPairs> _mapObjectHandlers;
};

// Registers the user types "ScheduleHandlerDelegate" and "ScriptHandlerMgr" and
// the global class "ScriptHandlerMgr" (getInstance, registerScriptHandler,
// unregisterScriptHandler, removeObjectAllHandlers); returns 1.
int tolua_script_handler_mgr_open(lua_State* tolua_S);

} // namespace tessera
