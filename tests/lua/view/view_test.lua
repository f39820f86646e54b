-- "cc.GLView" and the Director functions that need a view.
local check = require "check"

local failure = check.failure

-- Points and rectangles to 1/1000, as the view's matrices compute them in single precision.
local function rounded(t)
    local r = {}
    for k, v in pairs(t) do r[k] = math.floor(v * 1000 + 0.5) / 1000 end
    return r
end

local director = cc.Director:getInstance()
local view = director:getOpenGLView()
check.eq(tolua.type(view), "cc.GLViewImpl", "the platform view, as cc.GLViewImpl")
check.eq(view:getFrameSize(), {width = 960, height = 640}, "frame size")
check.eq(view:isOpenGLReady(), true, "ready")

-- Design resolution, content scale and the window in pixels.
local design = view:getDesignResolutionSize()
local policy = view:getResolutionPolicy()
view:setDesignResolutionSize(480, 320, 2)
check.eq({view:getDesignResolutionSize(), view:getResolutionPolicy()}, {{width = 480, height = 320}, 2}, "design resolution")
check.eq({view:getScaleX(), view:getScaleY()}, {2, 2}, "scale to the frame")
check.eq(director:getWinSize(), {width = 480, height = 320}, "the director's window follows")
director:setContentScaleFactor(2)
check.eq(director:getWinSizeInPixels(), {width = 960, height = 640}, "480 x 320 points at scale 2")
check.eq(director:getContentScaleFactor(), 2, "content scale factor")
director:setContentScaleFactor(1)
check.eq(view:getVisibleSize(), {width = 480, height = 320}, "visible size")
check.eq(view:getVisibleOrigin(), {x = 0, y = 0}, "visible origin")
check.eq(view:getVisibleRect(), {x = 0, y = 0, width = 480, height = 320}, "visible rectangle")
check.eq(director:getVisibleSize(), {width = 480, height = 320}, "the director's visible size")
check.eq(rounded(director:convertToGL({x = 10, y = 20})), {x = 10, y = 300}, "view points to GL points")
check.eq(rounded(director:convertToUI({x = 10, y = 300})), {x = 10, y = 20}, "and back")
check.eq(type(director:getZEye()), "number", "eye distance")
check.eq(type(view:getSafeAreaRect().width), "number", "safe area")
view:setDesignResolutionSize(design.width, design.height, policy)

-- View port and scissor in design points.
check.eq(view:getViewPortRect(), {x = 0, y = 0, width = 960, height = 640}, "the design area's port in the frame")
check.truthy(rawequal(view:setViewPortInPoints(0, 0, 100, 50):setViewPortInPoints(0, 0, design.width, design.height), view),
    "setViewPortInPoints")
check.eq(view:isScissorEnabled(), false, "no scissor")
view:setScissorInPoints(1, 2, 3, 4)
check.eq(view:getScissorRect(), {x = 1, y = 2, width = 3, height = 4}, "scissor rectangle")

-- Desktop operations do nothing on this platform or answer constants.
check.truthy(rawequal(view:setIcon({"a.png", "b.png"}):setIcon("a.png"):setDefaultIcon():setCursor("c.png")
    :setCursor("c.png", {x = 1, y = 1}):setDefaultCursor():setCursorVisible(false):setFrameZoomFactor(3):pollEvents(), view),
    "icons, cursors, zoom and polling")
check.eq({view:getFrameZoomFactor(), view:getRetinaFactor(), view:windowShouldClose(), view:isRetinaDisplay()},
    {1, 1, false, false}, "constant answers")
check.eq(failure(view.setIcon, view, 5 == 5), "cc.GLView:setIcon has wrong number of arguments: 1, was expecting 1 \n",
    "neither icon form takes a boolean")
check.eq(type(view:setContentScaleFactor(1)), "boolean", "setContentScaleFactor answers")
check.eq(type(view:getContentScaleFactor()), "number", "content scale")
local name = view:getViewName()
check.eq(view:setViewName("bound"):getViewName(), "bound", "view name")
view:setViewName(name)
view:setIMEKeyboardState(false)
local scene = cc.Scene:create()
check.truthy(rawequal(view:renderScene(scene, nil), view), "renderScene without a renderer draws nothing")
check.truthy(rawequal(scene:render(nil, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), scene),
    "render with a matrix: a null projection")
check.eq(failure(scene.render, scene, nil, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {}),
    "cc.Scene:render has wrong number of arguments: 3, was expecting 2 \n", "a table is no matrix pointer")
check.eq(failure(scene.render, scene, nil, nil, nil, 1),
    "cc.Scene:render has wrong number of arguments: 4, was expecting 2 \n", "no view count past the arrays given")
check.truthy(rawequal(scene:render(nil, nil, nil, 0), scene), "the view count of empty arrays")
check.truthy(rawequal(scene:setCameraOrderDirty():onProjectionChanged(nil), scene), "camera order and projection")
check.eq(scene:initWithSize({width = 10, height = 20}), true, "initWithSize")
check.eq(scene:getContentSize(), {width = 10, height = 20}, "its size")
check.eq(cc.Scene:createWithSize({width = 3, height = 4}):getContentSize(), {width = 3, height = 4}, "createWithSize")
check.eq(cc.Scene:new():getChildrenCount(), 1, "a scene from new keeps its default camera")

-- The touch's locations go through the view.
local touch = cc.Touch:new()
touch:setTouchInfo(1, 10, 20)
check.eq(rounded(touch:getLocation()), {x = 10, y = design.height - 20}, "GL location")
touch:setTouchInfo(1, 15, 25)
check.eq(rounded(touch:getDelta()), {x = 5, y = -5}, "delta in GL points")
check.eq(rounded(touch:getStartLocation()), {x = 10, y = design.height - 20}, "start location")
check.eq(rounded(touch:getPreviousLocation()), {x = 10, y = design.height - 20}, "previous location")

-- Text textures need the GL context.
local texture = cc.Texture2D:new()
check.eq(texture:initWithString("Hi", "", 16), true, "initWithString with a font name and size")
check.truthy(texture:getContentSize().width > 0 and texture:getPixelsByteSize() > 0, "a text texture has pixels")
check.eq(cc.Texture2D:new():initWithString("Hi", {fontName = "", fontSize = 12}), true, "and with a font definition")

-- Frames: delta, validity, animation interval, a crash dump.
director:mainLoop(0.25):mainLoop(0.25)
check.eq(director:getDeltaTime(), 0.25, "mainLoop with a delta (after the first frame's zero)")
director:stopAnimation()
check.eq(director:isValid(), false, "stopped")
director:startAnimation()
check.eq(director:isValid(), true, "started")
local interval = director:getAnimationInterval()
director:setAnimationInterval(0.5)
check.eq(director:getAnimationInterval(), 0.5, "animation interval")
director:setAnimationInterval(interval)
check.eq(type(director:getFrameRate()) .. type(director:getSecondsPerFrame()), "numbernumber", "frame figures")
director:onCrashDump()
check.eq(director:getOpenGLView(), nil, "the view forgotten after a crash dump")
director:setOpenGLView(view)
check.truthy(rawequal(director:getOpenGLView(), view), "and given back")
