-- Layers and menus: constructors, the forms picked by count, 8-bit opacities,
-- the multiplex and toggle index checks, and the error texts.
local check = require "check"

local failure = check.failure

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)
local function keep(node)
    scene:addChild(node)
    return node
end
local window = director:getWinSize()
local red = {r = 255, g = 0, b = 0, a = 128}
local blue = {r = 0, g = 0, b = 255, a = 255}

-- Constructors and their error names.
check.cases("new of every layer and menu class", {
    {"Layer"}, {"LayerColor"}, {"LayerGradient"}, {"LayerRadialGradient"}, {"LayerMultiplex"}, {"Menu"}, {"MenuItem"},
    {"MenuItemLabel"}, {"MenuItemAtlasFont"}, {"MenuItemFont"}, {"MenuItemSprite"}, {"MenuItemImage"}, {"MenuItemToggle"},
}, function(case)
    local class = cc[case[1]]
    case.want = {"cc." .. case[1], "cc." .. case[1] .. ":" .. case[1] .. " has wrong number of arguments: 1, was expecting 0 \n"}
    return {tolua.type(class:new()), failure(class.new, class, 1)}
end)

-- Colour layers.
check.eq(cc.Layer:create():getContentSize(), window, "a layer the size of the window")
local plain = cc.LayerColor:create()
check.eq(plain:getContentSize(), window, "the default colour layer")
local tinted = keep(cc.LayerColor:create(red))
check.eq({tinted:getContentSize(), tinted:getColor(), tinted:getOpacity()}, {window, {r = 255, g = 0, b = 0}, 128},
    "a colour over the window")
local sized = keep(cc.LayerColor:create(red, 30, 20))
check.eq(sized:getContentSize(), {width = 30, height = 20}, "a colour with width and height")
sized:changeWidth(40)
check.eq(sized:getContentSize(), {width = 40, height = 20}, "changeWidth")
sized:changeHeight(10):changeWidthAndHeight(5, 6)
check.eq(sized:getContentSize(), {width = 5, height = 6}, "changeWidthAndHeight")
check.eq({sized:initWithColor(blue, 7, 8), sized:getContentSize()}, {true, {width = 7, height = 8}}, "initWithColor, three")
check.eq({sized:initWithColor(blue), sized:getContentSize()}, {true, window}, "initWithColor, colour alone")
check.eq(sized:setBlendFunc({src = 770}):getBlendFunc(), {src = 770, dst = 0}, "blend table without dst")
check.cases("colour layer errors", {
    {function() return failure(sized.initWithColor, sized, blue, 7) end,
        want = "cc.LayerColor:initWithColor has wrong number of arguments: 2, was expecting 3 \n"},
    {function() return failure(sized.initWithColor, sized, 7) end,
        want = "cc.LayerColor:initWithColor has wrong number of arguments: 1, was expecting 3 \n"},
    {function() return failure(cc.LayerColor.create, cc.LayerColor, blue, 1) end,
        want = "cc.LayerColor:create has wrong number of arguments: 2, was expecting 1"},
    {function() return failure(sized.changeWidth, sized, "wide") end,
        want = "invalid arguments in function 'lua_tessera_LayerColor_changeWidth'"},
}, function(case) return case[1]() end)

-- Linear gradient: 8-bit opacities, the forms by count.
local gradient = keep(cc.LayerGradient:create(red, blue))
check.eq({gradient:getStartColor(), gradient:getEndColor(), gradient:getStartOpacity(), gradient:getEndOpacity(),
    gradient:getVector(), gradient:isCompressedInterpolation()},
    {{r = 255, g = 0, b = 0}, {r = 0, g = 0, b = 255}, 128, 255, {x = 0, y = -1}, true}, "start and end")
check.cases("opacities keep their low 8 bits", {{300, want = 44}, {255, want = 255}, {256, want = 0}, {0, want = 0}},
    function(case)
        gradient:setStartOpacity(case[1]):setEndOpacity(case[1])
        return gradient:getStartOpacity() == gradient:getEndOpacity() and gradient:getStartOpacity()
    end)
