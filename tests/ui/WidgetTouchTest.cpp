/*
 * Tests widget touch, press-look and focus behaviour by driving touches, keys and focus calls
 * through the event dispatcher and comparing a shared journal of strings against expected lists.
 * Every JournalWidget and the focus listener installed in SetUp append to the one fixture journal,
 * so entry order is call order. Each test builds its widgets, clears the journal so construction
 * entries are not counted, then sends touches with touchAt, moveTo, send or tap. Several tests
 * then remove their nodes and call clearPool so the widgets are destroyed before the next case
 * reuses the scene.
 */
#include "UITestSupport.h"

#include "core/EventKeyboard.h"
#include "core/EventListenerFocus.h"
#include "scene/Camera.h"

namespace ui_test {
namespace {

using Journal = std::vector<std::string>;

// The widget's centre and a point outside every widget of the tests.
const Vec2 kInside(240, 160);
// The parent of the touch-road tree spans 90..390 x 60..260, so x 420 lies outside it and outside
// every smaller widget the tests place.
const Vec2 kOutside(420, 300);

// Fixture whose journal collects widget and focus entries; the base SetUp must run before the
// focus listener is added to its dispatcher.
class WidgetTouchTest : public UITest
{
protected:
    // Adds a focus listener whose entries read "focus <losing> to <gaining>", with "none" for a
    // null side, e.g. "focus none to w" for a first focus.
    void SetUp() override
    {
        UITest::SetUp();
        auto* focus = EventListenerFocus::create();
        focus->onFocusChanged = [this](Widget* losing, Widget* gaining) {
            journal.push_back("focus " + (losing ? losing->getName() : std::string("none")) + " to " +
                              (gaining ? gaining->getName() : std::string("none")));
        };
        // A fixed-priority listener is not tied to any node, so focus entries are recorded
        // whatever the scene holds.
        dispatcher->addEventListenerWithFixedPriority(focus, 1);
    }

    // A touch-enabled 100 x 50 widget centred on the scene.
    JournalWidget* widgetAt(Node* parent, const std::string& name, const Vec2& worldCentre,
                            const Size& size = Size(100, 50))
    {
        // The widget journals into the fixture's journal, so its look and touch entries interleave
        // with focus entries in true order.
        JournalWidget* widget = JournalWidget::create(name, &journal, size);
        widget->setTouchEnabled(true);
        // Converting through the parent places the widget's centre on the given world point
        // whatever the parent's own position, since widgets keep a 0.5, 0.5 anchor.
        widget->setPosition(parent->convertToNodeSpace(worldCentre));
        parent->addChild(widget);
        return widget;
    }

