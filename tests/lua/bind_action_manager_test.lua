-- The action manager's functions on a manager of the script's own, and the
-- progress and tween actions.
local check = require "check"
local kit = require "actionkit"
local failure, member, static1, invalid = kit.failure, kit.member, kit.static1, kit.invalid

local manager = cc.ActionManager:new()
check.eq(manager:getNumberOfRunningActions(), 0, "a new manager runs nothing")
check.eq(failure(cc.ActionManager.new, cc.ActionManager, 1), member("cc.ActionManager:ActionManager", 1, 0), "new arity")

local a, b = kit.node(), kit.node()
local function moving(tag, flags)
    local action = cc.MoveBy:create(1, {x = 10, y = 0})
    action:setTag(tag or -1)
    action:setFlags(flags or 0)
    return action
end

-- addAction: a nil third argument counts and converts as false (running).
local first = moving(1, 2)
check.eq(rawequal(manager:addAction(first, a, nil), manager), true, "addAction returns the manager")
manager:addAction(moving(1, 4), a, false)
manager:addAction(moving(2), b, true)
check.eq({manager:getNumberOfRunningActions(), manager:getNumberOfRunningActionsInTarget(a),
    manager:getNumberOfRunningActionsInTarget(b)}, {3, 2, 1}, "counts")
check.eq(manager:getNumberOfRunningActionsInTargetByTag(a, 1), 2, "by tag: the node first")
check.truthy(rawequal(manager:getActionByTag(1, a), first), "getActionByTag: the tag first, the same Lua value")
check.eq(manager:getActionByTag(9, a), nil, "no such tag")
manager:update(0)
manager:update(0.5)
check.eq(kit.round({a:getPositionX(), b:getPositionX()}), {10, 0}, "update moves the running node (twice), not the paused one")

