// Keyframe animations of the older UI files: keyframes to actions, playing and scrubbing named
// animations on widget trees, and the registry that keeps them per file.
#include "SceneReaderTestSupport.h"

#include <cmath>
#include <functional>
#include <typeinfo>

#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/scene/ActionFrame.h"
#include "editor-support/studio/scene/ActionNode.h"
#include "editor-support/studio/scene/ActionObject.h"
#include "effects/ActionCallFunc.h"
#include "effects/ActionEase.h"
#include "effects/ActionSequence.h"
#include "effects/ActionTransform.h"
#include "effects/TweenFunction.h"
#include "studio/CocoTestSupport.h"
#include "ui/Layout.h"

using namespace scenereader_test;
using namespace studio;

namespace {

// Exposes the node's action building to the tests.
class OpenActionNode : public ActionNode
{
public:
    using ActionNode::refreshActionProperty;
};

// Makes a keyframe of the given kind at a frame index, with easing code 0 unless one is given.
// autorelease hands it to the pool, so the caller need not release it.
template <typename Frame> Frame* keyframe(int index, int easing = 0)
{
    auto* frame = new Frame();
    frame->autorelease();
    frame->setFrameIndex(index);
    frame->setEasingType(easing);
    return frame;
}

// Runs an action to its end on a node at once: the state the keyframe describes.
void applyAt(ActionInterval* action, Node* node, float progress = 1.0f)
{
    ASSERT_NE(action, nullptr);
    action->startWithTarget(node);
    action->update(progress);
}

class LegacyActionsTest : public StudioSceneTest
{
protected:
    void SetUp() override
    {
        // Base setup runs first, since parse, fixtures and the scene come from it.
        StudioSceneTest::SetUp();
        // ui keeps the parsed document for load and for the manager tests.
        ui = parse(studio_test::readFile(fixtures("scenereader") + "legacy_ui.json"));
        root = makeTree(hero, flag);
    }

    // root (a layout, action tag 1) with hero (10) and flag (11), on stage.
    ui::Layout* makeTree(ui::Widget*& heroOut, ui::Widget*& flagOut)
    {
        ui::Layout* layout = ui::Layout::create();
        layout->setActionTag(1);
        layout->setContentSize(Size(100, 60));
        layout->setAnchorPoint(Vec2(0.5f, 0.5f));
        heroOut = ui::Widget::create();
        heroOut->setActionTag(10);
        flagOut = ui::Widget::create();
        flagOut->setActionTag(11);
        layout->addChild(heroOut);
        layout->addChild(flagOut);
        scene->addChild(layout);
        return layout;
    }

    // Registers the file's animations against tree under the given studio version and returns its
    // action named walk.
    ActionObject* load(const char* file, ui::Widget* tree, int version = 1600)
    {
        ActionManagerEx::getInstance()->initWithDictionary(file, ui["animation"], tree, version);
        return ActionManagerEx::getInstance()->getActionByName(file, "walk");
    }

    // Steps frames until `done` holds or `limit` frames passed; returns the frames stepped.
    int stepUntil(const std::function<bool()>& done, int limit = 100, float dt = 0.05f)
    {
        int frames = 0;
        // done is tested before every step, so a condition that is already true steps nothing. A
        // condition that never holds stops after limit frames, and limit is returned.
        while (!done() && frames < limit)
        {
            step(dt);
            ++frames;
        }
        return frames;
    }

