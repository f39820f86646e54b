-- cc.DrawPrimitives inside a GLNode draw handler, checked by reading the
-- pixels back in the handler: colours, filled shapes, points, curves, and the
-- argument errors and refusals.
local check = require "check"

local RGBA, UNSIGNED_BYTE = 0x1908, 0x1401
local D = cc.DrawPrimitives

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick()

local function errorOf(fn, ...)
    local ok, message = pcall(fn, ...)
    return ok and "no error" or message
end

local function pixel(x, y) return gl.readPixels(x, y, 1, 1, RGBA, UNSIGNED_BYTE, 4) end

-- Runs draw inside one frame's handler and returns what it returned.
local node = cc.GLNode:create()
scene:addChild(node)
local function inFrame(draw)
    local result
    node:registerScriptDrawHandler(function() result = {draw()} end)
    host.tick(1)
    node:unregisterScriptDrawHandler()
    return unpack(result or {})
end

-- The 16 functions.
local count = 0
for _, value in pairs(D) do
    if type(value) == "function" then count = count + 1 end
end
check.eq(count, 16, "sixteen functions")

-- Filled shapes use their own colour and leave the draw colour alone.
local rect, poly, point, after = inFrame(function()
    D.drawColor4B(255, 0, 0, 255)
    D.drawSolidRect({x = 100, y = 100}, {x = 200, y = 200}, {r = 0, g = 1, b = 0, a = 1})
    D.drawSolidPoly({{x = 300, y = 100}, {x = 400, y = 100}, {x = 400, y = 200}, {x = 300, y = 200}}, 4,
        {r = 0, g = 0, b = 1, a = 1})
    D.setPointSize(12)
    D.drawPoint({x = 500, y = 150})
    D.drawColor4F(1, 1, 0, 1)
    D.drawSolidCircle({x = 700, y = 150}, 40, 0, 32)
    return pixel(150, 150), pixel(350, 150), pixel(500, 150), pixel(700, 150)
end)
check.eq(rect, {0, 255, 0, 255}, "a solid rectangle in its colour")
check.eq(poly, {0, 0, 255, 255}, "a solid polygon in its colour")
check.eq(point, {255, 0, 0, 255}, "a point in the draw colour, which they left red")
check.eq(after, {255, 255, 0, 255}, "a solid circle in the float colour")

-- Outlines, curves and splines draw where they run.
local line, square, circle, quad, cubic, spline, cardinal = inFrame(function()
    D.drawColor4B(255, 255, 255, 255)
    D.drawLine({x = 10, y = 300}, {x = 110, y = 300})
    D.drawRect({x = 200, y = 300}, {x = 300, y = 400})
    D.drawCircle({x = 500, y = 350}, 50, 0, 64, false)
    D.drawCircle({x = 500, y = 350}, 50, 0, 64, true, 2, 1)
    D.drawQuadBezier({x = 10, y = 500}, {x = 60, y = 500}, {x = 110, y = 500}, 10)
    D.drawCubicBezier({x = 200, y = 500}, {x = 250, y = 500}, {x = 260, y = 500}, {x = 300, y = 500}, 10)
    D.drawCatmullRom({{x = 400, y = 500}, {x = 450, y = 500}, {x = 500, y = 500}}, 10)
    D.drawCardinalSpline({{x = 600, y = 500}, {x = 650, y = 500}, {x = 700, y = 500}}, 0.5, 10)
    local function lit(x, y)
        for dy = -1, 1 do
            if pixel(x, y + dy)[1] > 0 then return true end
        end
        return false
    end
    return lit(60, 300), lit(250, 300), lit(450, 350), lit(60, 500), lit(250, 500), lit(450, 500), lit(650, 500)
end)
check.eq({line, square, circle, quad, cubic, spline, cardinal}, {true, true, true, true, true, true, true},
    "line, rectangle, circle with scales, both Beziers, both splines")

-- A missing y is 0; counts of 0 and empty arrays draw nothing.
local zeroY, nothing = inFrame(function()
    D.drawColor4B(0, 255, 255, 255)
    D.drawSolidRect({x = 800}, {x = 900, y = 40}, {r = 0, g = 1, b = 1, a = 1})
    D.drawPoints({"not a point"}, 0)
    D.drawCatmullRom({}, 10)
    D.drawPoly({{x = 10, y = 10}, {x = 20, y = 20}}, 2, false)
    return pixel(850, 20), pixel(850, 60)
end)
check.eq({zeroY[2], nothing[2]}, {255, 0}, "from y 0 up to 40")

-- Drawing leaves no vertex array pointing at memory that is gone: a draw
-- right after it has nothing to refuse.
local refused = inFrame(function()
    D.drawPoint({x = 5, y = 5})
    D.drawPoly({{x = 10, y = 10}, {x = 20, y = 20}, {x = 30, y = 10}}, 3, true)
    return errorOf(gl.drawArrays, 4, 0, 3)
end)
check.eq(refused, "no error", "no stale client array after drawing")

-- Argument errors and refusals.
check.cases("errors", {
    {D.drawPoints, {{{x = 1, y = 1}, 5, {x = 2, y = 2}}, 3}, want = "error in function 'drawPoints'."},
    {D.drawPoints, {{{x = 1, y = 1}}, 2}, want = "error in function 'drawPoints'."},
    {D.drawPoly, {{}, 3, "yes"}, want = "error in function 'ccDrawPoly'."},
    {D.drawPoint, {{x = 1, y = 1}, 2}, want = "error in function 'drawPoint'."},
    {D.drawCircle, {{x = 1, y = 1}, 1, 0, 8}, want = "error in function 'drawCircle'."},
    {D.drawSolidCircle, {{x = 1, y = 1}, 1, 0, 8, 1, 1, 1}, want = "error in function 'drawSolidCircle'."},
    {D.drawColor4B, {1, 2, 3}, want = "error in function 'drawColor4B'."},
    {D.drawColor4F, {1, 2, 3, "a"}, want = "error in function 'drawColor4F'."},
    {D.setPointSize, {}, want = "error in function 'setPointSize'."},
    {D.drawCardinalSpline, {{}, 0.5}, want = "error in function 'drawCardinalSpline'."},
    {D.drawCatmullRom, {{}, 1, 1}, want = "error in function 'drawCatmullRom'."},
    {D.drawQuadBezier, {{}, {}, {}}, want = "error in function 'drawQuadBezier'."},
    {D.drawCubicBezier, {{}, {}, {}, {}}, want = "error in function 'drawCubicBezier'."},
    {D.drawSolidPoly, {{}, 1}, want = "error in function 'drawSolidPoly'."},
    {D.drawSolidRect, {{}, {}}, want = "error in function 'drawSolidRect'."},
    {D.drawRect, {{}}, want = "error in function 'drawRect'."},
    {D.drawLine, {{}, 1}, want = "error in function 'drawLine'."},
}, function(case)
    local message = errorOf(case[1], unpack(case[2]))
    return message:sub(1, #case.want) == case.want and case.want or message
end)
local log = host.capture(function() D.drawPoints({}, 2 ^ 30) end)
check.truthy(log:find("exceed the limit", 1, true), "a count beyond the limit is refused before any allocation: " .. log)
D.drawColor4B(255, 255, 255, 255)
D.setPointSize(1)
