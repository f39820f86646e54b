-- The script class "cc.Downloader" against the local download server: hints,
-- data and file tasks with their callbacks, refused tasks, errors inside
-- callbacks, the collector, and the errors of wrong calls.
local check = require "check"

local Downloader = cc.Downloader
local files = {}

local function tempPath()
    local path = os.tmpname()
    files[#files + 1] = path
    return path
end

local function exists(path)
    local f = io.open(path, "rb")
    if f then f:close() end
    return f ~= nil
end

local function size(path)
    local f = io.open(path, "rb")
    if not f then return -1 end
    local n = #f:read("*a")
    f:close()
    return n
end

-- A downloader whose three callbacks record into a journal.
local function watched(...)
    local d = Downloader.new(...)
    local journal = {success = {}, progress = {}, errors = {}}
    d:setOnFileTaskSuccess(function(task) journal.success[#journal.success + 1] = task end)
    d:setOnTaskProgress(function(task, bytes, total, expected)
        journal.progress[#journal.progress + 1] = {task.identifier, bytes, total, expected}
    end)
    d:setOnTaskError(function(task, code, internal, text)
        journal.errors[#journal.errors + 1] = {task = task, code = code, internal = internal, text = text}
    end)
    return d, journal
end

local function errorOf(fn, ...)
    local ok, err = pcall(fn, ...)
    return ok and "no error" or err
end

-- The object.
local d, journal = watched()
check.eq({type(d), tostring(d)}, {"userdata", "[cc.Downloader]"}, "a downloader")
check.truthy(rawequal(getmetatable(Downloader:new()), getmetatable(d)), "the method form of new")
local out, ok = host.capture(function() check.eq(select("#", Downloader.new(1, 2)), 0, "refused new") end)
check.eq({out, ok}, {"cc.Downloader.new: first argument should be table if set\n", true}, "new with a non-table")

-- A file task: the task table, progress, success, the file in place.
local path = tempPath()
local url = host.url("download", "/file/3000")
local task = d:createDownloadFileTask(url, path, "f1")
check.eq(task, {identifier = "f1", requestURL = url, storagePath = path}, "file task table")
check.truthy(host.pump(function() return #journal.success == 1 end), "file task succeeds")
check.eq(journal.success[1], task, "success gets the task table")
check.eq(size(path), 3000, "the file is in place")
local lastProgress = journal.progress[#journal.progress]
check.eq(lastProgress and {lastProgress[1], lastProgress[3], lastProgress[4]}, {"f1", 3000, 3000}, "progress numbers")

-- A data task reports progress but never its bytes; no identifier means "".
local dataTask = d:createDownloadDataTask(host.url("download", "/file/100"))
check.eq(dataTask, {identifier = "", requestURL = host.url("download", "/file/100"), storagePath = ""},
    "data task table")
check.truthy(host.pump(function()
    local p = journal.progress[#journal.progress]
    return p and p[1] == "" and p[3] == 100
end), "data task progress")
check.eq({#journal.errors, #journal.success}, {0, 1}, "no error, no success callback for data")

-- A 404 into a file: code -3, internal 0 and the status text.
local missingUrl = host.url("download", "/status/404")
d:createDownloadFileTask(missingUrl, tempPath(), "404")
check.truthy(host.pump(function() return #journal.errors == 1 end), "404 reports an error")
local e = journal.errors[1]
check.eq({e.task.identifier, e.code, e.internal, e.text},
    {"404", -3, 0, "Downloader: Failed to download " .. missingUrl .. " with status code (404)"}, "404 error")

-- Refused tasks report inside the create call and return nil.
journal.errors = {}
check.eq(d:createDownloadFileTask("", tempPath(), "r1"), nil, "empty URL: nil")
check.eq(d:createDownloadDataTask("", "r2"), nil, "empty data URL: nil")
check.eq(d:createDownloadFileTask(url, "", "r3"), nil, "empty path: nil")
check.eq(d:createDownloadDataTask(nil), nil, "nil URL: nil")
local refusals = {}
for i, err in ipairs(journal.errors) do refusals[i] = {err.task.identifier, err.code, err.internal, err.text} end
check.eq(refusals, {
    {"r1", -1, 0, "URL or storage path is empty."},
    {"r2", -1, 0, "URL or is empty."},
    {"r3", -1, 0, "URL or storage path is empty."},
    {"", -1, 0, "URL or is empty."},
}, "refusals reach the error callback")

-- A refusal inside a coroutine reports on the coroutine; a task a finished
-- coroutine started reports later on the main thread.
local where
d:setOnTaskError(function() where = coroutine.running() end)
local co = coroutine.create(function()
    d:createDownloadDataTask("")
    d:createDownloadFileTask(host.url("download", "/file/10"), tempPath(), "from a coroutine")
end)
coroutine.resume(co)
check.eq(where, co, "a refusal reports on the calling coroutine")
co = nil
collectgarbage()
collectgarbage()
check.truthy(host.pump(function()
    local s = journal.success[#journal.success]
    return s and s.identifier == "from a coroutine"
end), "the dead coroutine's task reports")

-- A zero byte ends a path: the file is named by the text before it.
local cut = tempPath()
local cutTask = d:createDownloadFileTask(host.url("download", "/file/20"), cut .. "\0.png", "cut")
check.eq(cutTask.storagePath, cut, "path cut at the zero byte")
check.truthy(host.pump(function() return journal.success[#journal.success].identifier == "cut" end), "cut done")
check.eq(size(cut), 20, "written under the cut name")

-- Errors inside callbacks are logged under the setter's name; later calls still run.
local raised = 0
d:setOnTaskError(function()
    raised = raised + 1
    error("boom")
end)
local log = host.capture(function()
    d:createDownloadDataTask("")
    d:createDownloadDataTask("")
end)
check.eq({log, raised}, {"cc.Downloader.setOnTaskError invoke callback error!\n" ..
    "cc.Downloader.setOnTaskError invoke callback error!\n", 2}, "callback errors logged, calls go on")
local succeeded = false
d:setOnFileTaskSuccess(function()
    succeeded = true
    error("boom")
end)
d:createDownloadFileTask(host.url("download", "/file/5"), tempPath())
local logged = host.capture(host.pump, function() return succeeded end)
check.truthy(logged:find("cc.Downloader.setOnFileTaskSuccess invoke callback error!\n", 1, true),
    "success callback error logged")

-- Hints: the task limit, the suffix of temporary files and the timeout; the
-- dot form with the table alone keeps the defaults.
host.download_stall(true)
local plain = watched({tempFileNameSuffix = ".x"})
local limited, limitedJournal = watched(Downloader, {countOfMaxProcessingTasks = 1})
local suffixed, suffixedJournal = watched(Downloader, {tempFileNameSuffix = ".part"})
local quick, quickJournal = watched(Downloader, {timeoutInSeconds = 1})
local pathA, pathB, pathC = tempPath(), tempPath(), tempPath()
plain:createDownloadFileTask(host.url("download", "/resumable/40000"), pathA, "A")
limited:createDownloadFileTask(host.url("download", "/resumable/40000"), pathB, "B")
limited:createDownloadFileTask(host.url("download", "/hold/scriptqueued"), tempPath(), "queued")
suffixed:createDownloadFileTask(host.url("download", "/resumable/40000"), pathC, "C")
quick:createDownloadFileTask(host.url("download", "/hold/scripttimeout"), tempPath(), "T")
check.truthy(host.pump(function() return exists(pathA .. ".tmp") and exists(pathB .. ".tmp") end),
    "default suffix .tmp (the dot form ignores its table)")
check.truthy(host.pump(function() return exists(pathC .. ".part") end), "suffix .part")
check.truthy(host.pump(function() return #quickJournal.errors == 1 end, 5), "a timeout of 1 s ends the wait")
check.eq({quickJournal.errors[1].task.identifier, quickJournal.errors[1].code}, {"T", -3}, "timeout error")
host.release("scripttimeout")
local waiting = true
for _, name in ipairs(host.holding()) do waiting = waiting and name ~= "scriptqueued" end
check.truthy(waiting, "limit 1: the second task waits")
host.release("resumable")
check.truthy(host.pump(function() return #limitedJournal.success == 1 and #suffixedJournal.success == 1 end),
    "the stalled tasks end")
check.eq({size(pathB), size(pathC)}, {40000, 40000}, "stalled files completed")
check.truthy(host.pump(function()
    for _, name in ipairs(host.holding()) do
        if name == "scriptqueued" then return true end
    end
end), "then the queued one starts")
host.release("scriptqueued")
check.truthy(host.pump(function() return #limitedJournal.success == 2 end), "the queued task ends")
host.download_stall(false)

-- The collector ends the downloader and its tasks: no callback afterwards,
-- whether a script calls it early or Lua collects the downloader.
local ended, endedJournal = watched()
ended:createDownloadFileTask(host.url("download", "/hold/scriptgc1"), tempPath(), "gc1")
local function holding(wanted)
    return function()
        local count = 0
        for _, name in ipairs(host.holding()) do
            if name:find("^scriptgc") then count = count + 1 end
        end
        return count == wanted
    end
end
check.truthy(host.pump(holding(1)), "held")
ended:__gc()
ended:__gc()
check.eq(tostring(ended), "[cc.Downloader]", "tostring after the collector")
check.eq(errorOf(function() return ended:createDownloadDataTask("x") end),
    "invalid 'cobj' in function 'createDownloadDataTask'", "an ended downloader refuses")
check.eq(errorOf(function() return ended:setOnTaskError(function() end) end),
    "invalid 'cobj' in function 'setOnTaskError'", "an ended downloader takes no callback")
local collected = 0
do
    local dropped = Downloader.new()
    dropped:setOnTaskError(function() collected = collected + 1 end)
    dropped:setOnFileTaskSuccess(function() collected = collected + 1 end)
    dropped:createDownloadFileTask(host.url("download", "/hold/scriptgc2"), tempPath(), "gc2")
end
check.truthy(host.pump(holding(2)), "both held")
collectgarbage()
collectgarbage()
host.release("scriptgc1")
host.release("scriptgc2")
host.pump(function() return false end, 0.3)
check.eq({#endedJournal.success, #endedJournal.errors, collected}, {0, 0, 0}, "no callback after the collector")

-- A callback may end its own downloader.
local selfEnding = Downloader.new()
local after = 0
selfEnding:setOnFileTaskSuccess(function()
    after = after + 1
    selfEnding:__gc()
end)
selfEnding:createDownloadFileTask(host.url("download", "/file/10"), tempPath(), "one")
selfEnding:createDownloadFileTask(host.url("download", "/file/10"), tempPath(), "two")
check.truthy(host.pump(function() return after == 1 end), "first success")
host.pump(function() return false end, 0.2)
check.eq(after, 1, "nothing after the callback ended the downloader")

-- Wrong calls: counts are logged, receivers and callbacks raise.
local w = Downloader.new()
local stranger = {createDownloadDataTask = w.createDownloadDataTask}
check.cases("logged", {
    {function() return w:createDownloadDataTask() end, want = "cc.Downloader.createDownloadDataTask parameter error\n"},
    {function() return w:createDownloadFileTask("u") end,
        want = "cc.Downloader.createDownloadFileTask parameter error!\n"},
    {function() return w:setOnFileTaskSuccess() end, want = "cc.Downloader.setOnFileTaskSuccess parameter error!\n"},
    {function() return w:setOnTaskProgress(print, 1) end, want = "cc.Downloader.setOnTaskProgress parameter error!\n"},
    {function() return w:setOnTaskError(print, 1) end, want = "cc.Downloader.setOnTaskError parameter error!\n"},
}, function(case)
    local text, fine = host.capture(function() check.eq(select("#", case[1]()), 0, "returns nothing") end)
    return fine and text or "raised"
end)
check.cases("raised", {
    {function() return w:setOnTaskError(5) end, want = "bad argument #2 to 'setOnTaskError' (should be a function)"},
    {function() return w.setOnTaskProgress(w, "f") end,
        want = "bad argument #2 to 'setOnTaskProgress' (should be a function)"},
    {function() return w.createDownloadDataTask("http://x") end,
        want = "bad argument #1 to 'createDownloadDataTask' (`Downloader' expected)"},
    {function() return stranger:createDownloadDataTask("http://x") end,
        want = "bad argument #1 to 'createDownloadDataTask' (`Downloader' expected)"},
    {function() return w.createDownloadFileTask(io.stdout, "u", "p") end,
        want = "bad argument #1 to 'createDownloadFileTask' (`Downloader' expected)"},
    {function() return w:createDownloadDataTask({}) end,
        want = "bad argument #2 to 'createDownloadDataTask' (string expected, got table)"},
    {function() return w.__gc(5) end, want = "bad argument #1 to '__gc' (`Downloader' expected)"},
}, function(case) return errorOf(case[1]) end)

for _, f in ipairs(files) do
    for _, suffix in ipairs({"", ".tmp", ".part", ".tmp.resume", ".part.resume"}) do os.remove(f .. suffix) end
end
