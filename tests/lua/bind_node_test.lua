-- "cc.Node": the rows particular to the node binding.
local check = require "check"

local failure = check.failure

local function tree(names)
    -- names: parent first, each next one the child of the previous
    local nodes = {}
    for i, name in ipairs(names) do
        nodes[i] = cc.Node:create():setName(name)
        if i > 1 then nodes[i - 1]:addChild(nodes[i]) end
    end
    return nodes
end

-- Position, scale and the value tables.
local node = cc.Node:create()
check.cases("position forms", {
    {{3, 4}, want = {3, 4}}, {{{x = 5, y = 6}}, want = {5, 6}}, {{{x = 7}}, want = {7, 0}}, {{"8", 9}, want = {8, 9}},
}, function(case)
    node:setPosition(unpack(case[1]))
    return {node:getPositionX(), node:getPositionY()}
end)
check.cases("scale forms", {
    {{2}, want = {2, 2}}, {{2, 3}, want = {2, 3}},
}, function(case)
    node:setScale(unpack(case[1]))
    return {node:getScaleX(), node:getScaleY()}
end)
node:setPosition3D({x = 1, y = 2, z = 3})
check.eq(node:getPosition3D(), {x = 1, y = 2, z = 3}, "three-component tables")
node:setRotation3D({x = 10, y = 20, z = 30})
check.eq(node:getRotation3D(), {x = 10, y = 20, z = 30}, "rotation in three components")
node:setColor({r = 10, g = 20, b = 300})
check.eq(node:getColor(), {r = 10, g = 20, b = 44}, "colour tables, each channel narrowed to 8 bits")
check.eq(node:getDisplayedColor(), {r = 10, g = 20, b = 44}, "displayed colour without a parent")
node:setColor({r = 255, g = 255, b = 255}):updateDisplayedColor({r = 1, g = 2, b = 3})
check.eq(node:getDisplayedColor(), {r = 1, g = 2, b = 3}, "updateDisplayedColor")
node:updateDisplayedOpacity(256 + 9)
check.eq(node:getDisplayedOpacity(), 9, "updateDisplayedOpacity keeps the low 8 bits")
check.eq(node:getContentSize(), {width = 0, height = 0}, "size tables")
check.eq(node:getBoundingBox(), {x = 1, y = 2, width = 0, height = 0}, "rectangle tables")
check.eq(node:getAnchorPoint(), {x = 0, y = 0}, "point tables")

-- Transforms: a child at 5 in a parent at 10.
local parent, child = unpack(tree({"parent", "child"}))
parent:setPosition(10, 0)
child:setPosition(5, 0)
check.eq(child:getNodeToParentTransform()[13], 5, "matrix as 16 numbers, to the parent")
local log, ok = host.capture(function() check.eq(child:getNodeToParentTransform(nil)[13], 15, "with nil: up to the root") end)
check.eq({log, ok}, {"Warning: cc.Node:getNodeToParentTransform argument 2 is invalid native object(nullptr)\n", true},
    "nil converts with the reader's warning")
check.eq(child:getNodeToParentTransform(parent)[13], 5, "up to an ancestor")
check.eq(child:getNodeToParentAffineTransform().tx, 5, "affine table")
check.eq(child:getNodeToWorldAffineTransform().tx, 15, "to the world")
check.eq(child:getWorldToNodeAffineTransform().tx, -15, "from the world")
check.eq(child:getNodeToWorldTransform()[13], 15, "node to world matrix")
check.eq(child:getWorldToNodeTransform()[13], -15, "world to node matrix")
check.eq(child:getParentToNodeTransform()[13], -5, "parent to node matrix")
check.eq(child:getParentToNodeAffineTransform().tx, -5, "parent to node affine")
check.cases("space conversions", {
    {"convertToWorldSpace", want = {x = 16, y = 1}}, {"convertToNodeSpace", want = {x = -14, y = 1}},
    {"convertToWorldSpaceAR", want = {x = 16, y = 1}}, {"convertToNodeSpaceAR", want = {x = -14, y = 1}},
}, function(case) return child[case[1]](child, {x = 1, y = 1}) end)
child:setNodeToParentTransform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 0, 0, 1})
check.eq(child:getNodeToParentTransform()[13], 7, "setNodeToParentTransform")
check.eq(failure(child.setNodeToParentTransform, child, {1, 2, 3}),
    "invalid arguments in function 'lua_tessera_Node_setNodeToParentTransform'", "a matrix has 16 numbers")