    rapidjson::Document ui;
    ui::Layout* root = nullptr;
    ui::Widget* hero = nullptr;
    ui::Widget* flag = nullptr;
};

// Each easing code must wrap the move in the listed type. Codes 0, 31 and -2 give a bare MoveTo,
// and -1 gives the custom Bezier ease.
TEST_F(LegacyActionsTest, KeyframesBuildTheirActionsWithTheNamedEase)
{
    struct EaseCase
    {
        int code;
        const std::type_info& type;
    };
    const EaseCase eases[] = {
        {0, typeid(MoveTo)},
        {31, typeid(MoveTo)},
        {-2, typeid(MoveTo)},
        {1, typeid(EaseSineIn)},
        {5, typeid(EaseQuadraticActionOut)},
        {11, typeid(EaseQuarticActionOut)},
        {22, typeid(EaseElasticIn)},
        {30, typeid(EaseBounceInOut)},
        {-1, typeid(EaseBezierAction)},
    };
    for (const EaseCase& c : eases)
    {
        auto* frame = keyframe<ActionMoveFrame>(0, c.code);
        ActionInterval* action = frame->getAction(1.0f);
        ASSERT_NE(action, nullptr) << c.code;
        EXPECT_EQ(typeid(*action), c.type) << "easing code " << c.code;
    }
    // A null action to ease gives null, even with a valid easing code.
    EXPECT_EQ(keyframe<ActionMoveFrame>(0, 3)->getEasingAction(nullptr), nullptr);
    // The base keyframe has no action of its own: it returns null and logs the message checked
    // below.
    std::string out = captureLog([] { EXPECT_EQ(keyframe<ActionFrame>(0)->getAction(1.0f), nullptr); });
    EXPECT_NE(out.find("Need a definition of <getAction> for ActionFrame"), std::string::npos) << out;
}

// A custom curve takes four parameters, and any that are not given count as 0. {0.7} is evaluated
// as bezier(0.7, 0, 0, 0) at t 0.5, and the empty list as all zeros.
TEST_F(LegacyActionsTest, ACustomCurveWithFewParametersTakesZeroForTheMissingOnes)
{
    for (const std::vector<float>& given : {std::vector<float>{}, {0.7f}, {0.7f, 0.2f, 0.9f}})
    {
        auto* frame = keyframe<ActionMoveFrame>(0, -1);
        frame->setPosition(Vec2(100, 0));
        frame->setEasingParameter(given);
        // The expected curve is built the same way: zero-filled, then overwritten by the
        // parameters given.
        float p[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < given.size(); ++i)
            p[i] = given[i];
        Node* node = Node::create();
        applyAt(frame->getAction(1.0f), node, 0.5f);
        EXPECT_FLOAT_EQ(node->getPositionX(), 100 * tweenfunc::bezieratFunction(p[0], p[1], p[2], p[3], 0.5f))
            << given.size() << " parameters";
    }
}

TEST_F(LegacyActionsTest, EachKindOfKeyframeSetsItsProperty)
{
    Node* node = Node::create();
    auto* fade = keyframe<ActionFadeFrame>(0);
    // The opacity is stored as given, and only applying it narrows it: 300 mod 256 = 44.
    fade->setOpacity(300);
    EXPECT_EQ(fade->getOpacity(), 300);
    node->setOpacity(255);
    applyAt(fade->getAction(1.0f), node);
    EXPECT_EQ(node->getOpacity(), 44) << "the low 8 bits of 300";

    auto* first = keyframe<ActionRotationFrame>(0);
    first->setRotation(30);
    auto* second = keyframe<ActionRotationFrame>(10);
    second->setRotation(90);
    // A rotation frame with no previous frame turns to its absolute angle.
    ActionInterval* rotateTo = first->getAction(1.0f, nullptr);
    EXPECT_NE(dynamic_cast<RotateTo*>(rotateTo), nullptr);
    applyAt(rotateTo, node);
    EXPECT_FLOAT_EQ(node->getRotation(), 30);
    // With a previous frame it turns by the difference, 90 - 30 = 60, from wherever the node is,
    // so 200 becomes 260.
    ActionInterval* rotateBy = second->getAction(1.0f, first);
    ASSERT_NE(dynamic_cast<RotateBy*>(rotateBy), nullptr);
    node->setRotation(200);
    applyAt(rotateBy, node);
    EXPECT_FLOAT_EQ(node->getRotation(), 260) << "by 60 degrees from wherever the node is";

    // A default scale keyframe with duration 0 takes a scale of 3 by 4 to 1 by 1.
    node->setScale(3, 4);
    applyAt(keyframe<ActionScaleFrame>(0)->getAction(0.0f), node);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1);

    // A default tint keyframe turns red to white.
    node->setColor(Color3B(255, 0, 0));
    applyAt(keyframe<ActionTintFrame>(0)->getAction(0.0f), node);
    EXPECT_EQ(node->getColor(), Color3B::WHITE);
}

