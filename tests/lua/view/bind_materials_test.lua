-- "cc.RenderState", "cc.Material", "cc.Technique" and "cc.Pass" over material
-- files in data/: shaded.material (techniques "main" and "alt", each with one
-- pass and its shader), bare.material (a pass without a shader) and
-- notechnique.material (no technique at all).
local check = require "check"

local failure = check.failure

local material = cc.Material:createWithFilename("view/data/shaded.material")
check.eq(tolua.type(material), "cc.Material", "a material from its file")
material:retain() -- a frame passes below
check.eq({rawget(cc.Material, "new"), rawget(cc.Technique, "new"), rawget(cc.Pass, "new"), rawget(cc.RenderState, "new")},
    {}, "no constructors")
check.eq(material:getName(), "shaded", "its name")
check.eq(material:getTechniqueCount(), 2, "two techniques")
local main, alt = material:getTechniqueByIndex(0), material:getTechniqueByIndex(1)
check.eq({tolua.type(main), main:getName(), alt:getName()}, {"cc.Technique", "main", "alt"}, "by index")
check.truthy(rawequal(material:getTechnique(), main), "the first is current")
check.truthy(rawequal(material:getTechniqueByName("alt"), alt), "by name")
check.eq(material:getTechniqueByName("none"), nil, "no technique of that name: nil")
check.cases("technique indices outside the list", {{-1}, {2}, {1e12}, {-1e12}, {0 / 0, want = main}},
    function(case) return material:getTechniqueByIndex(case[1]) end)
