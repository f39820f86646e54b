-- The object model and the small services: "cc.Ref", "cc.Console",
-- "cc.Texture2D", "cc.Touch", the events and "cc.Component".
local check = require "check"

local failure = check.failure

-- Reference counts; release to 0 destroys at once.
local object = cc.Node:new()
check.eq(object:getReferenceCount(), 1, "new gives one reference, held by the autorelease pool")
object:retain()
check.eq(object:getReferenceCount(), 2, "retain counts")
host.drain()
check.eq(object:getReferenceCount(), 1, "the end of the frame drops the pool's")
object:release()
check.eq(failure(object.getReferenceCount, object), "invalid 'cobj' in function 'lua_tessera_Ref_getReferenceCount'",
    "released to 0: destroyed, the value reads as null")
local unheld = cc.Node:new()
host.drain()
check.eq(failure(unheld.getTag, unheld), "invalid 'cobj' in function 'lua_tessera_Node_getTag'",
    "an object nobody retains dies at the end of the frame")
local twice = cc.Node:create()
twice:retain()
check.truthy(rawequal(twice:autorelease(), twice), "autorelease returns the object itself")
host.drain()

-- Console: the separator is a character code.
check.eq(rawget(cc.Console, "new"), nil, "no constructor for the console")
local director = cc.Director:getInstance()
local c = director:getConsole()
check.eq(tolua.type(c), "cc.Console", "the director's console")
check.eq(failure(c.setCommandSeparator, c, "x"), "invalid arguments in function 'lua_tessera_Console_setCommandSeparator'",
    "a string that is not a number")
check.truthy(rawequal(c:setCommandSeparator(59), c), "a character code")
check.truthy(rawequal(c:setCommandSeparator("59"), c), "a numeric string")
check.eq(type(c:isIpv6Server()), "boolean", "isIpv6Server")
check.truthy(rawequal(c:log("bound log line"):delCommand("nothing"), c), "log and delCommand take strings")

-- Textures without pixels.
local texture = cc.Texture2D:new()
check.eq(tolua.type(texture), "cc.Texture2D", "new makes a texture")
check.cases("empty texture", {
    {"getPixelsByteSize", want = 0}, {"getPixelsWide", want = 0}, {"getPixelsHigh", want = 0}, {"getName", want = 0},
    {"hasMipmaps", want = false}, {"hasPremultipliedAlpha", want = false}, {"getPath", want = ""},
    {"getContentSize", want = {width = 0, height = 0}}, {"getContentSizeInPixels", want = {width = 0, height = 0}},
    {"getAlphaTexture", want = nil}, {"getGLProgram", want = nil}, {"getAlphaTextureName", want = 0},
}, function(case) return texture[case[1]](texture) end)
check.eq(type(texture:getPixelFormat()), "number", "the pixel format as a number")
check.eq(texture:getStringForFormat(), nil, "no format name: nil")
check.eq(type(texture:getDescription()), "string", "description")
check.eq(texture:getBitsPerPixelForFormat(2), 32, "bits of RGBA8888")
check.eq(texture:getBitsPerPixelForFormat(), texture:getBitsPerPixelForFormat(texture:getPixelFormat()),
    "without an argument: the texture's own format")
texture:setMaxS(0.5):setMaxT(0.25)
check.eq({texture:getMaxS(), texture:getMaxT()}, {0.5, 0.25}, "texture-coordinate extents")
local warn = host.capture(function() check.eq(texture:initWithImage(nil), false, "a null image is the engine's false") end)
check.truthy(warn:find("cc.Texture2D:initWithImage argument 2 is invalid native object", 1, true), "nil warned about")
check.eq(failure(texture.initWithImage, texture, nil, {}), "cc.Texture2D:initWithImage has wrong number of arguments: 2, was expecting 1 \n",
    "initWithImage group")
check.eq(failure(texture.initWithString, texture, "text", "font"),
    "cc.Texture2D:initWithString has wrong number of arguments: 2, was expecting 3 \n", "two strings match no form")
local format = cc.Texture2D:getDefaultAlphaPixelFormat()
cc.Texture2D:setDefaultAlphaPixelFormat(3)
check.eq(cc.Texture2D:getDefaultAlphaPixelFormat(), 3, "the class-wide format")
cc.Texture2D:setDefaultAlphaPixelFormat(format)
texture:setAlphaTexture(cc.Texture2D:new())
check.eq(tolua.type(texture:getAlphaTexture()), "cc.Texture2D", "alpha texture")
check.eq(texture:getReferenceCount(), 1, "before retain")
check.eq(texture:retain():getReferenceCount(), 2, "the texture's own retain counts")
texture:release()

-- Touches.
local touch = cc.Touch:new()
check.eq({touch:getId(), touch:getLocationInView(), touch:getCurrentForce(), touch:getMaxForce()},
    {0, {x = 0, y = 0}, 0, 0}, "a new touch")
touch:setTouchInfo(3, 10, 20)
touch:setTouchInfo(3, 15, 25, 0.5, 2)
check.cases("touch points", {
    {"getLocationInView", want = {x = 15, y = 25}}, {"getPreviousLocationInView", want = {x = 10, y = 20}},
    {"getStartLocationInView", want = {x = 10, y = 20}}, {"getCurrentForce", want = 0.5}, {"getMaxForce", want = 2},
    {"getId", want = 3},
}, function(case) return touch[case[1]](touch) end)

-- Events.
local event = cc.Event:new(6)
check.eq({event:getType(), event:isStopped(), event:getCurrentTarget()}, {6, false}, "a new custom-type event")
check.eq(event:stopPropagation():isStopped(), true, "stopPropagation")
local touchEvent = cc.EventTouch:new()
check.eq({touchEvent:getType(), touchEvent:getEventCode()}, {0, 0}, "a touch event")
check.eq(touchEvent:setEventCode(2):getEventCode(), 2, "event codes")
local key = cc.EventKeyboard:new(6, true)
check.eq({tolua.type(key), key:getType(), key:isStopped()}, {"cc.EventKeyboard", 1, false}, "a keyboard event takes the event's functions")

-- Components.
local component = cc.Component:create()
check.eq({tolua.type(component), component:init(), component:isEnabled(), component:getName(), component:getOwner()},
    {"cc.Component", true, true, ""}, "a new component")
component:setEnabled(false):setName("c")
check.eq({component:isEnabled(), component:getName()}, {false, "c"}, "enabled flag and name")
local owner = cc.Node:create()
component:setOwner(owner)
check.truthy(rawequal(component:getOwner(), owner), "setOwner")
component:update(0.1):onAdd():onRemove()