gradient:setVector({x = 1, y = 0}):setCompressedInterpolation(false):setStartColor({g = 9}):setEndColor({b = 8})
check.eq({gradient:getVector(), gradient:isCompressedInterpolation(), gradient:getStartColor(), gradient:getEndColor()},
    {{x = 1, y = 0}, false, {r = 0, g = 9, b = 0}, {r = 0, g = 0, b = 8}}, "setters")
check.eq(keep(cc.LayerGradient:create(red, blue, {x = 1, y = 1})):getVector(), {x = 1, y = 1}, "with a direction")
check.eq({gradient:initWithColor(blue, red), gradient:initWithColor(blue, red, {x = 0, y = 1})}, {true, true}, "init forms")
check.eq(tolua.type(cc.LayerGradient:create()), "cc.LayerGradient", "the default gradient")
check.cases("gradient errors", {
    {function() return failure(cc.LayerGradient.create, cc.LayerGradient, red, blue, 5) end,
        want = "cc.LayerGradient:create has wrong number of arguments: 3, was expecting 3"},
    {function() return failure(gradient.initWithColor, gradient, red) end,
        want = "cc.LayerGradient:initWithColor has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(gradient.setStartOpacity, gradient, {}) end,
        want = "invalid arguments in function 'lua_tessera_LayerGradient_setStartOpacity'"},
}, function(case) return case[1]() end)

-- Radial gradient: every table is a Color4B.
local radial = keep(cc.LayerRadialGradient:create(red, blue, 50, {x = 10, y = 20}, 0.5))
check.eq({radial:getStartColor(), radial:getEndColor(), radial:getRadius(), radial:getCenter(), radial:getExpand()},
    {red, blue, 50, {x = 10, y = 20}, 0.5}, "create with five values")
radial:setStartColor({r = 1, g = 2, b = 3})
check.eq({radial:getStartColor(), radial:getStartColor3B(), radial:getStartOpacity()},
    {{r = 1, g = 2, b = 3, a = 255}, {r = 1, g = 2, b = 3}, 255}, "a table without a: the Color4B form, opacity 255")
radial:setEndColor({r = 4, g = 5, b = 6, a = 7}):setStartOpacity(300):setEndOpacity(511)
check.eq({radial:getEndColor3B(), radial:getStartOpacity(), radial:getEndOpacity()}, {{r = 4, g = 5, b = 6}, 44, 255},
    "end colour and 8-bit opacities")
radial:setRadius(9):setCenter({x = 1, y = 1}):setExpand(0.1):setBlendFunc({src = 1, dst = 1})
check.eq({radial:getRadius(), radial:getBlendFunc()}, {9, {src = 1, dst = 1}}, "setters")
check.eq(radial:initWithColor(blue, red, 5, {}, 0), true, "initWithColor")
check.eq(tolua.type(cc.LayerRadialGradient:create()), "cc.LayerRadialGradient", "the default radial gradient")
check.eq(radial.changeWidth, nil, "no colour-layer functions")
check.cases("radial gradient errors", {
    {function() return failure(radial.setStartColor, radial, 5) end,
        want = "cc.LayerRadialGradient:setStartColor has wrong number of arguments: 1, was expecting 1 \n"},
    {function() return failure(radial.setEndColor, radial) end,
        want = "cc.LayerRadialGradient:setEndColor has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(cc.LayerRadialGradient.create, cc.LayerRadialGradient, red, blue) end,
        want = "cc.LayerRadialGradient:create has wrong number of arguments: 2, was expecting 5"},
}, function(case) return case[1]() end)

-- Multiplex: indices are checked against the layers held.
local layers = {cc.Layer:create(), cc.Layer:create(), cc.Layer:create()}
local multiplex = keep(cc.LayerMultiplex:new())
check.truthy(host.capture(function() multiplex:switchTo(0) end):find("no layer at index 0 of 0", 1, true),
    "nothing to switch to")
