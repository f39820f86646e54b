/*
 * Exercises the XML, JSON and binary armature readers by parsing small inline documents or fixture
 * files through the shared fixture, then checking the records the manager holds. The tests pin
 * unit conversions: degrees to radians, flipped y and content scale. They also pin how keyframe
 * durations become frame indexes depending on the data version, skew unwrapping, and texture
 * pivots and contours. Malformed or truncated input must be tolerated. Finally, the three
 * encodings of one armature must yield equal records.
 */
#include <cmath>
#include <cstring>
#include <functional>

#include "ArmatureTestSupport.h"

using namespace armature_test;
using namespace tessera;

namespace {

// Wraps the given movement bones in a minimal skeleton. It holds armature "a" with bone "bone"
// (one x.png display) and "child" parented to it, plus animation "a" with movement "m" of dr 8.
// `extra` is placed inside the skeleton after the animations.
std::string xmlArmature(const std::string& movementBones, const std::string& extra = "")
{
    return "<skeleton version=\"1.0\"><armatures><armature name=\"a\"><b name=\"bone\"><d name=\"x.png\"/></b>"
           "<b name=\"child\" parent=\"bone\"/></armature></armatures><animations><animation name=\"a\">"
           "<mov name=\"m\" dr=\"8\">" +
           movementBones + "</mov></animation></animations>" + extra + "</skeleton>";
}

TEST_F(ArmatureDataTest, XmlFrames)
{
    // Only the first keyframe has a colour transform. The second carries an unparsable easing, a
    // different blend code, event, movement and sound names, and tweenFrame false.
    parseXml(xmlArmature(
        "<b name=\"bone\">"
        "<f kX=\"90\" kY=\"90\" x=\"3\" y=\"10\" dr=\"5\" twE=\"2\" bd=\"3\"><colorTransform aM=\"100\"/></f>"
        "<f dr=\"3\" twE=\"NaN\" bd=\"8\" evt=\"hit\" mov=\"run\" sd=\"s\" sdE=\"e\" tweenFrame=\"false\"/>"
        "</b>"));
    FrameData* first = frame("a", "m", "bone", 0);
    FrameData* second = frame("a", "m", "bone", 1);
    FrameData* closing = frame("a", "m", "bone", 2);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, closing);
    // kX and kY are degrees, so 90 becomes π/2, with the sign of skewY flipped; y is negated too,
    // so 10 gives -10.
    EXPECT_NEAR(1.5707963f, first->skewX, 1e-6);
    EXPECT_NEAR(-1.5707963f, first->skewY, 1e-6);
    EXPECT_FLOAT_EQ(3.0f, first->x);
    EXPECT_FLOAT_EQ(-10.0f, first->y);
    EXPECT_EQ(355, first->a);
    EXPECT_EQ(100, first->r);
    EXPECT_EQ(100, first->g);
    EXPECT_EQ(100, first->b);
    EXPECT_TRUE(first->useColorInfo);
    // The test pins twE 2 reading as easing 3 and each bd code as the blend pair shown; twE "NaN"
    // falls back to easing 0.
    EXPECT_EQ(3, first->tweenEasing);
    EXPECT_EQ((BlendFunc{774, 771}), first->blendFunc);
    EXPECT_EQ(0, second->tweenEasing);
    EXPECT_EQ((BlendFunc{770, 1}), second->blendFunc);
    EXPECT_EQ("hit", second->eventName);
    EXPECT_EQ("run", second->movementName);
    EXPECT_EQ("s", second->soundName);
    EXPECT_EQ("e", second->soundEffectName);
    EXPECT_FALSE(second->isTween);
    EXPECT_FALSE(second->useColorInfo);

    // Durations become frame indexes; the last keyframe is copied to close the bone.
    EXPECT_EQ(0, first->frameIndex);
    // Indexes accumulate the dr values: 0, then 0 + 5 = 5. The closing copy sits at 5 + 3 = 8,
    // with the last frame's duration 3 but no event.
    EXPECT_EQ(5, second->frameIndex);
    EXPECT_EQ(8, closing->frameIndex);
    EXPECT_EQ("", closing->eventName);
    EXPECT_EQ(3, closing->duration);
    // Bone duration and movement duration both come out as 8, matching the movement's dr.
    EXPECT_FLOAT_EQ(8.0f, manager->getAnimationData("a")->getMovement("m")->getMovementBoneData("bone")->duration);
    EXPECT_EQ(8, manager->getAnimationData("a")->getMovement("m")->duration);
}

