-- Checks for the script tests: every failure is reported to the runner and the
-- script goes on, so one run shows every broken case.
local check = {}

local function show(v, depth)
    depth = depth or 0
    if type(v) == "string" then
        return string.format("%q", v)
    elseif type(v) == "table" and depth < 4 then
        local keys = {}
        for k in pairs(v) do keys[#keys + 1] = k end
        table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
        local parts = {}
        for _, k in ipairs(keys) do
            parts[#parts + 1] = "[" .. show(k, depth + 1) .. "]=" .. show(v[k], depth + 1)
        end
        return "{" .. table.concat(parts, ", ") .. "}"
    end
    return tostring(v)
end
check.show = show

local function same(a, b)
    if type(a) ~= type(b) then return false end
    if type(a) ~= "table" then return a == b end
    for k, v in pairs(a) do
        if not same(v, b[k]) then return false end
    end
    for k in pairs(b) do
        if a[k] == nil then return false end
    end
    return true
end

function check.eq(actual, expected, label)
    if same(actual, expected) then
        host.pass()
    else
        host.fail(tostring(label) .. ": expected " .. show(expected) .. ", got " .. show(actual))
    end
end

function check.truthy(value, label)
    check.eq(not not value, true, label)
end

-- What a call raises, as text, or "(no error)".
function check.failure(fn, ...)
    local ok, err = pcall(fn, ...)
    return ok and "(no error)" or tostring(err)
end

-- Runs fn(case) for each case; fn returns the actual value, compared with case.want.
function check.cases(name, cases, fn)
    for i, case in ipairs(cases) do
        check.eq(fn(case), case.want, name .. " case " .. i .. " " .. show(case.input or case[1]))
    end
end

-- Calls every script function of each {class, object} entry (but those named in
-- `skip`) on its object with 0..maxArgc copies of each odd value, under pcall;
-- `afterEach` runs after each entry. Returns the number of calls made.
function check.sweep(entries, odd, maxArgc, skip, afterEach)
    local calls = 0
    for _, entry in ipairs(entries) do
        local class, object = entry[1], entry[2]
        local fnames = {}
        for key, value in pairs(class) do
            if type(value) == "function" and not key:find("^[_.]") and not skip[key] then
                fnames[#fnames + 1] = key
            end
        end
        table.sort(fnames)
        for _, fname in ipairs(fnames) do
            for v = 1, #odd do
                for argc = 0, maxArgc do
                    local args = {}
                    for i = 1, argc do args[i] = odd[v] end
                    pcall(class[fname], object, unpack(args, 1, argc))
                    calls = calls + 1
                end
            end
        end
        if afterEach then afterEach() end
    end
    return calls
end

return check