// Loads the same animations from the JSON file and from the compact file into two separate trees.
// Both must give the same actions, nodes and keyframes, apart from the tint.
TEST_F(LegacyActionsTest, AnimationsReadFromJsonAndCompactFormsAlike)
{
    CocoLoader loader;
    const std::string bytes = studio_test::readFile(fixtures("scenereader") + "legacy_ui.csb");
    ASSERT_TRUE(loader.ReadCocoBinBuff(bytes.data(), bytes.size()));
    stExpCocoNode* rootNode = loader.GetRootNode();
    stExpCocoNode* animation = nullptr;
    // Scans the root's children for the one named "animation"; with no break, a later child of
    // that name would win.
    for (int i = 0; i < rootNode->GetChildNum(); ++i)
    {
        if (std::string(rootNode->GetChildArray(&loader)[i].GetName(&loader)) == "animation")
            animation = &rootNode->GetChildArray(&loader)[i];
    }
    ASSERT_NE(animation, nullptr);

    ui::Widget* compactHero = nullptr;
    ui::Widget* compactFlag = nullptr;
    ui::Layout* compactRoot = makeTree(compactHero, compactFlag);
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    // The JSON form is registered under its file name with no version argument, and the compact
    // form under its own name, each against its own tree.
    manager->initWithDictionary("legacy_ui.json", ui["animation"], root);
    manager->initWithBinary("legacy_ui.csb", compactRoot, &loader, animation);

    struct Form
    {
        const char* file;
        ui::Widget* hero;
        ui::Widget* flag;
        Color3B tint;
    };
    // The compact form makes the tint on reaching "colorr", before green and blue are read.
    const Form forms[] = {{"legacy_ui.json", hero, flag, Color3B(10, 20, 30)},
                          {"legacy_ui.csb", compactHero, compactFlag, Color3B(10, 255, 255)}};
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.file);
        ActionObject* walk = manager->getActionByName(form.file, "walk");
        ASSERT_NE(walk, nullptr);
        EXPECT_FALSE(walk->getLoop());
        EXPECT_FLOAT_EQ(walk->getUnitTime(), 0.1f);
        EXPECT_FLOAT_EQ(walk->getTotalTime(), 1.0f);
        // walk drives one widget, hero (tag 10), with two move and two rotate keyframes. Its
        // second move is at frame 10, at position (100,50).
        ASSERT_EQ(walk->getActionNodes().size(), 1);
        ActionNode* node = walk->getActionNodes().at(0);
        EXPECT_EQ(node->getActionTag(), 10);
        EXPECT_EQ(node->getObject(), form.hero);
        ASSERT_EQ(node->getFrames(kKeyframeMove).size(), 2);
        auto* move = static_cast<ActionMoveFrame*>(node->getFrames(kKeyframeMove).at(1));
        EXPECT_EQ(move->getFrameIndex(), 10);
        EXPECT_EQ(move->getPosition(), Vec2(100, 50));
        ASSERT_EQ(node->getFrames(kKeyframeRotate).size(), 2);

        ActionObject* paint = manager->getActionByName(form.file, "paint");
        ASSERT_NE(paint, nullptr);
        // paint drives flag (tag 11) with one tint, one fade that keeps opacity 300 unreduced, and
        // one scale at frame 4 with easing 5.
        ActionNode* flagNode = paint->getActionNodes().at(0);
        EXPECT_EQ(flagNode->getObject(), form.flag);
        ASSERT_EQ(flagNode->getFrames(kKeyframeTint).size(), 1);
        EXPECT_EQ(static_cast<ActionTintFrame*>(flagNode->getFrames(kKeyframeTint).at(0))->getColor(), form.tint);
        ASSERT_EQ(flagNode->getFrames(kKeyframeFade).size(), 1);
        EXPECT_EQ(static_cast<ActionFadeFrame*>(flagNode->getFrames(kKeyframeFade).at(0))->getOpacity(), 300);
        ASSERT_EQ(flagNode->getFrames(kKeyframeScale).size(), 1);
        auto* scale = static_cast<ActionScaleFrame*>(flagNode->getFrames(kKeyframeScale).at(0));
        EXPECT_EQ(scale->getFrameIndex(), 4);
        EXPECT_EQ(scale->getEasingType(), 5);
        EXPECT_FLOAT_EQ(scale->getScaleX(), 2);
        EXPECT_FLOAT_EQ(scale->getScaleY(), 3);

        ActionObject* blink = manager->getActionByName(form.file, "blink");
        ASSERT_NE(blink, nullptr);
        EXPECT_TRUE(blink->getLoop());
        // blink loops and has two nodes. The second points at tag 404, which no widget in the tree
        // carries.
        ASSERT_EQ(blink->getActionNodes().size(), 2);
        EXPECT_EQ(blink->getActionNodes().at(1)->getObject(), nullptr) << "no widget carries action tag 404";
    }
}

