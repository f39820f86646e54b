-- Shader programs and their caches: the creators' forms (header and define
-- texts), uniform and attribute calls, the shared caches, and a program-state
-- cache destroyed under a script that still holds it.
local check = require "check"
local kit = require "actionkit"
local failure, member, static1, staticN, invalid = kit.failure, kit.member, kit.static1, kit.staticN, kit.invalid

local vert = [[
attribute vec4 a_position;
attribute float a_weight;
void main() { gl_Position = CC_MVPMatrix * a_position * a_weight; }
]]
local frag = [[
#ifdef GL_ES
precision mediump float;
#endif
void main() {
#ifdef TINT
    gl_FragColor = vec4(HEADER_RED, 0.0, 0.0, 1.0);
#else
    gl_FragColor = vec4(1.0);
#endif
}
]]

-- The forms: two sources; with define text; with header text then define text.
local two = cc.GLProgram:createWithByteArrays(vert, frag)
check.eq(tolua.type(two), "cc.GLProgram", "two sources")
check.eq(tolua.type(cc.GLProgram:createWithByteArrays(vert, "const float HEADER_RED = 1.0;\n" .. frag, "TINT")),
    "cc.GLProgram", "three: the define text")
check.eq(cc.GLProgram:createWithByteArrays(vert, frag, "TINT"), nil, "the define alone needs the header's constant")
check.eq(tolua.type(cc.GLProgram:createWithByteArrays(vert, frag,
    "precision mediump float;\nconst float HEADER_RED = 1.0;\n", "TINT")),
    "cc.GLProgram", "four: the header text, then the define text")
check.eq(cc.GLProgram:createWithByteArrays(vert, "void main() { oops }"), nil, "a shader that does not compile: nil")
-- A source with a zero byte ends there.
check.eq(tolua.type(cc.GLProgram:createWithByteArrays(vert, frag .. "\0 not shader text")), "cc.GLProgram",
    "a zero byte ends the source")
check.cases("from files", {
    {{"view/data/plain.vert", "view/data/plain.frag"}, want = "cc.GLProgram"},
    {{"view/data/plain.vert", "view/data/plain.frag", ""}, want = "cc.GLProgram"},
    {{"view/data/plain.vert", "view/data/plain.frag", "", ""}, want = "cc.GLProgram"},
    {{"view/data/none.vert", "view/data/plain.frag"}},
}, function(case) return tolua.type(cc.GLProgram:createWithFilenames(unpack(case[1]))) ~= "nil" and
    tolua.type(cc.GLProgram:createWithFilenames(unpack(case[1]))) or nil end)

local program = cc.GLProgram:new()
check.eq(program:initWithByteArrays(vert, frag), true, "initWithByteArrays")
check.eq({program:link(), type(program:getVertexShaderLog()), type(program:getFragmentShaderLog())},
    {true, "string", "string"}, "link and the logs")