TEST_F(ArmatureDataTest, XmlSkewsUnwrapTowardTheLaterKeyframe)
{
    // 3.0 and -3.0 radians in degrees.
    parseXml(xmlArmature("<b name=\"bone\"><f kX=\"171.88733853924697\" dr=\"1\"/>"
                         "<f kX=\"-171.88733853924697\" dr=\"1\"/></b>"));
    ASSERT_NE(nullptr, frame("a", "m", "bone", 1));
    // Unwrapping moves the earlier skew by a full turn, 3.0 − 2π ≈ -3.2831853, so it lies next to
    // the later keyframe's -3.0.
    EXPECT_NEAR(-3.2831852f, frame("a", "m", "bone", 0)->skewX, 1e-5);
    EXPECT_NEAR(-3.0f, frame("a", "m", "bone", 1)->skewX, 1e-5);
}

TEST_F(ArmatureDataTest, XmlTexturesAndContours)
{
    parseXml("<skeleton><TextureAtlas><SubTexture name=\"t\" width=\"100\" height=\"50\" pX=\"25\" pY=\"10\">"
             "<con><con_vt x=\"1\" y=\"2\"/><con_vt x=\"3\" y=\"4\"/></con></SubTexture>"
             "<SubTexture name=\"flat\" pX=\"3\"/></TextureAtlas></skeleton>");
    TextureData* texture = manager->getTextureData("t");
    ASSERT_NE(nullptr, texture);
    // Pivots are fractions of the size, with y measured from the opposite edge: 25 / 100 = 0.25
    // and 1 - 10 / 50 = 0.8.
    EXPECT_FLOAT_EQ(0.25f, texture->pivotX);
    EXPECT_FLOAT_EQ(0.8f, texture->pivotY);
    // The XML path does not keep width and height, which read back as 0.
    EXPECT_FLOAT_EQ(0.0f, texture->width);
    EXPECT_FLOAT_EQ(0.0f, texture->height);
    ASSERT_NE(nullptr, texture->getContourData(0));
    const auto& vertexes = texture->getContourData(0)->vertexList;
    ASSERT_EQ(2u, vertexes.size());
    // Contour vertexes keep x and negate y.
    EXPECT_EQ(Vec2(1, -2), vertexes[0]);
    EXPECT_EQ(Vec2(3, -4), vertexes[1]);
    // No size: the pivot stays centred instead of dividing by zero.
    ASSERT_NE(nullptr, manager->getTextureData("flat"));
    EXPECT_FLOAT_EQ(0.5f, manager->getTextureData("flat")->pivotX);
}

TEST_F(ArmatureDataTest, XmlMissingPartsAreSkipped)
{
    // Each of these must add neither armature nor animation: empty text, non-XML, an empty
    // skeleton, a nameless armature, and an animation with no matching armature.
    const char* files[] = {
        "",
        "not xml at all",
        "<skeleton/>",
        "<skeleton><armatures><armature><b name=\"x\"/></armature></armatures></skeleton>",
        "<skeleton><animations><animation name=\"ghost\"><mov name=\"m\"/></animation></animations></skeleton>",
    };
    for (const char* text : files)
    {
        SCOPED_TRACE(text);
        parseXml(text);
        EXPECT_EQ(0, manager->getArmatureDatas().size());
        EXPECT_EQ(0, manager->getAnimationDatas().size());
    }
    // A movement bone whose bone is not in the armature, and one without keyframes.
    parseXml(xmlArmature("<b name=\"nobody\"><f dr=\"1\"/></b><b name=\"child\"/>"));
    // The movement bone naming no armature bone is dropped. The one with no keyframes is kept with
    // an empty frame list.
    MovementData* movement = manager->getAnimationData("a")->getMovement("m");
    EXPECT_EQ(nullptr, movement->getMovementBoneData("nobody"));
    ASSERT_NE(nullptr, movement->getMovementBoneData("child"));
    EXPECT_EQ(0, movement->getMovementBoneData("child")->frameList.size());
}

