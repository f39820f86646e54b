-- "cc.Device", "cc.Application" and "cc.GLViewImpl" over the Director's
-- headless view and the test's application object.
local check = require "check"

local failure = check.failure

-- Device: static services; each setter returns the class table.
check.eq(rawget(cc.Device, "new"), nil, "no constructor for the device")
check.eq(type(cc.Device:getNetworkType()), "number", "network type")
local dpi = cc.Device:getDPI()
check.eq({dpi, cc.Device:getDPI()}, {163, 163}, "a phone of scale 1, the same at every call")
for _, case in ipairs({
    {"setAccelerometerEnabled", true}, {"setAccelerometerEnabled", false}, {"setMultipleTouchEnabled", false},
    {"setMultipleTouchEnabled", true}, {"setAccelerometerInterval", 0.05}, {"setKeepScreenOn", true},
    {"setKeepScreenOn", false}, {"vibrate", 5}, {"vibrate", 0},
}) do
    check.truthy(rawequal(cc.Device[case[1]](cc.Device, case[2]), cc.Device), case[1] .. " returns the class table")
end
for _, case in ipairs({{"vibrate", 5}, {"vibrate", 0}}) do
    check.eq(host.capture(cc.Device.vibrate, cc.Device, case[2]), "tessera: Device: vibrate (system sound 1352)\n",
        "the duration is not used: " .. case[2])
end
check.cases("device arity and argument errors", {
    {"getDPI", {1}, want = "cc.Device:getDPI has wrong number of arguments: 1, was expecting 0\n "},
    {"vibrate", {}, want = "cc.Device:vibrate has wrong number of arguments: 0, was expecting 1\n "},
    {"vibrate", {{}}, want = "invalid arguments in function 'lua_tessera_Device_vibrate'"},
    {"setKeepScreenOn", {{}}, want = "invalid arguments in function 'lua_tessera_Device_setKeepScreenOn'"},
}, function(case) return failure(cc.Device[case[1]], cc.Device, unpack(case[2])) end)

-- Application: the test's own application class is not registered, so the
-- object comes as "cc.Application", the same userdata type every time.
local app = cc.Application:getInstance()
check.eq(tolua.type(app), "cc.Application", "the application object")
check.eq(tolua.type(cc.Application:getInstance()), "cc.Application", "fetched again")
check.eq(rawget(cc.Application, "new"), nil, "no constructor")
check.eq(app:getTargetPlatform(), 4, "a phone")
check.eq(type(app:getCurrentLanguage()), "number", "language number")
local code = app:getCurrentLanguageCode()
check.truthy(type(code) == "string" and #code <= 2, "at most two letters: " .. tostring(code))
check.eq(app:getVersion(), "", "no information list in the bundle: empty")
check.eq(app:openURL("not a url"), false, "text that is no URL is not opened")
check.truthy(rawequal(app:setAnimationInterval(1 / 30), app), "setAnimationInterval returns the object")
app:setAnimationInterval(1 / 60)
check.cases("application receivers and arity", {
    {"getTargetPlatform", {7}, want = "invalid 'self' in function 'lua_tessera_Application_getTargetPlatform': cc.Application expected, got number"},
    {"getVersion", {cc.Node:create()}, want = "invalid 'self' in function 'lua_tessera_Application_getVersion': cc.Application expected, got cc.Node"},
    {"openURL", {app}, want = "cc.Application:openURL has wrong number of arguments: 0, was expecting 1 \n"},
    {"openURL", {app, {}}, want = "invalid arguments in function 'lua_tessera_Application_openURL'"},
    {"getInstance", {cc.Application, 1}, want = "cc.Application:getInstance has wrong number of arguments: 1, was expecting 0\n "},
}, function(case) return failure(cc.Application[case[1]], unpack(case[2])) end)

-- GL views: the Director's view is a GLViewImpl; new views have their own
-- context and leave the Director's current, so its frames still draw.
local director = cc.Director:getInstance()
check.eq(tolua.type(director:getOpenGLView()), "cc.GLViewImpl", "the Director's view")
check.eq(rawget(cc.GLViewImpl, "new"), nil, "no constructor")
local scene = cc.Scene:create()
director:setDirtyDrawEnable(false)
director:runWithScene(scene)
director:setClearColor({r = 0, g = 0, b = 1, a = 1})
host.tick(1)
check.eq({host.pixel(5, 5)}, {0, 0, 255, 255}, "the Director draws")
local views = {
    cc.GLViewImpl:createWithRect("rect", {x = 0, y = 0, width = 40, height = 30}),
    cc.GLViewImpl:createWithRect("zoomed", {x = 0, y = 0, width = 40, height = 30}, 2),
    cc.GLViewImpl:create("screen"),
    cc.GLViewImpl:createWithFullScreen("full"),
}
for i, view in ipairs(views) do
    check.eq(tolua.type(view), "cc.GLViewImpl", "view " .. i)
    check.eq(view:isOpenGLReady(), true, "view " .. i .. " is ready")
end
check.eq(views[1]:getFrameSize(), {width = 40, height = 30}, "the rectangle's size")
check.eq(views[2]:getFrameSize(), {width = 40, height = 30}, "the zoom factor is not used")
check.eq(views[2]:getFrameZoomFactor(), views[1]:getFrameZoomFactor(), "the two-argument form passes 1")
check.eq(views[3]:getFrameSize(), views[4]:getFrameSize(), "both cover the main screen")
director:setClearColor({r = 1, g = 1, b = 0, a = 1})
host.tick(1)
check.eq({host.pixel(5, 5)}, {255, 255, 0, 255}, "the Director's frames still reach its own view")
check.truthy(rawequal(director:getOpenGLView(), director:getOpenGLView()), "the Director kept its view")
check.cases("view creators", {
    {"createWithRect", {"x"}, want = "cc.GLViewImpl:createWithRect has wrong number of arguments: 1, was expecting 2\n "},
    {"createWithRect", {"x", 5}, want = "invalid arguments in function 'lua_tessera_GLViewImpl_createWithRect'"},
    {"create", {}, want = "cc.GLViewImpl:create has wrong number of arguments: 0, was expecting 1\n "},
    {"createWithFullScreen", {"a", "b"}, want = "cc.GLViewImpl:createWithFullScreen has wrong number of arguments: 2, was expecting 1\n "},
}, function(case) return failure(cc.GLViewImpl[case[1]], cc.GLViewImpl, unpack(case[2])) end)
director:setClearColor({r = 0, g = 0, b = 0, a = 1})
