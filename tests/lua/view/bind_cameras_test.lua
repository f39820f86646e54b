-- Cameras and background brushes: depths narrowed to 8 bits, flags, types,
-- projections, brushes of each kind, the view-port calls that always fail,
-- and brushes that refuse to draw for no camera.
local check = require "check"
local kit = require "actionkit"
local failure, member, static1, staticN, invalid = kit.failure, kit.member, kit.static1, kit.staticN, kit.invalid

local director = cc.Director:getInstance()

-- new: uninitialised (depth -1, flag 1); create: depth 0.
local bare = cc.Camera:new()
check.eq({tolua.type(bare), bare:getDepth(), bare:getCameraFlag(), bare:getBackgroundBrush(), bare:isBrushValid()},
    {"cc.Camera", -1, 1, nil, false}, "new")
local camera = cc.Camera:create()
camera:retain()
check.eq({camera:getDepth(), camera:getCameraFlag(), camera:getType()}, {0, 1, 2}, "create: depth 0, orthographic")
check.cases("setDepth keeps the low 8 bits, signed", {
    {200, want = -56}, {-1, want = -1}, {127, want = 127}, {128, want = -128}, {256, want = 0}, {-129, want = 127},
    {1000, want = -24},
}, function(case)
    check.truthy(rawequal(camera:setDepth(case[1]), camera), "setDepth returns the camera")
    return camera:getDepth()
end)
camera:setCameraFlag(4)
check.eq(camera:getCameraFlag(), 4, "setCameraFlag")

local perspective = cc.Camera:createPerspective(60, 1.5, 1, 1000)
check.eq({perspective:getType(), perspective:getNearPlane(), perspective:getFarPlane()}, {1, 1, 1000}, "perspective")
local ortho = cc.Camera:createOrthographic(960, 640, 1, 100)
check.eq({ortho:getType(), ortho:getNearPlane(), ortho:getFarPlane()}, {2, 1, 100}, "orthographic")
check.eq({bare:initPerspective(45, 2, 0.5, 50), bare:getType(), bare:getNearPlane()}, {true, 1, 0.5},
    "initPerspective")
check.eq({bare:initOrthographic(100, 50, 0, 10), bare:getType(), bare:getFarPlane()}, {true, 2, 10}, "initOrthographic")
check.eq(bare:initDefault(), true, "initDefault")

