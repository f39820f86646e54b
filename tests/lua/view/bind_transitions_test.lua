-- The transition classes: every creator and its result, the forms with an
-- orientation or a colour, the easing interface reached from a transition,
-- the virtual actions, refused scenes, and a transition run to its end.
local check = require "check"
local kit = require "actionkit"
local failure, member, static1, staticN, invalid = kit.failure, kit.member, kit.static1, kit.staticN, kit.invalid

local director = cc.Director:getInstance()
director:replaceScene(cc.Scene:create())
host.tick(1)
local scene = cc.Scene:create()
scene:retain()

-- Every class made by its common two-argument creator is pushed as itself and
-- holds the scene and the duration.
local common = {
    "TransitionScene", "TransitionRotoZoom", "TransitionJumpZoom", "TransitionMoveInL", "TransitionMoveInR",
    "TransitionMoveInT", "TransitionMoveInB", "TransitionSlideInL", "TransitionSlideInR", "TransitionSlideInB",
    "TransitionSlideInT", "TransitionShrinkGrow", "TransitionFlipX", "TransitionFlipY", "TransitionFlipAngular",
    "TransitionZoomFlipX", "TransitionZoomFlipY", "TransitionZoomFlipAngular", "TransitionFade",
    "TransitionCrossFade", "TransitionTurnOffTiles", "TransitionSplitCols", "TransitionSplitRows",
    "TransitionFadeTR", "TransitionFadeBL", "TransitionFadeUp", "TransitionFadeDown", "TransitionProgress",
    "TransitionProgressRadialCCW", "TransitionProgressRadialCW", "TransitionProgressHorizontal",
    "TransitionProgressVertical", "TransitionProgressInOut", "TransitionProgressOutIn",
}
for i, name in ipairs(common) do common[i] = {name, want = {"cc." .. name, 0.5, true}} end
check.cases("create(0.5, scene) results", common, function(case)
    local t = cc[case[1]]:create(0.5, scene)
    return {tolua.type(t), t:getDuration(), rawequal(t:getInScene(), scene)}
end)

-- Every class but the easing interface has new: an empty transition.
for _, case in ipairs(common) do case.want = {case.want[1], 0, nil, case.want[1]} end
check.cases("new makes an uninitialised transition", common, function(case)
    local t = cc[case[1]]:new()
    return {tolua.type(t), t:getDuration(), t:getInScene(), "cc." .. case[1]}
end)
check.eq({rawget(cc.TransitionEaseScene, "new"), rawget(cc.TransitionEaseScene, "create"),
    type(rawget(cc.TransitionEaseScene, "easeActionWithAction"))}, {nil, nil, "function"},
    "the easing interface has one function and no constructor")

-- initWithDuration on the classes that bind it.
local fresh = cc.TransitionScene:new()
check.eq({fresh:initWithDuration(2, scene), fresh:getDuration(), rawequal(fresh:getInScene(), scene)}, {true, 2, true},
    "initWithDuration holds the scene and the duration")
local tenth = cc.TransitionScene:create(0.1, scene):getDuration()
check.truthy(tenth ~= 0.1 and kit.round(tenth) == 0.1, "a duration comes back in single precision")
check.eq(cc.TransitionSceneOriented:new():initWithDuration(1, scene, 1), true, "oriented initWithDuration")
check.eq(cc.TransitionPageTurn:new():initWithDuration(1, scene, true), true, "page turn initWithDuration")
check.eq({cc.TransitionFade:new():initWithDuration(1, scene), cc.TransitionFade:new():initWithDuration(1, scene,
    {r = 255, g = 0, b = 0})}, {true, true}, "fade initWithDuration, both forms")
check.eq(tolua.type(cc.TransitionSceneOriented:create(1, scene, 0)), "cc.TransitionSceneOriented", "oriented create")
check.eq(tolua.type(cc.TransitionPageTurn:create(1, scene, false)), "cc.TransitionPageTurn", "page turn create")
local flips = {"TransitionFlipX", "TransitionFlipY", "TransitionFlipAngular", "TransitionZoomFlipX",
    "TransitionZoomFlipY", "TransitionZoomFlipAngular"}
for _, name in ipairs(flips) do
    check.eq({tolua.type(cc[name]:create(1, scene, 0)), tolua.type(cc[name]:create(1, scene, 1))},
        {"cc." .. name, "cc." .. name}, name .. ": both orientations")
end
check.eq(tolua.type(cc.TransitionFade:create(1, scene, {r = 10, g = 20, b = 30})), "cc.TransitionFade",
    "fade through a colour")

-- The running scene cannot come in again: the engine gives nil / false.
local running = director:getRunningScene()
check.eq({cc.TransitionScene:create(1, running), cc.TransitionFlipX:create(1, running),
    cc.TransitionScene:new():initWithDuration(1, running)}, {nil, nil, false}, "the running scene: nil, false")

