-- Shared by the widget script tests: a running scene, the error text of a
-- protected call, and the count text of the generated member functions.
local uitest = {}

-- The error text of fn(...), or "(no error)".
function uitest.failure(fn, ...)
    local ok, err = pcall(fn, ...)
    return ok and "(no error)" or tostring(err)
end

-- The error text of a case {fn, args...} (n = the count when the last arguments are nil).
function uitest.fails(case)
    return uitest.failure(unpack(case, 1, case.n or #case))
end

-- "<display> has wrong number of arguments: <given>, was expecting <expected> \n"
function uitest.arity(display, given, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d \n", display, given, expected)
end

-- A new scene run by the Director, one frame in.
function uitest.scene()
    local scene = cc.Scene:create()
    cc.Director:getInstance():runWithScene(scene)
    host.tick(1)
    return scene
end

return uitest