local projection = ortho:getProjectionMatrix()
check.eq({#projection, kit.round(projection[1]), kit.round(projection[6]), projection[16]},
    {16, kit.round(2 / 960), kit.round(2 / 640), 1}, "the projection as 16 numbers")
check.eq(#ortho:getViewMatrix(), 16, "the view matrix")
check.eq(#ortho:getViewProjectionMatrix(), 16, "the view-projection matrix")

-- lookAt's default up vector is (0, 1, 0).
local a, b = cc.Camera:createPerspective(60, 1, 1, 100), cc.Camera:createPerspective(60, 1, 1, 100)
a:setPosition3D({x = 0, y = 0, z = 10})
b:setPosition3D({x = 0, y = 0, z = 10})
check.truthy(rawequal(a:lookAt({x = 5, y = 0, z = 0}), a), "lookAt returns the camera")
b:lookAt({x = 5, y = 0, z = 0}, {x = 0, y = 1, z = 0})
check.eq(kit.round(a:getViewMatrix()), kit.round(b:getViewMatrix()), "lookAt with the default up vector")
local point = ortho:project({x = 0, y = 0, z = 0})
check.eq({type(point.x), type(point.y)}, {"number", "number"}, "project gives a point")
check.eq(type(ortho:projectGL({x = 10, y = 20, z = 0}).y), "number", "projectGL gives a point")
check.eq(type(a:getDepthInView({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})), "number", "getDepthInView")

-- The view-port has no script form.
check.cases("view-port calls always fail", {
    {bare.setViewport, bare, {0, 0, 10, 10}, want = invalid("lua_tessera_Camera_setViewport")},
    {function() return bare:setViewport(nil) end, want = invalid("lua_tessera_Camera_setViewport")},
    {bare.setViewport, bare, want = member("cc.Camera:setViewport", 0, 1)},
    {bare.setViewport, bare, 1, 2, want = member("cc.Camera:setViewport", 2, 1)},
    {cc.Camera.setDefaultViewport, cc.Camera, {}, want = invalid("lua_tessera_Camera_setDefaultViewport")},
    {cc.Camera.setDefaultViewport, cc.Camera, want = static1("cc.Camera:setDefaultViewport", 0, 1)},
}, function(case) return failure(case[1], unpack(case, 2, table.maxn(case))) end)
check.truthy(rawequal(cc.Camera:getDefaultViewport(), cc.Camera), "getDefaultViewport returns the class table")
check.eq(cc.Camera:getVisitingCamera(), nil, "no camera visits outside a frame")
check.truthy(rawequal(bare:setFrameBufferObject(nil), bare), "setFrameBufferObject(nil)")
check.eq(failure(bare.setFrameBufferObject, bare, camera), invalid("lua_tessera_Camera_setFrameBufferObject"),
    "only nil reaches the frame buffer slot")

-- Brushes: each kind reports its type.
local none, depth = cc.CameraBackgroundBrush:createNoneBrush(), cc.CameraBackgroundBrush:createDepthBrush()
local color = cc.CameraBackgroundBrush:createColorBrush({r = 1, g = 0, b = 0, a = 1}, 0.5)
local sky = cc.CameraBackgroundSkyBoxBrush:create()
sky:retain()
check.cases("brush kinds", {
    {none, want = {"cc.CameraBackgroundBrush", 0}}, {depth, want = {"cc.CameraBackgroundDepthBrush", 1}},
    {color, want = {"cc.CameraBackgroundColorBrush", 2}}, {sky, want = {"cc.CameraBackgroundSkyBoxBrush", 3}},
    {cc.CameraBackgroundDepthBrush:create(0.25), want = {"cc.CameraBackgroundDepthBrush", 1}},
    {cc.CameraBackgroundColorBrush:create({r = 0, g = 1, b = 0, a = 1}, 1), want = {"cc.CameraBackgroundColorBrush", 2}},
    {cc.CameraBackgroundBrush:new(), want = {"cc.CameraBackgroundBrush", 0}},
    {cc.CameraBackgroundDepthBrush:new(), want = {"cc.CameraBackgroundDepthBrush", 1}},
    {cc.CameraBackgroundColorBrush:new(), want = {"cc.CameraBackgroundColorBrush", 2}},
    {cc.CameraBackgroundSkyBoxBrush:new(), want = {"cc.CameraBackgroundSkyBoxBrush", 3}},
}, function(case) return {tolua.type(case[1]), case[1]:getBrushType()} end)
check.eq(cc.CameraBackgroundBrush:createSkyboxBrush("a.png", "b.png", "c.png", "d.png", "e.png", "f.png"), nil,
    "a sky box whose faces cannot be read: nil")
check.eq(cc.CameraBackgroundSkyBoxBrush:create("a.png", "b.png", "c.png", "d.png", "e.png", "f.png"), nil,
    "the same through the sky-box class")
check.eq({sky:isValid(), sky:isActived()}, {true, true}, "a sky box starts active")
sky:setActived(false)
check.eq({sky:isValid(), sky:isActived()}, {false, false}, "setActived is its validity")
sky:setActived(true)
check.truthy(rawequal(sky:setTexture(nil), sky) and rawequal(sky:setTextureValid(true), sky), "texture setters")
check.eq({none:isValid(), depth:isValid(), none:init()}, {true, true, true}, "plain and depth brushes are valid")

-- Drawing each kind for a camera, also brushes made by new and never
-- initialised, and brushes initialised twice.
local uninit = cc.CameraBackgroundDepthBrush:new()
local twice = cc.CameraBackgroundColorBrush:create({r = 0, g = 0, b = 1, a = 1}, 1)
check.eq({twice:init(), twice:init()}, {true, true}, "init again")
for _, brush in ipairs({none, depth, color, sky, uninit, twice, cc.CameraBackgroundSkyBoxBrush:new()}) do
    check.truthy(rawequal(brush:drawBackground(camera), brush), tolua.type(brush) .. " draws for a camera")
end
local refused = invalid("lua_tessera_CameraBackgroundBrush_drawBackground")
check.cases("drawBackground refuses nil and what is not a camera", {
    {none, nil, want = refused}, {depth, nil, want = refused}, {color, nil, want = refused}, {sky, nil, want = refused},
    {uninit, nil, want = refused}, {depth, cc.Node:create(), want = refused}, {color, color, want = refused},
}, function(case) return failure(case[1].drawBackground, case[1], case[2]) end)

-- The camera holds its brush.
camera:setBackgroundBrush(color)
check.eq({rawequal(camera:getBackgroundBrush(), color), camera:isBrushValid()}, {true, true}, "setBackgroundBrush")
camera:clearBackground()
camera:setBackgroundBrush(sky)
sky:setActived(false)
check.eq(camera:isBrushValid(), false, "the brush's own validity")
camera:setBackgroundBrush(nil)
check.eq({camera:getBackgroundBrush(), camera:isBrushValid()}, {nil, false}, "setBackgroundBrush(nil) removes it")

-- Cameras on a scene that the Director draws.
local scene = cc.Scene:create()
local extra = cc.Camera:createOrthographic(960, 640, -1024, 1024)
extra:setCameraFlag(2)
extra:setDepth(200)
extra:setBackgroundBrush(cc.CameraBackgroundBrush:createColorBrush({r = 0, g = 1, b = 0, a = 1}, 1))
scene:addChild(extra)
director:replaceScene(scene)
host.tick(2)
check.eq({extra:getDepth(), extra:getRenderOrder() < cc.Camera:getDefaultCamera():getRenderOrder()}, {-56, true},
    "a narrowed depth orders the camera first")
check.truthy(rawequal(cc.Camera:getDefaultCamera(), scene:getDefaultCamera()), "the running scene's default camera")

check.cases("camera and brush errors", {
    {cc.Camera.new, cc.Camera, 1, want = member("cc.Camera:Camera", 1, 0)},
    {camera.setDepth, camera, want = member("cc.Camera:setDepth", 0, 1)},
    {camera.setDepth, camera, "deep", want = invalid("lua_tessera_Camera_setDepth")},
    {camera.lookAt, camera, want = member("cc.Camera:lookAt", 0, 1)},
    {camera.lookAt, camera, {x = 1, y = 2, z = 3}, 5, want = invalid("lua_tessera_Camera_lookAt")},
    {camera.getDepthInView, camera, {1, 2}, want = invalid("lua_tessera_Camera_getDepthInView")},
    {cc.Camera.createPerspective, cc.Camera, 60, 1, 1, want = static1("cc.Camera:createPerspective", 3, 4)},
    {cc.CameraBackgroundSkyBoxBrush.create, cc.CameraBackgroundSkyBoxBrush, "a", "b", "c", "d", "e",
        want = staticN("cc.CameraBackgroundSkyBoxBrush:create", 5, 6)},
    {cc.CameraBackgroundSkyBoxBrush.create, cc.CameraBackgroundSkyBoxBrush, "a", "b", "c", "d", "e", {},
        want = staticN("cc.CameraBackgroundSkyBoxBrush:create", 6, 6)},
    {cc.CameraBackgroundDepthBrush.create, cc.CameraBackgroundDepthBrush,
        want = static1("cc.CameraBackgroundDepthBrush:create", 0, 1)},
    {cc.CameraBackgroundBrush.createDepthBrush, cc.CameraBackgroundBrush, 1, 2,
        want = static1("cc.CameraBackgroundBrush:createDepthBrush", 2, 0)},
    {cc.CameraBackgroundBrush.createColorBrush, cc.CameraBackgroundBrush, {r = 1, g = 1, b = 1, a = 1},
        want = static1("cc.CameraBackgroundBrush:createColorBrush", 1, 2)},
    {sky.setTexture, sky, camera, want = invalid("lua_tessera_CameraBackgroundSkyBoxBrush_setTexture")},
    {cc.CameraBackgroundBrush.new, cc.CameraBackgroundBrush, 1,
        want = member("cc.CameraBackgroundBrush:CameraBackgroundBrush", 1, 0)},
}, function(case) return failure(case[1], unpack(case, 2, table.maxn(case))) end)

camera:release()
sky:release()
