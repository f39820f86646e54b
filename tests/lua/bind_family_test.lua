-- The rules every generated binding follows, seen through the first classes:
-- error formats and texts, overload order, defaults, chaining, narrowing,
-- renamed rows, rows that always fail, and the type map the registrations fill.
local check = require "check"

-- The error text of a call (no position: the call is made by pcall itself).
local failure = check.failure

local node = cc.Node:create()
local texture = cc.Texture2D:new()
local touch = cc.Touch:new()
local director = cc.Director:getInstance()

-- Arity errors: the display name (Lua type, colon, engine method), the count
-- after position 1 and the expected count, in the format of the row's kind.
check.cases("arity error text", {
    -- member functions: a blank before the newline
    {function() return failure(node.setTag, node, 1, nil) end,
        want = "cc.Node:setTag has wrong number of arguments: 2, was expecting 1 \n"},
    {function() return failure(node.setTag, 5) end,
        want = "cc.Node:setTag has wrong number of arguments: 0, was expecting 1 \n", input = "a dot call"},
    {function() return failure(node.addChild, node, "x") end,
        want = "cc.Node:addChild has wrong number of arguments: 1, was expecting 3 \n"},
    {function() return failure(director.endToLua, director, 1) end,
        want = "cc.Director:end has wrong number of arguments: 1, was expecting 0 \n"},
    -- constructors: the member format, the class name as method
    {function() return failure(cc.Node.new, cc.Node, 1) end,
        want = "cc.Node:Node has wrong number of arguments: 1, was expecting 0 \n"},
    {function() return failure(cc.Event.new, cc.Event) end,
        want = "cc.Event:Event has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(cc.EventKeyboard.new, cc.EventKeyboard, 1) end,
        want = "cc.EventKeyboard:EventKeyboard has wrong number of arguments: 1, was expecting 2 \n"},
    -- static functions with one signature: a blank after the newline
    {function() return failure(cc.Node.create) end,
        want = "cc.Node:create has wrong number of arguments: -1, was expecting 0\n ", input = "a dot call"},
    {function() return failure(cc.Director.getInstance, cc.Director, 1) end,
        want = "cc.Director:getInstance has wrong number of arguments: 1, was expecting 0\n "},
    {function() return failure(cc.Scene.createWithSize, cc.Scene) end,
        want = "cc.Scene:createWithSize has wrong number of arguments: 0, was expecting 1\n "},
    {function() return failure(cc.GLView.setGLContextAttrs, cc.GLView, 1, 2) end,
        want = "cc.GLView:setGLContextAttrs has wrong number of arguments: 2, was expecting 1\n "},
}, function(case) return case[1]() end)

-- Invalid arguments: one-signature functions name their bound function.
check.cases("invalid arguments text", {
    {function() return failure(node.reorderChild, node, node, {}) end,
        want = "invalid arguments in function 'lua_tessera_Node_reorderChild'"},
    {function() return failure(node.removeChild, node, 5) end,
        want = "invalid arguments in function 'lua_tessera_Node_removeChild'"},
    {function() return failure(director.setLogColor, director, {}) end,
        want = "invalid arguments in function 'lua_tessera_Director_setLogColor'"},
    {function() return failure(cc.Event.new, cc.Event, "touch") end,
        want = "invalid arguments in function 'lua_tessera_Event_constructor'"},
    {function() return failure(cc.Texture2D.setDefaultAlphaPixelFormat, cc.Texture2D, {}) end,
        want = "invalid arguments in function 'lua_tessera_Texture2D_setDefaultAlphaPixelFormat'"},
    {function() return failure(cc.GLView.setGLContextAttrs, cc.GLView, {}) end,
        want = "invalid arguments in function 'lua_tessera_GLView_setGLContextAttrs'", input = "always fails"},
    {function() return failure(touch.getId, touch, 1) end,
        want = "cc.Touch:getID has wrong number of arguments: 1, was expecting 0 \n", input = "renamed row"},
}, function(case) return case[1]() end)