check.eq(multiplex:initWithArray(layers), true, "initWithArray")
check.truthy(rawequal(layers[1]:getParent(), multiplex), "the first layer shows")
check.cases("indices outside the layers are refused", {
    {function() multiplex:switchTo(3) end}, {function() multiplex:switchTo(-1) end},
    {function() multiplex:switchTo(2147483647, true) end}, {function() multiplex:switchToAndReleaseMe(-5) end},
    {function() multiplex:switchToAndReleaseMe(3) end},
}, function(case)
    case.want = true
    local out = host.capture(case[1])
    check.truthy(out:find("no layer at index", 1, true), "logged: " .. out)
    return rawequal(layers[1]:getParent(), multiplex)
end)
multiplex:switchTo(1)
check.eq({layers[1]:getParent(), rawequal(layers[2]:getParent(), multiplex)}, {nil, true}, "switchTo(1)")
multiplex:switchTo(2, false)
check.truthy(rawequal(layers[3]:getParent(), multiplex), "switchTo with a clean-up flag")
multiplex:switchToAndReleaseMe(0)
check.truthy(rawequal(layers[1]:getParent(), multiplex), "switchToAndReleaseMe")
check.truthy(host.capture(function() multiplex:switchTo(2) end):find("no layer at index 2", 1, true),
    "the released layer's place is empty")
check.truthy(host.capture(function() multiplex:addLayer(nil) end):find("layer must not be null", 1, true), "addLayer(nil)")
-- A multiplex that held itself, directly or through another, would never go.
local outer = cc.LayerMultiplex:new()
outer:initWithArray({multiplex})
check.cases("a multiplex cannot hold itself", {
    {function() multiplex:addLayer(multiplex) end}, {function() multiplex:addLayer(outer) end},
    {function() check.eq(multiplex:initWithArray({cc.Layer:create(), outer}), false, "initWithArray refused") end},
}, function(case)
    case.want = true
    local out = host.capture(case[1])
    return out:find("a multiplex cannot hold itself", 1, true) ~= nil
end)
multiplex:addLayer(cc.Layer:create())
multiplex:switchTo(3)
check.eq(multiplex:getChildrenCount(), 1, "an added layer can be shown")
check.truthy(host.capture(function() multiplex:switchTo(4) end):find("no layer at index 4 of 4", 1, true),
    "the refused layers were not added")
check.eq(failure(multiplex.switchTo, multiplex, 1, 2, 3),
    "cc.LayerMultiplex:switchTo has wrong number of arguments: 3, was expecting 1 \n", "switchTo expects 1")

-- Menu items.
local item = keep(cc.MenuItem:new())
check.eq({item:isEnabled(), item:isSelected()}, {false, false}, "a new item is neither enabled nor selected")
local boxItem = keep(cc.MenuItemLabel:new())
boxItem:initWithLabel(cc.LayerColor:create(red, 40, 20), nil)
boxItem:setPosition(100, 50)
check.eq({boxItem:getAnchorPoint(), boxItem:rect()}, {{x = 0.5, y = 0.5}, {x = 80, y = 40, width = 40, height = 20}},
    "rect in the parent's space")
item:setEnabled(true):selected()
check.eq({item:isEnabled(), item:isSelected()}, {true, true}, "enabled and selected")
item:unselected():activate()
check.eq(item:isSelected(), false, "unselected; activate without a callback")