// The same move at frame 10 reads as (100,50) from a 1600 file and as (150,80) from a 1599 file.
// That is (100,50) plus the parent's anchor offset (50,30), taken from the 100 by 60 layout.
TEST_F(LegacyActionsTest, OlderFilesPlaceMovesRelativeToTheParentsAnchor)
{
    const struct
    {
        int version;
        Vec2 expected;
    } cases[] = {{1599, Vec2(150, 80)}, {1600, Vec2(100, 50)}};
    for (const auto& c : cases)
    {
        ActionObject* walk = load("legacy_ui.json", root, c.version);
        ASSERT_NE(walk, nullptr);
        auto* move = static_cast<ActionMoveFrame*>(walk->getActionNodes().at(0)->getFrames(kKeyframeMove).at(1));
        EXPECT_EQ(move->getPosition(), c.expected) << "version " << c.version;
        // The manager keeps the version of the last load.
        EXPECT_EQ(ActionManagerEx::getInstance()->getStudioVersionNumber(), c.version);
    }
}

TEST_F(LegacyActionsTest, PlayingMovesTheWidgetFromItsFirstKeyframe)
{
    // Play sets hero to its frame-0 state, (0,0) and 30 degrees, at once, overriding (-40,-40).
    // The move spans frames 0 to 10 at 0.1 s a frame, which is 1 s, so stepping by 0.1 s takes 10
    // frames, with up to 2 more allowed.
    ActionObject* walk = load("legacy_ui.json", root);
    hero->setPosition(Vec2(-40, -40));
    walk->play();
    EXPECT_TRUE(walk->isPlaying());
    EXPECT_EQ(hero->getPosition(), Vec2(0, 0)) << "play puts the widget at frame 0 first";
    EXPECT_FLOAT_EQ(hero->getRotation(), 30);

    const int frames = stepUntil([&] { return !walk->isPlaying(); }, 100, 0.1f);
    EXPECT_GE(frames, 10) << "frames 0 and 10 at 0.1 s: the move lasts 1 s";
    EXPECT_LE(frames, 12);
    EXPECT_EQ(hero->getPosition(), Vec2(100, 50));
    EXPECT_FLOAT_EQ(hero->getRotation(), 90);
}

TEST_F(LegacyActionsTest, ScrubbingPutsTheWidgetInItsStateAtATime)
{
    // A node built by hand has moves at frames 5 and 10 with 0.1 s per frame, so they sit at 0.5 s
    // and 1.0 s. The second move carries easing code 5.
    auto* node = new OpenActionNode();
    node->autorelease();
    auto* from = keyframe<ActionMoveFrame>(5);
    auto* to = keyframe<ActionMoveFrame>(10, 5);
    to->setPosition(Vec2(100, 0));
    node->addFrame(from);
    node->addFrame(to);
    node->setObject(hero);
    node->setUnitTime(0.1f);
    auto* object = new ActionObject();
    object->autorelease();
    object->addActionNode(node);

    hero->setPosition(Vec2(7, 7));
    // 0.55 s is (0.55 - 0.5) / 0.5 = 10 % into the segment. The later frame's ease bends that
    // fraction, quadratic out as the expectation computes.
    object->updateToFrameByTime(0.55f);
    EXPECT_FLOAT_EQ(object->getCurrentTime(), 0.55f);
    EXPECT_NEAR(hero->getPositionX(), 100 * tweenfunc::quadraticOut(0.1f), 1e-4) << "10 % of the way, eased";
    EXPECT_FLOAT_EQ(hero->getPositionY(), 0);
    EXPECT_TRUE(node->updateActionToTimeLine(0.55f));

    hero->setPosition(Vec2(7, 7));
    // After the last keyframe (1.0 s) the call reports false and leaves the widget alone. Before
    // the first keyframe (0.5 s) it does the same.
    EXPECT_FALSE(node->updateActionToTimeLine(2.0f)) << "past the last keyframe";
    EXPECT_EQ(hero->getPosition(), Vec2(7, 7)) << "nothing changes";

    // Exactly 0.5 s lands on frame 5, returns true and gives that frame's position (0,0).
    EXPECT_TRUE(node->updateActionToTimeLine(0.5f)) << "exactly on a keyframe";
    EXPECT_EQ(hero->getPosition(), Vec2(0, 0));
    EXPECT_FALSE(node->updateActionToTimeLine(0.1f)) << "before the first keyframe";
    EXPECT_EQ(hero->getPosition(), Vec2(0, 0));
}

