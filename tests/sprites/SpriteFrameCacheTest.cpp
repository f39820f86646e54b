// Sprite frames and sprite sheets: the four sheet formats from hand-made
// files, aliases, trimmed and rotated frames, polygon frames, loading and
// removal by sheet, name and texture, reloads, and sheets holding values of
// the wrong kind.

#include <cmath>

#include "SpriteTestSupport.h"
#include "renderer/Texture2D.h"
#include "scene/SpriteFrame.h"

using namespace tessera;
using namespace sprite_test;

namespace {

// Each test writes a 32x16 sheet.png with a quadrant pattern to the bundle and works through the
// shared frame cache.
struct SheetTest : SpriteGLTest
{
    void SetUp() override
    {
        SpriteGLTest::SetUp();
        writePng("sheet.png", 32, 16, [](int x, int y) { return quadrant(x, y, 32, 16); });
        cache = SpriteFrameCache::getInstance();
    }

    // Writes a sheet and returns its name (relative to the bundle).
    std::string sheet(const std::string& name, const std::string& frames, int format,
                      const std::string& extraMetadata = "")
    {
        // Writing under an existing name replaces the file; the reload checks depend on this.
        // Extra metadata is appended after the texture name and size.
        bundle.write(name, plist(dict("frames", frames) +
                                 dict("metadata", integer("format", format) + str("textureFileName", "sheet.png") +
                                                      str("size", "{32,16}") + extraMetadata)));
        return name;
    }

    SpriteFrame* frame(const std::string& name)
    {
        SpriteFrame* result = nullptr;
        // The lookup runs inside captureLog so a miss's log line stays out of the output; a miss
        // returns null.
        captureLog([&] { result = cache->getSpriteFrameByName(name); });
        return result;
    }

    SpriteFrameCache* cache = nullptr;
};

} // namespace

TEST_F(SheetTest, FrameKeepsPixelsAndPointsAndClonesWithoutExtras)
{
    Texture2D* texture = makeTexture(4, 4, [](int, int) { return kRed; });
    director->setContentScaleFactor(2);
    // With a content scale of 2 at creation, the point rect (10, 20, 30, 40) becomes (20, 40, 60,
    // 80) in pixels.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(10, 20, 30, 40));
    // The scale is reset so the rest of the test runs at 1.
    director->setContentScaleFactor(1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getRectInPixels(), Rect(20, 40, 60, 80));
    EXPECT_EQ(frame->getOriginalSize(), Size(30, 40));
    EXPECT_FALSE(frame->hasAnchorPoint());
    EXPECT_FALSE(frame->hasCenterRect());
    frame->setAnchorPoint(Vec2(0.5f, NAN));
    EXPECT_TRUE(frame->hasAnchorPoint()) << "only x is tested";
    frame->setCenterRectInPixels(Rect(1, 1, 2, 2));
    frame->setOriginalSize(Size(7, 7));
    // Setting the size in points leaves the pixel size at the 60x80 worked out at creation.
    EXPECT_EQ(frame->getOriginalSizeInPixels(), Size(60, 80)) << "the pixel form is left as it was";

    SpriteFrame* copy = frame->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_FALSE(copy->hasAnchorPoint());
    // The clone shares the texture but drops the anchor and the centre rect.
    EXPECT_FALSE(copy->hasCenterRect());

    // Given a missing file, the long form fails and returns null.
    EXPECT_EQ(SpriteFrame::create("absent.png", Rect(0, 0, 1, 1), false, Vec2::ZERO, Size(1, 1)), nullptr);
    SpriteFrame* empty = SpriteFrame::create("absent.png", Rect(0, 0, 1, 1));
    ASSERT_NE(empty, nullptr) << "the short form hides the missing file";
    EXPECT_EQ(empty->getTexture(), nullptr);
    SpriteFrame* named = SpriteFrame::create("sheet.png", Rect(0, 0, 4, 4), false, Vec2::ZERO, Size(4, 4));
    ASSERT_NE(named, nullptr);
    EXPECT_NE(named->getTexture(), nullptr) << "loaded through the texture cache on use";
    texture->release();
}

