-- "cc.Configuration", "cc.Properties" and "cc.UserDefault": values, defaults, the
-- groups' arity errors, the outputs a script cannot supply, the matrix getter that
-- refuses nil, namespaces that keep their tree, and stale singletons.
local check = require "check"

local failure = check.failure

-- ---- Configuration ----

local cfg = cc.Configuration:getInstance()
check.eq(tolua.type(cfg), "cc.Configuration", "the singleton, as cc.Configuration")
check.truthy(rawequal(cfg, cc.Configuration:getInstance()), "one object")
check.eq({cfg:supportsETC(), cfg:supportsS3TC(), cfg:supportsMapBuffer()}, {false, false, true},
    "answers that do not depend on the GPU")
check.eq(cfg:getValue("b36.absent", 7), 7, "an absent key gives the default")
check.eq(select("#", cfg:getValue("b36.absent")), 1, "an absent key without default: one result")
check.eq(cfg:setValue("b36.text", "words"), cfg, "setValue returns its receiver")
check.eq(cfg:getValue("b36.text"), "words", "a stored string")
cfg:setValue("b36.map", {a = 1, b = "two"})
check.eq(cfg:getValue("b36.map"), {a = 1, b = "two"}, "a stored map")
check.eq(cfg:getValue("tessera.version"), "tessera-1.0", "a value the engine stores")
check.eq(type(cfg:getInfo()), "string", "getInfo")
check.eq(type(cfg:checkForGLExtension("GL_OES_depth24")), "boolean", "checkForGLExtension")
check.eq(math.type and "skip" or type(cfg:getMaxTextureSize()), "number", "getMaxTextureSize")
check.eq(cfg:init(), true, "init")
check.eq(cfg:loadConfigFile("b36-missing.plist"), cfg, "loading a missing file returns the receiver")

check.cases("configuration errors", {
    {function() return failure(cfg.getValue, cfg) end,
        want = "cc.Configuration:getValue has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(cfg.getValue, cfg, "k", 1, 2) end,
        want = "cc.Configuration:getValue has wrong number of arguments: 3, was expecting 1 \n"},
    {function() return failure(cfg.getValue, cfg, {}, 1) end,
        want = "invalid arguments in function 'lua_tessera_Configuration_getValue'"},
    {function() return failure(cfg.setValue, cfg, "k") end,
        want = "cc.Configuration:setValue has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(cfg.checkForGLExtension, cfg, {}) end,
        want = "invalid arguments in function 'lua_tessera_Configuration_checkForGLExtension'"},
    {function() return failure(cc.Configuration.getInstance, cc.Configuration, 1) end,
        want = "cc.Configuration:getInstance has wrong number of arguments: 1, was expecting 0\n "},
    {function() return failure(cc.Configuration.destroyInstance) end,
        want = "cc.Configuration:destroyInstance has wrong number of arguments: -1, was expecting 0\n "},
}, function(case) return case[1]() end)

cc.Configuration:destroyInstance()
check.eq(failure(cfg.getInfo, cfg), "invalid 'cobj' in function 'lua_tessera_Configuration_getInfo'",
    "the destroyed configuration")
check.eq(cc.Configuration:getInstance():getValue("b36.text", "gone"), "gone", "a new configuration")

-- ---- Properties ----

host.write("b36.properties", [[
material m1
{
    name = first
    size = 3.5
    big = 123456789
    flag = true
    v2 = 1,2
    v3 = 1,2,3
    v4 = 1,2,3,4
    axis = 0,0,1,90
    m = 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1
    c8 = #ff000080
    c6 = #00ff00
    technique t1
    {
        pass p0
        {
            depth = 2
        }
    }
}
]])
local root = host.properties("b36.properties")
check.eq(tolua.type(root), "cc.Properties", "a properties tree")
local m = root:getNamespace("m1")
check.eq(tolua.type(m), "cc.Properties", "getNamespace by id")
check.eq({m:getNamespace(), m:getId()}, {"material", "m1"}, "type name and id")
check.eq(root:getNamespace("absent"), nil, "no such namespace")
check.eq(root:getNamespace("pass", true):getId(), "p0", "by type name, recursing")
check.eq(root:getNamespace("p0", false, false), nil, "not recursing")