TEST_F(ArmatureDataTest, XmlChildFramesRelativeToTheirParent)
{
    parseXml(xmlArmature("<b name=\"bone\"><f x=\"10\" dr=\"4\"/></b><b name=\"child\"><f x=\"15\" dr=\"4\"/></b>"));
    FrameData* child = frame("a", "m", "child", 0);
    ASSERT_NE(nullptr, child);
    // Child keyframes are stored relative to the parent bone's keyframe: 15 - 10 = 5.
    EXPECT_NEAR(5.0f, child->x, 1e-5);
    BoneData* bone = manager->getArmatureData("a")->getBoneData("child");
    ASSERT_NE(nullptr, bone);
    EXPECT_EQ("bone", bone->parentName);
}

// Template with one %s for the armature version. The single movement bone has two keyframes with
// dr, fi and kX of +3.0 and -3.0, and the movement sets lp 1.
const char* kJsonVersions = R"({"armature_data": [{"name": "a", "version": %s, "bone_data": [{"name": "bone"}]}],
 "animation_data": [{"name": "a", "mov_data": [{"name": "m", "lp": 1, "mov_bone_data": [{"name": "bone",
  "frame_data": [{"dr": 2, "fi": 7, "kX": 3.0}, {"dr": 4, "fi": 9, "kX": -3.0}]}]}]}]})";

std::string jsonWithVersion(const char* version)
{
    char text[1024];
    // The filled template stays well under the 1024-byte buffer, so snprintf does not cut it
    // short.
    std::snprintf(text, sizeof text, kJsonVersions, version);
    return text;
}

TEST_F(ArmatureDataTest, JsonVersionsDecideIndexesAndUnwrapping)
{
    // At version 0.2 fi is ignored. Indexes come from summed dr (0, 2, 2 + 4 = 6), a closing copy
    // makes three frames, and the skews are unwrapped as in the XML test.
    parseJson(jsonWithVersion("0.2"));
    MovementBoneData* old = manager->getAnimationData("a")->getMovement("m")->getMovementBoneData("bone");
    ASSERT_EQ(3, old->frameList.size());
    EXPECT_EQ(0, old->getFrameData(0)->frameIndex);
    EXPECT_EQ(2, old->getFrameData(1)->frameIndex);
    EXPECT_EQ(6, old->getFrameData(2)->frameIndex);
    EXPECT_FLOAT_EQ(6.0f, old->duration);
    EXPECT_NEAR(-3.2831852f, old->getFrameData(0)->skewX, 1e-5);
    // At this version the movement reads as not looping despite lp 1.
    EXPECT_FALSE(manager->getAnimationData("a")->getMovement("m")->loop);

    // At 0.5 the stored fi values are used as written and no closing frame is added. The first
    // frame's duration reads back as 1, and unwrapping still applies.
    parseJson(jsonWithVersion("0.5"));
    MovementBoneData* newer = manager->getAnimationData("a")->getMovement("m")->getMovementBoneData("bone");
    ASSERT_EQ(2, newer->frameList.size());
    EXPECT_EQ(7, newer->getFrameData(0)->frameIndex);
    EXPECT_EQ(9, newer->getFrameData(1)->frameIndex);
    EXPECT_EQ(1, newer->getFrameData(0)->duration);
    EXPECT_NEAR(-3.2831852f, newer->getFrameData(0)->skewX, 1e-5);

    // At 1.0 the skew is kept as written (3.0), unlike the two older versions, and the armature
    // records 1.0 as its dataVersion.
    parseJson(jsonWithVersion("1.0"));
    newer = manager->getAnimationData("a")->getMovement("m")->getMovementBoneData("bone");
    EXPECT_FLOAT_EQ(3.0f, newer->getFrameData(0)->skewX);
    EXPECT_FLOAT_EQ(1.0f, manager->getArmatureData("a")->dataVersion);
}