check.cases("manager errors", {
    {"addAction", {first, a}, want = member("cc.ActionManager:addAction", 2, 3)},
    {"addAction", {nil, a, false, n = 3}, want = invalid("lua_tessera_ActionManager_addAction"), input = "nil action"},
    {"addAction", {first, nil, false, n = 3}, want = invalid("lua_tessera_ActionManager_addAction"), input = "nil node"},
    {"getActionByTag", {a, 1}, want = invalid("lua_tessera_ActionManager_getActionByTag")},
    {"removeActionByTag", {a, 1}, want = invalid("lua_tessera_ActionManager_removeActionByTag")},
    {"removeAllActionsByTag", {a, 1}, want = invalid("lua_tessera_ActionManager_removeAllActionsByTag")},
    {"removeActionsByFlags", {a, 1}, want = invalid("lua_tessera_ActionManager_removeActionsByFlags")},
    {"getNumberOfRunningActionsInTargetByTag", {1, a},
        want = invalid("lua_tessera_ActionManager_getNumberOfRunningActionsInTargetByTag")},
    {"resumeTargets", {a}, want = invalid("lua_tessera_ActionManager_resumeTargets")},
    {"update", {}, want = member("cc.ActionManager:update", 0, 1)},
}, function(case) return failure(manager[case[1]], manager, unpack(case[2], 1, case[2].n or #case[2])) end)
check.eq(manager:getNumberOfRunningActions(), 3, "nothing was added by the refused calls")

-- Pausing and resuming.
local paused = manager:pauseAllRunningActions()
check.eq({#paused, rawequal(paused[1], a)}, {1, true}, "pauseAllRunningActions returns the targets it paused")
check.eq(#manager:pauseAllRunningActions(), 0, "with every target paused: an empty array")
manager:update(0.25)
check.eq(kit.round(a:getPositionX()), 10, "paused targets do not move")
check.eq(rawequal(manager:resumeTargets({a, b}), manager), true, "resumeTargets")
manager:update(0.25)
check.eq(kit.round({a:getPositionX(), b:getPositionX()}), {15, 0}, "both run again (b's first step)")
manager:pauseTarget(b)
manager:update(0.25)
check.eq(kit.round({a:getPositionX(), b:getPositionX()}), {20, 0}, "pauseTarget")
manager:resumeTarget(b)
manager:update(0.25)
check.eq(kit.round(b:getPositionX()), 2.5, "resumeTarget")

-- Removal by tag, flags, action, target and all.
manager:addAction(moving(1), a, false)
manager:addAction(moving(3, 8), a, false)
local tagged = manager:getNumberOfRunningActionsInTargetByTag(a, 1)
manager:removeActionByTag(1, a)
check.eq(manager:getNumberOfRunningActionsInTargetByTag(a, 1), tagged - 1, "removeActionByTag removes one")
manager:removeAllActionsByTag(1, a)
check.eq(manager:getNumberOfRunningActionsInTargetByTag(a, 1), 0, "removeAllActionsByTag removes the rest")
manager:removeActionsByFlags(8, a)
check.eq(manager:getNumberOfRunningActionsInTarget(a), 0, "removeActionsByFlags")
local lone = moving()
manager:addAction(lone, a, false)
manager:removeAction(lone)
check.eq(manager:getNumberOfRunningActionsInTarget(a), 0, "removeAction")
manager:removeAllActionsFromTarget(b)
check.eq(manager:getNumberOfRunningActions(), 0, "removeAllActionsFromTarget")
manager:addAction(moving(), a, false)
manager:addAction(moving(), b, false)
check.eq(rawequal(manager:removeAllActions(), manager), true, "removeAllActions returns the manager")
check.eq(manager:getNumberOfRunningActions(), 0, "and empties it")
for _, call in ipairs({"removeAllActionsFromTarget", "pauseTarget", "resumeTarget", "removeAction"}) do
    local log, ok = host.capture(function() manager[call](manager, nil) end)
    check.eq({ok, log:find("invalid native object", 1, true) ~= nil}, {true, true}, call .. "(nil) does nothing, warned")
end
check.eq(manager:getNumberOfRunningActionsInTarget(nil), 0, "counting for nil")

-- The director's manager is the same class.
check.eq(host.luatype(cc.Director:getInstance():getActionManager()), "cc.ActionManager", "the Director's manager")

-- Progress and tween actions.
check.cases("progress and tween", {
    {cc.ProgressFromTo, "create", {1, 100}, want = static1("cc.ProgressFromTo:create", 2, 3)},
    {cc.ProgressTo, "create", {1}, want = static1("cc.ProgressTo:create", 1, 2)},
    {cc.ActionTween, "create", {1, "width", 0}, want = static1("cc.ActionTween:create", 3, 4)},
    {cc.ActionTween, "create", {1, {}, 0, 1}, want = invalid("lua_tessera_ActionTween_create")},
    {cc.ProgressTo, "new", {1}, want = member("cc.ProgressTo:ProgressTo", 1, 0)},
    {cc.ProgressFromTo:new(), "initWithDuration", {1, 2}, want = member("cc.ProgressFromTo:initWithDuration", 2, 3)},
}, function(case) return failure(case[1][case[2]], case[1], unpack(case[3])) end)
local progress = cc.ProgressTo:create(1, 100)
check.eq({host.luatype(progress), progress:getDuration()}, {"cc.ProgressTo", 1}, "ProgressTo:create")
check.eq(cc.ProgressTo:new():initWithDuration(2, 50), true, "ProgressTo initWithDuration")
check.eq(host.luatype(cc.ProgressFromTo:create(1, 0, 100)), "cc.ProgressFromTo", "ProgressFromTo:create")
check.eq(cc.ProgressFromTo:new():initWithDuration(1, 0, 100), true, "ProgressFromTo initWithDuration")
check.eq(rawget(cc.ActionTween, "new"), nil, "tweens have no new")
check.eq(cc.ActionTween.new, nil, "nor do their bases")
local tween = cc.ActionTween:create(2, "width", 0, 10)
check.eq({host.luatype(tween), tween:getDuration()}, {"cc.ActionTween", 2}, "ActionTween:create")
check.eq(tween:initWithDuration(1, "height", 5, 6), true, "ActionTween initWithDuration")
-- A plain node takes neither: they run and touch nothing.
local plain = kit.node()
kit.at(progress, plain, 1)
kit.at(tween, plain, 1)
check.eq(plain:getPosition3D(), {x = 0, y = 0, z = 0}, "on a plain node they do nothing")