check.cases("property values", {
    {function() return m:getString("name") end, want = "first"},
    {function() return m:getString("absent") end, want = nil},
    {function() return m:getString("absent", "other") end, want = "other"},
    {function() return m:getInt("size") end, want = 3},
    {function() return m:getFloat("size") end, want = 3.5},
    {function() return m:getLong("big") end, want = 123456789},
    {function() return m:getBool("flag") end, want = true},
    {function() return m:getBool("absent") end, want = false},
    {function() return m:getBool("absent", true) end, want = true},
    {function() return m:exists("name") end, want = true},
    {function() return m:exists("absent") end, want = false},
    {function() return {m:getType("name"), m:getType("size"), m:getType("v2"), m:getType("v3"), m:getType("v4"),
        m:getType("m"), m:getType("absent")} end, want = {1, 2, 3, 4, 5, 6, 0}},
    -- Outputs: nil is all a script can pass; the getters parse and report.
    {function() return m:getVec2("v2", nil) end, want = true},
    {function() return m:getVec2("name", nil) end, want = false},
    {function() return m:getVec3("v3", nil) end, want = true},
    {function() return m:getVec4("v4", nil) end, want = true},
    {function() return m:getQuaternionFromAxisAngle("axis", nil) end, want = true},
    -- nil converts under the four-component signature: eight digits only.
    {function() return m:getColor("c8", nil) end, want = true},
    {function() return m:getColor("c6", nil) end, want = false},
    {function() return cc.Properties:parseVec2("1,2", nil) end, want = true},
    {function() return cc.Properties:parseVec3("1,2", nil) end, want = false},
    {function() return cc.Properties:parseVec4("1,2,3,4", nil) end, want = true},
    {function() return cc.Properties:parseAxisAngle("1,0,0,45", nil) end, want = true},
    {function() return cc.Properties:parseColor("#ff000080", nil) end, want = true},
    {function() return cc.Properties:parseColor("#ff0000", nil) end, want = false},
}, function(case) return case[1]() end)