TEST_F(ArmatureDataTest, JsonContentScaleSkinsVertexesAndBom)
{
    // The text starts with a UTF-8 byte order mark, which the reader has to skip before parsing.
    const std::string text = "\xEF\xBB\xBF"
                             R"({"content_scale": 2, "armature_data": [{"name": "a", "version": 1.5, "bone_data": [
            {"name": "bone", "x": 3, "y": 4, "color": {"r": 10},
             "display_data": [{"name": "s.png", "displayType": 0, "skin_data": [{"x": 5, "y": 6}]},
                              {"name": "sub", "displayType": 1}, {"plist": "fx.plist", "displayType": 2},
                              {"name": "odd", "displayType": 7}]}]}],
            "animation_data": [{"name": "a", "mov_data": [{"name": "m", "lp": true, "mov_bone_data": [
             {"name": "bone", "frame_data": [{"x": 1, "twE": 2, "twEP": [0.5, null, 2], "tweenFrame": false,
                                              "bd_src": 770, "bd_dst": 1, "evt": "e", "fi": 3}]}]}]}],
            "texture_data": [{"name": "t", "width": 8, "height": 9, "pX": 0.1, "pY": 0.2, "contour_data": [
             {"vertex": [{"x": 1, "y": 1}, {"x": 2, "y": 2}, {"x": 3, "y": 3}]}]}]})";
    // The path gives a base folder of "dir/sub/", which is prefixed to the particle display's
    // plist.
    parseJson(text, "dir/sub/test.json");
    BoneData* bone = manager->getArmatureData("a") ? manager->getArmatureData("a")->getBoneData("bone") : nullptr;
    ASSERT_NE(nullptr, bone);
    // content_scale 2 doubles positions: bone 3,4 becomes 6,8, skin 5,6 becomes 10,12 and keyframe
    // x 1 becomes 2.
    EXPECT_FLOAT_EQ(6.0f, bone->x);
    EXPECT_FLOAT_EQ(8.0f, bone->y);
    // A colour giving only r turns colour info on, sets r to 10 and leaves g at 255.
    EXPECT_TRUE(bone->useColorInfo);
    EXPECT_EQ(10, bone->r);
    EXPECT_EQ(255, bone->g);
    // displayType 0, 1 and 2 give sprite, armature and particle displays. The unknown type 7 is
    // kept as a sprite display that still reports type 7.
    ASSERT_EQ(4, bone->displayList.size());
    auto* skin = dynamic_cast<SpriteDisplayData*>(bone->getDisplayData(0));
    ASSERT_NE(nullptr, skin);
    EXPECT_FLOAT_EQ(10.0f, skin->skinData.x);
    EXPECT_FLOAT_EQ(12.0f, skin->skinData.y);
    EXPECT_FLOAT_EQ(1.0f, skin->skinData.skewX);
    EXPECT_EQ(CS_DISPLAY_ARMATURE, bone->getDisplayData(1)->displayType);
    EXPECT_EQ("sub", bone->getDisplayData(1)->displayName);
    EXPECT_EQ(CS_DISPLAY_PARTICLE, bone->getDisplayData(2)->displayType);
    EXPECT_EQ("dir/sub/fx.plist", bone->getDisplayData(2)->displayName);
    EXPECT_EQ(7, bone->getDisplayData(3)->displayType);
    EXPECT_NE(nullptr, dynamic_cast<SpriteDisplayData*>(bone->getDisplayData(3)));

    FrameData* f = frame("a", "m", "bone", 0);
    ASSERT_NE(nullptr, f);
    EXPECT_FLOAT_EQ(2.0f, f->x);
    EXPECT_EQ(2, f->tweenEasing);
    // The null entry in twEP reads as 0, while the count stays 3.
    ASSERT_EQ(3, f->easingParamCount);
    EXPECT_FLOAT_EQ(0.5f, f->easingParams[0]);
    EXPECT_FLOAT_EQ(0.0f, f->easingParams[1]);
    EXPECT_FLOAT_EQ(2.0f, f->easingParams[2]);
    EXPECT_FALSE(f->isTween);
    // bd_src and bd_dst are taken directly as the blend pair.
    EXPECT_EQ((BlendFunc{770, 1}), f->blendFunc);
    EXPECT_EQ("e", f->eventName);
    EXPECT_EQ(3, f->frameIndex);
    EXPECT_TRUE(manager->getAnimationData("a")->getMovement("m")->loop);

    TextureData* texture = manager->getTextureData("t");
    ASSERT_NE(nullptr, texture);
    // JSON textures keep their width and take pX and pY as the pivot without dividing by the size.
    EXPECT_FLOAT_EQ(8.0f, texture->width);
    EXPECT_FLOAT_EQ(0.1f, texture->pivotX);
    // Contour vertexes come back in reverse of the order written, so the last written (3,3) is
    // first.
    const auto& vertexes = texture->getContourData(0)->vertexList;
    ASSERT_EQ(3u, vertexes.size());
    EXPECT_EQ(Vec2(3, 3), vertexes[0]);
    EXPECT_EQ(Vec2(1, 1), vertexes[2]);
}