    // Cleared by tests before the phase they check; entries from widget creation, such as "w
    // normal", would otherwise lead the list.
    Journal journal;
};

// One phase of the single touch; the In and Out variants move it to kInside or kOutside before the
// phase is sent, while Cancel leaves it where it is.
enum class Step
{
    BeganIn,
    BeganOut,
    MoveIn,
    MoveOut,
    EndIn,
    EndOut,
    Cancel
};

// The grandparent is a plain node and the parent a widget without touch enabled, so the cases can
// test visibility and enabled state inherited from either ancestor.
struct Tree
{
    Node* grandparent;
    JournalWidget* parent;
    JournalWidget* widget;
};

// A table row: setUp may be null, and expected is the whole journal from the first touch to the
// last.
struct TouchCase
{
    const char* name;
    std::function<void(Tree&)> setUp;
    std::vector<Step> steps;
    Journal expected;
};

TEST_F(WidgetTouchTest, TouchRoadThroughTheDispatcher)
{
    // A tap journals the pressed look, then on ending the normal look, focus, the ended callback
    // and the click; ending outside reports cancelled with no click, and a disabled or hidden
    // ancestor yields nothing at all.
    const std::vector<TouchCase> cases = {
        {"tap",
         nullptr,
         {Step::BeganIn, Step::EndIn},
         {"w pressed", "w touch began", "w normal", "focus none to w", "w touch ended", "w click"}},
        {"in, out and in again",
         nullptr,
         {Step::BeganIn, Step::MoveOut, Step::MoveIn, Step::EndIn},
         {"w pressed", "w touch began", "w normal", "w touch moved", "w pressed", "w touch moved", "w normal",
          "focus none to w", "w touch ended", "w click"}},
        {"in, out and ended outside",
         nullptr,
         {Step::BeganIn, Step::MoveOut, Step::EndOut},
         {"w pressed", "w touch began", "w normal", "w touch moved", "w touch cancelled"}},
        {"cancelled",
         nullptr,
         {Step::BeganIn, Step::Cancel},
         {"w pressed", "w touch began", "w normal", "w touch cancelled"}},
        {"began outside", nullptr, {Step::BeganOut, Step::EndOut}, {}},
        {"disabled widget", [](Tree& t) { t.widget->setEnabled(false); }, {Step::BeganIn, Step::EndIn}, {}},
        {"disabled parent widget", [](Tree& t) { t.parent->setEnabled(false); }, {Step::BeganIn, Step::EndIn}, {}},
        {"invisible grandparent node",
         [](Tree& t) { t.grandparent->setVisible(false); },
         {Step::BeganIn, Step::EndIn},
         {}},
        {"dimmed but enabled",
         [](Tree& t) { t.widget->setBright(false); },
         {Step::BeganIn, Step::EndIn},
         {"w disabled", "w touch began", "w disabled", "focus none to w", "w touch ended", "w click"}},
        {"focus not enabled",
         [](Tree& t) { t.widget->setFocusEnabled(false); },
         {Step::BeganIn, Step::EndIn},
         {"w pressed", "w touch began", "w normal", "w touch ended", "w click"}},
    };

    for (const TouchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh tree, so state left by one case cannot reach the next.
        Tree tree;
        tree.grandparent = Node::create();
        scene->addChild(tree.grandparent);
        tree.parent = JournalWidget::create("p", &journal, Size(300, 200));
        tree.parent->setPosition(kInside);
        tree.grandparent->addChild(tree.parent);
        tree.widget = widgetAt(tree.parent, "w", kInside);
        // With propagation off the parent widget journals no intercept entries, keeping expected
        // lists to the widget's own events.
        tree.widget->setPropagateTouchEvents(false);
        if (c.setUp)
            c.setUp(tree);
        // Cleared after setUp because setEnabled(false) or setBright(false) journal a look of
        // their own.
        journal.clear();

        // One touch with id 1 serves every step of a case; moveTo sets its location before each
        // phase is sent.
        Touch* touch = touchAt(1, kInside);
        for (Step step : c.steps)
        {
            switch (step)
            {
            case Step::BeganIn:
            case Step::BeganOut:
                moveTo(touch, step == Step::BeganIn ? kInside : kOutside);
                send(EventTouch::EventCode::BEGAN, touch);
                break;
            case Step::MoveIn:
            case Step::MoveOut:
                moveTo(touch, step == Step::MoveIn ? kInside : kOutside);
                send(EventTouch::EventCode::MOVED, touch);
                break;
            case Step::EndIn:
            case Step::EndOut:
                moveTo(touch, step == Step::EndIn ? kInside : kOutside);
                send(EventTouch::EventCode::ENDED, touch);
                break;
            case Step::Cancel:
                send(EventTouch::EventCode::CANCELLED, touch);
                break;
            }
        }
        EXPECT_EQ(journal, c.expected);
        // Holds for every case, including cancelled and ended-outside touches, so no path may
        // leave the pressed look on.
        EXPECT_FALSE(tree.widget->isHighlighted()) << "the press look ends with the touch";

        tree.grandparent->removeFromParent();
        // Draining the pool destroys the removed tree, which is what lets the focus check below
        // see null after a case that focused w.
        clearPool();
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr) << "the focused widget is forgotten when it goes";
    }
}

TEST_F(WidgetTouchTest, StatesDriveThePressHooks)
{
    // Creation alone journals "w normal", which the cases below clear before their own steps.
    JournalWidget* made = JournalWidget::create("w", &journal);
    EXPECT_EQ(journal.front(), "w normal") << "init shows the normal look";
    EXPECT_EQ(made->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(made->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(made->getDescription(), "Widget");

    struct StateCase
    {
        const char* name;
        std::function<void(Widget*)> steps;
        Journal expected;
    };
    // Repeated highlight calls journal once, but enabling an enabled widget or dimming a dimmed
    // one journals again; a highlight while dimmed shows the disabled look.
    const std::vector<StateCase> cases = {
        {"enabling an enabled widget", [](Widget* w) { w->setEnabled(true); }, {"w normal"}},
        {"disabling", [](Widget* w) { w->setEnabled(false); }, {"w disabled"}},
        {"highlight style twice",
         [](Widget* w) {
             w->setBrightStyle(Widget::BrightStyle::HIGHLIGHT);
             w->setBrightStyle(Widget::BrightStyle::HIGHLIGHT);
         },
         {"w pressed"}},
        {"no style", [](Widget* w) { w->setBrightStyle(Widget::BrightStyle::NONE); }, {}},
        {"highlighted twice, then not",
         [](Widget* w) {
             w->setHighlighted(true);
             w->setHighlighted(true);
             w->setHighlighted(false);
         },
         {"w pressed", "w normal"}},
        {"highlighted while dimmed",
         [](Widget* w) {
             w->setBright(false);
             w->setHighlighted(true);
             w->setBright(true);
         },
         {"w disabled", "w disabled", "w normal"}},
        {"dimmed twice",
         [](Widget* w) {
             w->setBright(false);
             w->setBright(false);
         },
         {"w disabled", "w disabled"}},
    };
    for (const StateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new widget per case, unparented, so earlier highlight or bright state cannot carry
        // over.
        JournalWidget* w = JournalWidget::create("w", &journal);
        journal.clear();
        c.steps(w);
        EXPECT_EQ(journal, c.expected);
    }
}

TEST_F(WidgetTouchTest, TouchPositionsAreWorldPoints)
{
    // The widget spans 190..290 x 135..185, so all three touch points below stay inside it and
    // none is cancelled.
    JournalWidget* w = widgetAt(scene, "w", kInside);
    Touch* touch = touchAt(1, Vec2(230, 150));
    send(EventTouch::EventCode::BEGAN, touch);
    moveTo(touch, Vec2(250, 170));
    send(EventTouch::EventCode::MOVED, touch);
    moveTo(touch, Vec2(260, 175));
    send(EventTouch::EventCode::ENDED, touch);
    // Each recorded position must equal the point sent for its phase, within 0.01.
    EXPECT_LT(w->getTouchBeganPosition().distance(Vec2(230, 150)), 0.01f);
    EXPECT_LT(w->getTouchMovePosition().distance(Vec2(250, 170)), 0.01f);
    EXPECT_LT(w->getTouchEndPosition().distance(Vec2(260, 175)), 0.01f);
}

TEST_F(WidgetTouchTest, SwallowingDecidesWhetherAWidgetBehindGetsTheTouch)
{
    // Runs once swallowing and once passing on, each with a fresh pair of widgets at the same
    // spot.
    for (bool swallow : {true, false})
    {
        SCOPED_TRACE(swallow ? "swallowing" : "passing on");
        Node* holder = Node::create();
        scene->addChild(holder);
        widgetAt(holder, "back", kInside);
        // Added after back, front is offered the touch first; with swallowing it keeps it,
        // otherwise back gets it too.
        JournalWidget* front = widgetAt(holder, "front", kInside);
        EXPECT_TRUE(front->isSwallowTouches()) << "a widget swallows from the moment it takes touches";
        front->setSwallowTouches(swallow);
        EXPECT_EQ(front->isSwallowTouches(), swallow);
        journal.clear();

        tap(kInside);
        Journal began;
        // Only began entries are kept, as look and click entries would differ between the two runs
        // for reasons other than swallowing.
        for (const std::string& entry : journal)
        {
            if (entry.find("touch began") != std::string::npos)
                began.push_back(entry);
        }
        EXPECT_EQ(began, (swallow ? Journal{"front touch began"} : Journal{"front touch began", "back touch began"}));
        // Removing the holder keeps the first run's widgets from taking the second run's tap.
        holder->removeFromParent();
    }

    JournalWidget* off = JournalWidget::create("off", &journal);
    off->setSwallowTouches(false);
    // With touch off there is no listener, so the setter has nothing to store into.
    EXPECT_FALSE(off->isSwallowTouches()) << "no listener while touch is off";
    off->setTouchEnabled(true);
    // Enabling touch makes a new listener that swallows, dropping the earlier false.
    EXPECT_TRUE(off->isSwallowTouches()) << "a swallow setting made while touch was off is not remembered";
}

TEST_F(WidgetTouchTest, EventsClimbToAncestorWidgetsWithTheHitCameraLent)
{
    // Top is not touch-enabled, so it only sees events passed up from descendants; middle is.
    JournalWidget* top = JournalWidget::create("top", &journal, Size(400, 300));
    top->setPosition(kInside);
    scene->addChild(top);
    JournalWidget* middle = JournalWidget::create("middle", &journal, Size(300, 200));
    middle->setPosition(top->convertToNodeSpace(kInside));
    middle->setTouchEnabled(true);
    top->addChild(middle);
    JournalWidget* w = widgetAt(middle, "w", kInside);

    // The middle widget holds a camera of its own touch first: lending replaces it.
    tap(Vec2(110, 80));
    ASSERT_NE(middle->hitCamera(), nullptr);
    journal.clear();
    // Forgets cameras recorded during the setup tap so the count below covers only touch 2.
    top->lentCameras.clear();

    Touch* touch = touchAt(2, kInside);
    send(EventTouch::EventCode::BEGAN, touch);
    send(EventTouch::EventCode::MOVED, touch);
    send(EventTouch::EventCode::CANCELLED, touch);
    Journal intercepts;
    for (const std::string& entry : journal)
    {
        if (entry.find("intercept") != std::string::npos)
            intercepts.push_back(entry);
    }
    // For each phase, middle then top receives the intercept naming w as the sender, in that
    // order.
    EXPECT_EQ(intercepts, (Journal{"middle intercept began from w", "top intercept began from w",
                                   "middle intercept moved from w", "top intercept moved from w",
                                   "middle intercept cancelled from w", "top intercept cancelled from w"}));
    const Camera* camera = scene->getDefaultCamera();
    for (const auto* lent : middle->lentCameras)
        EXPECT_EQ(lent, camera);
    // Three entries, one per phase, each equal to the default camera that hit w.
    ASSERT_EQ(top->lentCameras.size(), 3u);
    for (const auto* lent : top->lentCameras)
        EXPECT_EQ(lent, camera) << "each widget lends on the camera it was lent";
    EXPECT_EQ(w->hitCamera(), camera);
    // The camera middle held from its own earlier tap is not put back; it is null once the lending
    // call returns.
    EXPECT_EQ(middle->hitCamera(), nullptr) << "a lent camera is taken back after the call";
    EXPECT_EQ(top->hitCamera(), nullptr);

    // A parent that keeps the event does not pass it further up.
    middle->forwardIntercepts = false;
    journal.clear();
    tap(kInside, 3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "top intercept began from w"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "middle intercept began from w"), 1);

    // With propagation off on w, no ancestor receives any intercept.
    w->setPropagateTouchEvents(false);
    journal.clear();
    tap(kInside, 4);
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& e) { return e.find("intercept") != std::string::npos; }),
              0);
}