-- Iteration: the current property reads with no name.
m:rewind()
local names = {}
for _ = 1, 20 do
    local name = m:getNextProperty()
    if not name then break end
    names[#names + 1] = name .. "=" .. m:getString()
end
check.eq(names[1], "name=first", "the first property and its value")
check.eq(#names, 11, "every property once")
local t1 = m:getNextNamespace()
check.eq({tolua.type(t1), t1:getId()}, {"cc.Properties", "t1"}, "the next namespace")
check.eq(m:getNextNamespace(), nil, "past the last")

check.eq(m:setString("name", "second"), true, "setString of an existing property")
check.eq(m:getString("name"), "second", "the new value")
check.eq(m:setVariable("var", "x"), m, "setVariable returns its receiver")
check.eq({m:getVariable("var"), m:getVariable("novar"), m:getVariable("novar", "d")}, {"x", nil, "d"}, "variables")

check.cases("properties errors", {
    -- The matrix getter would write through its output: nil is refused too.
    {function() return failure(m.getMat4, m, "m", nil) end,
        want = "invalid arguments in function 'lua_tessera_Properties_getMat4'"},
    {function() return failure(m.getMat4, m, "m", {}) end,
        want = "invalid arguments in function 'lua_tessera_Properties_getMat4'"},
    {function() return failure(m.getMat4, m, "m") end,
        want = "cc.Properties:getMat4 has wrong number of arguments: 1, was expecting 2 \n"},
    -- The output string has no script form.
    {function() return failure(m.getPath, m, "name", nil) end,
        want = "invalid arguments in function 'lua_tessera_Properties_getPath'"},
    {function() return failure(m.getPath, m, "name") end,
        want = "cc.Properties:getPath has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(m.getVec2, m, "v2", {}) end,
        want = "invalid arguments in function 'lua_tessera_Properties_getVec2'"},
    {function() return failure(m.getColor, m, "c8", {}) end,
        want = "cc.Properties:getColor has wrong number of arguments: 2, was expecting 2 \n"},
    {function() return failure(m.getNamespace, m, {}) end,
        want = "cc.Properties:getNamespace has wrong number of arguments: 1, was expecting 1 \n"},
    {function() return failure(m.getNamespace, m, "a", true, true, true) end,
        want = "cc.Properties:getNamespace has wrong number of arguments: 4, was expecting 1 \n"},
    {function() return failure(m.getString, m, "a", "b", "c") end,
        want = "cc.Properties:getString has wrong number of arguments: 3, was expecting 0 \n"},
    {function() return failure(m.getVariable, m) end,
        want = "cc.Properties:getVariable has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(m.getBool, m, "flag", "yes") end,
        want = "invalid arguments in function 'lua_tessera_Properties_getBool'"},
    {function() return failure(cc.Properties.parseColor, cc.Properties, "#ff0000") end,
        want = "cc.Properties:parseColor has wrong number of arguments: 1, was expecting 2"},
    {function() return failure(cc.Properties.parseVec2, cc.Properties, "1,2") end,
        want = "cc.Properties:parseVec2 has wrong number of arguments: 1, was expecting 2\n "},
    {function() return failure(cc.Properties.parseVec2, cc.Properties, "1,2", {}) end,
        want = "invalid arguments in function 'lua_tessera_Properties_parseVec2'"},
}, function(case) return case[1]() end)

-- A namespace keeps its tree: the script drops the root, and the child still works.
local pass = host.properties("b36.properties"):getNamespace("m1"):getNamespace("t1"):getNamespace("p0")
collectgarbage()
collectgarbage()
check.eq({pass:getId(), pass:getInt("depth")}, {"p0", 2}, "a namespace of a collected root's tree")
pass = nil
collectgarbage()
collectgarbage()

-- ---- UserDefault ----

local ud = host.userdefault()
check.eq(tolua.type(ud), "cc.UserDefault", "the saved settings")
check.cases("settings defaults", {
    {function() return ud:getBoolForKey("b36.never") end, want = false},
    {function() return ud:getIntegerForKey("b36.never") end, want = 0},
    {function() return ud:getIntegerForKey("b36.never", 5) end, want = 5},
    {function() return ud:getFloatForKey("b36.never") end, want = 0},
    {function() return ud:getDoubleForKey("b36.never", 2.5) end, want = 2.5},
    {function() return ud:getStringForKey("b36.never") end, want = ""},
    {function() return ud:getStringForKey("b36.never", "d") end, want = "d"},
}, function(case) return case[1]() end)

check.eq(ud:setBoolForKey("b36.b", true), ud, "setters return their receiver")
ud:setIntegerForKey("b36.i", -7)
ud:setFloatForKey("b36.f", 0.1)
ud:setDoubleForKey("b36.d", 0.1)
ud:setStringForKey("b36.s", "a b")
check.eq({ud:getBoolForKey("b36.b"), ud:getIntegerForKey("b36.i"), ud:getFloatForKey("b36.f"),
    ud:getDoubleForKey("b36.d"), ud:getStringForKey("b36.s")},
    {true, -7, 0.10000000149011612, 0.1, "a b"}, "stored values (floats in single precision)")
check.eq(ud:flush(), ud, "flush")
ud:deleteValueForKey("b36.i")
check.eq(ud:getIntegerForKey("b36.i", 9), 9, "a deleted key reads its default")
check.eq(type(cc.UserDefault:getXMLFilePath()), "string", "getXMLFilePath")
check.eq(type(cc.UserDefault:isXMLFileExist()), "boolean", "isXMLFileExist")

check.cases("settings errors", {
    {function() return failure(ud.getBoolForKey, ud, "k", "yes") end,
        want = "cc.UserDefault:getBoolForKey has wrong number of arguments: 2, was expecting 1 \n"},
    {function() return failure(ud.getIntegerForKey, ud) end,
        want = "cc.UserDefault:getIntegerForKey has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(ud.setIntegerForKey, ud, "k", {}) end,
        want = "invalid arguments in function 'lua_tessera_UserDefault_setIntegerForKey'"},
    {function() return failure(ud.setStringForKey, ud, "k") end,
        want = "cc.UserDefault:setStringForKey has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(cc.UserDefault.getXMLFilePath, cc.UserDefault, 1) end,
        want = "cc.UserDefault:getXMLFilePath has wrong number of arguments: 1, was expecting 0\n "},
}, function(case) return case[1]() end)

cc.UserDefault:destroyInstance()
check.eq(failure(ud.flush, ud), "invalid 'cobj' in function 'lua_tessera_UserDefault_flush'",
    "a userdata kept from before destroyInstance")
check.eq(failure(ud.getBoolForKey, ud, "k"), "invalid 'cobj' in function 'lua_tessera_UserDefault_getBoolForKey'",
    "the same in a group")
check.eq(host.userdefault():getBoolForKey("b36.b"), true, "the new instance reads the store")