TEST_F(ArmatureDataTest, JsonErrorsAreLogged)
{
    // A malformed document logs the parser's error code and adds nothing.
    std::string log = captureLog([&] { parseJson("{\"armature_data\": [}"); });
    EXPECT_NE(std::string::npos, log.find("GetParseError 3\n")) << log;
    EXPECT_EQ(0, manager->getArmatureDatas().size());

    manager->addArmatureFileInfo("never-there.json"); // switches automatic sheets on
    log =
        captureLog([&] { parseJson(R"({"armature_data": [{"name": "kept"}], "config_file_path": [null, "b.png"]})"); });
    EXPECT_NE(std::string::npos, log.find("load CONFIG_FILE_PATH error.")) << log;
    EXPECT_NE(nullptr, manager->getArmatureData("kept"));
}

TEST_F(ArmatureDataTest, BinaryLoopsColoursAndFileOrder)
{
    // An animation before any armature reads with version 0: durations summed, closing copy.
    const std::string earlyFile = compactOf(R"({
      "content_scale": 1.0,
      "animation_data": [{"name": "early", "mov_data": [{"name": "m", "lp": "0", "mov_bone_data": [
          {"name": "bone", "frame_data": [{"dr": 3, "fi": 9}, {"dr": 2, "fi": 11}]}]},
        {"name": "t", "lp": "true"}, {"name": "one", "lp": 1}]}],
      "armature_data": [{"strVersion": "1.5", "version": 1.5, "name": "a", "bone_data": [
          {"name": "bone", "color": {"a": 10, "r": 20, "g": 30, "b": 40},
           "display_data": [{"name": "s.png", "displayType": 0, "skin_data": []},
                            {"name": "bad", "notType": 0}]},
          {"name": "three", "color": {"a": 10, "r": 20, "g": 30}}]}]
    })");
    // After the armature, the file's version rules: frame indexes as stored.
    const std::string lateFile = compactOf(R"({
      "armature_data": [{"strVersion": "1.5", "version": 1.5, "name": "b", "bone_data": [{"name": "bone"}]}],
      "animation_data": [{"name": "late", "mov_data": [{"name": "m", "mov_bone_data": [
          {"name": "bone", "frame_data": [{"dr": 3, "fi": 9}]}]}]}]
    })");
    // Both encodings must be non-empty before parsing; the late one is parsed under its own file
    // name.
    ASSERT_FALSE(earlyFile.empty());
    ASSERT_FALSE(lateFile.empty());
    parseBinary(earlyFile);
    parseBinary(lateFile, "late.csb");

    AnimationData* early = manager->getAnimationData("early");
    ASSERT_NE(nullptr, early);
    // Only the number 1 counts as looping here; the strings "0" and "true" both read as false.
    EXPECT_FALSE(early->getMovement("m")->loop);
    EXPECT_FALSE(early->getMovement("t")->loop);
    EXPECT_TRUE(early->getMovement("one")->loop);
    // Read before any armature: version 0, so durations are summed and closed.
    MovementBoneData* summed = early->getMovement("m")->getMovementBoneData("bone");
    ASSERT_EQ(3, summed->frameList.size());
    // Summed dr gives 0, 3 and 3 + 2 = 5, ignoring the fi values 9 and 11.
    EXPECT_EQ(3, summed->getFrameData(1)->frameIndex);
    EXPECT_EQ(5, summed->getFrameData(2)->frameIndex);
    ASSERT_NE(nullptr, frame("late", "m", "bone", 0));
    // The late file's armature comes first, so its version 1.5 applies and fi 9 is used as stored.
    EXPECT_EQ(9, frame("late", "m", "bone", 0)->frameIndex);

    ArmatureData* armature = manager->getArmatureData("a");
    ASSERT_NE(nullptr, armature);
    EXPECT_FLOAT_EQ(1.5f, armature->dataVersion);
    BoneData* bone = armature->getBoneData("bone");
    ASSERT_NE(nullptr, bone);
    EXPECT_EQ(10, bone->a);
    EXPECT_EQ(20, bone->r);
    EXPECT_EQ(30, bone->g);
    EXPECT_EQ(40, bone->b);
    // The display lacking displayType is skipped, leaving one.
    ASSERT_EQ(1, bone->displayList.size());
    auto* skin = dynamic_cast<SpriteDisplayData*>(bone->getDisplayData(0));
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ("s.png", skin->displayName);
    // An empty skin_data leaves the default scale of 1.
    EXPECT_FLOAT_EQ(1.0f, skin->skinData.scaleX);
    BoneData* three = armature->getBoneData("three");
    ASSERT_NE(nullptr, three);
    // A colour missing b still turns colour info on.
    EXPECT_TRUE(three->useColorInfo);
    EXPECT_EQ(255, three->a);
}