TEST_F(WidgetTouchTest, ACallbackMayRemoveTheWidgetInAnyPhase)
{
    // The widget's last reference is its parent's; its destructor journals "gone".
    struct RemovalCase
    {
        Widget::TouchEventType removeIn;
        std::vector<EventTouch::EventCode> codes;
        Journal tail; // the journal's end after the removing event
    };
    // "w gone" comes last in every tail, so the widget outlives the callback that removed it;
    // after removal in ENDED the click is still journalled before destruction.
    const std::vector<RemovalCase> cases = {
        {Widget::TouchEventType::BEGAN, {EventTouch::EventCode::BEGAN}, {"w touch began", "w removed", "w gone"}},
        {Widget::TouchEventType::MOVED,
         {EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED},
         {"w touch moved", "w removed", "w gone"}},
        {Widget::TouchEventType::ENDED,
         {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED},
         {"w touch ended", "w removed", "w click", "w gone"}},
        {Widget::TouchEventType::CANCELED,
         {EventTouch::EventCode::BEGAN, EventTouch::EventCode::CANCELLED},
         {"w touch cancelled", "w removed", "w gone"}},
    };
    for (const RemovalCase& c : cases)
    {
        SCOPED_TRACE(touchTypeName(c.removeIn));
        journal.clear();
        JournalWidget* w = widgetAt(scene, "w", kInside);
        // The destructor hook gives the "gone" entry that marks when the widget is actually
        // destroyed.
        w->onGone = [this] { journal.push_back("w gone"); };
        // The listener captures a journal pointer and a copy of the phase rather than the table
        // row or the widget, so it uses nothing the removal destroys.
        Journal* j = &journal;
        const auto removeIn = c.removeIn;
        w->addTouchEventListener([j, removeIn](Ref* sender, Widget::TouchEventType type) {
            j->push_back(std::string("w touch ") + touchTypeName(type));
            if (type == removeIn)
            {
                // Removing from the parent drops the widget's last reference while its own
                // dispatch is running.
                static_cast<Widget*>(sender)->removeFromParent();
                j->push_back("w removed");
            }
        });
        // Drains the pool so the parent holds the only reference, as the opening comment requires.
        clearPool();

        Touch* touch = touchAt(10, kInside);
        for (EventTouch::EventCode code : c.codes)
            send(code, touch);
        ASSERT_GE(journal.size(), c.tail.size());
        EXPECT_EQ(Journal(journal.end() - static_cast<long>(c.tail.size()), journal.end()), c.tail);
        // Later events of the touch reach nobody.
        const size_t before = journal.size();
        // A further ENDED on the same touch must add no entry, proving no listener still holds the
        // touch.
        send(EventTouch::EventCode::ENDED, touch);
        EXPECT_EQ(journal.size(), before);
        // The widget was focused only in the ENDED case; in every case the static focus ends null.
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    }
}

