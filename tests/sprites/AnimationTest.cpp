// Animations, animation frames and the animation cache: both file versions,
// their log lines, files with missing frames or values of the wrong kind.

#include <cmath>

#include "SpriteTestSupport.h"
#include "renderer/Texture2D.h"
#include "scene/Animation.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

using namespace tessera;
using namespace sprite_test;

namespace {

// Each test gets a two-frame sprite sheet (f1 and f2, each 4x4, on an 8x8 page) and the shared
// animation cache.
struct AnimationTest : SpriteGLTest
{
    void SetUp() override
    {
        SpriteGLTest::SetUp();
        // A format 1 frames file; version 2 animation files pull it in through their
        // "spritesheets" list.
        bundle.write("anim/frames.plist",
                     plist(dict("frames", dict("f1", str("frame", "{{0,0},{4,4}}") + str("sourceSize", "{4,4}")) +
                                              dict("f2", str("frame", "{{4,0},{4,4}}") + str("sourceSize", "{4,4}"))) +
                           dict("metadata", integer("format", 1) + str("textureFileName", "sheet.png"))));
        writePng("anim/sheet.png", 8, 8, [](int x, int y) { return quadrant(x, y, 8, 8); });
        cache = AnimationCache::getInstance();
    }

    // Writes the file and returns everything the cache logged while loading it.
    std::string load(const std::string& name, const std::string& text)
    {
        bundle.write(name, text);
        return captureLog([&] { cache->addAnimationsWithFile(bundle.file(name)); });
    }

    AnimationCache* cache = nullptr;
};

} // namespace

TEST_F(AnimationTest, VersionTwoWithSheetsLoopsRestoreAndNotifications)
{
    // Frame "nope" is missing, so it is logged and skipped. That leaves 2 + 1 = 3 delay units,
    // which at 0.1 per unit gives a duration of 0.3.
    const std::string frames =
        itemDict(str("spriteframe", "f1") + real("delayUnits", 2) + dict("notification", str("event", "step"))) +
        itemDict(str("spriteframe", "f2") + real("delayUnits", 1)) +
        itemDict(str("spriteframe", "nope") + real("delayUnits", 1));
    const std::string printed =
        load("anim/v2.plist",
             plist(dict("properties", integer("format", 2) + array("spritesheets", item("frames.plist"))) +
                   dict("animations",
                        dict("walk", array("frames", frames) + real("delayPerUnit", 0.1) +
                                         boolean("restoreOriginalFrame", true)) +
                            dict("once", array("frames", itemDict(str("spriteframe", "f1"))) + integer("loops", 0)) +
                            dict("lost", array("frames", itemDict(str("spriteframe", "gone")))) +
                            dict("empty", array("frames", "")))));
    // "once" keeps its explicit 0 loops. "lost" is still added, with zero frames, because its only
    // frame is missing. "empty" has an empty frames array and is not added.
    Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr) << printed;
    EXPECT_EQ(walk->getFrames().size(), 2);
    EXPECT_EQ(walk->getLoops(), 1u) << "no \"loops\" plays once";
    EXPECT_TRUE(walk->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(walk->getTotalDelayUnits(), 3.0f);
    EXPECT_NEAR(walk->getDuration(), 0.3f, 1e-6f);
    // The notification dictionary becomes the first frame's user info; a frame without one has
    // empty user info.
    EXPECT_EQ(walk->getFrames().at(0)->getUserInfo().at("event").asString(), "step");
    EXPECT_TRUE(walk->getFrames().at(1)->getUserInfo().empty());
    ASSERT_NE(cache->getAnimation("once"), nullptr);
    EXPECT_EQ(cache->getAnimation("once")->getLoops(), 0u);
    ASSERT_NE(cache->getAnimation("lost"), nullptr) << "version 2 adds an animation without frames";
    EXPECT_EQ(cache->getAnimation("lost")->getFrames().size(), 0);
    EXPECT_EQ(cache->getAnimation("empty"), nullptr);
    EXPECT_NE(printed.find("tessera: AnimationCache: Animation 'walk' refers to frame 'nope' which is not currently in "
                           "the SpriteFrameCache. This frame will not be added to the animation."),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("tessera: AnimationCache: Animation 'empty' found in dictionary without any frames - cannot "
                           "add to animation cache."),
              std::string::npos);

    // A sprite can show a frame of a cached animation.
    Sprite* sprite = Sprite::create();
    // The index is zero-based, so 1 selects the f2 frame.
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_EQ(sprite->getSpriteFrame(), walk->getFrames().at(1)->getSpriteFrame());
    // An index past the end logs and leaves the current frame as it was.
    const std::string outOfRange = captureLog([&] { sprite->setDisplayFrameWithAnimationName("walk", 7); });
    EXPECT_EQ(sprite->getSpriteFrame(), walk->getFrames().at(1)->getSpriteFrame()) << "kept";
    EXPECT_NE(outOfRange.find("tessera: Sprite: animation 'walk' has no frame 7"), std::string::npos);
}