TEST_F(LegacyActionsTest, NodeBoundsAndSingleKeyframes)
{
    // With no keyframes both bounds are 0. Building the action needs an object and at least one
    // keyframe.
    auto* empty = new OpenActionNode();
    empty->autorelease();
    EXPECT_EQ(empty->getFirstFrameIndex(), 0);
    EXPECT_EQ(empty->getLastFrameIndex(), 0);
    EXPECT_EQ(empty->refreshActionProperty(), nullptr) << "no object";
    empty->setObject(hero);
    EXPECT_EQ(empty->refreshActionProperty(), nullptr) << "no keyframes";
    EXPECT_TRUE(empty->isActionDoneOnce());

    // The bounds span every kind of keyframe: a fade at 7 and tints at 3 and 12 give 3 and 12.
    auto* single = new OpenActionNode();
    single->autorelease();
    single->addFrame(keyframe<ActionFadeFrame>(7));
    auto* tint = keyframe<ActionTintFrame>(3);
    single->addFrame(tint);
    single->addFrame(keyframe<ActionTintFrame>(12));
    EXPECT_EQ(single->getFirstFrameIndex(), 3);
    EXPECT_EQ(single->getLastFrameIndex(), 12);
    single->setObject(hero);
    // Both tints are deleted, the second one found through getFrames, which leaves only the fade
    // at 7.
    single->deleteFrame(tint);
    single->deleteFrame(single->getFrames(kKeyframeTint).at(0));
    Spawn* spawn = single->refreshActionProperty();
    ASSERT_NE(spawn, nullptr);
    // Intervals never last less than the engine's smallest duration.
    EXPECT_LT(spawn->getDuration(), 1e-5f) << "one keyframe: an action of zero duration";
}

// blink loops, and the callback runs at the end of each run and records hero's opacity, which is 0
// at the end. The loop then restarts from time 0 at full opacity. Each run gets up to 100 steps of
// 0.05 s.
TEST_F(LegacyActionsTest, LoopingRestartsAndCallsTheEndCallbackEachTime)
{
    load("legacy_ui.json", root);
    std::vector<int> opacityAtEnd;
    ActionObject* blink = ActionManagerEx::getInstance()->playActionByName(
        "legacy_ui.json", "blink", CallFunc::create([&] { opacityAtEnd.push_back(hero->getOpacity()); }));
    ASSERT_NE(blink, nullptr);
    for (size_t run = 1; run <= 3; ++run)
    {
        stepUntil([&] { return opacityAtEnd.size() >= run; });
        ASSERT_EQ(opacityAtEnd.size(), run);
        EXPECT_EQ(opacityAtEnd.back(), 0) << "the run ended";
        EXPECT_EQ(hero->getOpacity(), 255) << "and started over from time 0";
        EXPECT_TRUE(blink->isPlaying());
    }
}

// A play without a callback keeps the one given to the earlier play, so the second run brings ends
// to 2.
TEST_F(LegacyActionsTest, PlayKeepsTheCallbackOfAnEarlierPlay)
{
    load("legacy_ui.json", root);
    int ends = 0;
    ActionObject* paint = ActionManagerEx::getInstance()->getActionByName("legacy_ui.json", "paint");
    paint->play(CallFunc::create([&] { ++ends; }));
    stepUntil([&] { return !paint->isPlaying(); });
    EXPECT_EQ(ends, 1);
    paint->play();
    stepUntil([&] { return !paint->isPlaying(); });
    EXPECT_EQ(ends, 2);
    step(0.1f);
    EXPECT_EQ(ends, 2) << "a finished run is not checked again";
}

