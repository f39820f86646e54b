// The multiplex layer: which layer is its child, cleanup on switching and on
// destruction, released slots, and the switches it refuses.
#include <string>
#include <vector>

#include "MenusTestSupport.h"
#include "effects/ActionInterval.h"
#include "scene/LayerMultiplex.h"

using namespace menus_test;

namespace {

// Notes its destruction.
class WatchedLayer : public Layer
{
public:
    // init runs before the pointer is stored, and autorelease leaves the pool holding the first
    // reference, as the engine's create functions do.
    static WatchedLayer* create(bool* destroyed)
    {
        auto* layer = new WatchedLayer();
        layer->init();
        layer->_destroyed = destroyed;
        layer->autorelease();
        return layer;
    }
    // Writes through the stored pointer, so the flag must outlive the layer.
    ~WatchedLayer() override { *_destroyed = true; }

private:
    bool* _destroyed = nullptr;
};

struct LayerMultiplexTest : MenusTest
{
    // Three layers named l0, l1, l2, each running a long action (stopped by cleanup).
    Vector<Layer*> makeLayers(int count = 3)
    {
        Vector<Layer*> layers;
        for (int i = 0; i < count; ++i)
        {
            Layer* layer = Layer::create();
            layer->setName("l" + std::to_string(i));
            // A 100 s delay keeps one action running for the whole test, so a zero action count
            // can only come from cleanup stopping it.
            layer->runAction(DelayTime::create(100));
            layers.pushBack(layer);
        }
        return layers;
    }

    // Child names joined by single spaces in child order; an empty string means no children.
    static std::string children(Node* node)
    {
        std::string names;
        for (Node* child : node->getChildren())
            names += (names.empty() ? "" : " ") + child->getName();
        return names;
    }

    // Zero running actions is read as cleaned up. This only means something for layers that were
    // given an action by makeLayers.
    static bool cleanedUp(Layer* layer) { return layer->getNumberOfRunningActions() == 0; }
};

} // namespace

TEST_F(LayerMultiplexTest, ShowsOneLayerAndSwitchesBetweenThem)
{
    Vector<Layer*> layers = makeLayers();
    // Built from the list, the multiplex shows index 0 as its only child.
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray(layers);
    ASSERT_NE(multiplex, nullptr);
    scene->addChild(multiplex);
    EXPECT_EQ(children(multiplex), "l0");
    EXPECT_EQ(multiplex->getEnabledLayerIndex(), 0);
    EXPECT_TRUE(multiplex->getContentSize().equals(Size(kWidth, kHeight)));
    multiplex->setTag(3);
    EXPECT_EQ(multiplex->getDescription(), "<LayerMultiplex | Tag = 3, Layers = 3");

    // With cleanup (the default) the old layer's actions stop.
    multiplex->switchTo(1);
    EXPECT_EQ(children(multiplex), "l1");
    EXPECT_EQ(multiplex->getEnabledLayerIndex(), 1);
    // switchTo cleans up by default, so l0's delay is stopped while l1's keeps running.
    EXPECT_TRUE(cleanedUp(layers.at(0)));
    EXPECT_FALSE(cleanedUp(layers.at(1)));

    // Without cleanup they keep running.
    multiplex->switchTo(2, false);
    EXPECT_EQ(children(multiplex), "l2");
    EXPECT_FALSE(cleanedUp(layers.at(1)));

    // Added layers wait in the list until switched to.
    Layer* extra = Layer::create();
    extra->setName("extra");
    // Appended as index 3; adding a layer does not change which one is shown.
    multiplex->addLayer(extra);
    EXPECT_EQ(multiplex->getLayerCount(), 4);
    EXPECT_EQ(children(multiplex), "l2");
    multiplex->switchTo(3);
    EXPECT_EQ(children(multiplex), "extra");

    // The variadic form.
    LayerMultiplex* listed = LayerMultiplex::create(layers.at(0), layers.at(1), nullptr);
    // The argument list ends at nullptr, so two layers are counted.
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->getLayerCount(), 2);
    // -1 is the tag of a multiplex that was never given one.
    EXPECT_EQ(listed->getDescription(), "<LayerMultiplex | Tag = -1, Layers = 2");
}

TEST_F(LayerMultiplexTest, ReleasingTheShownLayerLeavesAnEmptySlot)
{
    bool destroyed = false;
    Vector<Layer*> layers = makeLayers();
    WatchedLayer* first = WatchedLayer::create(&destroyed);
    first->runAction(DelayTime::create(100));
    // The list becomes watched, l0, l1 after the pop, so index 1 is l0 and the watched layer sits
    // in slot 0.
    layers.insert(0, first);
    layers.popBack();
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray(layers);
    // Retained so the multiplex outlives clearPool. Clearing the vector and draining the pool then
    // leave the multiplex as the only holder of the watched layer.
    multiplex->retain();
    layers.clear();
    clearPool();

    // Releasing slot 0 drops the last reference, so the watched layer is destroyed right here and
    // its slot reads nullptr.
    multiplex->switchToAndReleaseMe(1);
    EXPECT_EQ(children(multiplex), "l0");
    EXPECT_EQ(multiplex->getLayerAt(0), nullptr);
    EXPECT_TRUE(destroyed);
    // Balances the retain at 396.
    multiplex->autorelease();

    // The empty slot cannot be shown again; the rest still can.
    const std::string log = captureLog([&] { multiplex->switchTo(0); });
    // The list still counts three slots, including the empty one.
    EXPECT_NE(log.find("LayerMultiplex::switchTo : no layer at index 0 of 3"), std::string::npos) << log;
    EXPECT_EQ(children(multiplex), "l0");
    multiplex->switchTo(2);
    EXPECT_EQ(children(multiplex), "l1");
}

