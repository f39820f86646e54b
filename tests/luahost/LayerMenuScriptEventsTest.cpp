// Layers and menu items raising their script events through the Lua engine
// into the functions scripts registered for them.
#include <string>

#include "EngineFixture.h"
#include "core/EventAcceleration.h"
#include "core/EventKeyboard.h"
#include "core/Touch.h"
#include "effects/MenuItem.h"
#include "scene/Layer.h"

using namespace tessera;
using luahost_test::LuaEngineTest;

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Each listen below names the script function to run for one handler type. calls() gives only the
// calls made since it was last read: the second check holds none of the touch calls.
TEST_F(LuaEngineTest, LayerInputReachesTheLayersScriptFunctions)
{
    Layer* layer = Layer::create();
    Touch* touch = make<Touch>("touch");
    touch->setTouchInfo(0, 10, 20);
    std::vector<Touch*> touches{touch};
    Acceleration acceleration;
    acceleration.x = 0.5;
    acceleration.y = -1;
    acceleration.z = 2;
    acceleration.timestamp = 3;

    // The function's answer decides whether the layer claims the touch.
    listen(layer, static_cast<int>(HandlerType::TOUCHES), 0, "refuse");
    EXPECT_FALSE(layer->onTouchBegan(touch, nullptr));
    // Listening again for TOUCHES replaces refuse, so every later touch goes to claim alone.
    listen(layer, static_cast<int>(HandlerType::TOUCHES), 1, "claim");
    EXPECT_TRUE(layer->onTouchBegan(touch, nullptr));
    layer->onTouchMoved(touch, nullptr);
    layer->onTouchEnded(touch, nullptr);
    layer->onTouchCancelled(touch, nullptr);
    // A batch reaches the same function as a single touch would, with its touch given as the table
    // {10, 20, 0}: the coordinates, then the first value passed to setTouchInfo.
    layer->onTouchesBegan(touches, nullptr);
    EXPECT_EQ(calls(), "refuse('began', 10, 20); claim('began', 10, 20); claim('moved', 10, 20); "
                       "claim('ended', 10, 20); claim('cancelled', 10, 20); claim('began', {10, 20, 0})");

    listen(layer, static_cast<int>(HandlerType::KEYPAD), 0, "keys");
    // Key presses make no call. Only releases do, and the released key arrives as a name such as
    // 'backClicked'.
    layer->onKeyPressed(EventKeyboard::KeyCode::KEY_BACK, nullptr);
    layer->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, nullptr);
    layer->onKeyReleased(EventKeyboard::KeyCode::KEY_MENU, nullptr);
    listen(layer, static_cast<int>(HandlerType::ACCELEROMETER), 0, "tilt");
    // The four fields arrive in the order x, y, z, timestamp.
    layer->onAcceleration(&acceleration, nullptr);
    EXPECT_EQ(calls(), "keys('backClicked'); keys('menuClicked'); tilt(0.5, -1, 2, 3)");
}

TEST_F(LuaEngineTest, MenuItemsReportTheirClicks)
{
    MenuItem* item = MenuItem::create();
    names[item] = "item";
    item->setTag(3);
    listen(item, static_cast<int>(HandlerType::MENU_CLICKED), 0, "clicked");
    item->activate();
    item->setEnabled(false);
    // A disabled item calls nothing, so only the first activate shows, with the tag and the item
    // under its names entry.
    item->activate();
    EXPECT_EQ(calls(), "clicked(3, cc.MenuItem:item)");
}

} // namespace
