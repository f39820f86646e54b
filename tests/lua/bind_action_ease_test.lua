-- The ease action classes: every creator and constructor, the defaults of the
-- elastic family, nil and wrong inner actions, the bases' functions, the
-- type-only bounce class and the inner action's identity.
local check = require "check"
local kit = require "actionkit"
local failure, member, static1, invalid = kit.failure, kit.member, kit.static1, kit.invalid

local curves = {
    "EaseExponentialIn", "EaseExponentialOut", "EaseExponentialInOut", "EaseSineIn", "EaseSineOut", "EaseSineInOut",
    "EaseBounceIn", "EaseBounceOut", "EaseBounceInOut", "EaseBackIn", "EaseBackOut", "EaseBackInOut",
    "EaseQuadraticActionIn", "EaseQuadraticActionOut", "EaseQuadraticActionInOut", "EaseQuarticActionIn",
    "EaseQuarticActionOut", "EaseQuarticActionInOut", "EaseQuinticActionIn", "EaseQuinticActionOut",
    "EaseQuinticActionInOut", "EaseCircleActionIn", "EaseCircleActionOut", "EaseCircleActionInOut",
    "EaseCubicActionIn", "EaseCubicActionOut", "EaseCubicActionInOut", "EaseBezierAction",
}
local rates = {"EaseIn", "EaseOut", "EaseInOut"}
local elastics = {"EaseElasticIn", "EaseElasticOut", "EaseElasticInOut"}

-- Every family: create gives its own class around the same inner action; new
-- makes one with no inner action; the arity texts name the class.
local function families(name, extra, base, expected)
    local class = cc[name]
    local inner = cc.MoveBy:create(1, {x = 10, y = 0})
    local args = {inner, unpack(extra)}
    local eased = class:create(unpack(args))
    check.eq(host.luatype(eased), "cc." .. name, name .. ":create pushes its own class")
    check.truthy(rawequal(eased:getInnerAction(), inner), name .. ": getInnerAction gives the action passed")
    check.truthy(kit.isA(eased, base), name .. " derives from " .. base)
    check.eq(eased:getDuration(), 1, name .. " takes the inner duration")
    local made = class:new()
    check.eq({host.luatype(made), made:getInnerAction()}, {"cc." .. name, nil}, name .. ":new")
    check.eq(failure(class.new, class, 1), member("cc." .. name .. ":" .. name, 1, 0), name .. " new arity")
    check.eq(failure(class.create, class), static1("cc." .. name .. ":create", 0, expected), name .. " create arity")
    check.eq(failure(class.create, class, cc.Node:create(), unpack(extra)), invalid("lua_tessera_" .. name .. "_create"),
        name .. " with a node")
    local log = host.capture(function() check.eq(class:create(nil, unpack(extra)), nil, name .. " of nil") end)
    check.eq(log, "Warning: cc." .. name .. ":create argument 2 is invalid native object(nullptr)\n", name .. " warns")
end
for _, name in ipairs(curves) do families(name, {}, "cc.ActionEase", 1) end
for _, name in ipairs(rates) do families(name, {2}, "cc.EaseRateAction", 2) end
-- the period may be left out
for _, name in ipairs(elastics) do families(name, {0.5}, "cc.EaseElastic", 1) end

-- The bounce curves derive from ActionEase, not from the type-only class.
check.truthy(type(cc.EaseBounce) == "table", "cc.EaseBounce is registered")
check.eq(kit.isA(cc.EaseBounceIn:create(cc.DelayTime:create(1)), "cc.EaseBounce"), false, "an EaseBounceIn is no EaseBounce")
local own = 0
for key in pairs(cc.EaseBounce) do
    if type(key) == "string" and type(rawget(cc.EaseBounce, key)) == "function" and not key:find("^[_.]") then
        own = own + 1
    end
end
check.eq(own, 0, "EaseBounce has no function of its own")

-- Defaults and the bases' functions.
local move = cc.MoveTo:create(2, {x = 5, y = 5})
check.eq(kit.round(cc.EaseElasticIn:create(move):getPeriod()), 0.3, "the elastic period defaults to 0.3")
check.eq(cc.EaseElasticOut:create(move):getPeriod(), cc.EaseElasticOut:create(move, 0.3):getPeriod(),
    "the same as 0.3 given")
check.eq(static1("cc.EaseIn:create", 1, 2), failure(cc.EaseIn.create, cc.EaseIn, move), "the rate has no default")
local elastic = cc.EaseElasticInOut:new()
check.eq(elastic:initWithAction(move), true, "EaseElastic initWithAction with the default period")
check.eq(kit.round(elastic:getPeriod()), 0.3, "0.3")
check.eq({elastic:initWithAction(move, 0.7), kit.round(elastic:getPeriod())}, {true, 0.7}, "and with one")
check.eq(rawequal(elastic:setPeriod(1.5), elastic), true, "setPeriod returns the action")
check.eq(elastic:getPeriod(), 1.5, "getPeriod")
check.eq(failure(elastic.initWithAction, elastic), member("cc.EaseElastic:initWithAction", 0, 1), "initWithAction arity")

local easeIn = cc.EaseIn:create(move, 3)
check.eq(easeIn:getRate(), 3, "getRate through the Lua base")
check.eq(rawequal(easeIn:setRate(2), easeIn), true, "setRate returns the object")
check.eq(easeIn:getRate(), 2, "and stores the rate")
local rate = cc.EaseRateAction:create(move, 4)
check.eq({host.luatype(rate), rate:getRate()}, {"cc.EaseRateAction", 4}, "EaseRateAction:create")
check.eq(cc.EaseRateAction:create(nil, 4) == nil, true, "of nil")
check.eq(cc.EaseIn:new():initWithAction(move, 5), true, "EaseRateAction initWithAction")
check.eq(failure(easeIn.initWithAction, easeIn, move), member("cc.EaseRateAction:initWithAction", 1, 2), "with no rate")

local plain = cc.EaseSineIn:new()
check.eq(plain:initWithAction(move), true, "ActionEase initWithAction")
check.truthy(rawequal(plain:getInnerAction(), move), "and its inner action")
local log = host.capture(function() check.eq(plain:initWithAction(nil), false, "of nil") end)
check.eq(log, "Warning: cc.ActionEase:initWithAction argument 2 is invalid native object(nullptr)\n", "warned")
check.truthy(rawequal(plain:getInnerAction(), move), "the inner action kept")
check.eq(failure(plain.initWithAction, plain, cc.Show:create()), invalid("lua_tessera_ActionEase_initWithAction"),
    "an instant action is no interval action")

local bezier = cc.EaseBezierAction:create(move)
check.eq(rawequal(bezier:setBezierParamer(0, 0.5, 0.5, 1), bezier), true, "setBezierParamer returns the action")
check.eq(failure(bezier.setBezierParamer, bezier, 0, 1, 2), member("cc.EaseBezierAction:setBezierParamer", 3, 4),
    "four control values")

-- The curves reach the node: EaseIn of rate 2 at half time is a quarter of the way.
local node = kit.node()
kit.at(cc.EaseIn:create(cc.MoveBy:create(1, {x = 100, y = 0}), 2), node, 0.5)
check.eq(node:getPositionX(), 25, "EaseIn rate 2 at 0.5")
kit.at(cc.EaseElasticIn:create(cc.MoveBy:create(1, {x = 100, y = 0})), node, 1)
check.eq(node:getPositionX(), 125, "an elastic curve ends at its end")