-- The easing interface through its own class (a checked cast to the second
-- base) and through the six classes that declare it.
local move = cc.MoveBy:create(1, {x = 10, y = 0})
check.cases("easeActionWithAction", {
    {cc.TransitionEaseScene.easeActionWithAction, cc.TransitionMoveInL:create(1, scene), want = "cc.EaseOut"},
    {cc.TransitionEaseScene.easeActionWithAction, cc.TransitionMoveInB:create(1, scene), want = "cc.EaseOut"},
    {cc.TransitionEaseScene.easeActionWithAction, cc.TransitionSplitRows:create(1, scene), want = "cc.EaseInOut"},
    {cc.TransitionEaseScene.easeActionWithAction, cc.TransitionFadeUp:create(1, scene), want = "cc.MoveBy"},
    {cc.TransitionMoveInL.easeActionWithAction, cc.TransitionMoveInR:create(1, scene), want = "cc.EaseOut"},
    {cc.TransitionSlideInL.easeActionWithAction, cc.TransitionSlideInT:create(1, scene), want = "cc.EaseOut"},
    {cc.TransitionShrinkGrow.easeActionWithAction, cc.TransitionShrinkGrow:create(1, scene), want = "cc.EaseOut"},
    {cc.TransitionTurnOffTiles.easeActionWithAction, cc.TransitionTurnOffTiles:create(1, scene), want = "cc.MoveBy"},
    {cc.TransitionSplitCols.easeActionWithAction, cc.TransitionSplitCols:new(), want = "cc.EaseInOut"},
    {cc.TransitionFadeTR.easeActionWithAction, cc.TransitionFadeBL:create(1, scene), want = "cc.MoveBy"},
}, function(case) return tolua.type(case[1](case[2], move)) end)
check.eq({cc.TransitionMoveInL:create(1, scene):easeActionWithAction(nil),
    cc.TransitionFadeTR:create(1, scene):easeActionWithAction(nil)}, {}, "easing nothing gives nil")
local function wrongEase(what)
    return "invalid 'self' in function 'lua_tessera_TransitionEaseScene_easeActionWithAction': "
        .. "cc.TransitionEaseScene expected, got " .. what
end
check.cases("the easing interface refuses what does not implement it", {
    {cc.TransitionFade:create(1, scene), want = wrongEase("cc.TransitionFade")},
    {cc.TransitionScene:create(1, scene), want = wrongEase("cc.TransitionScene")},
    {cc.Node:create(), want = wrongEase("cc.Node")},
    {move, want = wrongEase("cc.MoveBy")},
    {{}, want = wrongEase("table")},
}, function(case)
    return failure(cc.TransitionEaseScene.easeActionWithAction, case[1], move)
end)
local gone = cc.TransitionMoveInL:new()
gone:retain()
gone:release()
host.tick(1)
check.eq(failure(cc.TransitionEaseScene.easeActionWithAction, gone, move),
    "invalid 'cobj' in function 'lua_tessera_TransitionEaseScene_easeActionWithAction'",
    "a transition that has gone")

-- The virtual actions: a subclass found through its Lua base runs its own.
local function movedX(action)
    local node = cc.Node:create()
    action:startWithTarget(node)
    action:update(1)
    return node:getPositionX()
end
local left = movedX(cc.TransitionSlideInL:create(1, scene):action())
local right = movedX(cc.TransitionSlideInR:create(1, scene):action())
check.eq({left > 0, right < 0, left == -right}, {true, true, true}, "slide-in action: R moves the other way")
check.eq({tolua.type(cc.TransitionSlideInB:create(1, scene):action()), tolua.type(cc.TransitionMoveInT:create(1,
    scene):action()), tolua.type(cc.TransitionSplitRows:create(1, scene):action()),
    tolua.type(cc.TransitionSplitCols:create(1, scene):action())}, {"cc.MoveBy", "cc.MoveTo", "cc.SplitRows",
    "cc.SplitCols"}, "action() of each family")
local size = {width = 4, height = 3}
check.cases("actionWithSize", {
    {"TransitionFadeTR", want = "cc.FadeOutTRTiles"}, {"TransitionFadeBL", want = "cc.FadeOutBLTiles"},
    {"TransitionFadeUp", want = "cc.FadeOutUpTiles"}, {"TransitionFadeDown", want = "cc.FadeOutDownTiles"},
}, function(case) return tolua.type(cc[case[1]]:create(1, scene):actionWithSize(size)) end)
check.eq({tolua.type(cc.TransitionPageTurn:create(1, scene, false):actionWithSize(size)),
    tolua.type(cc.TransitionPageTurn:create(1, scene, true):actionWithSize(size))}, {"cc.PageTurn3D",
    "cc.ActionInterval"}, "page turn: forwards, and backwards (a reversed action no class registers)")