TEST_F(SheetTest, FormatsZeroToThreeGiveTheirRectanglesOffsetsAndSizes)
{
    const std::string f0 =
        sheet("f0.plist",
              dict("a0.png", real("x", 1) + real("y", 2) + real("width", 3) + real("height", 4) + real("offsetX", 1) +
                                 real("offsetY", -1) + integer("originalWidth", -40) + integer("originalHeight", 6)),
              0);
    const std::string f1 =
        sheet("f1.plist",
              dict("a1.png", str("frame", "{{4,0},{8,8}}") + str("offset", "{1,2}") + str("sourceSize", "{10,12}")), 1);
    const std::string f2 = sheet("f2.plist",
                                 dict("a2.png", str("frame", "{{16,0},{8,4}}") + str("offset", "{0,0}") +
                                                    str("sourceSize", "{4,8}") + boolean("rotated", true)),
                                 2);
    const std::string f3 = sheet(
        "f3.plist",
        dict("a3.png", str("spriteSize", "{6,7}") + str("spriteOffset", "{-1,1}") + str("spriteSourceSize", "{8,9}") +
                           str("textureRect", "{{2,3},{4,5}}") + boolean("textureRotated", false) +
                           array("aliases", item("alias3")) + str("anchor", "{0.25,0.75}")),
        3);
    // One sheet per format 0 to 3, all loaded into the same cache before checking.
    for (const std::string& name : {f0, f1, f2, f3})
        cache->addSpriteFramesWithFile(name);

    struct Case
    {
        const char* name;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    } cases[] = {
        {"a0.png", Rect(1, 2, 3, 4), false, Vec2(1, -1), Size(40, 6)},
        {"a1.png", Rect(4, 0, 8, 8), false, Vec2(1, 2), Size(10, 12)},
        {"a2.png", Rect(16, 0, 8, 4), true, Vec2(0, 0), Size(4, 8)},
        // The size of "textureRect" is ignored: "spriteSize" is the rectangle's.
        {"a3.png", Rect(2, 3, 6, 7), false, Vec2(-1, 1), Size(8, 9)},
    };
    for (const Case& c : cases)
    {
        SpriteFrame* f = frame(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->getRectInPixels(), c.rect) << c.name;
        EXPECT_EQ(f->isRotated(), c.rotated) << c.name;
        EXPECT_EQ(f->getOffsetInPixels(), c.offset) << c.name;
        EXPECT_EQ(f->getOriginalSizeInPixels(), c.original) << c.name;
        EXPECT_NE(f->getTexture(), nullptr) << c.name;
    }
    // An alias gives back the very frame object of its target.
    EXPECT_EQ(frame("alias3"), frame("a3.png"));
    EXPECT_EQ(frame("a3.png")->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(f0));
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("other.plist"));
}