-- In a group a value of the wrong type is an arity error, not invalid arguments.
check.cases("group mismatches", {
    {function() return failure(node.setPosition, node, {}, {}) end,
        want = "cc.Node:setPosition has wrong number of arguments: 2, was expecting 1 \n"},
    {function() return failure(node.removeComponent, node, {}) end,
        want = "cc.Node:removeComponent has wrong number of arguments: 1, was expecting 1 \n"},
    {function() return failure(node.removeAllChildren, node, {}) end,
        want = "cc.Node:removeAllChildren has wrong number of arguments: 1, was expecting 0 \n"},
    {function() return failure(texture.getBitsPerPixelForFormat, texture, "rgba") end,
        want = "cc.Texture2D:getBitsPerPixelForFormat has wrong number of arguments: 1, was expecting 0 \n"},
    {function() return failure(touch.setTouchInfo, touch, 1, 2, 3, 4) end,
        want = "cc.Touch:setTouchInfo has wrong number of arguments: 4, was expecting 3 \n"},
    {function() return failure(director.mainLoop, director, {}) end,
        want = "cc.Director:mainLoop has wrong number of arguments: 1, was expecting 0 \n"},
    {function() return failure(director.pushMatrix, director, 0, "no matrix") end,
        want = "cc.Director:pushMatrix has wrong number of arguments: 2, was expecting 1 \n"},
}, function(case) return case[1]() end)

-- A one-signature function converts every argument before it fails: the
-- null-object warning of the first appears although the last is wrong.
local log, ok, err = host.capture(node.reorderChild, node, nil, {})
check.eq({log, ok, err}, {"Warning: cc.Node:reorderChild argument 2 is invalid native object(nullptr)\n", false,
    "invalid arguments in function 'lua_tessera_Node_reorderChild'"}, "conversions before the error")
-- ... and a failed call changes nothing.
node:setTag(7)
pcall(node.setTag, node, "seven")
check.eq(node:getTag(), 7, "no change after an invalid argument")

-- Overloads are tried in table order: addChild with a string that reads as a
-- number takes the tag form.
local parent = cc.Node:create()
check.cases("addChild forms", {
    {{cc.Node:create(), 3, 9}, want = {tag = 9, name = "", z = 3}},
    {{cc.Node:create(), 4, "12"}, want = {tag = 12, name = "", z = 4}},
    {{cc.Node:create(), 5, "leaf"}, want = {tag = -1, name = "leaf", z = 5}},
    {{cc.Node:create(), 6}, want = {tag = -1, name = "", z = 6}},
    {{cc.Node:create()}, want = {tag = -1, name = "", z = 0}},
}, function(case)
    parent:addChild(unpack(case[1]))
    local child = case[1][1]
    return {tag = child:getTag(), name = child:getName(), z = child:getLocalZOrder()}
end)