TEST_F(ArmatureDataTest, BinaryContentThatIsNoFileAddsNothing)
{
    const std::string valid = readFile(fixture("hero.csb"));
    // Every cut length must be shorter than the file so each parse sees a true prefix.
    ASSERT_GT(valid.size(), 88u);
    // Each prefix must be rejected without adding an armature: empty, short, half, and one byte
    // short.
    for (size_t length : {size_t(0), size_t(10), size_t(87), size_t(88), valid.size() / 2, valid.size() - 1})
    {
        SCOPED_TRACE(length);
        parseBinary(valid.substr(0, length));
        EXPECT_EQ(0, manager->getArmatureDatas().size());
    }
    // Children of the root pointing back at the root: read without running away.
    std::string looping = valid;
    const uint32_t nodes = *reinterpret_cast<const uint32_t*>(looping.data() + 80);
    std::memset(&looping[88 + nodes + 12], 0, 4);
    // Only termination is checked here; nothing is asserted about what gets added.
    parseBinary(looping);
    SUCCEED();
}

// The three forms of one armature give the same records.
void expectSameFrame(FrameData* a, FrameData* b, bool withEasing)
{
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(a->frameIndex, b->frameIndex);
    EXPECT_NEAR(a->x, b->x, 1e-4);
    EXPECT_NEAR(a->y, b->y, 1e-4);
    EXPECT_NEAR(a->skewX, b->skewX, 1e-5);
    EXPECT_NEAR(a->skewY, b->skewY, 1e-5);
    EXPECT_NEAR(a->scaleX, b->scaleX, 1e-5);
    EXPECT_NEAR(a->scaleY, b->scaleY, 1e-5);
    EXPECT_EQ(a->displayIndex, b->displayIndex);
    EXPECT_EQ(a->tweenEasing, b->tweenEasing);
    EXPECT_EQ(a->isTween, b->isTween);
    EXPECT_EQ(a->blendFunc, b->blendFunc);
    EXPECT_EQ(a->eventName, b->eventName);
    EXPECT_EQ(a->useColorInfo, b->useColorInfo);
    EXPECT_EQ(a->getColor(), b->getColor());
    // Easing parameters are compared only on request; the XML comparison passes false.
    if (withEasing)
    {
        ASSERT_EQ(a->easingParamCount, b->easingParamCount);
        for (int i = 0; i < a->easingParamCount; ++i)
            EXPECT_FLOAT_EQ(a->easingParams[i], b->easingParams[i]);
    }
}