TEST_F(WidgetTouchTest, EachCameraOffersTheTouchToTheWidgetsItFilms)
{
    // A second camera films what its mask names 100 points to the right.
    Camera* second = Camera::create();
    second->setCameraFlag(CameraFlag::USER1);
    second->setPosition3D(Vec3(100, 0, 0));
    scene->addChild(second);

    // A spans 70..130 and b 310..370 in x, both at y 130..190; b's mask hides it from the default
    // camera.
    JournalWidget* a = widgetAt(scene, "a", Vec2(100, 160), Size(60, 60));
    JournalWidget* b = widgetAt(scene, "b", Vec2(340, 160), Size(60, 60));
    b->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));

    struct CameraCase
    {
        Vec2 screen;
        const char* claimedBy; // nullptr: nobody
        const Camera* camera;
    };
    // Screen x 240 seen through the second camera, moved 100 points right, reaches world x 340
    // where b lies.
    const std::vector<CameraCase> cases = {
        {Vec2(100, 160), "a", scene->getDefaultCamera()},
        {Vec2(240, 160), "b", second},
        {Vec2(340, 160), nullptr, nullptr}, // where b lies, but the default camera does not film it
    };
    // Each tap gets a fresh touch id, 21, 22 and 23.
    int id = 20;
    for (const CameraCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.screen.x);
        journal.clear();
        tap(c.screen, ++id);
        const bool claimed = std::find(journal.begin(), journal.end(), "a touch began") != journal.end() ||
                             std::find(journal.begin(), journal.end(), "b touch began") != journal.end();
        EXPECT_EQ(claimed, c.claimedBy != nullptr);
        if (c.claimedBy)
        {
            JournalWidget* w = std::string(c.claimedBy) == "a" ? a : b;
            // The first entry of a claimed tap is the claiming widget's pressed look.
            EXPECT_EQ(journal.front(), std::string(c.claimedBy) + " pressed");
            EXPECT_EQ(w->hitCamera(), c.camera);
        }
    }

    // The touch keeps being tested through its camera after that camera leaves
    // the stage and loses every other reference; a third camera of the same
    // flag, filming b where it lies, goes on offering the touch.
    Camera* third = Camera::create();
    // The third camera stays at its default position, so it films b only at screen x 340, not 240.
    third->setCameraFlag(CameraFlag::USER1);
    scene->addChild(third);
    Touch* touch = touchAt(30, Vec2(240, 160));
    send(EventTouch::EventCode::BEGAN, touch);
    // The touch began at screen 240, which only the second camera maps onto b.
    ASSERT_EQ(b->hitCamera(), second);
    second->removeFromParent();
    // Draining the pool after removal leaves the second camera with no reference but the one the
    // touch holds.
    clearPool();
    // Screen y 300 maps outside b through the second camera, so the press look goes off.
    moveTo(touch, Vec2(240, 300));
    send(EventTouch::EventCode::MOVED, touch);
    EXPECT_FALSE(b->isHighlighted());
    moveTo(touch, Vec2(240, 160));
    send(EventTouch::EventCode::MOVED, touch);
    // Back at screen 240 the point is inside b only through the second camera's offset; the third
    // camera would map it to world 240.
    EXPECT_TRUE(b->isHighlighted()) << "tested through the camera the touch began with";
    send(EventTouch::EventCode::ENDED, touch);
    // The ended touch still lands inside b, so the last journal entry is the click.
    EXPECT_EQ(journal.back(), "b click");
}