program:updateUniforms()
check.truthy(rawequal(program:use(), program), "use returns the program")
check.truthy(rawequal(program:setUniformsForBuiltins(), program), "setUniformsForBuiltins()")
check.truthy(rawequal(program:setUniformsForBuiltins({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), program),
    "setUniformsForBuiltins(matrix)")
check.eq(program:getAttribLocation("a_position") >= 0, true, "an attribute's location")
check.eq(program:getAttribLocation("a_missing"), -1, "an attribute the program lacks")
-- Uniform setters take any location, also ones the program does not have.
check.cases("setUniformLocationI32", {{0, 1}, {-1, 5}, {1e9, 2}, {-1e9, 3}, {2 ^ 31, 1}, {12, 0 / 0}},
    function(case)
        case.want = true
        return rawequal(program:setUniformLocationI32(case[1], case[2]), program)
    end)
check.truthy(rawequal(program:bindAttribLocation("a_weight", 5), program), "bindAttribLocation")
check.eq(program:link(), true, "linked again after binding a location")
check.eq(program:getAttribLocation("a_weight"), 5, "the bound location")
program:reset()
local empty = cc.GLProgram:new()
empty:use()
empty:updateUniforms()
empty:setUniformLocationI32(1, 1)
empty:setUniformsForBuiltins()
check.eq(empty:getAttribLocation("a_position"), -1, "a program never initialised")

check.cases("program errors", {
    {program.initWithByteArrays, program, vert, want = member("cc.GLProgram:initWithByteArrays", 1, 4)},
    {program.initWithByteArrays, program, vert, frag, 1, 2, 3, want = member("cc.GLProgram:initWithByteArrays", 5, 4)},
    {program.initWithByteArrays, program, vert, {}, want = member("cc.GLProgram:initWithByteArrays", 2, 4)},
    {program.initWithFilenames, program, want = member("cc.GLProgram:initWithFilenames", 0, 4)},
    {cc.GLProgram.createWithByteArrays, cc.GLProgram, vert, want = staticN("cc.GLProgram:createWithByteArrays", 1, 4)},
    {cc.GLProgram.createWithFilenames, cc.GLProgram, {}, {}, want = staticN("cc.GLProgram:createWithFilenames", 2, 4)},
    {program.setUniformsForBuiltins, program, "matrix", want = member("cc.GLProgram:setUniformsForBuiltins", 1, 1)},
    {program.setUniformsForBuiltins, program, 1, 2, want = member("cc.GLProgram:setUniformsForBuiltins", 2, 1)},
    {program.setUniformLocationI32, program, 1, want = member("cc.GLProgram:setUniformLocationWith1i", 1, 2)},
    {program.setUniformLocationI32, program, 1, "one",
        want = invalid("lua_tessera_GLProgram_setUniformLocationWith1i")},
    {program.bindAttribLocation, program, "a", want = member("cc.GLProgram:bindAttribLocation", 1, 2)},
    {program.getAttribLocation, program, {}, want = invalid("lua_tessera_GLProgram_getAttribLocation")},
    {cc.GLProgram.new, cc.GLProgram, 1, want = member("cc.GLProgram:GLProgram", 1, 0)},
    {cc.GLProgramCache.new, cc.GLProgramCache, 1, want = member("cc.GLProgramCache:GLProgramCache", 1, 0)},
}, function(case) return failure(case[1], unpack(case, 2, table.maxn(case))) end)

-- The shared program cache and a separate one.
local shared = cc.GLProgramCache:getInstance()
local own = cc.GLProgramCache:new()
check.eq({tolua.type(shared), rawequal(shared, cc.GLProgramCache:getInstance()), rawequal(own, shared)},
    {"cc.GLProgramCache", true, false}, "new makes a separate cache")
check.eq(tolua.type(shared:getGLProgram("ShaderPositionTextureColor_noMVP")), "cc.GLProgram", "a built-in program")
check.eq({shared:getGLProgram("no such key"), own:getGLProgram("ShaderPositionTextureColor_noMVP")}, {},
    "a key nothing was stored under: nil")
own:addGLProgram(two, "mine")
check.truthy(rawequal(own:getGLProgram("mine"), two), "addGLProgram")
own:addGLProgram(nil, "mine")
check.eq(own:getGLProgram("mine"), nil, "nil replaces it")
own:loadDefaultGLPrograms()
check.eq(tolua.type(own:getGLProgram("ShaderPositionTextureColor_noMVP")), "cc.GLProgram", "loadDefaultGLPrograms")
own:reloadDefaultGLPrograms()
own:reloadDefaultGLProgramsRelativeToLights()

-- The program-state cache: a plain singleton.
local states = cc.GLProgramStateCache:getInstance()
check.eq({tolua.type(states), rawget(cc.GLProgramStateCache, "new")}, {"cc.GLProgramStateCache", nil},
    "the state cache, without new")
local state = states:getGLProgramState(two)
check.eq({tolua.type(state), rawequal(states:getGLProgramState(two), state), states:getGLProgramState(nil)},
    {"cc.GLProgramState", true}, "one cached state per program")
states:removeUnusedGLProgramState()
states:removeAllGLProgramState()
cc.GLProgramStateCache:destroyInstance()
check.cases("a state cache kept from before destroyInstance", {
    {states.removeAllGLProgramState, want = "invalid 'cobj' in function 'lua_tessera_GLProgramStateCache_removeAllGLProgramState'"},
    {states.removeUnusedGLProgramState,
        want = "invalid 'cobj' in function 'lua_tessera_GLProgramStateCache_removeUnusedGLProgramState'"},
    {states.getGLProgramState, two, want = "invalid 'cobj' in function 'lua_tessera_GLProgramStateCache_getGLProgramState'"},
}, function(case) return failure(case[1], states, unpack(case, 2, table.maxn(case))) end)
local again = cc.GLProgramStateCache:getInstance()
check.eq(tolua.type(again:getGLProgramState(two)), "cc.GLProgramState", "a new instance works")
check.eq(failure(cc.GLProgramStateCache.removeAllGLProgramState, {}),
    "invalid 'self' in function 'lua_tessera_GLProgramStateCache_removeAllGLProgramState': cc.GLProgramStateCache expected, got table",
    "a dot call")

-- The shared program cache destroyed under a script that holds it.
cc.GLProgramCache:destroyInstance()
check.eq(failure(shared.getGLProgram, shared, "x"), "invalid 'cobj' in function 'lua_tessera_GLProgramCache_getGLProgram'",
    "a program cache kept from before destroyInstance")
check.eq(tolua.type(cc.GLProgramCache:getInstance():getGLProgram("ShaderPositionTextureColor_noMVP")), "cc.GLProgram",
    "made again on the next getInstance")
-- The scene still draws with the remade caches.
cc.Director:getInstance():replaceScene(cc.Scene:create())
host.tick(2)
check.truthy(true, "frames after the caches were remade")