TEST_F(SheetTest, LogTextsOfLoadingAndLookingUp)
{
    const std::string noOriginal =
        sheet("w.plist", dict("w.png", real("x", 0) + real("y", 0) + real("width", 2) + real("height", 2)), 0);
    std::string printed = captureLog([&] { cache->addSpriteFramesWithFile(noOriginal); });
    // A format-0 frame without originalWidth and originalHeight still loads but logs this warning.
    EXPECT_NE(printed.find("addSpriteFramesWithDictionary : tessera: WARNING: originalWidth/Height not found on the "
                           "SpriteFrame. AnchorPoint won't work as expected. Regenerate the .plist"),
              std::string::npos)
        << printed;

    printed = captureLog([&] { cache->addSpriteFramesWithFile("nowhere.plist"); });
    EXPECT_NE(printed.find("tessera: SpriteFrameCache: can not find nowhere.plist"), std::string::npos) << printed;

    // No metadata: the texture is the sheet's name with ".png".
    bundle.write("bare.plist", plist(dict("frames", dict("b.png", str("frame", "{{0,0},{2,2}}")))));
    printed = captureLog([&] { cache->addSpriteFramesWithFile("bare.plist"); });
    EXPECT_NE(printed.find("tessera: SpriteFrameCache: Trying to use file bare.png as texture"), std::string::npos);
    // No bare.png exists, so the guessed texture fails to load.
    EXPECT_NE(printed.find("tessera: SpriteFrameCache: Couldn't load texture"), std::string::npos) << printed;

    sheet("dup.plist",
          dict("d1.png", str("spriteSize", "{2,2}") + array("aliases", item("same"))) +
              dict("d2.png", str("spriteSize", "{2,2}") + array("aliases", item("same"))),
          3);
    printed = captureLog([&] { cache->addSpriteFramesWithFile("dup.plist"); });
    // Both frames claim the alias "same", so the second claim logs a warning.
    EXPECT_NE(printed.find("addSpriteFramesWithDictionary : tessera: WARNING: an alias with name same already exists"),
              std::string::npos)
        << printed;

    printed = captureLog([&] { EXPECT_EQ(cache->getSpriteFrameByName("ghost.png"), nullptr); });
    EXPECT_NE(printed.find("tessera: SpriteFrameCache: Frame 'ghost.png' isn't found"), std::string::npos);
    cache->removeSpriteFrameByName("d1.png");
    cache->removeSpriteFrameByName("d2.png");
    printed = captureLog([&] { EXPECT_EQ(cache->getSpriteFrameByName("same"), nullptr); });
    // Only the prefix 'd is matched, so the check holds whichever of d1.png and d2.png the alias
    // names.
    EXPECT_NE(printed.find("tessera: SpriteFrameCache: Frame aliases 'd"), std::string::npos) << printed;
}

TEST_F(SheetTest, ASheetLoadsOnceUntilAFrameIsRemovedThenOnlyThatFrameReturns)
{
    const std::string name = sheet("two.plist",
                                   dict("x.png", str("frame", "{{0,0},{4,4}}") + str("sourceSize", "{4,4}")) +
                                       dict("y.png", str("frame", "{{4,0},{4,4}}") + str("sourceSize", "{4,4}")),
                                   1);
    cache->addSpriteFramesWithFile(name);
    SpriteFrame* x = frame("x.png");
    SpriteFrame* y = frame("y.png");
    ASSERT_NE(x, nullptr);
    // Retained so the removed frame can be compared with the one built later.
    x->retain();
    // Another file under the same name is not read while the sheet is full.
    sheet("two.plist", dict("z.png", str("frame", "{{0,0},{1,1}}")), 1);
    // The sheet still has every frame, so the rewritten file is not read and z.png never appears.
    cache->addSpriteFramesWithFile(name);
    EXPECT_EQ(frame("z.png"), nullptr);

    cache->removeSpriteFrameByName("x.png");
    EXPECT_EQ(frame("x.png"), nullptr);
    // Once one of its frames is gone, the sheet no longer counts as loaded.
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded(name));
    sheet("two.plist",
          dict("x.png", str("frame", "{{0,0},{4,4}}") + str("sourceSize", "{4,4}")) +
              dict("y.png", str("frame", "{{8,8},{1,1}}")),
          1);
    cache->addSpriteFramesWithFile(name);
    ASSERT_NE(frame("x.png"), nullptr);
    EXPECT_NE(frame("x.png"), x) << "a new frame for the removed name";
    // Only the missing x.png is built from the new file. The y.png still in the cache keeps its
    // old rect rather than (8, 8, 1, 1).
    EXPECT_EQ(frame("y.png"), y) << "frames still held are kept";
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(name));

    // Reload: every frame of the sheet is built anew from the file.
    EXPECT_TRUE(cache->reloadTexture(name));
    ASSERT_NE(frame("y.png"), nullptr);
    // After the reload, y.png has the file's rect, which shows it was rebuilt.
    EXPECT_EQ(frame("y.png")->getRectInPixels(), Rect(8, 8, 1, 1));
    EXPECT_FALSE(cache->reloadTexture("never.plist"));
    x->release();
}