local techniques = material:getTechniques()
check.truthy(#techniques == 2 and rawequal(techniques[1], main) and rawequal(techniques[2], alt), "the techniques")
techniques[1] = nil
check.eq(#material:getTechniques(), 2, "the array is a copy")
check.truthy(rawequal(material:setTechnique("alt"), material), "setTechnique returns the material")
check.truthy(rawequal(material:getTechnique(), alt), "alt is current")
material:setTechnique("none")
check.truthy(rawequal(material:getTechnique(), alt), "a name no technique has changes nothing")
material:setName("renamed")
check.eq(material:getName(), "renamed", "setName")

check.eq(main:getPassCount(), 1, "one pass")
local pass = main:getPassByIndex(0)
check.eq(tolua.type(pass), "cc.Pass", "the pass")
check.cases("pass indices outside the list", {{-1}, {1}, {2 ^ 40}}, function(case) return main:getPassByIndex(case[1]) end)
check.truthy(#main:getPasses() == 1 and rawequal(main:getPasses()[1], pass), "getPasses")
check.eq(type(pass:getHash()), "number", "the hash")
check.eq(pass:getVertexAttributeBinding(), nil, "no class for attribute bindings: nil")
check.eq(pass:getStateBlock(), nil, "no class for state blocks: nil")
check.truthy(rawequal(pass:setVertexAttribBinding(nil), pass), "only nil converts to an attribute binding")
check.eq(failure(pass.setVertexAttribBinding, pass, pass), "invalid arguments in function 'lua_tessera_Pass_setVertexAttribBinding'",
    "anything else is refused")

-- The chain of parents.
check.truthy(rawequal(pass:getTopmost(nil), material), "the material is the top")
check.truthy(rawequal(pass:getTopmost(material), main), "below the material: the technique")
check.eq(pass:getTopmost(pass), nil, "itself: nil")
check.truthy(rawequal(main:getTopmost(material), main), "a technique below its material")
local logged = host.capture(function()
    check.truthy(rawequal(material:setParent(pass), material), "setParent returns the state")
    main:setParent(main)
end)
check.eq(logged, string.rep("tessera: RenderState: setParent: a render state cannot be its own ancestor\n", 2),
    "cycles are refused")
check.truthy(rawequal(pass:getTopmost(nil), material), "the chain is unchanged")
-- A parent set by a script is not kept: when it goes, the link goes.
local other = cc.Material:createWithFilename("view/data/bare.material")
local loose = cc.Pass:create(main)
loose:retain()
loose:setParent(other)
check.truthy(rawequal(loose:getTopmost(nil), other), "the new parent")
host.tick(1)
check.eq(failure(other.getName, other), "invalid 'cobj' in function 'lua_tessera_Material_getName'", "the parent is gone")
check.truthy(rawequal(loose:getTopmost(nil), loose), "and the pass has none")
loose:release()

-- Textures: held by the state, once.
local texture = cc.Director:getInstance():getTextureCache():addImage("view/data/tiles.png")
local count = texture:getReferenceCount()
check.truthy(rawequal(pass:setTexture(texture), pass), "setTexture")
check.eq(texture:getReferenceCount(), count + 1, "retained")
pass:setTexture(texture)
check.eq(texture:getReferenceCount(), count + 1, "the same texture again changes nothing")
check.truthy(rawequal(pass:getTexture(), texture), "getTexture")
pass:setTexture(nil)
check.eq({pass:getTexture(), texture:getReferenceCount()}, {nil, count}, "released")

-- Binding for drawing.
local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
check.truthy(rawequal(pass:bind(identity), pass), "bind with a model-view matrix")
check.truthy(rawequal(pass:bind(identity, false), pass), "without the attributes")
check.truthy(rawequal(pass:unbind(), pass), "unbind")
check.truthy(rawequal(material:bind(pass), material), "a render state binds for a pass")
check.truthy(rawequal(cc.RenderState:initialize(), cc.RenderState), "initialize is static")
check.cases("pass bind errors", {
    {{}, want = "cc.Pass:bind has wrong number of arguments: 0, was expecting 1 \n"},
    {{5}, want = "cc.Pass:bind has wrong number of arguments: 1, was expecting 1 \n"},
    {{identity, {}}, want = "cc.Pass:bind has wrong number of arguments: 2, was expecting 1 \n"},
}, function(case) return failure(pass.bind, pass, unpack(case[1])) end)

-- Copies: nil when there is nothing to copy.
local copy = material:clone()
check.eq(tolua.type(copy), "cc.Material", "a copy")
check.truthy(not rawequal(copy, material), "a new object")
check.eq(copy:getTechniqueCount(), 2, "with copies of the techniques")
check.eq(copy:getTechnique():getName(), "alt", "the copy of the current one is current")
check.truthy(not rawequal(copy:getTechnique(), alt), "a copy, not the original")
check.truthy(rawequal(copy:getTechnique():getTopmost(nil), copy), "the copies belong to the copy")
check.eq(tolua.type(main:clone()), "cc.Technique", "a technique copies")
check.eq(tolua.type(pass:clone()), "cc.Pass", "a pass with a program state copies")
local bare = cc.Material:createWithFilename("view/data/bare.material")
local bareTechnique = bare:getTechnique()
local barePass = bareTechnique:getPassByIndex(0)
local none = cc.Material:createWithFilename("view/data/notechnique.material")
local empty = cc.Pass:create(main)
check.eq(tolua.type(empty), "cc.Pass", "an empty pass")
local holding = cc.Technique:create(material)
holding:addPass(empty)
check.eq(holding:getPassCount(), 1, "addPass")
local copies = {}
logged = host.capture(function()
    for i, state in ipairs({barePass, bareTechnique, bare, none, empty, holding}) do
        copies[i] = state:clone() or false
    end
end)
check.eq(copies, {false, false, false, false, false, false}, "copies with nothing to copy are nil")
check.eq(logged, "tessera: Pass: clone: the pass has no program state to copy\n" ..
    "tessera: Technique: clone: a pass of 'outline' has no program state to copy\n" ..
    "tessera: Material: clone: a pass of 'bare' has no program state to copy\n" ..
    "tessera: Material: clone: 'empty' has no current technique\n" ..
    "tessera: Pass: clone: the pass has no program state to copy\n" ..
    "tessera: Technique: clone: a pass of '' has no program state to copy\n", "each refusal logged")
check.eq(tolua.type(cc.Technique:create(material):clone()), "cc.Technique", "a technique with no pass copies")

-- Creators.
local made = {}
logged = host.capture(function()
    made = {cc.Material:createWithFilename("view/data/missing.material") or false,
        cc.Material:createWithGLStateProgram(nil) or false, cc.Pass:createWithGLProgramState(main, nil) or false,
        cc.Technique:createWithGLProgramState(material, nil) or false}
end)
check.eq(made[1], false, "a missing file: nil")
check.truthy(#logged > 0, "logged")
-- Without a program state the pass draws with its node's: such objects are made,
-- and have nothing for a copy.
check.eq({tolua.type(made[2]), tolua.type(made[3]), tolua.type(made[4])}, {"cc.Material", "cc.Pass", "cc.Technique"},
    "creators around a nil program state")
check.eq({made[2]:getTechnique():getPassByIndex(0):getGLProgramState(), made[2]:clone(), made[3]:clone()}, {},
    "no program state, no copy")
check.eq(failure(cc.Material.createWithProperties, cc.Material, nil),
    "invalid arguments in function 'lua_tessera_Material_createWithProperties'", "createWithProperties refuses nil")
check.cases("material errors", {
    {material.getTechniqueByIndex, {material, "x"}, want = "invalid arguments in function 'lua_tessera_Material_getTechniqueByIndex'"},
    {material.clone, {material, 1}, want = "cc.Material:clone has wrong number of arguments: 1, was expecting 0 \n"},
    {main.clone, {pass}, want = "invalid 'self' in function 'lua_tessera_Technique_clone': cc.Technique expected, got cc.Pass"},
    {cc.Material.createWithFilename, {cc.Material}, want = "cc.Material:createWithFilename has wrong number of arguments: 0, was expecting 1\n "},
    {cc.Pass.create, {cc.Pass, main, main}, want = "cc.Pass:create has wrong number of arguments: 2, was expecting 1\n "},
    {material.setTexture, {material, material}, want = "invalid arguments in function 'lua_tessera_RenderState_setTexture'"},
}, function(case) return failure(case[1], unpack(case[2])) end)
material:release()