// Each case plays walk afresh and applies its step. It then steps 0 s so that the playing flag is
// up to date before it is read.
TEST_F(LegacyActionsTest, PlayingStates)
{
    load("legacy_ui.json", root);
    ActionObject* walk = ActionManagerEx::getInstance()->getActionByName("legacy_ui.json", "walk");
    const struct
    {
        const char* name;
        std::function<void()> then;
        bool playing;
    } cases[] = {
        {"after play", [] {}, true},
        {"after stop", [&] { walk->stop(); }, false},
        {"after pause", [&] { walk->pause(); }, false},
        {"after the run ends", [&] { stepUntil([&] { return hero->getNumberOfRunningActions() == 0; }); }, false},
    };
    for (const auto& c : cases)
    {
        walk->play();
        c.then();
        step(0.0f);
        EXPECT_EQ(walk->isPlaying(), c.playing) << c.name;
    }
}

// Lookups match on the bare file name. Actions loaded as ui/panels/legacy_ui.json are found under
// legacy_ui.json and under any path ending in that name. Of two actions named walk, the first is
// returned.
TEST_F(LegacyActionsTest, TheManagerFindsActionsByBareFileNameAndFirstOfAName)
{
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    manager->initWithDictionary("ui/panels/legacy_ui.json", ui["animation"], root);
    ActionObject* walk = manager->getActionByName("legacy_ui.json", "walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->getUnitTime(), 0.1f) << "the first of the two actions named walk";
    for (const char* key : {"ui/panels/legacy_ui.json", "other/legacy_ui.json"})
        EXPECT_EQ(manager->getActionByName(key, "walk"), walk) << key;
    // Unknown action names and unknown files give null from play, stop and get, and names must
    // match in full.
    EXPECT_EQ(manager->playActionByName("legacy_ui.json", "run"), nullptr);
    EXPECT_EQ(manager->stopActionByName("missing.json", "walk"), nullptr);
    EXPECT_EQ(manager->getActionByName("legacy_ui.json", "wal"), nullptr);

    ui::Widget* secondHero = nullptr;
    ui::Widget* secondFlag = nullptr;
    ui::Layout* secondRoot = makeTree(secondHero, secondFlag);
    // Loading again under the same bare name replaces the earlier actions, so walk now drives the
    // second tree's hero.
    manager->initWithDictionary("legacy_ui.json", ui["animation"], secondRoot);
    ActionObject* reloaded = manager->getActionByName("ui/legacy_ui.json", "walk");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->getActionNodes().at(0)->getObject(), secondHero) << "the second load's tree";

    // With an empty object as its animation data, bare.json registers no actions.
    rapidjson::Document none = parse("{}");
    manager->initWithDictionary("bare.json", none, root);
    EXPECT_EQ(manager->getActionByName("bare.json", "walk"), nullptr);
}

// blink is retained so that it outlives releaseActions. Hero's actions are then stopped and its
// opacity set by hand, and ten steps show that no check restarts the loop or changes the widget.
TEST_F(LegacyActionsTest, ReleasedActionsStopTheirChecks)
{
    load("legacy_ui.json", root);
    ActionObject* blink = ActionManagerEx::getInstance()->playActionByName("legacy_ui.json", "blink");
    ASSERT_NE(blink, nullptr);
    blink->retain();
    ActionObject* walk = ActionManagerEx::getInstance()->playActionByName("legacy_ui.json", "walk");
    ASSERT_NE(walk, nullptr);
    step(0.05f);
    ActionManagerEx::getInstance()->releaseActions();
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("legacy_ui.json", "blink"), nullptr);
    EXPECT_FALSE(blink->isPlaying());
    hero->stopAllActions();
    hero->setOpacity(77);
    for (int i = 0; i < 10; ++i)
        step(0.1f);
    EXPECT_FALSE(blink->isPlaying()) << "no check restarted the loop";
    EXPECT_EQ(hero->getOpacity(), 77);
    blink->release();
}

} // namespace
