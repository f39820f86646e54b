-- Hand-written draw-node primitives over point lists and splines, the
-- two-number "setBlendFunc" of the blending nodes, the shader program's
-- setters and queries, vertex attribute pointers and texture parameters.
local check = require "check"

local failure = check.failure
local function count(...) return select("#", ...) end

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:setClearColor({r = 0, g = 0, b = 0, a = 1})
director:setDirtyDrawEnable(false)
director:runWithScene(scene)
local red = {r = 1, g = 0, b = 0, a = 1}
local green = {r = 0, g = 1, b = 0, a = 1}
local function pixel(x, y)
    host.tick(1)
    return {host.pixel(x, y)}
end

local shapes = cc.DrawNode:create()
scene:addChild(shapes)
local square = {{x = 100, y = 100}, {x = 140, y = 100}, {x = 140, y = 140}, {x = 100, y = 140}}
check.eq(count(shapes:drawSolidPoly(square, 4, red)), 0, "drawSolidPoly returns nothing")
check.eq(pixel(120, 120), {255, 0, 0, 255}, "drawSolidPoly draws")
shapes:clear()
check.eq(count(shapes:drawSolidPoly({square[1], square[2]}, 3, red)), 0, "a table shorter than the count")
check.eq(pixel(120, 120), {0, 0, 0, 255}, "draws nothing")
shapes:drawSolidPoly({square[1], 5, square[3]}, 3, red)
shapes:drawSolidPoly(square, 4, "red")
check.eq(pixel(120, 120), {0, 0, 0, 255}, "a point or colour that does not convert draws nothing")
shapes:drawPolygon(square, 4, green, 0, green)
check.eq(pixel(120, 120), {0, 255, 0, 255}, "drawPolygon")
shapes:clear()
-- The count is held to the table: a huge one allocates and reads no more than the table holds.
shapes:drawPolygon(square, 1e12, red, 0, red)
check.eq(pixel(120, 120), {255, 0, 0, 255}, "drawPolygon with a count past the table draws the table")
shapes:clear()
shapes:drawPoly(square, 4, true, green)
check.eq(pixel(100, 120), {0, 255, 0, 255}, "drawPoly draws the outline")
check.eq(pixel(120, 120), {0, 0, 0, 255}, "not the inside")
shapes:clear()
shapes:drawPoints({{x = 50, y = 50}}, 1, 9, red)
check.eq(pixel(53, 53), {255, 0, 0, 255}, "drawPoints with a size: a big point")
shapes:clear()
shapes:drawPoints({{x = 50, y = 50}}, 1, red)
check.eq(pixel(53, 53), {0, 0, 0, 255}, "without one: the default size")
shapes:clear()
local path = {{x = 10, y = 200}, {x = 60, y = 200}, {x = 110, y = 200}}
shapes:drawCardinalSpline(path, 0.5, 20, red)
shapes:drawCatmullRom(path, 20, red)
check.eq(pixel(60, 200), {255, 0, 0, 255}, "the splines draw")
shapes:clear()
check.truthy(host.capture(shapes.drawCardinalSpline, shapes, path, 0.5, 4294967295, red):find("exceed the limit", 1, true),
    "a spline's segment count past the limit is refused with a log line")
check.truthy(host.capture(shapes.drawCatmullRom, shapes, path, 4294967295, red):find("exceed the limit", 1, true),
    "for both splines")