TEST_F(WidgetTouchTest, EveryClippingAncestorMustContainThePoint)
{
    JournalWidget* outer = JournalWidget::create("outer", &journal, Size(200, 200));
    outer->clipping = true;
    outer->setPosition(kInside); // 140..340 x 60..260
    scene->addChild(outer);
    // The search for clipping ancestors passes through non-widget nodes and keeps climbing.
    Node* plain = Node::create(); // a plain node between does not end the search
    outer->addChild(plain);
    JournalWidget* inner = JournalWidget::create("inner", &journal, Size(100, 100));
    inner->clipping = true;
    inner->setPosition(plain->convertToNodeSpace(Vec2(200, 160))); // 150..250 x 110..210
    plain->addChild(inner);
    // The widget is wider than inner, so points on it can fall outside one or both clipping
    // ancestors.
    JournalWidget* w = widgetAt(inner, "w", Vec2(240, 160), Size(300, 40)); // 90..390 x 140..180

    struct ClipCase
    {
        Vec2 point;
        bool hit;
    };
    const std::vector<ClipCase> cases = {
        {Vec2(200, 160), true},  // inside all three
        {Vec2(300, 160), false}, // inside outer and the widget, outside inner
        {Vec2(100, 160), false}, // inside the widget only
    };
    // Tap ids run 41, 42, 43.
    int id = 40;
    for (const ClipCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x);
        journal.clear();
        tap(c.point, ++id);
        EXPECT_EQ(std::find(journal.begin(), journal.end(), "w touch began") != journal.end(), c.hit);
    }

    // Outside a dispatch each clipping layout is tested with its own hit camera.
    EXPECT_FALSE(w->isClippingParentContainsPoint(Vec2(200, 160))) << "the inner layout has no hit camera of its own";
    inner->clipping = false;
    outer->clipping = false;
    // With clipping off on both ancestors any point passes, even one far off the widget.
    EXPECT_TRUE(w->isClippingParentContainsPoint(Vec2(1000, 1000))) << "no clipping ancestor";
}

