-- "cc.Image" and "cc.GLProgramState" over the headless view (programs need GL), and the
-- texture-loading rows of the frame classes.
local check = require "check"

local failure = check.failure

local writable = cc.FileUtils:getInstance():getWritablePath()

-- ---- Image ----

local image = cc.Image:new()
check.eq(tolua.type(image), "cc.Image", "new makes a cc.Image")
check.eq({image:getWidth(), image:getHeight(), image:getFilePath()}, {0, 0, ""}, "an empty image")
check.eq(image:saveToFile(writable .. "b36-empty.png"), false, "an empty image is not saved")
local rgba = host.fixture("image/rgba.png")
check.eq(image:initWithImageFile(rgba), true, "initWithImageFile")
check.eq({image:getWidth(), image:getHeight(), image:getFileType(), image:getBitPerPixel(), image:hasAlpha(),
    image:isCompressed(), image:getNumberOfMipmaps()}, {3, 2, 1, 32, true, false, 0}, "a 3 x 2 RGBA PNG")
check.eq(image:getFilePath(), rgba, "the path it was loaded from")
check.eq(type(image:getRenderFormat()), "number", "the pixel format's number")
check.eq(image:premultiplyAlpha(), image, "premultiplyAlpha returns its receiver")
check.eq(image:hasPremultipliedAlpha(), true, "premultiplied")
image:reversePremultipliedAlpha()
check.eq(image:hasPremultipliedAlpha(), false, "reversed")

-- Saving: RGB unless asked for the alpha channel.
check.eq(image:saveToFile(writable .. "b36-rgb.png"), true, "saveToFile with a path alone")
check.eq(image:saveToFile(writable .. "b36-rgba.png", false), true, "saveToFile keeping alpha")
local rgb, withAlpha = cc.Image:new(), cc.Image:new()
rgb:initWithImageFile(writable .. "b36-rgb.png")
withAlpha:initWithImageFile(writable .. "b36-rgba.png")
check.eq({rgb:hasAlpha(), rgb:getBitPerPixel(), withAlpha:hasAlpha()}, {false, 24, true}, "the saved forms")
check.eq(image:initWithImageFile(writable .. "b36-rgb.png"), true, "an image loads again over its pixels")
check.eq(image:getBitPerPixel(), 24, "the new pixels")
check.eq(cc.Image:new():initWithImageFile("b36-missing.png"), false, "a missing file")

check.truthy(rawequal(cc.Image:setPNGPremultipliedAlphaEnabled(false), cc.Image), "a static setter returns the class")
local plain = cc.Image:new()
plain:initWithImageFile(rgba)
check.eq(plain:hasPremultipliedAlpha(), false, "decoded without premultiplying")
cc.Image:setPNGPremultipliedAlphaEnabled(true)
cc.Image:setPVRImagesHavePremultipliedAlpha(false)

