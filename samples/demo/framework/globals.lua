-- Globals the engine calls in every script state: the error handler of every script call and the
-- memory figure of the statistics display.
function __G__TRACKBACK__(message)
    print("----------------------------------------")
    print("LUA ERROR: " .. tostring(message))
    print(debug.traceback())
    print("----------------------------------------")
    return message
end

function __G__GCCOUNT__()
    return collectgarbage("count")
end