local text = cc.Label:createWithSystemFont("Go", "DejaVu Sans", 20)
local labelItem = keep(cc.MenuItemLabel:new())
check.eq({labelItem:getLabel(), labelItem:getString()}, {nil, ""}, "no label yet")
check.eq(labelItem:initWithLabel(text, function() error("never called") end), true, "any value in the callback position")
check.truthy(rawequal(labelItem:getLabel(), text), "the label node")
check.eq(labelItem:getString(), "Go", "its text")
labelItem:setString("Stop")
check.eq(text:getString(), "Stop", "setString reaches the label")
labelItem:activate()
labelItem:setEnabled(false)
local shown = text:getColor()
labelItem:setDisabledColor({r = 1, g = 2, b = 3})
check.eq({labelItem:getDisabledColor(), text:getColor()}, {{r = 1, g = 2, b = 3}, shown}, "the label keeps its colour")
local other = cc.Label:createWithSystemFont("Other", "DejaVu Sans", 20)
labelItem:setLabel(other)
check.eq({text:getParent(), rawequal(other:getParent(), labelItem)}, {nil, true}, "setLabel replaces the child")
check.eq(keep(cc.MenuItemLabel:new()):initWithLabel(nil, 1), true, "no label node")
check.cases("callback positions are counted", {
    {function() return failure(labelItem.initWithLabel, labelItem, other) end,
        want = "cc.MenuItemLabel:initWithLabel has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(cc.MenuItemFont.initWithString, cc.MenuItemFont:new(), "x") end,
        want = "cc.MenuItemFont:initWithString has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(cc.MenuItemAtlasFont.initWithString, cc.MenuItemAtlasFont:new(), "x", "y", 1, 2, 3) end,
        want = "cc.MenuItemAtlasFont:initWithString has wrong number of arguments: 5, was expecting 6 \n"},
    {function() return failure(cc.MenuItemSprite.initWithNormalSprite, cc.MenuItemSprite:new(), nil, nil, nil) end,
        want = "cc.MenuItemSprite:initWithNormalSprite has wrong number of arguments: 3, was expecting 4 \n"},
    {function() return failure(cc.MenuItemImage.initWithNormalImage, cc.MenuItemImage:new(), "a", "b", "c") end,
        want = "cc.MenuItemImage:initWithNormalImage has wrong number of arguments: 3, was expecting 4 \n"},
}, function(case) return case[1]() end)

local digits = host.png("digits.png", 40, 20)
check.cases("atlas-font items with any first character", {{48}, {300}, {200}}, function(case)
    local atlasItem = keep(cc.MenuItemAtlasFont:new())
    case.want = "cc.LabelAtlas"
    return atlasItem:initWithString("0", digits, 10, 20, case[1], nil) and tolua.type(atlasItem:getLabel())
end)

local fontName, fontSize = cc.MenuItemFont:getFontName(), cc.MenuItemFont:getFontSize()
check.truthy(rawequal(cc.MenuItemFont:setFontName("DejaVu Sans"), cc.MenuItemFont), "static setters return the class")
cc.MenuItemFont:setFontSize(22)
check.eq({cc.MenuItemFont:getFontName(), cc.MenuItemFont:getFontSize()}, {"DejaVu Sans", 22}, "class-wide defaults")
local fontItem = keep(cc.MenuItemFont:new())
check.eq(fontItem:initWithString("Menu", false), true, "a font item")
check.eq({fontItem:getFontNameObj(), fontItem:getFontSizeObj(), fontItem:getString()}, {"DejaVu Sans", 22, "Menu"},
    "takes the class-wide font")
fontItem:setFontNameObj("DejaVu Serif"):setFontSizeObj(12)
check.eq({fontItem:getFontNameObj(), fontItem:getFontSizeObj()}, {"DejaVu Serif", 12}, "its own font")
cc.MenuItemFont:setFontName(fontName)
cc.MenuItemFont:setFontSize(fontSize)

local tile = host.png("tile.png", 8, 8)
local function sprite()
    local made = cc.Sprite:new()
    made:initWithFile(tile)
    return made
end
local normal, selectedImage, disabled = sprite(), sprite(), sprite()
local spriteItem = keep(cc.MenuItemSprite:new())
check.eq({spriteItem:getNormalImage(), spriteItem:getSelectedImage(), spriteItem:getDisabledImage()}, {nil, nil, nil},
    "no images yet")
check.eq(spriteItem:initWithNormalSprite(normal, selectedImage, disabled, "callback"), true, "three images")
check.truthy(rawequal(spriteItem:getNormalImage(), normal) and rawequal(spriteItem:getDisabledImage(), disabled),
    "the image nodes")
