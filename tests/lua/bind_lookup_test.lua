-- How scripts find functions on engine objects: class tables index themselves
-- (LuaJIT looks methods up without a C call), while everything tolua++'s own
-- look-up gave stays: peers first, fields written on objects, tolua.setpeer,
-- functions added to or replaced in class tables, the class name of an object.
local check = require "check"

local registry = debug.getregistry()
local node = cc.Node:create()
local nodeClass = registry["cc.Node"]
check.truthy(rawequal(getmetatable(node), nodeClass) and rawequal(nodeClass.__index, nodeClass),
    "an object without a peer has its class as metatable, which indexes itself")

-- Fields written on an object go into its peer and come first.
node.score = 5
function node:getTag() return "from the peer" end
check.eq({node.score, node:getTag(), tolua.type(node)}, {5, "from the peer", "cc.Node"}, "peer fields and overrides")
check.truthy(not rawequal(getmetatable(node), nodeClass), "with a peer: the class's twin")
check.eq(node:setName("n"):getName(), "n", "class functions still found")
check.eq(cc.Node.getTag(node), -1, "the bound function through the class table")
tolua.setpeer(node, nil)
check.eq({node.score, node:getTag()}, {nil, -1}, "the peer removed")
check.truthy(rawequal(getmetatable(node), nodeClass), "back to the class")

-- tolua.setpeer and getpeer, the way Lua classes extend engine objects.
local Extended = {}
Extended.__index = Extended
function Extended:describe() return "extended " .. self:getName() end
local peer = setmetatable({}, Extended)
local object = cc.Scene:create():setName("scene")
tolua.setpeer(object, peer)
check.eq({object:describe(), rawequal(tolua.getpeer(object), peer), tolua.type(object)},
    {"extended scene", true, "cc.Scene"}, "a Lua class over an engine object")
check.eq(object:getChildrenCount(), 1, "base functions through the peered object")
local holder = cc.Node:create()
holder:addChild(object)
check.truthy(rawequal(holder:getChildren()[1], object), "pushed again: the same peered userdata")
check.eq(holder:getChildren()[1]:describe(), "extended scene", "with its peer")

-- Class tables: new functions reach every object of the class and its
-- subclasses, replaced ones take over.
function cc.Node:twiceTag() return self:getTag() * 2 end
local tagged = cc.Scene:create():setTag(21)
check.eq(tagged:twiceTag(), 42, "a function added to cc.Node, on a scene")
local bound = cc.Node.setTag
cc.Node.setTag = function(self, tag) return bound(self, tag + 1) end
check.eq(cc.Node:create():setTag(1):getTag(), 2, "a replaced function")
cc.Node.setTag = bound
cc.Node.twiceTag = nil
check.eq(cc.Node:create().twiceTag, nil, "and removed again")
cc.Scene.sceneOnly = true
check.eq({cc.Scene:create().sceneOnly, cc.Node:create().sceneOnly}, {true, nil}, "a field of a subclass table")
cc.Scene.sceneOnly = nil

-- Missing names are nil on objects and class tables; class tables find their
-- bases' functions as their objects do.
check.eq({node.nothing, cc.Node.nothing, cc.Ref.nothing}, {}, "missing names")
check.truthy(rawequal(cc.Scene.setTag, cc.Node.setTag), "a base's function through a class table")
check.eq(cc.Console.new, nil, "no constructor is made up")