-- Defaults: the removals clean up when the flag is omitted, and setCameraMask
-- applies to the children. The node events show the cleanup.
local function eventsOf(remove)
    local holder = cc.Node:create()
    local child = cc.Node:create():setName("child"):setTag(5)
    holder:addChild(child)
    local events = {}
    ScriptHandlerMgr:getInstance():registerScriptHandler(child, function(e) events[#events + 1] = e end, 0)
    remove(holder, child)
    return table.concat(events, " ")
end
check.cases("removal defaults", {
    {function(h, c) h:removeChild(c) end, want = "cleanup", input = "removeChild"},
    {function(h, c) h:removeChild(c, false) end, want = "", input = "removeChild, false"},
    {function(h) h:removeChildByTag(5) end, want = "cleanup", input = "removeChildByTag"},
    {function(h) h:removeChildByTag(5, false) end, want = "", input = "removeChildByTag, false"},
    {function(h) h:removeChildByName("child") end, want = "cleanup", input = "removeChildByName"},
    {function(h) h:removeChildByName("child", false) end, want = "", input = "removeChildByName, false"},
    {function(h) h:removeAllChildren() end, want = "cleanup", input = "removeAllChildren"},
    {function(h) h:removeAllChildren(false) end, want = "", input = "removeAllChildren, false"},
    {function(_, c) c:removeFromParent() end, want = "cleanup", input = "removeFromParent"},
    {function(_, c) c:removeFromParent(false) end, want = "", input = "removeFromParent, false"},
}, function(case) return eventsOf(case[1]) end)
local masked = cc.Node:create()
local inner = cc.Node:create()
masked:addChild(inner)
masked:setCameraMask(4)
check.eq({masked:getCameraMask(), inner:getCameraMask()}, {4, 4}, "setCameraMask applies to children by default")
masked:setCameraMask(8, false)
check.eq({masked:getCameraMask(), inner:getCameraMask()}, {8, 4}, "and not with false")

-- Void results return the receiver: calls chain.
local chained = cc.Node:create()
check.truthy(rawequal(chained:setTag(11):setName("chain"):setVisible(false), chained), "void calls return the receiver")
check.eq({chained:getTag(), chained:getName(), chained:isVisible()}, {11, "chain", false}, "every call of the chain ran")
check.truthy(rawequal(cc.Texture2D:setDefaultAlphaPixelFormat(cc.Texture2D:getDefaultAlphaPixelFormat()), cc.Texture2D),
    "a void static returns the class table")
check.truthy(rawequal(cc.GLView:getGLContextAttrs(), cc.GLView), "a result with no conversion returns position 1")

-- Narrowing: 8-bit parameters keep the low 8 bits of the 16-bit read.
check.cases("opacity narrowing", {
    {300, want = 44}, {256, want = 0}, {255, want = 255}, {65535 + 1 + 7, want = 7}, {-1, want = 255}, {12.9, want = 12},
}, function(case) return node:setOpacity(case[1]):getOpacity() end)

-- Renamed rows call their engine method and report its name.
touch:setTouchInfo(42, 1, 2)
check.eq(touch:getId(), 42, "getId binds getID")
check.eq(type(director.endToLua), "function", "endToLua stands for end")
check.eq(director["end"], nil, "no function under the reserved word")

-- The type map: objects are pushed under their most-derived registered class.
local scene = cc.Scene:create()
local child = cc.Node:create()
scene:addChild(child)
check.cases("pushed classes", {
    {function() return child:getParent() end, want = "cc.Scene", input = "a Scene through a Node result"},
    {function() return director end, want = "cc.Director"},
    {function() return cc.EventTouch:new() end, want = "cc.EventTouch"},
    -- each autorelease balanced by a retain: the pool releases once per call
    {function() return node:retain():autorelease() end, want = "cc.Node", input = "autorelease pushes the object itself"},
}, function(case) return tolua.type(case[1]()) end)
check.truthy(rawequal(node:retain():autorelease(), node), "the same userdata comes back")

-- The receiver is checked: dot calls, other values, other classes and
-- destroyed objects raise an error naming the bound function.
local dead = host.new("node")
host.destroy(dead)
check.cases("receivers", {
    {function() return failure(node.setPosition, 10, 20) end,
        want = "invalid 'self' in function 'lua_tessera_Node_setPosition': cc.Node expected, got number",
        input = "a dot call with a count the function accepts"},
    {function() return failure(node.setTag, touch, 1) end,
        want = "invalid 'self' in function 'lua_tessera_Node_setTag': cc.Node expected, got cc.Touch"},
    {function() return failure(node.setTag, io.stdout, 1) end,
        want = "invalid 'self' in function 'lua_tessera_Node_setTag': cc.Node expected, got userdata"},
    {function() return failure(node.setTag, dead, 1) end,
        want = "invalid 'cobj' in function 'lua_tessera_Node_setTag'"},
    {function() return failure(cc.Ref.release, director) end,
        want = "invalid 'self' in function 'lua_tessera_Ref_release': cc.Ref expected, got cc.Director",
        input = "a C++ Ref whose Lua class has no base"},
    {function() return failure(touch.getId, nil) end,
        want = "invalid 'self' in function 'lua_tessera_Touch_getID': cc.Touch expected, got nil"},
}, function(case) return case[1]() end)
-- A subclass object is a receiver of its bases' functions.
local sceneObject = cc.Scene:create()
check.eq(cc.Node.getTag(sceneObject:setTag(3)), 3, "a scene takes the functions of cc.Node")