spriteItem:setEnabled(false)
check.eq({normal:isVisible(), disabled:isVisible()}, {false, true}, "disabled shows the disabled image")
spriteItem:setEnabled(true):selected()
check.eq({normal:isVisible(), selectedImage:isVisible()}, {false, true}, "selected shows the selected image")
spriteItem:unselected()
check.eq(normal:isVisible(), true, "unselected")
local replacement = sprite()
spriteItem:setNormalImage(replacement):setSelectedImage(nil):setDisabledImage(nil)
check.eq({normal:getParent(), rawequal(spriteItem:getNormalImage(), replacement)}, {nil, true}, "setNormalImage")

local imageItem = keep(cc.MenuItemImage:new())
check.eq(imageItem:init(), true, "init")
check.eq(imageItem:initWithNormalImage(tile, tile, "", nil), true, "image files")
check.eq(tolua.type(imageItem:getNormalImage()), "cc.Sprite", "sprites made from them")
imageItem:setNormalSpriteFrame(nil):setSelectedSpriteFrame(nil):setDisabledSpriteFrame(nil)
check.eq(imageItem:getNormalImage(), nil, "a nil frame leaves no image")

-- Toggle: the selected item and index are checked against the sub-items.
local toggle = keep(cc.MenuItemToggle:new())
check.eq({toggle:getSelectedIndex(), toggle:getSelectedItem()}, {0, nil}, "index 0 and no item without sub-items")
toggle:setSelectedIndex(3)
check.eq(toggle:getSelectedIndex(), 0, "no sub-items: nothing to select")
local items = {}
for i = 1, 4 do items[i] = cc.MenuItem:new() end
toggle:addSubItem(items[1]):addSubItem(items[2])
check.truthy(rawequal(toggle:getSelectedItem(), items[1]), "the item at index 0")
toggle:setSelectedIndex(1)
check.truthy(rawequal(toggle:getSelectedItem(), items[2]) and rawequal(items[2]:getParent(), toggle), "index 1 shows")
check.truthy(host.capture(function() toggle:setSelectedIndex(2) end):find("outside the 2 sub-items", 1, true),
    "an index past the sub-items is refused")
check.eq(toggle:getSelectedIndex(), 1, "the index stays")
toggle:setSubItems(items)
toggle:setSelectedIndex(3)
check.truthy(rawequal(toggle:getSelectedItem(), items[4]), "setSubItems: four sub-items")
toggle:setSubItems({items[1], items[2]})
check.eq({toggle:getSelectedIndex(), toggle:getSelectedItem()}, {3, nil}, "a shorter list keeps the index; no item there")
check.truthy(rawequal(items[4]:getParent(), toggle), "the item shown stays")
-- The shown item has left the list; dropped by the script and the children, it stays alive while shown.
local dropped = items[4]
items[4] = nil
toggle:removeAllChildren()
host.drain()
toggle:setEnabled(true)
toggle:selected()
toggle:unselected()
toggle:activate()
check.eq(toggle:getSelectedIndex(), 0, "activate moves on within the list")
check.truthy(rawequal(items[1]:getParent(), toggle), "and shows that item")
check.eq(tolua.type(dropped), "cc.MenuItem", "the item that left is released only when no longer shown")
check.eq(toggle:initWithItem(items[2]), true, "initWithItem")
check.eq(failure(toggle.setSelectedIndex, toggle, -1), "(no error)", "a negative index reads as 0")

-- Menu.
local menu = keep(cc.Menu:new())
check.eq(menu:initWithArray({cc.MenuItem:new(), "not an item", cc.MenuItem:new()}), true, "initWithArray")
check.eq({menu:getChildrenCount(), menu:isEnabled()}, {2, true}, "items only; enabled")
menu:alignItemsVertically():alignItemsHorizontally():alignItemsVerticallyWithPadding(4)
    :alignItemsHorizontallyWithPadding(-2):setEnabled(false)
check.eq(menu:isEnabled(), false, "setEnabled")
host.tick(2)
check.truthy(rawequal(director:getRunningScene(), scene), "drawn")
