-- GLNode and its script draw handler: the transform table and flags, handler
-- replacement, nodes not drawn, the kmGL matrix globals, and what the engine
-- puts back after a handler (matrix stacks, pixel storage, attribute arrays).
local check = require "check"

local GL_ARRAY_BUFFER, GL_PACK_ALIGNMENT, GL_RGB, GL_UNSIGNED_BYTE = 0x8892, 0x0D05, 0x1907, 0x1401
local MODELVIEW = 0

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick()

local function errorOf(fn, ...)
    local ok, message = pcall(fn, ...)
    return ok and "no error" or message
end

local function starts(text, prefix) return text:sub(1, #prefix) == prefix end

-- The handler gets a new table of the 16 elements and the flags.
local node = cc.GLNode:create()
check.eq(tolua.type(node), "cc.GLNode", "a GL node")
node:setPosition(100, 50)
scene:addChild(node)
local calls = {}
node:registerScriptDrawHandler(function(transform, flags, extra)
    calls[#calls + 1] = {transform = transform, flags = flags, extra = extra}
end)
host.tick(2)
check.eq(#calls, 2, "called once a frame")
local first = calls[1].transform
local numbers = 0
for i = 1, 16 do
    if type(first[i]) == "number" then numbers = numbers + 1 end
end
check.eq({numbers, first[13], first[14], first[15], first[16]}, {16, 100, 50, 0, 1}, "16 numbers, the translation at 13 to 15")
check.eq({type(calls[1].flags), calls[1].extra}, {"number", nil}, "the flags, nothing more")
check.truthy(calls[1].transform ~= calls[2].transform, "a new table every call")

-- Registering again releases the first function; not drawn, not called.
local before = host.live()
local second = 0
node:registerScriptDrawHandler(function() second = second + 1 end)
check.eq(host.live(), before, "the first id released")
calls = {}
host.tick(1)
check.eq({#calls, second}, {0, 1}, "only the second function")
node:setVisible(false)
host.tick(1)
check.eq(second, 1, "an invisible node is not drawn")
node:setVisible(true)
node:unregisterScriptDrawHandler()
check.eq(host.live(), before - 1, "unregistered: released")
host.tick(1)
check.eq(second, 1, "no handler: the command does nothing")

-- Errors of the class functions.
check.cases("class errors", {
    {cc.GLNode.create, {cc.GLNode, 1}, want = "error in function 'create'."},
    {cc.GLNode.create, {node}, want = "error in function 'create'."},
    {node.setShaderProgram, {node, cc.Node:create()}, want = "error in function 'setShaderProgram'."},
    {node.registerScriptDrawHandler, {node, nil}, want = "error in function 'registerScriptDrawHandler'."},
    {node.registerScriptDrawHandler, {node, print, 1}, want = "error in function 'registerScriptDrawHandler'."},
    {node.unregisterScriptDrawHandler, {node, 1}, want = "error in function 'unregisterScriptDrawHandler'."},
    {node.registerScriptDrawHandler, {cc.Node:create(), print}, want = "error in function 'registerScriptDrawHandler'."},
}, function(case)
    local message = errorOf(case[1], unpack(case[2]))
    return starts(message, case.want) and case.want or message
end)

-- kmGL: load, translate, push and pop on the Director's model-view stack.
local function top() return director:getMatrix(MODELVIEW) end
local saved = top()
kmGLPushMatrix()
kmGLLoadMatrix({})
check.eq({top()[1], top()[6], top()[13]}, {1, 1, 0}, "an empty table loads the identity")
kmGLLoadMatrix({2})
check.eq({top()[1], top()[6]}, {2, 1}, "one element: the rest stays the identity")
kmGLTranslatef(3, 4, 5)
check.eq({top()[13], top()[14], top()[15]}, {6, 4, 5}, "translated (scaled by the first column)")
local message = errorOf(kmGLLoadMatrix, {1, "two"})
check.truthy(starts(message, "error in function 'kmGLLoadMatrix'."), "a string element: " .. message)
check.eq(top()[13], 6, "and the stack is unchanged")
check.truthy(errorOf(kmGLLoadMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 9}):find("16 elements", 1, true),
    "more than 16 elements are refused")
check.truthy(starts(errorOf(kmGLTranslatef, 1, 2), "error in function 'kmGLTranslatef'."), "two numbers")
check.truthy(starts(errorOf(kmGLPushMatrix, 1), "error in function 'kmGLPushMatrix'."), "push takes nothing")
kmGLPopMatrix()
check.eq(top()[13], saved[13], "popped back")
check.truthy(errorOf(kmGLPopMatrix):find("no matrix pushed", 1, true), "the base entry is never popped")

-- What a handler changes is put back after it; pops stop at the depth it got.
local painter = cc.GLNode:create()
scene:addChild(painter)
local inside = {}
painter:registerScriptDrawHandler(function(transform)
    inside.pop = errorOf(kmGLPopMatrix)
    kmGLPushMatrix()
    kmGLPushMatrix()
    kmGLTranslatef(500, 0, 0)
    kmGLLoadMatrix({9})
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1)
    local buffer = gl._createBuffer()
    gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
    gl.enableVertexAttribArray(5)
    inside.buffer = buffer
end)
host.tick(1)
painter:unregisterScriptDrawHandler()
check.truthy(inside.pop:find("no matrix pushed", 1, true), "a handler cannot pop what it was given")
check.truthy(errorOf(kmGLPopMatrix):find("no matrix pushed", 1, true), "the pushes were taken back")
check.eq(top()[1], saved[1], "the loaded matrix too")
-- Three pixels of RGB take 9 bytes a row: 21 for two rows at alignment 4.
check.truthy(errorOf(gl.readPixels, 0, 0, 3, 2, GL_RGB, GL_UNSIGNED_BYTE, 18):find("takes 21", 1, true),
    "the pack alignment is back to 4")
check.eq(errorOf(gl.drawArrays, 4, 0, 0), "no error", "the attribute array it enabled is off again")
gl._deleteBuffer(inside.buffer)