-- Error texts: counts, formats, and refused scenes (nil or gone).
local deadScene = cc.Scene:new()
deadScene:retain()
deadScene:release()
host.tick(1)
check.cases("transition errors", {
    {cc.TransitionFade.create, cc.TransitionFade, 1, scene, "red", want = staticN("cc.TransitionFade:create", 3, 3)},
    {cc.TransitionFade.create, cc.TransitionFade, 1, want = staticN("cc.TransitionFade:create", 1, 3)},
    {cc.TransitionFade.create, cc.TransitionFade, 1, nil, n = 4, want = staticN("cc.TransitionFade:create", 2, 3)},
    {cc.TransitionFade.initWithDuration, cc.TransitionFade:new(), 1, scene, "red",
        want = member("cc.TransitionFade:initWithDuration", 3, 3)},
    {cc.TransitionFade.initWithDuration, cc.TransitionFade:new(), 1, nil, n = 4,
        want = member("cc.TransitionFade:initWithDuration", 2, 3)},
    {cc.TransitionPageTurn.create, cc.TransitionPageTurn, 1, scene, want = static1("cc.TransitionPageTurn:create", 2, 3)},
    {cc.TransitionPageTurn.create, cc.TransitionPageTurn, 1, scene, {},
        want = invalid("lua_tessera_TransitionPageTurn_create")},
    {cc.TransitionSceneOriented.create, cc.TransitionSceneOriented, 1, scene,
        want = static1("cc.TransitionSceneOriented:create", 2, 3)},
    {cc.TransitionFlipX.create, cc.TransitionFlipX, 1, want = staticN("cc.TransitionFlipX:create", 1, 3)},
    {cc.TransitionFlipY.create, cc.TransitionFlipY, 1, scene, 0, 0, want = staticN("cc.TransitionFlipY:create", 4, 3)},
    {cc.TransitionZoomFlipAngular.create, cc.TransitionZoomFlipAngular, 1, nil, 1,
        want = staticN("cc.TransitionZoomFlipAngular:create", 3, 3)},
    {cc.TransitionScene.create, cc.TransitionScene, 1, nil, n = 4, want = invalid("lua_tessera_TransitionScene_create")},
    {cc.TransitionScene.create, cc.TransitionScene, 1, deadScene, want = invalid("lua_tessera_TransitionScene_create")},
    {cc.TransitionScene.create, cc.TransitionScene, 1, cc.Node:create(),
        want = invalid("lua_tessera_TransitionScene_create")},
    {cc.TransitionCrossFade.create, cc.TransitionCrossFade, 1, nil, n = 4,
        want = invalid("lua_tessera_TransitionCrossFade_create")},
    {cc.TransitionProgressOutIn.create, cc.TransitionProgressOutIn, 1,
        want = static1("cc.TransitionProgressOutIn:create", 1, 2)},
    {cc.TransitionScene.initWithDuration, cc.TransitionScene:new(), 1, nil, n = 4,
        want = invalid("lua_tessera_TransitionScene_initWithDuration")},
    {cc.TransitionSceneOriented.initWithDuration, cc.TransitionSceneOriented:new(), 1, nil, 0,
        want = invalid("lua_tessera_TransitionSceneOriented_initWithDuration")},
    {cc.TransitionPageTurn.initWithDuration, cc.TransitionPageTurn:new(), 1, nil, true,
        want = invalid("lua_tessera_TransitionPageTurn_initWithDuration")},
    {cc.TransitionFade.new, cc.TransitionFade, 1, want = member("cc.TransitionFade:TransitionFade", 1, 0)},
    {cc.TransitionScene.getDuration, fresh, 1, want = member("cc.TransitionScene:getDuration", 1, 0)},
    {cc.TransitionFadeTR.actionWithSize, cc.TransitionFadeTR:new(), 4,
        want = invalid("lua_tessera_TransitionFadeTR_actionWithSize")},
    {cc.TransitionMoveInL.easeActionWithAction, cc.TransitionMoveInL:new(),
        want = member("cc.TransitionMoveInL:easeActionWithAction", 0, 1)},
    {cc.TransitionEaseScene.easeActionWithAction, cc.TransitionMoveInL:new(), cc.Node:create(),
        want = invalid("lua_tessera_TransitionEaseScene_easeActionWithAction")},
}, function(case)
    return failure(case[1], unpack(case, 2, case.n or table.maxn(case)))
end)

-- A transition the script made runs to its end and hands over its scene.
director:replaceScene(cc.TransitionFade:create(0.1, scene, {r = 0, g = 0, b = 255}))
host.tick(30)
check.truthy(rawequal(director:getRunningScene(), scene), "the fade handed over the scene")
local second = cc.Scene:create()
director:replaceScene(cc.TransitionFlipX:create(0.1, second))
host.tick(30)
check.truthy(rawequal(director:getRunningScene(), second), "the flip handed over the scene")
-- Made by new and never initialised: the Director runs it without a crash.
local empty = cc.TransitionCrossFade:new()
director:replaceScene(empty)
host.tick(5)
check.truthy(director:getRunningScene() ~= nil, "an empty transition runs and ends")
scene:release()