TEST_F(SheetTest, RemovalBySheetTextureAliasAndUse)
{
    const std::string name = sheet("r.plist",
                                   dict("r1.png", str("spriteSize", "{2,2}") + array("aliases", item("r1"))) +
                                       dict("r2.png", str("spriteSize", "{2,2}") + array("aliases", "")),
                                   3);
    cache->addSpriteFramesWithFile(name);
    cache->removeSpriteFrameByName("r1");
    // Removing an alias removes only that name.
    EXPECT_NE(frame("r1.png"), nullptr) << "removing an alias keeps its frame";

    SpriteFrame* held = frame("r2.png");
    held->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // After the pool is cleared, r1.png is held by nothing but the cache, so it goes; the retained
    // r2.png stays.
    std::string printed = captureLog([&] { cache->removeUnusedSpriteFrames(); });
    EXPECT_NE(printed.find("tessera: SpriteFrameCache: removing unused frame: r1.png"), std::string::npos);
    EXPECT_EQ(printed.find("removing unused frame: r2.png"), std::string::npos);
    EXPECT_NE(frame("r2.png"), nullptr);

    // Removal by texture takes r2.png out of the cache even though it is still retained.
    cache->removeSpriteFramesFromTexture(held->getTexture());
    EXPECT_EQ(frame("r2.png"), nullptr);
    held->release();

    // The sheet has lost frames, so it loads again and r1.png returns.
    cache->addSpriteFramesWithFile(name);
    EXPECT_NE(frame("r1.png"), nullptr);
    cache->removeSpriteFramesFromFile(name);
    EXPECT_EQ(frame("r1.png"), nullptr);
    EXPECT_EQ(frame("r2.png"), nullptr);
    printed = captureLog([&] { cache->removeSpriteFramesFromFile("absent.plist"); });
    EXPECT_NE(printed.find("tessera:SpriteFrameCache:removeSpriteFramesFromFile: create dict by absent.plist fail."),
              std::string::npos);

    // Frames from text are indexed apart but removed by name.
    Texture2D* texture = director->getTextureCache()->addImage("sheet.png");
    cache->addSpriteFramesWithFileContent(
        plist(dict("frames", dict("c.png", str("frame", "{{0,0},{2,2}}"))) + dict("metadata", integer("format", 1))),
        texture);
    EXPECT_NE(frame("c.png"), nullptr);
    // Only the frame names in the content matter for removal, so an empty entry for c.png is
    // enough.
    cache->removeSpriteFramesFromFileContent(plist(dict("frames", dict("c.png", ""))));
    EXPECT_EQ(frame("c.png"), nullptr);
}

