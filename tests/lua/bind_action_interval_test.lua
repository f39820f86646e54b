-- The interval action classes: creators and their error texts, what the
-- created actions do to a node (the narrowed colour and opacity bytes among
-- it), the composites, the rows that always fail and the nil refusals.
local check = require "check"
local kit = require "actionkit"
local failure, member, static1, staticN, invalid = kit.failure, kit.member, kit.static1, kit.staticN, kit.invalid

local move = cc.MoveBy:create(1, {x = 1, y = 0})

-- Wrong counts: the display name, the count and the expected count in the
-- format of the row's kind.
check.cases("creator arity", {
    {cc.Repeat, "create", {move}, want = static1("cc.Repeat:create", 1, 2)},
    {cc.RepeatForever, "create", {}, want = static1("cc.RepeatForever:create", 0, 1)},
    {cc.RotateTo, "create", {1, 2, 3, 4}, want = staticN("cc.RotateTo:create", 4, 2)},
    {cc.RotateBy, "create", {1}, want = staticN("cc.RotateBy:create", 1, 2)},
    {cc.MoveBy, "create", {1}, want = staticN("cc.MoveBy:create", 1, 2)},
    {cc.MoveTo, "create", {1, {}, 3}, want = staticN("cc.MoveTo:create", 3, 2)},
    {cc.SkewTo, "create", {1, 2}, want = static1("cc.SkewTo:create", 2, 3)},
    {cc.SkewBy, "create", {1, 2}, want = static1("cc.SkewBy:create", 2, 3)},
    {cc.JumpBy, "create", {1, {}, 3}, want = static1("cc.JumpBy:create", 3, 4)},
    {cc.JumpTo, "create", {1, {}, 3}, want = static1("cc.JumpTo:create", 3, 4)},
    {cc.ScaleTo, "create", {1, 2, 3, 4, 5}, want = staticN("cc.ScaleTo:create", 5, 4)},
    {cc.ScaleBy, "create", {1}, want = staticN("cc.ScaleBy:create", 1, 4)},
    {cc.Blink, "create", {1}, want = static1("cc.Blink:create", 1, 2)},
    {cc.FadeTo, "create", {1}, want = static1("cc.FadeTo:create", 1, 2)},
    {cc.FadeIn, "create", {}, want = static1("cc.FadeIn:create", 0, 1)},
    {cc.FadeOut, "create", {1, 2}, want = static1("cc.FadeOut:create", 2, 1)},
    {cc.TintTo, "create", {1, 255, 0}, want = staticN("cc.TintTo:create", 3, 4)},
    {cc.TintTo, "create", {1, 255}, want = staticN("cc.TintTo:create", 2, 4)},
    {cc.TintBy, "create", {1, 2, 3}, want = static1("cc.TintBy:create", 3, 4)},
    {cc.DelayTime, "create", {}, want = static1("cc.DelayTime:create", 0, 1)},
    {cc.Animate, "create", {}, want = static1("cc.Animate:create", 0, 1)},
    {cc.TargetedAction, "create", {move}, want = static1("cc.TargetedAction:create", 1, 2)},
    {cc.ActionFloat, "create", {1, 0, 1}, want = static1("cc.ActionFloat:create", 3, 4)},
    {cc.OrbitCamera, "create", {1, 2, 3, 4, 5, 6}, want = static1("cc.OrbitCamera:create", 6, 7)},
    {cc.Sequence, "new", {1}, want = member("cc.Sequence:Sequence", 1, 0)},
    {cc.OrbitCamera, "new", {1}, want = member("cc.OrbitCamera:OrbitCamera", 1, 0)},
    {cc.CardinalSplineBy, "new", {nil, n = 1}, want = member("cc.CardinalSplineBy:CardinalSplineBy", 1, 0)},
}, function(case)
    return failure(case[1][case[2]], case[1], unpack(case[3], 1, case[3].n or #case[3]))
end)

-- Member rows with expected counts of their own.
check.cases("member arity", {
    {cc.RotateTo:new(), "initWithDuration", {1, 90}, want = member("cc.RotateTo:initWithDuration", 2, 3)},
    {cc.ScaleTo:new(), "initWithDuration", {1}, want = member("cc.ScaleTo:initWithDuration", 1, 4)},
    {cc.RotateBy:new(), "initWithDuration", {1}, want = member("cc.RotateBy:initWithDuration", 1, 2)},
    {cc.ActionCamera:new(), "setEye", {1, 2}, want = member("cc.ActionCamera:setEye", 2, 1)},
    {cc.BezierBy:new(), "initWithDuration", {1}, want = member("cc.BezierBy:initWithDuration", 1, 2)},
    {cc.CardinalSplineTo:new(), "initWithDuration", {1, nil, n = 2}, want = member("cc.CardinalSplineTo:initWithDuration", 2, 3)},
    {cc.CardinalSplineTo:new(), "updatePosition", {},
        want = member("cc.CardinalSplineTo:updatePosition", 0, 1)},
}, function(case)
    return failure(case[1][case[2]], case[1], unpack(case[3], 1, case[3].n or #case[3]))
end)

-- Conversion failures: one-signature rows name their bound function; groups
-- raise the arity error even when the count matched.
check.cases("bad arguments", {
    {cc.MoveBy, "create", {1, 5}, want = invalid("lua_tessera_MoveBy_create")},
    {cc.FadeTo, "create", {1, "opaque"}, want = invalid("lua_tessera_FadeTo_create")},
    {cc.TintBy, "create", {1, {}, 0, 0}, want = invalid("lua_tessera_TintBy_create")},
    {cc.JumpBy, "create", {1, 5, 10, 1}, want = invalid("lua_tessera_JumpBy_create")},
    {cc.Repeat, "create", {cc.Node:create(), 2}, want = invalid("lua_tessera_Repeat_create")},
    {cc.RepeatForever, "create", {cc.Show:create()}, want = invalid("lua_tessera_RepeatForever_create")},
    {cc.RotateTo, "create", {1, "x"}, want = staticN("cc.RotateTo:create", 2, 2)},
    {cc.ScaleTo, "create", {1, {}}, want = staticN("cc.ScaleTo:create", 2, 4)},
    {cc.TintTo, "create", {1, 5}, want = staticN("cc.TintTo:create", 2, 4)},
    -- the configuration has no script form: every two-argument call fails
    {cc.BezierBy:new(), "initWithDuration", {1, {}}, want = invalid("lua_tessera_BezierBy_initWithDuration")},
    {cc.BezierTo:new(), "initWithDuration", {1, nil, n = 2}, want = invalid("lua_tessera_BezierTo_initWithDuration")},
    -- no point array can come from a script: the spline inits always fail
    {cc.CardinalSplineTo:new(), "initWithDuration", {1, nil, 0.5, n = 3}, want = invalid("lua_tessera_CardinalSplineTo_initWithDuration")},
    {cc.CardinalSplineBy:new(), "initWithDuration", {1, nil, 0.5, n = 3}, want = invalid("lua_tessera_CardinalSplineTo_initWithDuration")},
}, function(case)
    return failure(case[1][case[2]], case[1], unpack(case[3], 1, case[3].n or #case[3]))
end)
local spline = cc.CardinalSplineTo:new()
check.truthy(rawget(cc.CatmullRomTo, "new") == nil and rawget(cc.CatmullRomBy, "new") == nil,
    "the Catmull-Rom classes have no new of their own")
check.eq(failure(cc.CatmullRomTo.initWithDuration, cc.CardinalSplineBy:new(), 1, nil), "invalid 'self' in function "
    .. "'lua_tessera_CatmullRomTo_initWithDuration': cc.CatmullRomTo expected, got cc.CardinalSplineBy", "receivers are checked")
check.eq(cc.CardinalSplineTo:new():getPoints(), nil, "points have no script form")
check.eq(rawequal(spline:updatePosition({x = 1, y = 2}), spline), true, "updatePosition without a node does nothing")

-- What the actions do: started on a node and updated to the end (or a time).
local function at(action, t, prepare)
    local node = kit.node()
    if prepare then prepare(node) end
    return kit.at(action, node, t or 1)
end
check.cases("node actions", {
    {function() return at(cc.MoveBy:create(1, {x = 10, y = 20})):getPosition3D() end, want = {x = 10, y = 20, z = 0}},
    {function() return at(cc.MoveBy:create(1, {x = 1, y = 2, z = 3})):getPosition3D() end, want = {x = 1, y = 2, z = 3}},
    {function()
        return at(cc.MoveTo:create(1, {x = 5, y = 6}), 1, function(n) n:setPositionZ(7) end):getPosition3D()
    end, want = {x = 5, y = 6, z = 0}, input = "MoveTo with z left out"},
    {function() return at(cc.RotateTo:create(1, 90)):getRotation() end, want = 90},
    {function() return at(cc.RotateTo:create(1, {x = 10, y = 20, z = 30})):getRotation3D() end,
        want = {x = 10, y = 20, z = 30}, input = "RotateTo with a Vec3 after the number form failed"},
    {function() return at(cc.RotateBy:create(1, 45, 45)):getRotation() end, want = 45},
    {function() return at(cc.SkewTo:create(1, 10, 20)):getSkewY() end, want = 20},
    {function() return at(cc.SkewBy:create(1, 5, 6)):getSkewX() end, want = 5},
    {function() local n = at(cc.ScaleTo:create(1, 2)) return {n:getScaleX(), n:getScaleY(), n:getScaleZ()} end,
        want = {2, 2, 2}, input = "ScaleTo with one scale"},
    {function() local n = at(cc.ScaleTo:create(1, 2, 3)) return {n:getScaleX(), n:getScaleY(), n:getScaleZ()} end,
        want = {2, 3, 1}},
    {function() local n = at(cc.ScaleBy:create(1, 2, 3, 4)) return {n:getScaleX(), n:getScaleY(), n:getScaleZ()} end,
        want = {2, 3, 4}},
    {function() return at(cc.JumpBy:create(1, {x = 30, y = 0}, 10, 2)):getPositionX() end, want = 30},
    {function() return at(cc.JumpTo:create(1, {x = 7, y = 8}, 10, 1)):getPositionY() end, want = 8},
    {function() return at(cc.Blink:create(1, 3), 0.1):isVisible() end, want = false},
    -- opacity travels as 16 bits, its low 8 bits reach the engine
    {function() return at(cc.FadeTo:create(1, 255)):getOpacity() end, want = 255},
    {function() return at(cc.FadeTo:create(1, 256)):getOpacity() end, want = 0},
    {function() return at(cc.FadeTo:create(1, 300)):getOpacity() end, want = 44, input = "opacity 300"},
    {function()
        local fade = cc.FadeTo:new()
        check.eq(fade:initWithDuration(1, 300), true, "initWithDuration")
        return at(fade):getOpacity()
    end, want = 44, input = "initWithDuration with 300"},
    {function() return at(cc.FadeIn:create(1)):getOpacity() end, want = 255},
    -- colour components likewise; TintBy's changes are signed 16-bit values
    {function() return at(cc.TintTo:create(1, 256, 0, 511)):getColor() end, want = {r = 0, g = 0, b = 255}},
    {function() return at(cc.TintTo:create(1, {r = 255, g = 0, b = 0})):getColor() end, want = {r = 255, g = 0, b = 0},
        input = "TintTo with a colour table"},
    {function()
        local tint = cc.TintTo:new()
        check.eq(tint:initWithDuration(1, 300, 1, 2), true, "initWithDuration")
        return at(tint):getColor()
    end, want = {r = 44, g = 1, b = 2}},
    {function() return at(cc.TintBy:create(1, 40000, -1, 0)):getColor() end, want = {r = 64, g = 255, b = 0},
        input = "tint 40000 at the end: -25536 wraps to 64"},
    {function() return at(cc.TintBy:create(1, 40000, -1, 0), 0.001):getColor() end, want = {r = 231, g = 0, b = 0},
        input = "tint 40000 early: -25.5 (not +40) truncated"},
    {function()
        local tint = cc.TintBy:new()
        check.eq(tint:initWithDuration(1, 40000, 65537, -65536), true, "initWithDuration")
        return at(tint, 0.001):getColor()
    end, want = {r = 231, g = 0, b = 0}},
}, function(case) return kit.round(case[1]()) end)

-- Creators the engine refuses give nil.
local log, ok
check.eq(cc.JumpBy:create(1, {x = 0, y = 0}, 10, -1), nil, "a negative number of jumps")
check.eq(cc.Blink:create(1, -1), nil, "a negative number of blinks")
log = host.capture(function() check.eq(cc.Repeat:create(nil, 3), nil, "Repeat of nothing") end)
check.eq(log, "Warning: cc.Repeat:create argument 2 is invalid native object(nullptr)\n", "with the conversion's warning")
log = host.capture(function() check.eq(cc.RepeatForever:create(nil), nil, "RepeatForever of nothing") end)
check.truthy(log:find("Warning: cc.RepeatForever:create argument 2 is invalid native object(nullptr)\n", 1, true), log)

-- Constructors run no init: durations 0, nothing to run.
for _, class in ipairs({cc.MoveBy, cc.MoveTo, cc.Sequence, cc.Spawn, cc.Repeat, cc.TintTo, cc.ActionFloat, cc.OrbitCamera}) do
    check.eq(class:new():getDuration(), 0, "new of a class runs no init")
end
local moveBy = cc.MoveBy:new()
check.eq(at(moveBy):getPosition3D(), {x = 0, y = 0, z = 0}, "a new MoveBy has a zero delta")
check.eq(moveBy:initWithDuration(2, {x = 4, y = 0}), true, "until initWithDuration")
check.eq({moveBy:getDuration(), at(moveBy):getPositionX()}, {2, 4}, "after it")

-- The base's amplitude rate is not virtual: 0 and nothing for every action.
local delay = cc.DelayTime:create(2)
check.eq({delay:getDuration(), delay:getAmplitudeRate()}, {2, 0}, "DelayTime")
check.eq(rawequal(cc.ActionInterval.setAmplitudeRate(delay, 5), delay), true, "setAmplitudeRate returns the action")
check.eq(cc.ActionInterval.getAmplitudeRate(delay), 0, "and changes nothing")
check.eq(delay:initWithDuration(3), true, "initWithDuration of the base")
check.eq(delay:getDuration(), 3, "sets the duration")
local elapsed = cc.DelayTime:create(1)
elapsed:startWithTarget(cc.Node:create())
elapsed:step(0)
elapsed:step(0.25)
check.eq(kit.round(elapsed:getElapsed()), 0.25, "getElapsed")

-- Composites.
local a, b = cc.DelayTime:create(1), cc.MoveBy:create(2, {x = 10, y = 0})
local sequence = cc.Sequence:new()
check.eq(sequence:init({a, b}), true, "Sequence init from an array")
check.eq(sequence:getDuration(), 3, "runs them one after the other")
check.eq(at(sequence, 0.5):getPositionX(), 2.5, "a quarter of the move at half the time")
local sequence2 = cc.Sequence:new()
check.eq({sequence2:initWithTwoActions(a, b), sequence2:getDuration()}, {true, 3}, "initWithTwoActions")
log = host.capture(function() check.eq(cc.Sequence:new():initWithTwoActions(a, nil), false, "a nil action") end)
check.truthy(log:find("Sequence::initWithTwoActions error: action is nullptr!!", 1, true), log)
local spawn = cc.Spawn:new()
check.eq({spawn:init({a, b}), spawn:getDuration()}, {true, 2}, "Spawn runs them at once")
check.eq(cc.Spawn:new():initWithTwoActions(b, a), true, "Spawn initWithTwoActions")
check.eq(cc.Sequence:new():init({}), false, "an empty array")

-- The inner action: the same Lua value comes back; setting it again changes
-- no count.
local inner = cc.MoveBy:create(1, {x = 1, y = 0})
local repeat_ = cc.Repeat:create(inner, 3)
check.eq({repeat_:getDuration(), rawequal(repeat_:getInnerAction(), inner)}, {3, true}, "Repeat holds its action")
local count = inner:getReferenceCount()
check.eq(rawequal(repeat_:setInnerAction(repeat_:getInnerAction()), repeat_), true, "setInnerAction returns self")
check.eq(inner:getReferenceCount(), count, "the same action again: no count changes")
local forever = cc.RepeatForever:create(inner)
check.truthy(rawequal(forever:getInnerAction(), inner), "RepeatForever holds its action")
local other = cc.DelayTime:create(1)
forever:setInnerAction(other)
check.eq({rawequal(forever:getInnerAction(), other), inner:getReferenceCount()}, {true, count},
    "another action: the old one released")
check.eq(cc.Repeat:new():initWithAction(inner, 2), true, "initWithAction")
check.eq(cc.RepeatForever:new():initWithAction(other), true, "RepeatForever initWithAction")

-- Nil refusals (safe forms): the setters would store a null that runs.
check.cases("nil refused", {
    {function() return repeat_:setInnerAction(nil) end, want = invalid("lua_tessera_Repeat_setInnerAction")},
    {function() return forever:setInnerAction(nil) end, want = invalid("lua_tessera_RepeatForever_setInnerAction")},
    {function() return cc.Animate:new():setAnimation(nil) end, want = invalid("lua_tessera_Animate_setAnimation")},
    {function() return cc.TargetedAction:create(cc.Node:create(), nil) end, want = invalid("lua_tessera_TargetedAction_create")},
    {function() return cc.TargetedAction:new():initWithTarget(cc.Node:create(), nil) end,
        want = invalid("lua_tessera_TargetedAction_initWithTarget")},
}, function(case) return failure(case[1]) end)
check.eq(rawequal(repeat_:getInnerAction(), inner), true, "the inner action is kept")

-- Animate without an animation object: nil in, nil out.
log = host.capture(function() check.eq(cc.Animate:create(nil), nil, "Animate of nothing") end)
check.truthy(log:find("Warning: cc.Animate:create argument 2 is invalid native object(nullptr)", 1, true), log)
local animate = cc.Animate:new()
check.eq({animate:getAnimation(), animate:getCurrentFrameIndex()}, {nil, 0}, "a new Animate")

-- TargetedAction runs its action on its own node.
local forced, runner = kit.node(), kit.node()
local targeted = cc.TargetedAction:create(forced, cc.MoveBy:create(1, {x = 9, y = 0}))
check.truthy(rawequal(targeted:getForcedTarget(), forced), "getForcedTarget")
kit.at(targeted, runner, 1)
check.eq({forced:getPositionX(), runner:getPositionX()}, {9, 0}, "the forced node moves")
local forced2 = kit.node()
check.eq(rawequal(targeted:setForcedTarget(forced2), targeted), true, "setForcedTarget")
check.eq(rawequal(targeted:getForcedTarget(), forced2), true, "takes the new node")
check.eq(cc.TargetedAction:new():initWithTarget(nil, cc.DelayTime:create(1)), true, "no node is allowed")

-- ActionFloat: the callback has no script form; the action runs to its end
-- calling nothing.
local float = cc.ActionFloat:create(1, 0, 1, nil)
check.truthy(float ~= nil, "ActionFloat with nil as its callback")
local manager = cc.ActionManager:new()
local floatNode = kit.node()
manager:addAction(float, floatNode, false)
manager:update(0.5)
manager:update(0.5)
manager:update(0.6)
check.eq(manager:getNumberOfRunningActions(), 0, "it ran to its end")
check.eq(cc.ActionFloat:new():initWithDuration(1, 2, 3, function() end), true, "a function is not read either")

-- Camera actions store their vectors.
local camera = cc.ActionCamera:new()
check.eq(rawequal(camera:setEye(1, 2, 3), camera), true, "setEye with three numbers")
check.eq(camera:getEye(), {x = 1, y = 2, z = 3}, "getEye")
camera:setEye({x = 4, y = 5, z = 6})
camera:setUp({x = 0, y = 0, z = 1})
camera:setCenter({x = 7, y = 8, z = 9})
check.eq({camera:getEye(), camera:getUp(), camera:getCenter()},
    {{x = 4, y = 5, z = 6}, {x = 0, y = 0, z = 1}, {x = 7, y = 8, z = 9}}, "setEye with a table, setUp, setCenter")
local orbit = cc.OrbitCamera:create(2, 1, 0, 0, 90, 0, 0)
check.eq(orbit:getDuration(), 2, "OrbitCamera:create, the duration first")
check.eq(cc.OrbitCamera:new():initWithDuration(1, 1, 0, 0, 90, 0, 0), true, "OrbitCamera initWithDuration")

-- Fades keep their reverse without holding it.
local fadeIn, fadeTo = cc.FadeIn:create(1), cc.FadeTo:create(1, 100)
local before = fadeTo:getReferenceCount()
check.eq(rawequal(fadeIn:setReverseAction(fadeTo), fadeIn), true, "setReverseAction")
check.eq(fadeTo:getReferenceCount(), before, "not retained")
cc.FadeOut:create(1):setReverseAction(nil)
