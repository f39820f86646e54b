-- require through the engine's loader: search path entries, flat-path mode,
-- byte-order marks, failures and reload.
local check = require "check"

check.eq(package.path, ";support/?.lua", "the runner's path: an empty first entry, then support")
check.eq(package.loaded.check, check, "check itself came through the loader")

package.path = package.path .. ";mods/?.lua"
host.write("mods/alpha.lua", "return {name = 'alpha', source = debug.getinfo(1, 'S').source}")
host.write("mods/pkg/beta.lua", "return 'beta'")
host.write("mods/bom.lua", "\239\187\191return 'bom'")
host.write("mods/counter.lua", "loads = (loads or 0) + 1 return loads")
host.write("mods/broken.lua", "return +")
host.write("mods/flat.name.v2", "return 'flat'")

local alpha = require "alpha"
check.eq(alpha.name, "alpha", "a module on the third entry")
check.eq(alpha.source, "mods/alpha.lua", "chunk name is the relative path tried")
check.eq(require "pkg.beta", "beta", "dots become folders")
check.eq(require "alpha.lua", alpha, "a name ending in .lua loads the same file")
check.eq(require "bom", "bom", "a byte-order mark is skipped")

local log, ok, err = host.capture(require, "missing.module")
check.eq({log, ok}, {"can not get file data of mods/missing/module.lua\n", false}, "missing module")
check.truthy(tostring(err):find("module 'missing.module' not found", 1, true), tostring(err))

log, ok, err = host.capture(require, "broken")
check.eq({log, ok}, {"", false}, "a compile error fails require")
check.truthy(tostring(err):find('[string "mods/broken.lua"]:1:', 1, true), "the compile error is reported: " .. tostring(err))

-- Flat-path mode: the name is the file name.
host.flat(true)
check.eq(require "flat.name.v2", "flat", "flat mode keeps the dots")
log, ok = host.capture(require, "framework.nothing")
check.eq({log, ok}, {"can not get file data of mods/nothing\n", false}, "flat mode drops the framework prefix")
host.flat(false)

-- reload forgets the module and requires it again.
check.eq(require "counter", 1, "first load")
check.eq(require "counter", 1, "cached")
check.eq(host.reload("counter"), 0, "reload returns 0")
check.eq(loads, 2, "reload ran the file again")
check.eq(package.loaded.counter, 2, "and stored its new result")
log = host.capture(function() check.eq(host.reload(""), 1, "empty name") end)
check.eq(log, "moudulFileName is null\n", "empty name log")