TEST_F(WidgetTouchTest, FocusMovesThroughOneEventPerChange)
{
    JournalWidget* a = JournalWidget::create("a", &journal);
    JournalWidget* b = JournalWidget::create("b", &journal);
    scene->addChild(a);
    scene->addChild(b);
    journal.clear();

    a->requestFocus();
    // Requesting focus on the focused widget journals nothing, so only two entries follow.
    a->requestFocus(); // already focused: nothing
    b->requestFocus();
    EXPECT_EQ(journal, (Journal{"focus none to a", "focus a to b"}));
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);

    // A losing widget that did not hold the focus stands for the one that did.
    journal.clear();
    // b holds the focus, so the losing argument a is replaced by b in the event.
    b->dispatchFocusEvent(a, a);
    EXPECT_EQ(journal, (Journal{"focus b to a"}));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);
    journal.clear();
    // Losing and gaining are both the current holder, so no event is sent.
    a->dispatchFocusEvent(a, a);
    EXPECT_TRUE(journal.empty()) << "gaining what it holds changes nothing";

    b->setFocused(true);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);
    b->setFocused(false);
    // setFocused(false) clears only the widget's flag; the static keeps pointing at b.
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b) << "clearing the flag leaves the static";
    b->setFocused(true);
    b->removeFromParent();
    // Destroying the widget that the static names clears the static.
    clearPool();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
}

