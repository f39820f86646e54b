-- print logs the local time first; release_print logs the text alone. Both join
-- their arguments with tabs through the global tostring.
local check = require "check"

local out, ok = host.capture(print, 1, nil, "a")
check.truthy(ok, "print runs")
check.truthy(out:match("^%d%d:%d%d:%d%d 1\tnil\ta\n$"), "print layout: " .. check.show(out))
local h, m, s = out:match("^(%d%d):(%d%d):(%d%d)")
local before = os.date("*t")
check.truthy(tonumber(h) < 24 and tonumber(m) < 60 and tonumber(s) < 61, "a clock time")
check.truthy(tonumber(h) == before.hour or tonumber(m) == 59, "the local hour")

check.eq(host.capture(release_print, 1, nil, "a"), "1\tnil\ta\n", "release_print")
check.eq(host.capture(release_print), "\n", "release_print of nothing")
check.truthy(host.capture(print):match("^%d%d:%d%d:%d%d \n$"), "print of nothing")
check.eq(host.capture(release_print, 1.5, true, "x\ty"), "1.5\ttrue\tx\ty\n", "numbers, booleans, tabs kept")

local shown = setmetatable({}, {__tostring = function() return "shown" end})
check.eq(host.capture(release_print, shown), "shown\n", "__tostring takes part")

-- The global tostring is looked up when print runs.
local original = tostring
tostring = function(v) return "<" .. original(v) .. ">" end
check.eq(host.capture(release_print, 1, 2), "<1>\t<2>\n", "the current global tostring")
tostring = function() return {} end
local logged, done, err = host.capture(release_print, 1)
tostring = original
check.eq({logged, done}, {"", false}, "a non-string from tostring logs nothing")
check.truthy(tostring(err):find("'tostring' must return a string to 'print'", 1, true), "error text: " .. tostring(err))
tostring = function() return nil end
logged, done, err = host.capture(print, "x")
tostring = original
check.eq(done, false, "print refuses too")
check.truthy(tostring(err):find("'tostring' must return a string to 'print'", 1, true), "print error text")