TEST_F(SheetTest, PolygonFramesAndPolygonsThatDoNotFitKeepTheQuad)
{
    // Builds a format-3 polygon frame from space-separated lists: vertex and UV coordinate pairs,
    // and triangle indices into the vertices.
    auto polygon = [](const std::string& vertices, const std::string& uv, const std::string& triangles) {
        return str("spriteSize", "{8,8}") + str("spriteSourceSize", "{8,8}") + str("textureRect", "{{0,0},{8,8}}") +
               array("aliases", "") + str("vertices", vertices) + str("verticesUV", uv) + str("triangles", triangles);
    };
    sheet("poly.plist",
          dict("good.png", polygon("0 0 8 0 0 8", "0 0 8 0 0 8", "0 1 2")) +
              dict("past.png", polygon("0 0 8 0 0 8", "0 0 8 0 0 8", "0 1 3")) +
              dict("short.png", polygon("0 0 8 0 0 8", "0 0 8 0", "0 1 2")),
          3);
    const std::string printed = captureLog([&] { cache->addSpriteFramesWithFile("poly.plist"); });

    SpriteFrame* good = frame("good.png");
    ASSERT_NE(good, nullptr);
    ASSERT_TRUE(good->hasPolygonInfo());
    const PolygonInfo& info = good->getPolygonInfo();
    ASSERT_EQ(info.getVertCount(), 3u);
    ASSERT_EQ(info.triangles.indexCount, 3);
    // y grows downwards in the file: (0, 0) is the top-left corner.
    EXPECT_EQ(info.triangles.verts[0].vertices, Vec3(0, 8, 0));
    EXPECT_EQ(info.triangles.verts[2].vertices, Vec3(0, 0, 0));
    // The UV x of 8 is divided by the sheet's 32-pixel width, giving 0.25.
    EXPECT_FLOAT_EQ(info.triangles.verts[1].texCoords.u, 8.0f / 32);
    EXPECT_EQ(info.getRect(), Rect(0, 0, 8, 8));
    // The triangle's legs are 8 and 8, so its area is 32. The absolute value is taken because the
    // flip can make the sign negative.
    EXPECT_FLOAT_EQ(std::fabs(info.getArea()), 32.0f);

    // Past.png names vertex index 3 when only 0 to 2 exist, and short.png has two UV pairs for
    // three vertices. Both keep a plain quad.
    for (const char* name : {"past.png", "short.png"})
    {
        SpriteFrame* f = frame(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_FALSE(f->hasPolygonInfo()) << name << " keeps the plain quad";
    }
    EXPECT_NE(printed.find("polygon of frame 'past.png' names vertex 3 of 3, drawn as a quad"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("polygon of frame 'short.png' has fewer texture coordinates than vertices, drawn as a quad"),
              std::string::npos)
        << printed;
}

TEST_F(SheetTest, ValuesOfTheWrongKindAreSkippedWithAWarning)
{
    // Covers four wrong kinds: one frame as a string, one as an array, a "frame" value as an
    // array, and "aliases" as a string. Only the last still loads.
    bundle.write("odd.plist",
                 plist(dict("frames", str("notadict.png", "text") + array("list.png", item("x")) +
                                          dict("badvalue.png", array("frame", item("{{0,0},{1,1}}"))) +
                                          dict("fine.png", str("spriteSize", "{2,2}") + str("aliases", "oops"))) +
                       dict("metadata", integer("format", 3) + str("textureFileName", "sheet.png"))));
    const std::string printed = captureLog([&] { cache->addSpriteFramesWithFile("odd.plist"); });
    EXPECT_NE(printed.find("addSpriteFramesWithDictionary : tessera: WARNING: frame 'notadict.png' is not a "
                           "dictionary, skipped"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("frame 'list.png' is not a dictionary, skipped"), std::string::npos);
    EXPECT_NE(printed.find("value 'frame' of frame 'badvalue.png' is not a number or a string, skipped"),
              std::string::npos);
    EXPECT_NE(printed.find("\"aliases\" of frame 'fine.png' is not an array, ignored"), std::string::npos);
    EXPECT_EQ(frame("notadict.png"), nullptr);
    EXPECT_EQ(frame("badvalue.png"), nullptr);
    EXPECT_NE(frame("fine.png"), nullptr);

    // With "frames" and "metadata" both strings, the metadata is ignored with a warning.
    bundle.write("odd2.plist", plist(str("frames", "x") + str("metadata", "y")));
    const std::string second = captureLog([&] { cache->addSpriteFramesWithFile("odd2.plist"); });
    EXPECT_NE(second.find("\"metadata\" is not a dictionary, ignored"), std::string::npos) << second;

    bundle.write("odd3.plist", plist(dict("frames", dict("u.png", str("frame", "{{0,0},{1,1}}"))) +
                                     dict("metadata", integer("format", 7) + str("textureFileName", "sheet.png"))));
    const std::string third = captureLog([&] { cache->addSpriteFramesWithFile("odd3.plist"); });
    // Format 7 is not one of 0 to 3, so its frames are skipped.
    EXPECT_NE(third.find("frame 'u.png' has the unknown format 7, skipped"), std::string::npos) << third;
    EXPECT_EQ(frame("u.png"), nullptr);
}