-- Children and their look-ups.
local root, a, b = unpack(tree({"root", "a", "b"}))
local c = cc.Node:create():setName("c"):setTag(4)
root:addChild(c)
check.eq(#root:getChildren(), 2, "getChildren lists the children")
check.truthy(rawequal(root:getChildren()[1], a), "as the same userdata")
check.eq(root:getChildrenCount(), 2, "getChildrenCount")
check.truthy(rawequal(root:getChildByName("c"), c) and rawequal(root:getChildByTag(4), c), "by name and tag")
check.eq({root:getChildByName("zz"), root:getChildByTag(99), root:getParent(), root:getScene()}, {}, "missing ones are nil")
check.truthy(rawequal(b:getParent(), a), "getParent")
local scene = cc.Scene:create()
scene:addChild(root)
check.truthy(rawequal(b:getScene(), scene), "getScene finds the scene above")
check.eq(tolua.type(b:getScene()), "cc.Scene", "as a scene")
root:reorderChild(c, -1)
root:sortAllChildren()
check.truthy(rawequal(root:getChildren()[1], c), "reorderChild and sortAllChildren")
c:setLocalZOrder(5)
root:sortAllChildren()
check.eq({c:getLocalZOrder(), rawequal(root:getChildren()[2], c)}, {5, true}, "setLocalZOrder reorders")
c:_setLocalZOrder(-9)
root:sortAllChildren()
check.eq({c:getLocalZOrder(), rawequal(root:getChildren()[2], c)}, {-9, true}, "_setLocalZOrder only stores")
c:setGlobalZOrder(2.5)
check.eq(c:getGlobalZOrder(), 2.5, "global z")

-- Visibility through the ancestors.
check.cases("isVisibleInGlobal", {
    {{true, false, true}, want = false, input = "invisible grandparent"},
    {{true, true, false}, want = false, input = "invisible node"},
    {{true, true, true}, want = true, input = "all visible"},
    {{true}, want = true, input = "a visible root"},
    {{false}, want = false, input = "an invisible root"},
}, function(case)
    local nodes = tree({"n1", "n2", "n3"})
    local last = nodes[#case[1]]
    for i, visible in ipairs(case[1]) do nodes[i]:setVisible(visible) end
    return last:isVisibleInGlobal()
end)

-- Components: object or name, nil for no component.
local owner = cc.Node:create()
local component = cc.Component:create()
component:setName("mover")
check.eq(owner:addComponent(component), true, "addComponent answers the engine's boolean")
check.truthy(rawequal(owner:getComponent("mover"), component), "getComponent by name")
check.truthy(rawequal(component:getOwner(), owner), "the component knows its owner")
check.eq(owner:removeComponent(5), false, "a number takes the name form")
check.eq(owner:removeComponent("mover"), true, "removed by name")
owner:addComponent(component)
check.eq(owner:removeComponent(component), true, "removed as an object")
local warn = host.capture(function() check.eq(owner:removeComponent(nil), false, "nil is a null component") end)
check.truthy(warn:find("invalid native object", 1, true), "with the reader's warning")
owner:addComponent(component)
owner:removeAllComponents()
check.eq(owner:getComponent("mover"), nil, "removeAllComponents")

-- Callables cannot come from scripts: these set an empty callback.
for _, name in ipairs({"setOnEnterCallback", "setOnExitCallback", "setonEnterTransitionDidFinishCallback",
                       "setonExitTransitionDidStartCallback"}) do
    local called = false
    check.truthy(rawequal(node[name](node, function() called = true end), node), name .. " takes any value")
    node[name](node, 42)
    check.eq(called, false, name .. " never calls the script function")
end
local onStage = cc.Node:create()
onStage:setOnEnterCallback(function() error("never") end)
scene:addChild(onStage)

-- Names, tags, descriptions, the user object.
node:setName("named"):setTag(12)
check.eq({node:getName(), node:getTag()}, {"named", 12}, "name and tag")
check.eq(node:getDescription(), "<Node | Tag = 12", "description, as the engine writes it")
local held = cc.Node:create()
node:setUserObject(held)
check.eq(held:getReferenceCount(), 2, "the user object is retained")
node:setUserObject(nil)
check.eq(held:getReferenceCount(), 1, "and released")

-- Flags and simple values.
node:setCascadeOpacityEnabled(true):setCascadeColorEnabled(true):setIgnoreAnchorPointForPosition(true)
check.eq({node:isCascadeOpacityEnabled(), node:isCascadeColorEnabled(), node:isIgnoreAnchorPointForPosition()},
    {true, true, true}, "flags")
node:setOpacityModifyRGB(true)
check.eq(node:isOpacityModifyRGB(), false, "a plain node keeps no opacity-modifies-RGB flag")
node:setSkewX(10):setSkewY(20):setRotation(30):setRotationSkewX(40):setRotationSkewY(50)
check.eq({node:getSkewX(), node:getSkewY(), node:getRotationSkewX(), node:getRotationSkewY(), node:getRotation()},
    {10, 20, 40, 50, 40}, "skews and rotations")
node:setScaleX(2):setScaleY(3):setScaleZ(4)
check.eq({node:getScale(), node:getScaleX(), node:getScaleY(), node:getScaleZ()}, {2, 2, 3, 4}, "scales")
node:setPositionX(1):setPositionY(2):setPositionZ(3)
check.eq({node:getPositionX(), node:getPositionY(), node:getPositionZ()}, {1, 2, 3}, "position parts")
node:setPositionNormalized({x = 0.5, y = 0.25})
check.eq(node:getPositionNormalized(), {x = 0.5, y = 0.25}, "normalized position")
node:setNormalizedPosition({x = 0.125, y = 1})
check.eq(node:getNormalizedPosition(), {x = 0.125, y = 1}, "the older name")
check.eq(node:isScheduled("nothing"), false, "isScheduled by key")
check.eq(node:isRunning(), false, "off stage")
check.eq(type(cc.Node:getAttachedNodeCount()), "number", "a static count")
check.eq(node:getNumberOfRunningActions(), 0, "no actions")
check.eq(node:getNumberOfRunningActionsByTag(1), 0, "none by tag")
check.eq(node:getActionByTag(1), nil, "no action by tag")
check.truthy(rawequal(node:visit(), node) and rawequal(node:draw(), node), "the argument-free visit and draw")
check.eq(failure(node.visit, node, nil, {}, 0), "cc.Node:visit has wrong number of arguments: 3, was expecting 3 \n",
    "the renderer form refuses a missing renderer")
check.eq(failure(node.draw, node, nil, {}, 0), "cc.Node:draw has wrong number of arguments: 3, was expecting 3 \n",
    "and so does draw")
check.eq(node:init(), true, "init")
check.eq(node:getGLProgramState(), nil, "no program state")
