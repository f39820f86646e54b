// The settings a layer's script input keeps in its user object: found only by
// their own type, and their listeners never outlive the layer (or the settings)
// in the dispatcher.

#include <gtest/gtest.h>

#include "core/AutoreleasePool.h"
#include "core/EventListener.h"
#include "core/LegacyBoxes.h"
#include "scene/Layer.h"
#include "scripting/bindings/manual/LuaLayerManual.h"

using namespace tessera;

namespace {

// Each test owns the only reference to its layer, so releasing that reference destroys the layer
// along with the settings in its user object.
class LayerScriptSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        layer = Layer::create();
        // Retained before the pool is cleared, or the clear would free the new layer.
        layer->retain();
        // The test's reference is the only one.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void TearDown() override
    {
        // A test that already released the layer sets it to null, so it is not released twice.
        if (layer)
            layer->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Enables one-at-a-time touches with a fixed priority and returns the
    // listener built (retained by the caller's reference).
    EventListener* enableFixedTouches()
    {
        // With true, of creates the settings when the layer has none, as checked below.
        LayerScriptSettings* settings = LayerScriptSettings::of(layer, true);
        settings->setObject(__Integer::create(1), "touchMode");
        settings->setObject(__Integer::create(-7), "priority");
        // touchMode 1 makes the enabled input a one-by-one listener, stored under
        // touchListenerOneByOne, and priority -7 becomes its fixed priority.
        setTouchEnabledForLayer(layer, true);
        auto* listener = dynamic_cast<EventListener*>(settings->objectForKey("touchListenerOneByOne"));
        // The extra retain keeps the listener alive after the layer or the settings drop it, so
        // isRegistered can still be asked. Each test releases it last.
        if (listener)
            listener->retain();
        return listener;
    }

    Layer* layer = nullptr;
};

TEST_F(LayerScriptSettingsTest, FixedPriorityListenerGoesWithItsLayer)
{
    EventListener* listener = enableFixedTouches();
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(listener->isRegistered());
    EXPECT_EQ(listener->getFixedPriority(), -7);
    layer->release();
    layer = nullptr;
    EXPECT_FALSE(listener->isRegistered());
    listener->release();
}

TEST_F(LayerScriptSettingsTest, ReplacedSettingsTakeTheirListenersAlong)
{
    EventListener* listener = enableFixedTouches();
    ASSERT_NE(listener, nullptr);
    // Any other user object replaces the settings, and their listener leaves the dispatcher with
    // them.
    layer->setUserObject(Node::create());
    EXPECT_FALSE(listener->isRegistered());
    listener->release();
}

TEST_F(LayerScriptSettingsTest, OnlyTheirOwnTypeIsTakenForSettings)
{
    Node* other = Node::create();
    layer->setUserObject(other);
    EXPECT_EQ(LayerScriptSettings::of(layer, false), nullptr);
    EXPECT_EQ(layer->getUserObject(), other);
    __Dictionary* plain = __Dictionary::create();
    layer->setUserObject(plain);
    EXPECT_EQ(LayerScriptSettings::of(layer, false), nullptr) << "a plain dictionary is not the settings";
    // With true, a foreign user object is replaced by new settings, and asking again returns those
    // same settings.
    LayerScriptSettings* made = LayerScriptSettings::of(layer, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(layer->getUserObject(), made);
    EXPECT_EQ(LayerScriptSettings::of(layer, true), made);
}

TEST_F(LayerScriptSettingsTest, DisablingRemovesTheListener)
{
    EventListener* listener = enableFixedTouches();
    ASSERT_NE(listener, nullptr);
    setTouchEnabledForLayer(layer, false);
    EXPECT_FALSE(listener->isRegistered());
    LayerScriptSettings* settings = LayerScriptSettings::of(layer, false);
    // Disabling also clears the stored listener and records touchEnabled as a false __Bool.
    EXPECT_EQ(settings->objectForKey("touchListenerOneByOne"), nullptr);
    EXPECT_FALSE(dynamic_cast<__Bool*>(settings->objectForKey("touchEnabled"))->getValue());
    listener->release();
}

} // namespace
