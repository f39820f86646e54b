-- The smallest complete game, written as a game script would be and played
-- headless: a layer with a score label and a player sprite moved by touches,
-- coins dropped by a script timer and moved by actions, collisions in an
-- update handler, and a menu item that restarts the round in a new scene.
local check = require "check"

local director = cc.Director:getInstance()
local scheduler = director:getScheduler()

-- ---- the game ----
local COLUMNS = {480, 200, 760, 480}
local round

local function overlaps(a, b)
    return a.x < b.x + b.width and b.x < a.x + a.width and a.y < b.y + b.height and b.y < a.y + a.height
end

local function startRound()
    local state = {score = 0, dropped = 0, coins = {}, caught = 0, landed = 0}
    local scene = cc.Scene:create()
    local layer = cc.Layer:create()
    scene:addChild(layer)
    state.scene, state.layer = scene, layer

    state.label = cc.Label:createWithSystemFont("Score: 0", "sans", 24)
    state.label:setPosition(480, 610)
    layer:addChild(state.label)

    local player = cc.Sprite:new()
    player:setContentSize(40, 40)
    player:setPosition(480, 60)
    layer:addChild(player)
    state.player = player

    -- Any touch claims and drags the player along the bottom.
    layer:registerScriptTouchHandler(function(event, x)
        if event == "began" then return true end
        if event == "moved" then player:setPositionX(x) end
    end)
    layer:setTouchEnabled(true)

    -- A coin every half second, falling for a second; one that reaches the
    -- ground is taken away by its call-func.
    state.timer = scheduler:scheduleScriptFunc(function()
        state.dropped = state.dropped + 1
        local x = COLUMNS[(state.dropped - 1) % #COLUMNS + 1]
        local coin = cc.Node:create()
        coin:setContentSize(20, 20)
        coin:setAnchorPoint(0.5, 0.5)
        coin:setPosition(x, 640)
        layer:addChild(coin)
        state.coins[coin] = true
        coin:runAction(cc.Sequence:create(cc.MoveTo:create(1, {x = x, y = 0}), cc.CallFunc:create(function(target)
            state.coins[target] = nil
            state.landed = state.landed + 1
            target:removeFromParent()
        end)))
    end, 0.5, false)

    -- Collisions once a frame.
    layer:scheduleUpdateWithPriorityLua(function()
        local box = player:getBoundingBox()
        for coin in pairs(state.coins) do
            if overlaps(box, coin:getBoundingBox()) then
                state.coins[coin] = nil
                coin:stopAllActions()
                coin:removeFromParent()
                state.score = state.score + 1
                state.label:setString("Score: " .. state.score)
            end
        end
    end, 0)

    -- Restart: a new round in a new scene; the old timer goes with its scene.
    local restart = cc.MenuItemSprite:create(cc.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, 80, 40),
        cc.LayerColor:create({r = 128, g = 128, b = 128, a = 255}, 80, 40))
    restart:registerScriptTapHandler(function() startRound() end)
    local menu = cc.Menu:create(restart)
    menu:setPosition(900, 600)
    layer:addChild(menu)
    scene:registerScriptHandler(function(event)
        if event == "exit" then state.left = true end
        if event == "cleanup" then scheduler:unscheduleScriptEntry(state.timer) end
    end)

    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    round = state
end

-- ---- playing it ----
local function frames(count) host.tick(count, 1 / 60) end

startRound()
local first = round
frames(100)
check.eq({first.score, first.label:getString()}, {1, "Score: 1"}, "the first coin falls on the player")

-- Dragged under the second coin (x 200) before it arrives.
host.touch("began", {1, 480, 580})
host.touch("moved", {1, 200, 580})
host.touch("ended", {1, 200, 580})
check.eq(math.floor(first.player:getPositionX() + 0.5), 200, "the player follows the touch")
frames(30)
check.eq(first.score, 2, "the second coin caught")

-- The third (x 760) and fourth (x 480) miss and land.
frames(60)
check.eq({first.score, first.landed >= 2, first.label:getString()}, {2, true, "Score: 2"}, "missed coins land")
local alive = 0
for coin in pairs(first.coins) do
    alive = alive + 1
    check.eq(coin:getParent() == first.layer, true, "a falling coin is on the layer")
end
check.eq(first.layer:getChildrenCount(), 3 + alive, "label, player, menu and the coins still falling")

-- Restart through the menu item at the top right (view y 40).
local log = host.capture(function()
    host.touch("began", {2, 900, 40})
    host.touch("ended", {2, 900, 40})
    frames(2)
end)
check.truthy(round ~= first, "a new round")
check.eq(director:getRunningScene() == round.scene, true, "its scene runs")
check.eq({round.score, round.label:getString()}, {0, "Score: 0"}, "the score starts again")
check.truthy(log:find("[LUA] DEL script schedule", 1, true), "the old round's timer is gone: " .. log)
check.eq(first.left, true, "the old scene left")

-- The new round plays: its layer gets the touches, its timer the coins.
host.touch("began", {3, 480, 580})
host.touch("moved", {3, 300, 580})
host.touch("ended", {3, 300, 580})
check.eq(math.floor(round.player:getPositionX() + 0.5), 300, "the new player follows touches")
frames(70)
check.eq({round.dropped, first.dropped > 0}, {2, true}, "coins fall in the new round")