TEST_F(AnimationTest, VersionOneNeedsItsFramesLoadedBefore)
{
    // Without a "properties" entry the file is read as version 1: the frames are bare names,
    // looked up in the SpriteFrameCache at load time.
    const std::string file = plist(
        dict("animations", dict("run", array("frames", item("f1") + item("f2") + item("f3")) + real("delay", 0.2)) +
                               dict("none", array("frames", item("x1") + item("x2")) + real("delay", 0.2))));
    // The sheet is not loaded yet, so neither animation is added.
    std::string printed = load("anim/v1.plist", file);
    EXPECT_EQ(cache->getAnimation("run"), nullptr);
    EXPECT_EQ(cache->getAnimation("none"), nullptr);
    EXPECT_NE(printed.find("tessera: AnimationCache: None of the frames for animation 'none' were found in the "
                           "SpriteFrameCache. Animation is not being added to the Animation Cache."),
              std::string::npos)
        << printed;

    // Once f1 and f2 are cached, "run" is built from those two, with f3 missing and logged. Its
    // "delay" becomes the delay per unit and it plays once.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("anim/frames.plist");
    printed = load("anim/v1.plist", file);
    Animation* run = cache->getAnimation("run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->getFrames().size(), 2);
    EXPECT_FLOAT_EQ(run->getDelayPerUnit(), 0.2f);
    EXPECT_EQ(run->getLoops(), 1u);
    EXPECT_NE(printed.find("tessera: AnimationCache: An animation in your dictionary refers to a frame which is not in "
                           "the SpriteFrameCache. Some or all of the frames for the animation 'run' may be missing."),
              std::string::npos)
        << printed;
}

TEST_F(AnimationTest, BrokenFilesAreLoggedAndSkipped)
{
    // A missing file is logged and then treated as a dictionary with no animations.
    std::string printed = captureLog([&] { cache->addAnimationsWithFile(bundle.file("anim/missing.plist")); });
    EXPECT_NE(printed.find("not exist!"), std::string::npos);
    EXPECT_NE(printed.find("tessera: AnimationCache: No animations were found in provided dictionary."),
              std::string::npos);
    printed = captureLog([&] { cache->addAnimationsWithFile(""); });
    EXPECT_NE(printed.find("addAnimationsWithFile error:file name is empty!"), std::string::npos);

    // "text" is a string and "noframes" has a string for frames, so both are skipped. "mixed"
    // keeps only its dictionary frame.
    printed = load(
        "anim/odd.plist",
        plist(dict("properties", integer("format", 2) + array("spritesheets", item("frames.plist"))) +
              dict("animations", str("text", "x") + dict("noframes", str("frames", "f1")) +
                                     dict("mixed", array("frames", item("f1") + itemDict(str("spriteframe", "f2")))))));
    EXPECT_NE(printed.find("animation 'text' has no \"frames\" array, skipped"), std::string::npos) << printed;
    EXPECT_NE(printed.find("animation 'noframes' has no \"frames\" array, skipped"), std::string::npos);
    EXPECT_NE(printed.find("a frame of animation 'mixed' is not a dictionary, skipped"), std::string::npos);
    ASSERT_NE(cache->getAnimation("mixed"), nullptr);
    EXPECT_EQ(cache->getAnimation("mixed")->getFrames().size(), 1);

    // A "properties" entry that is a string rather than a dictionary is rejected with its own
    // message.
    printed = load("anim/badprops.plist", plist(str("properties", "x") + dict("animations", "")));
    EXPECT_NE(printed.find("\"properties\" needs \"format\" and a \"spritesheets\" array"), std::string::npos);
}

TEST_F(AnimationTest, ClonesAndDurations)
{
    Texture2D* texture = makeTexture(2, 2, [](int, int) { return kWhite; });
    Vector<SpriteFrame*> frames;
    for (int i = 0; i < 3; ++i)
        frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(0, 0, 1, 1)));
    // Three frames at 0.1 each give a duration of 0.3.
    Animation* animation = Animation::createWithSpriteFrames(frames, 0.1f);
    EXPECT_NEAR(animation->getDuration(), 0.3f, 1e-6f);
    animation->setRestoreOriginalFrame(true);
    // Cloning an animation shares its frame objects, while cloning a frame gives it its own sprite
    // frame.
    Animation* copy = animation->clone();
    EXPECT_EQ(copy->getFrames().at(0), animation->getFrames().at(0)) << "frames are shared";
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    AnimationFrame* frameCopy = animation->getFrames().at(0)->clone();
    EXPECT_NE(frameCopy->getSpriteFrame(), animation->getFrames().at(0)->getSpriteFrame()) << "sprite frame cloned";
    // A missing image adds no frame, so the count stays at 3.
    std::string printed = captureLog([&] { animation->addSpriteFrameWithFile("absent.png"); });
    EXPECT_EQ(animation->getFrames().size(), 3);
    EXPECT_NE(printed.find("tessera: Animation: cannot load absent.png, no frame added"), std::string::npos);
    cache->addAnimation(animation, "a");
    EXPECT_EQ(cache->getAnimation("a"), animation);
    cache->removeAnimation("a");
    EXPECT_EQ(cache->getAnimation("a"), nullptr);
    texture->release();
}
