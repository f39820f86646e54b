-- Helpers of the deprecated-interface scripts: a call with what it logged,
-- whether it failed, and its results.
local deprecated = {}

function deprecated.notice(name)
    return name .. " will be not binded in lua,please use the lua's table instead\n"
end

-- {log = text, err = error text or nil, n = result count, results...}
function deprecated.call(fn, ...)
    local args = {n = select("#", ...), ...}
    local function pack(ok, ...) return {ok = ok, n = select("#", ...), ...} end
    local out
    -- pcall calls fn itself: errors carry no script position.
    local log = host.capture(function() out = pack(pcall(fn, unpack(args, 1, args.n))) end)
    local result = {log = log, n = out.n}
    if out.ok then
        for i = 1, out.n do result[i] = out[i] end
    else
        result.n = 0
        -- An error raised for a call inside a script function carries its position.
        result.err = (tostring(out[1]):gsub('^%[string "[^"]*"%]:%d+: ', ""))
    end
    return result
end

-- The text tolua++ raises for a failed argument test.
function deprecated.ferror(func, index, provided, expected)
    return string.format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n", func, index,
        provided, expected)
end

return deprecated