TEST_F(WidgetTouchTest, DirectionKeysAskTheNextFocusCallback)
{
    JournalWidget* a = JournalWidget::create("a", &journal);
    JournalWidget* b = JournalWidget::create("b", &journal);
    scene->addChild(a);
    scene->addChild(b);
    a->requestFocus();
    std::vector<Widget::FocusDirection> asked;
    Widget* next = b;
    // Records each direction asked and returns whatever next holds at the time of the call.
    a->onNextFocusedWidget = [&](Widget::FocusDirection direction) -> Widget* {
        asked.push_back(direction);
        return next;
    };
    // Turns on direction-key navigation; it is turned off at the end so the global state ends off.
    Widget::enableDpadNavigation(true);
    journal.clear();

    EventKeyboard other(EventKeyboard::KeyCode::KEY_DPAD_CENTER, true);
    // The centre key is not a direction, so the callback is not asked.
    dispatcher->dispatchEvent(&other);
    EXPECT_TRUE(asked.empty()) << "only the four direction keys move the focus";
    EventKeyboard up(EventKeyboard::KeyCode::KEY_DPAD_UP, true);
    dispatcher->dispatchEvent(&up);
    // One up key asks a's callback twice yet journals a single focus change, to b.
    EXPECT_EQ(asked, (std::vector<Widget::FocusDirection>{Widget::FocusDirection::UP, Widget::FocusDirection::UP}))
        << "the callback is asked twice";
    EXPECT_EQ(journal, (Journal{"focus a to b"}));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);

    // Without a callback and a layout around it, the focus stays.
    journal.clear();
    EventKeyboard left(EventKeyboard::KeyCode::KEY_DPAD_LEFT, true);
    // b has no callback and no layout around it, so left changes nothing.
    dispatcher->dispatchEvent(&left);
    EXPECT_TRUE(journal.empty());

    // The controller goes with the focused widget; its listener with it.
    next = nullptr;
    // b holds the focus, so removing and destroying it takes the navigation controller and its key
    // listener along.
    b->removeFromParent();
    clearPool();
    a->requestFocus();
    asked.clear();
    // The same up event now reaches no navigation listener, even though a holds the focus again.
    dispatcher->dispatchEvent(&up);
    EXPECT_TRUE(asked.empty()) << "no navigation after the focused widget went";
    Widget::enableDpadNavigation(false);
}

} // namespace
} // namespace ui_test