check.eq(count(shapes:drawCatmullRom({}, 5, red)), 0, "an empty spline draws nothing")
check.eq(pixel(60, 200), {0, 0, 0, 255}, "nothing drawn")
check.cases("draw node errors", {
    {shapes.drawPolygon, {shapes, square, 4, red, 0}, want = "cc.DrawNode:drawPolygon has wrong number of arguments: 4, was expecting 5\n"},
    {shapes.drawPolygon, {shapes, square, 0, red, 0, red}, want = "cc.DrawNode:drawPolygon has wrong number of arguments: 5, was expecting 5\n"},
    {shapes.drawPolygon, {shapes, {}, 3, red, 0, red}, want = "cc.DrawNode:drawPolygon has wrong number of arguments: 5, was expecting 5\n"},
    {shapes.drawSolidPoly, {shapes, square, 0, red}, want = "cc.DrawNode:drawSolidPoly has wrong number of arguments: 3, was expecting 3 \n"},
    {shapes.drawSolidPoly, {shapes, square, "x", red}, want = "cc.DrawNode:drawSolidPoly has wrong number of arguments: 3, was expecting 3 \n"},
    {shapes.drawPoly, {shapes, square, 4, true}, want = "cc.DrawNode:drawPoly has wrong number of arguments: 3, was expecting 4 \n"},
    {shapes.drawPoints, {shapes, square, 4}, want = "cc.DrawNode:drawPoints has wrong number of arguments: 2, was expecting 3 \n"},
    {shapes.drawPoints, {shapes, square, 4, 1, red, 5}, want = "cc.DrawNode:drawPoints has wrong number of arguments: 5, was expecting 3 \n"},
    {shapes.drawCardinalSpline, {shapes, path, 1, 2}, want = "cc.DrawNode:drawCardinalSpline has wrong number of arguments: 3, was expecting 4 \n"},
    {shapes.drawCatmullRom, {shapes, path}, want = "cc.DrawNode:drawCatmullRom has wrong number of arguments: 1, was expecting 3 \n"},
}, function(case) return failure(case[1], unpack(case[2])) end)

-- ---- two-number blend functions ----
local sprite = cc.Sprite:create(host.png("blend.png", 2, 2, 255, 255, 255, 255))
local line = host.capture(sprite.setBlendFunc, sprite, 1, 771)
check.eq(line, "setBlendFunc of cc.Sprite will deprecate two int parameter form,please pass a table like " ..
    "{src = xx, dst = xx} as a parameter\n", "the two-number form logs its line")
check.eq(sprite:getBlendFunc(), {src = 1, dst = 771}, "and sets the pair")
check.eq(count(sprite:setBlendFunc(0, 1)), 0, "it returns nothing")
check.truthy(rawequal(sprite:setBlendFunc({src = 770, dst = 771}), sprite), "the table form returns the sprite")
check.eq(sprite:getBlendFunc(), {src = 770, dst = 771}, "and sets the pair")
check.eq(count(sprite:setBlendFunc("x", 1)), 0, "a number that does not convert: nothing")
check.eq(sprite:getBlendFunc(), {src = 770, dst = 771}, "the pair unchanged")
check.eq(failure(sprite.setBlendFunc, sprite), "cc.Sprite:setBlendFunc has wrong number of arguments: 0, was expecting 1 \n",
    "other counts: the table form's own error")
local blenders = {
    {"cc.DrawNode", cc.DrawNode:create()}, {"cc.LayerColor", cc.LayerColor:create()},
    {"cc.SpriteBatchNode", cc.SpriteBatchNode:create("blend.png")},
    {"cc.MotionStreak", cc.MotionStreak:create(1, 1, 4, {r = 255, g = 255, b = 255}, "blend.png")},
    {"cc.ParticleBatchNode", cc.ParticleBatchNode:create("blend.png")},
    {"cc.ParticleSystem", cc.ParticleSystemQuad:createWithTotalParticles(4)},
    {"cc.AtlasNode", cc.AtlasNode:create("blend.png", 1, 1, 1)},
}
for _, case in ipairs(blenders) do
    local name, node = case[1], case[2]
    local out = host.capture(node.setBlendFunc, node, 0, 769)
    check.truthy(out:find("setBlendFunc of " .. name .. " will deprecate", 1, true), name .. " logs: " .. out)
    check.eq(node:getBlendFunc(), {src = 0, dst = 769}, name .. " takes two numbers")
    node:setBlendFunc({src = 1, dst = 0})
    check.eq(node:getBlendFunc(), {src = 1, dst = 0}, name .. " takes a table")
end