TEST_F(ArmatureDataTest, OneArmatureInThreeFormsGivesEqualRecords)
{
    const char* files[] = {"hero.ExportJson", "hero.csb", "hero.xml"};
    // kept collects each form's armature, animation and textures in a Vector<Ref*>, beside the raw
    // FrameData pointers gathered in frames. Those pointers are compared only after the loop has
    // destroyed the manager for the later forms.
    std::vector<Vector<Ref*>> kept(3);
    std::vector<std::vector<std::string>> shapes(3);
    std::vector<std::vector<FrameData*>> frames(3);
    for (int form = 0; form < 3; ++form)
    {
        SCOPED_TRACE(files[form]);
        // A fresh manager per form, so each fixture file is read rather than matched against the
        // previous form's records.
        ArmatureDataManager::destroyInstance();
        manager = ArmatureDataManager::getInstance();
        manager->addArmatureFileInfo(fixture(files[form]));
        ArmatureData* armature = manager->getArmatureData("hero");
        AnimationData* animation = manager->getAnimationData("hero");
        ASSERT_NE(nullptr, armature);
        ASSERT_NE(nullptr, animation);
        kept[form].pushBack(armature);
        kept[form].pushBack(animation);
        for (const char* name : {"root", "body", "head"})
        {
            BoneData* bone = armature->getBoneData(name);
            ASSERT_NE(nullptr, bone);
            // A bone's shape holds its name, parent, z order, and each display's name, type, skin
            // skewX and scaleX. std::to_string prints floats to six decimals, which sets the
            // tolerance of this comparison.
            std::string shape = std::string(name) + "<" + bone->parentName + "> z" + std::to_string(bone->zOrder);
            for (DisplayData* display : bone->displayList)
            {
                auto* sprite = dynamic_cast<SpriteDisplayData*>(display);
                ASSERT_NE(nullptr, sprite);
                shape += " " + display->displayName + ":" + std::to_string(display->displayType) + ":" +
                         std::to_string(sprite->skinData.skewX) + "," + std::to_string(sprite->skinData.scaleX);
            }
            shapes[form].push_back(shape);
        }
        // Movement order must be walk then jump in every form, so frames line up by position
        // across forms.
        EXPECT_EQ((std::vector<std::string>{"walk", "jump"}), animation->movementNames);
        for (const std::string& movementName : animation->movementNames)
        {
            MovementData* m = animation->getMovement(movementName);
            shapes[form].push_back(m->name + " dr" + std::to_string(m->duration) + " to" +
                                   std::to_string(m->durationTo) + " tw" + std::to_string(m->durationTween) + " lp" +
                                   std::to_string(m->loop) + " e" + std::to_string(m->tweenEasing));
            // A bone absent from a movement is skipped, so for the shapes to match it must be
            // absent in every form.
            for (const char* bone : {"root", "body", "head"})
                if (MovementBoneData* mb = m->getMovementBoneData(bone))
                {
                    shapes[form].push_back(std::string(bone) + " frames " + std::to_string(mb->frameList.size()));
                    for (FrameData* f : mb->frameList)
                        frames[form].push_back(f);
                }
        }
        for (const char* name : {"body", "head"})
        {
            TextureData* t = manager->getTextureData(name);
            ASSERT_NE(nullptr, t);
            kept[form].pushBack(t);
            // A texture's shape is its pivot plus every contour vertex, again at six decimals.
            std::string shape = std::string(name) + " " + std::to_string(t->pivotX) + "," + std::to_string(t->pivotY);
            for (ContourData* c : t->contourList)
                for (const Vec2& v : c->vertexList)
                    shape += " (" + std::to_string(v.x) + "," + std::to_string(v.y) + ")";
            shapes[form].push_back(shape);
        }
    }
    // Structure must match exactly between forms; keyframes are then compared one by one in
    // traversal order.
    EXPECT_EQ(shapes[0], shapes[1]);
    EXPECT_EQ(shapes[0], shapes[2]);
    ASSERT_EQ(frames[0].size(), frames[1].size());
    ASSERT_EQ(frames[0].size(), frames[2].size());
    for (size_t i = 0; i < frames[0].size(); ++i)
    {
        SCOPED_TRACE(i);
        expectSameFrame(frames[0][i], frames[1][i], true);
        // XML is checked against JSON without easing parameters.
        expectSameFrame(frames[0][i], frames[2][i], false);
    }
}

} // namespace