TEST_F(LayerMultiplexTest, RefusedSwitchesLogAndChangeNothing)
{
    Vector<Layer*> layers = makeLayers(2);
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray(layers);
    // With two layers, slot 0 is released and l1 is shown; every case below must leave exactly
    // this state.
    multiplex->switchToAndReleaseMe(1);

    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"index past the end", [&] { multiplex->switchTo(2); }, "LayerMultiplex::switchTo : no layer at index 2 of 2"},
        {"negative index", [&] { multiplex->switchTo(-1, false); },
         "LayerMultiplex::switchTo : no layer at index -1 of 2"},
        {"released slot", [&] { multiplex->switchTo(0); }, "LayerMultiplex::switchTo : no layer at index 0 of 2"},
        {"release past the end", [&] { multiplex->switchToAndReleaseMe(7); },
         "LayerMultiplex::switchToAndReleaseMe : no layer at index 7 of 2"},
        {"release to the released slot", [&] { multiplex->switchToAndReleaseMe(0); },
         "LayerMultiplex::switchToAndReleaseMe : no layer at index 0 of 2"},
        {"release the layer to show", [&] { multiplex->switchToAndReleaseMe(1); },
         "LayerMultiplex::switchToAndReleaseMe : layer 1 is the one shown"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Captures the log of the call alone, so each message is matched against its own case.
        const std::string log = captureLog(c.call);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(children(multiplex), "l1");
        EXPECT_EQ(multiplex->getEnabledLayerIndex(), 1);
        // l1 keeps its action, so none of the refused calls ran cleanup on the shown layer.
        EXPECT_FALSE(cleanedUp(layers.at(1)));
    }

    // A layer that already belongs elsewhere is not taken.
    Layer* owned = Layer::create();
    scene->addChild(owned);
    // addLayer still accepts a layer that has a parent; only the later switch refuses it.
    multiplex->addLayer(owned);
    const std::string log = captureLog([&] { multiplex->switchTo(2); });
    EXPECT_NE(log.find("LayerMultiplex::switchTo : layer 2 already has a parent"), std::string::npos) << log;
    // The refused switch leaves the layer where it was.
    EXPECT_EQ(owned->getParent(), scene);
    EXPECT_EQ(children(multiplex), "l1");
}

TEST_F(LayerMultiplexTest, AnEmptyListShowsNothingUntilALayerIsAdded)
{
    LayerMultiplex* multiplex = nullptr;
    // An empty list still yields an object; it logs and shows nothing.
    const std::string log = captureLog([&] { multiplex = LayerMultiplex::createWithArray(Vector<Layer*>()); });
    ASSERT_NE(multiplex, nullptr);
    EXPECT_NE(log.find("LayerMultiplex::initWithArray : no layers, nothing shown"), std::string::npos) << log;
    EXPECT_EQ(multiplex->getChildrenCount(), 0);

    // Both calls share one capture, and only the switchTo message is checked.
    const std::string refused = captureLog([&] {
        multiplex->switchTo(0);
        multiplex->switchToAndReleaseMe(0);
    });
    EXPECT_NE(refused.find("LayerMultiplex::switchTo : no layer at index 0 of 0"), std::string::npos) << refused;
    EXPECT_EQ(multiplex->getChildrenCount(), 0);

    LayerMultiplex* made = LayerMultiplex::create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getLayerCount(), 0);
    Layer* layer = Layer::create();
    layer->setName("only");
    made->addLayer(layer);
    // A layer added after creation can be shown by index like the rest.
    made->switchTo(0);
    EXPECT_EQ(children(made), "only");
}

TEST_F(LayerMultiplexTest, DestructionCleansUpEveryLayerStillHeld)
{
    Vector<Layer*> layers = makeLayers();
    {
        LayerMultiplex* multiplex = LayerMultiplex::createWithArray(layers);
        multiplex->retain();
        // Releases slot 0 (l0, which is cleaned up then) and shows l2.
        multiplex->switchToAndReleaseMe(2);
        clearPool();
        // After clearPool this is the last reference, so the destructor runs here. The vector
        // still holds the layers, so they stay alive to be checked.
        multiplex->release();
    }
    // Layer 0's slot was released (and it was cleaned up then); 1 and 2 were
    // cleaned up by the destructor, shown or not.
    for (Layer* layer : layers)
        EXPECT_TRUE(cleanedUp(layer)) << layer->getName();
    // The shown layer is detached by the destructor.
    EXPECT_EQ(layers.at(2)->getParent(), nullptr);
}