-- ---- vertex attribute pointers ----
local state = cc.GLProgramState:getOrCreateWithGLProgramName("ShaderPositionTextureColor")
local refused = host.capture(state.setVertexAttribPointer, state, "a_position", 2, 5126, false, 0, 1234)
check.truthy(refused:find("needs a bound array buffer", 1, true), "no bound buffer: refused with a line: " .. refused)
check.eq(count(state:setVertexAttribPointer("a_position", 2, 5126, false, 0, 1234)), 0, "and no results")
check.eq(count(state:setVertexAttribPointer("a_position", "x", 5126, false, 0, 0)), 0, "a failed conversion: no results")
check.eq(failure(state.setVertexAttribPointer, state, "a", 2),
    "cc.GLProgramState:setVertexAttribPointer has wrong number of arguments: 2, was expecting 6 \n", "count error")
if gl and gl.createBuffer then
    local buffer = gl.createBuffer()
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer)
    check.truthy(rawequal(state:setVertexAttribPointer("a_position", 2, 5126, false, 8, 0), state),
        "with a bound buffer the offset is taken: the state returned")
    gl.bindBuffer(gl.ARRAY_BUFFER, 0)
end

-- ---- texture parameters ----
local texture = sprite:getTexture()
check.eq(count(texture:setTexParameters(9728, 9728, 33071, 33071)), 0, "setTexParameters returns nothing")
check.eq(count(texture:setTexParameters(-1, 1e300, 0 / 0, "x")), 0, "odd numbers are held, never converted out of range")
check.eq(failure(texture.setTexParameters, texture, 1),
    "'setTexParameters' function of Texture2D wrong number of arguments: 1, was expecting 4\n", "count error")

-- ---- shader programs (when the class is bound) ----
if cc.GLProgram then
    host.write("m.vert", "attribute vec4 a_position; uniform mat4 u_m; uniform ivec2 u_i; uniform vec3 u_v;\n" ..
        "void main() { gl_Position = u_m * a_position + vec4(u_v, float(u_i.x)); }\n")
    host.write("m.frag", "void main() { gl_FragColor = vec4(1.0); }\n")
    local program = cc.GLProgram:create("m.vert", "m.frag")
    check.eq(tolua.type(program), "cc.GLProgram", "create from files")
    check.truthy(program:getProgram() > 0, "a GL program object")
    program:link()
    program:updateUniforms()
    check.eq(program:getUniform("u_nothing"), nil, "a uniform the program lacks: nil")
    check.eq(count(program:getUniform(5)), 0, "a name that is not a string: no results")
    local u = program:getUniform("u_v")
    check.truthy(u and u.location >= 0, "getUniform of u_v")
    program:use()
    program:setUniformLocationF32(u.location, 1, 2, 3)
    check.truthy(rawequal(program:setUniformLocationWith2iv(program:getUniform("u_i").location, {3, 4}, 1), program),
        "setUniformLocationWith2iv returns the program")
    check.truthy(rawequal(program:setUniformLocationWithMatrix4fv(program:getUniform("u_m").location, {1}, 2), program),
        "matrix count 2 from a short table (the rest 0)")
    check.eq(failure(program.setUniformLocationWithMatrix4fv, program, 0, {}, 4294967295),
        "Allocate matrixArry in the lua_tessera_GLProgram_setUniformLocationWithMatrix4fv failed!", "a huge count is refused")
    check.eq(failure(program.setUniformLocationWith3iv, program, 0, {}, 1e9),
        "Allocate intArray in the lua_tessera_GLProgram_setUniformLocationWith3iv failed!", "for vectors too")
    check.eq(failure(program.setUniformLocationWith2iv, program, "x", {}, 1),
        "Parse params error in the lua_tessera_GLProgram_setUniformLocationWith2iv", "a bad location")
    check.eq(failure(program.setUniformLocationF32, program, 0),
        " cc.GLProgram:setUniformLocationF32 has wrong number of arguments: 1, was expecting 2\n", "F32 count error")
    check.eq(failure(cc.GLProgram.create, cc.GLProgram, "m.vert"),
        "cc.GLProgram:create wrong number of arguments: 1, was expecting 2\n", "create count error")
    check.eq(program:getVertexAttrib("nothing"), nil, "an attribute the program lacks: nil")
end