check.cases("image errors", {
    {function() return failure(image.saveToFile, image) end,
        want = "cc.Image:saveToFile has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(image.saveToFile, image, writable .. "x.png", "rgb") end,
        want = "invalid arguments in function 'lua_tessera_Image_saveToFile'"},
    {function() return failure(image.initWithImageFile, image, {}) end,
        want = "invalid arguments in function 'lua_tessera_Image_initWithImageFile'"},
    {function() return failure(cc.Image.setPNGPremultipliedAlphaEnabled, cc.Image) end,
        want = "cc.Image:setPNGPremultipliedAlphaEnabled has wrong number of arguments: 0, was expecting 1\n "},
    {function() return failure(cc.Image.setPVRImagesHavePremultipliedAlpha, cc.Image, {}) end,
        want = "invalid arguments in function 'lua_tessera_Image_setPVRImagesHavePremultipliedAlpha'"},
    {function() return failure(cc.Image.new, cc.Image, 1) end,
        want = "cc.Image:Image has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return case[1]() end)

-- ---- GLProgramState ----

local state = cc.GLProgramState:getOrCreateWithGLProgramName("ShaderPosition_uColor")
check.eq(tolua.type(state), "cc.GLProgramState", "the kept state of a built-in program")
check.truthy(rawequal(state, cc.GLProgramState:getOrCreateWithGLProgramName("ShaderPosition_uColor")), "kept")
check.eq(cc.GLProgramState:getOrCreateWithGLProgramName("b36-no-such-program"), nil, "an unknown program")
check.eq(cc.GLProgramState:getOrCreateWithGLProgramName("ShaderPositionTextureColor", cc.Texture2D:new()) ~= nil, true,
    "the two-argument form")
local uniforms = state:getUniformCount()
check.truthy(uniforms >= 1, "the program's uniforms: " .. uniforms)
check.eq(type(state:getVertexAttribsFlags()), "number", "attribute flags")
check.eq(type(state:getVertexAttribCount()), "number", "attribute count")

-- Uniform setters: a location first, then a name; each returns its receiver.
local setterCases = {
    {function() return state:setUniformFloat(3, 0.5) end},
    {function() return state:setUniformFloat("u_color", 0.5) end},
    {function() return state:setUniformInt("u_color", 1) end},
    {function() return state:setUniformVec2("u_color", {x = 1, y = 2}) end},
    {function() return state:setUniformVec3(0, {x = 1, y = 2, z = 3}) end},
    {function() return state:setUniformVec4("u_color", {x = 1, y = 0, z = 0, w = 1}) end},
    {function() return state:setUniformMat4("u_color", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) end},
    {function() return state:setUniformTexture("u_color", cc.Texture2D:new()) end},
    {function() return state:setUniformTexture(5, nil) end},
    {function() return state:applyAutoBinding("u_color", "b36-none") end},
    {function() return state:setParameterAutoBinding("u_color", "b36-none") end},
    {function() return state:applyAttributes() end},
    {function() return state:applyAttributes(false) end},
    {function() return state:applyUniforms() end},
    {function() return state:apply({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) end},
    {function() return state:applyGLProgram({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) end},
}
for _, case in ipairs(setterCases) do case.want = "receiver" end
check.cases("uniform setters", setterCases, function(case)
    return rawequal(case[1](), state) and "receiver" or "other"
end)

local copy = state:clone()
check.eq({tolua.type(copy), copy:getUniformCount()}, {"cc.GLProgramState", uniforms}, "clone")
check.eq(copy:getNodeBinding(), nil, "a clone has no node binding")

check.cases("program state errors", {
    -- Groups: a value no signature accepts is an arity error, also with the right count.
    {function() return failure(state.setUniformVec2, state, "u_color", "xy") end,
        want = "cc.GLProgramState:setUniformVec2 has wrong number of arguments: 2, was expecting 2 \n"},
    {function() return failure(state.setUniformFloat, state, {}, 1) end,
        want = "cc.GLProgramState:setUniformFloat has wrong number of arguments: 2, was expecting 2 \n"},
    {function() return failure(state.setUniformFloat, state, "u_color") end,
        want = "cc.GLProgramState:setUniformFloat has wrong number of arguments: 1, was expecting 2 \n"},
    -- Arrays: the state would keep the pointer; no script value can be one, nil included.
    {function() return failure(state.setUniformFloatv, state, "u_color", 4, {1, 2, 3, 4}) end,
        want = "cc.GLProgramState:setUniformFloatv has wrong number of arguments: 3, was expecting 3 \n"},
    {function() return failure(state.setUniformVec4v, state, 0, 1, {{x = 1, y = 2, z = 3, w = 4}}) end,
        want = "cc.GLProgramState:setUniformVec4v has wrong number of arguments: 3, was expecting 3 \n"},
    {function() return failure(state.setUniformVec4v, state, 0, 1, nil) end,
        want = "cc.GLProgramState:setUniformVec4v has wrong number of arguments: 3, was expecting 3 \n"},
    {function() return failure(state.setUniformVec2v, state, "u_color", 1, nil) end,
        want = "cc.GLProgramState:setUniformVec2v has wrong number of arguments: 3, was expecting 3 \n"},
    {function() return failure(state.setUniformVec3v, state, "u_color", 1) end,
        want = "cc.GLProgramState:setUniformVec3v has wrong number of arguments: 2, was expecting 3 \n"},
    {function() return failure(state.applyAttributes, state, "yes") end,
        want = "invalid arguments in function 'lua_tessera_GLProgramState_applyAttributes'"},
    {function() return failure(state.applyAttributes, state, true, true) end,
        want = "cc.GLProgramState:applyAttributes has wrong number of arguments: 2, was expecting 0 \n"},
    {function() return failure(cc.GLProgramState.getOrCreateWithGLProgramName, cc.GLProgramState, "a", nil, 1) end,
        want = "cc.GLProgramState:getOrCreateWithGLProgramName has wrong number of arguments: 3, was expecting 1"},
    {function() return failure(cc.GLProgramState.getOrCreateWithShaders, cc.GLProgramState, "a", "b") end,
        want = "cc.GLProgramState:getOrCreateWithShaders has wrong number of arguments: 2, was expecting 3\n "},
    {function() return failure(cc.GLProgramState.create, cc.GLProgramState, {}) end,
        want = "invalid arguments in function 'lua_tessera_GLProgramState_create'"},
}, function(case) return case[1]() end)
check.eq(cc.GLProgramState:create(nil), nil, "create without a program")
check.eq(cc.GLProgramState:getOrCreateWithShaders("b36-none.vsh", "b36-none.fsh", ""), nil,
    "shaders that do not exist")

-- The node binding never outlives its node: a node that does not use the state is kept
-- while bound; a node using the state drops the binding when it goes.
local other = cc.GLProgramState:getOrCreateWithGLProgramName("ShaderPositionColor")
other:setNodeBinding(cc.Node:create())
host.tick(1)
collectgarbage()
local bound = other:getNodeBinding()
check.eq(tolua.type(bound), "cc.Node", "a bound node outlives the frame")
check.eq(bound:getName(), "", "and works")
other:setNodeBinding(nil)
check.eq(other:getNodeBinding(), nil, "unbound")
local user = cc.Node:create()
user:setGLProgramState(other)
check.truthy(rawequal(other:getNodeBinding(), user), "the node using the state is bound")
user = nil
host.tick(1)
collectgarbage()
check.eq(other:getNodeBinding(), nil, "the binding went with that node")

-- ---- frames that load textures ----

local animation = cc.Animation:create()
animation:addSpriteFrameWithFile(rgba)
animation:addSpriteFrameWithFile("b36-missing.png")
check.eq(#animation:getFrames(), 1, "a frame per image that loads")
local frame = cc.SpriteFrame:create(rgba, {x = 0, y = 0, width = 2, height = 2})
check.eq(tolua.type(frame:getTexture()), "cc.Texture2D", "a frame's texture from its file")
