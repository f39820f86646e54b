/*
 * Checks that scene documents in the studio XML format turn into FlatBuffers scene buffers through
 * the FlatBuffersSerialize singleton. The ConvertedScene fixture converts scene.csd once per
 * suite, and each test reads the shared bytes through sceneOf: root lists, the node tree, action
 * timelines and which frame kind each property produces. The Conversion fixture writes small
 * documents into a temporary directory for edge cases: failed conversions, nested conversions,
 * ownership of the texture list and the effect of the simulator flag. Tests that change
 * _isSimulator put the saved value back, because every test shares the one serializer.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "support/TempDir.h"
#include "studio/SceneFileSupport.h"

using namespace studio_test;
using studio::FlatBuffersSerialize;

namespace {

// Returns the first timeline whose property name matches, or null when none does. It dereferences
// action() and timeLines() without checks, so it needs a scene with an action, and callers that
// dereference the result rely on the fixture having that property.
const flatbuffers::TimeLine* timelineOf(const flatbuffers::CSParseBinary* scene, const std::string& property)
{
    for (auto timeline : *scene->action()->timeLines())
    {
        if (timeline->property()->str() == property)
            return timeline;
    }
    return nullptr;
}

// The conversion runs once in SetUpTestSuite. The result lives in a heap string held by a static
// pointer so it outlasts every test in the suite. Each SetUp takes a fresh scene pointer into
// those shared bytes, so the pointer is valid only while bytes is alive.
class ConvertedScene : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { bytes = new std::string(convertDocument(studioFixture("scene.csd"))); }
    static void TearDownTestSuite()
    {
        // Nulling after the delete leaves no dangling static pointer once the suite ends.
        delete bytes;
        bytes = nullptr;
    }
    void SetUp() override
    {
        // Stops the test before sceneOf runs on an empty buffer when the conversion failed.
        ASSERT_FALSE(bytes->empty());
        scene = sceneOf(*bytes);
    }

    static std::string* bytes;
    const flatbuffers::CSParseBinary* scene = nullptr;
};

std::string* ConvertedScene::bytes = nullptr;

// Checks the whole buffer against the schema, not only the tables the tests below read.
TEST_F(ConvertedScene, PassesTheVerifierAsEveryReadersTable) { EXPECT_TRUE(verifyScene(*bytes)); }

// The list vectors exist even when empty. A scalar equal to its schema default, such as walk's
// startIndex 0, reads back as the default while the field is left out of the table.
TEST_F(ConvertedScene, RootCarriesItsListsEvenWhenEmpty)
{
    EXPECT_EQ(scene->version()->str(), "3.10.0.0");
    ASSERT_TRUE(scene->texturesPng());
    EXPECT_EQ(scene->texturesPng()->size(), 0u);
    ASSERT_TRUE(scene->animationList());
    ASSERT_EQ(scene->animationList()->size(), 2u);
    auto walk = scene->animationList()->Get(0);
    EXPECT_EQ(walk->name()->str(), "walk");
    EXPECT_EQ(walk->startIndex(), 0);
    EXPECT_FALSE(fieldStored(walk, flatbuffers::AnimationInfo::VT_STARTINDEX));
    EXPECT_EQ(walk->endIndex(), 30);
    EXPECT_EQ(scene->animationList()->Get(1)->startIndex(), 31);
}

TEST_F(ConvertedScene, NodeTreeClassesChildrenAndCustomNames)
{
    auto root = scene->nodeTree();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->classname()->str(), "Node"); // "GameNodeObjectData"
    EXPECT_EQ(root->customClassName()->str(), "");
    // Also guards the loop below, which indexes the six-row expected table by child index.
    ASSERT_EQ(root->children()->size(), 6u);

    // One row per child of the root, in document order.
    struct Expected
    {
        const char* classname;
        bool hasOptions;
        const char* customClassName;
        unsigned children;
    };
    const Expected expected[] = {
        {"SingleNode", true, "", 0},  {"Node", true, "", 0}, // a child without "ctype"
        {"Panel", true, "", 1},       {"SingleNode", true, "MyNode", 0},
        {"ProjectNode", true, "", 0}, {"Mystery", false, "", 1}, // no reader: children still written
    };
    for (unsigned i = 0; i < root->children()->size(); ++i)
    {
        auto child = root->children()->Get(i);
        EXPECT_EQ(child->classname()->str(), expected[i].classname) << i;
        EXPECT_EQ(child->options() != nullptr, expected[i].hasOptions) << i;
        EXPECT_EQ(child->customClassName()->str(), expected[i].customClassName) << i;
        // Every child carries a children vector, empty or not.
        ASSERT_TRUE(child->children()) << i;
        EXPECT_EQ(child->children()->size(), expected[i].children) << i;
    }
    // The single child of the reader-less "Mystery" entry is still converted with its own class.
    EXPECT_EQ(root->children()->Get(5)->children()->Get(0)->classname()->str(), "SingleNode");
}

// Child 4 is the "ProjectNode" row above. On this road the embedded file keeps its .csd name,
// unlike the export road tested further down, which gives .csb.
TEST_F(ConvertedScene, SimulatorProjectNodeKeepsItsDocumentPath)
{
    auto sub = scene->nodeTree()->children()->Get(4);
    auto options = optionsAs<flatbuffers::ProjectNodeOptions>(sub);
    EXPECT_EQ(options->fileName()->str(), "sub/inner.csd");
    EXPECT_FLOAT_EQ(options->innerActionSpeed(), 2.5f);
    EXPECT_EQ(options->nodeOptions()->name()->str(), "sub");
    EXPECT_EQ(options->nodeOptions()->actionTag(), 14);
}

// The document's action settings are copied as given: duration 60, speed 0.5, 13 timelines, and
// the Scale timeline keeps its ActionTag 11.
TEST_F(ConvertedScene, ActionAndTimelines)
{
    auto action = scene->action();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->duration(), 60);
    EXPECT_FLOAT_EQ(action->speed(), 0.5f);
    EXPECT_EQ(action->activedAnimationName()->str(), "walk");
    EXPECT_EQ(action->timeLines()->size(), 13u);
    EXPECT_EQ(timelineOf(scene, "Scale")->actionTag(), 11);
}

// The tween flag defaults to true, so only a false value takes room in the table. A frame index of
// 0 is likewise left out.
TEST_F(ConvertedScene, TweenFlagIsStoredOnlyWhenFalse)
{
    auto frames = timelineOf(scene, "Position")->frames();
    ASSERT_EQ(frames->size(), 3u);
    // Absent, "False" and "false" (anything but "True" is false).
    auto absent = frames->Get(0)->pointFrame();
    EXPECT_TRUE(absent->tween());
    EXPECT_FALSE(fieldStored(absent, flatbuffers::PointFrame::VT_TWEEN));
    EXPECT_FALSE(fieldStored(absent, flatbuffers::PointFrame::VT_FRAMEINDEX));
    // Frames 1 and 2 are the "False" and "false" cases.
    for (unsigned i : {1u, 2u})
    {
        auto frame = frames->Get(i)->pointFrame();
        EXPECT_FALSE(frame->tween()) << i;
        EXPECT_TRUE(fieldStored(frame, flatbuffers::PointFrame::VT_TWEEN)) << i;
    }
    // A bool frame's value also defaults to true and is stored only when false. The second frame
    // is false at frame index 20.
    auto visible = timelineOf(scene, "VisibleForFrame")->frames();
    EXPECT_TRUE(visible->Get(0)->boolFrame()->value());
    EXPECT_FALSE(fieldStored(visible->Get(0)->boolFrame(), flatbuffers::BoolFrame::VT_VALUE));
    EXPECT_FALSE(visible->Get(1)->boolFrame()->value());
    EXPECT_EQ(visible->Get(1)->boolFrame()->frameIndex(), 20);
}

// The easing type's default is -1, so an explicit type 0 is stored, while -1 in the second frame
// is left out. An easing element without points still gets an empty points vector.
TEST_F(ConvertedScene, PositionEasingAndPoints)
{
    auto frames = timelineOf(scene, "Position")->frames();
    auto first = frames->Get(0)->pointFrame();
    EXPECT_EQ(first->position()->x(), 10.0f);
    EXPECT_EQ(first->easingData()->type(), 0);
    EXPECT_TRUE(fieldStored(first->easingData(), flatbuffers::EasingData::VT_TYPE)); // 0 is not the default
    ASSERT_TRUE(first->easingData()->points());
    EXPECT_EQ(first->easingData()->points()->size(), 0u);

    auto second = frames->Get(1)->pointFrame();
    EXPECT_EQ(second->frameIndex(), 30);
    EXPECT_EQ(second->position()->x(), 40.5f);
    EXPECT_EQ(second->position()->y(), -50.0f);
    EXPECT_EQ(second->easingData()->type(), -1);
    EXPECT_FALSE(fieldStored(second->easingData(), flatbuffers::EasingData::VT_TYPE));
    auto points = second->easingData()->points();
    ASSERT_EQ(points->size(), 2u);
    EXPECT_EQ(points->Get(0)->x(), 0.25f);
    EXPECT_EQ(points->Get(1)->y(), 0.9f);

    // No child element: no easing table at all.
    EXPECT_FALSE(frames->Get(2)->pointFrame()->easingData());
}

// The three properties share the ScaleFrame kind, and the frame union holds that one kind only.
TEST_F(ConvertedScene, ScaleLikeTimelinesUseScaleFrames)
{
    for (const char* property : {"Scale", "RotationSkew", "AnchorPoint"})
    {
        auto frame = timelineOf(scene, property)->frames()->Get(0);
        ASSERT_TRUE(frame->scaleFrame()) << property;
        EXPECT_FALSE(frame->pointFrame()) << property;
    }
    // For RotationSkew the ScaleFrame's scaleX and scaleY carry the two skew angles, 30 and 45.
    auto skew = timelineOf(scene, "RotationSkew")->frames()->Get(0)->scaleFrame();
    EXPECT_EQ(skew->scale()->scaleX(), 30.0f);
    EXPECT_EQ(skew->scale()->scaleY(), 45.0f);
    EXPECT_EQ(skew->frameIndex(), 5);
}

// Both frames read alpha 255 whatever the document gives.
TEST_F(ConvertedScene, ColorFramesAreOpaqueAndTakeEasingFromTheColourElement)
{
    auto frames = timelineOf(scene, "CColor")->frames();
    auto first = frames->Get(0)->colorFrame();
    EXPECT_EQ(first->color()->a(), 255);
    EXPECT_EQ(first->color()->r(), 10);
    EXPECT_EQ(first->color()->g(), 20);
    EXPECT_EQ(first->color()->b(), 30);
    // The first child ("Color") is no easing element, yet it gives one: no type, no points.
    ASSERT_TRUE(first->easingData());
    EXPECT_EQ(first->easingData()->type(), -1);
    EXPECT_FALSE(fieldStored(first->easingData(), flatbuffers::EasingData::VT_TYPE));
    EXPECT_EQ(first->easingData()->points()->size(), 0u);

    // Later child elements override what they give; "300" keeps its low byte.
    auto second = frames->Get(1)->colorFrame();
    EXPECT_EQ(second->color()->a(), 255);
    // Worked byte: 300 − 256 = 44.
    EXPECT_EQ(second->color()->r(), 44);
    EXPECT_EQ(second->color()->g(), 7);
    EXPECT_EQ(second->color()->b(), 9);
}

// A sheet entry is type 1 with its plist. A plain file is type 0, which is the default and so not
// stored, with an empty plist string.
TEST_F(ConvertedScene, TextureFramesListTheirSheetEveryTime)
{
    auto frames = timelineOf(scene, "FileData")->frames();
    auto sheet = frames->Get(0)->textureFrame()->textureFile();
    EXPECT_EQ(sheet->path()->str(), "red.png");
    EXPECT_EQ(sheet->plist()->str(), "sheet.plist");
    EXPECT_EQ(sheet->type(), 1);
    auto file = frames->Get(1)->textureFrame()->textureFile();
    EXPECT_EQ(file->path()->str(), "images/blue.png");
    EXPECT_EQ(file->type(), 0);
    EXPECT_FALSE(fieldStored(file, flatbuffers::ResourceData::VT_TYPE));
    EXPECT_EQ(file->plist()->str(), "");

    // The sheet frame, then a frame whose sheet entry is followed by another child element: the
    // name is listed once per child element read while the type is 1.
    std::vector<std::string> textures;
    // Collects the scene's texture names in order so the count of sheet entries can be compared in
    // one go.
    for (auto name : *scene->textures())
        textures.push_back(name->str());
    EXPECT_EQ(textures, (std::vector<std::string>{"sheet.plist", "sheet.plist", "sheet.plist"}));
}

// Each property maps to its own frame kind: FrameEvent to an event frame, Alpha and ZOrder to int
// frames (ZOrder keeps the negative -4), ActionValue to inner-action frames and BlendFunc to blend
// frames.
TEST_F(ConvertedScene, EventIntInnerActionAndBlendFrames)
{
    auto event = timelineOf(scene, "FrameEvent")->frames()->Get(0)->eventFrame();
    EXPECT_EQ(event->value()->str(), "bang");

    auto alpha = timelineOf(scene, "Alpha")->frames()->Get(0)->intFrame();
    EXPECT_EQ(alpha->value(), 200);
    EXPECT_EQ(alpha->easingData()->type(), 1);
    auto zOrder = timelineOf(scene, "ZOrder")->frames()->Get(0)->intFrame();
    EXPECT_EQ(zOrder->value(), -4);

    struct Inner
    {
        int type;
        const char* name;
        int singleFrame;
    };
    // "NoLoopAction", "SingleFrame", and an unknown text that leaves the type at 0.
    const Inner inner[] = {{1, "spin", 3}, {2, "-- ALL --", 7}, {0, "", 0}};
    // Each row of inner gives one frame's expected type, animation name and single-frame index, in
    // frame order.
    auto innerFrames = timelineOf(scene, "ActionValue")->frames();
    ASSERT_EQ(innerFrames->size(), 3u);
    for (unsigned i = 0; i < 3; ++i)
    {
        auto frame = innerFrames->Get(i)->innerActionFrame();
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frame->innerActionType(), inner[i].type) << i;
        // The animation name is written even when empty, as in the third frame.
        ASSERT_TRUE(frame->currentAniamtionName()) << i;
        EXPECT_EQ(frame->currentAniamtionName()->str(), inner[i].name) << i;
        EXPECT_EQ(frame->singleFrameIndex(), inner[i].singleFrame) << i;
    }
    // Type 0 equals the default, so the unknown text leaves the field out of the table.
    EXPECT_FALSE(
        fieldStored(innerFrames->Get(2)->innerActionFrame(), flatbuffers::InnerActionFrame::VT_INNERACTIONTYPE));

    auto blends = timelineOf(scene, "BlendFunc")->frames();
    auto given = blends->Get(0)->blendFrame();
    EXPECT_EQ(given->blendFunc()->src(), 770);
    EXPECT_EQ(given->blendFunc()->dst(), 1);
    // A blend frame without values reads src 1 and dst 771.
    auto defaults = blends->Get(1)->blendFrame();
    EXPECT_EQ(defaults->blendFunc()->src(), 1);
    EXPECT_EQ(defaults->blendFunc()->dst(), 771);
    // Blend frames never carry easing, even with an easing element.
    EXPECT_FALSE(defaults->easingData());
    EXPECT_FALSE(fieldStored(defaults, flatbuffers::BlendFrame::VT_EASINGDATA));
}

// A property without a known frame kind keeps its two frames, but no union slot is filled in
// either.
TEST_F(ConvertedScene, UnknownPropertyKeepsOneEmptyEntryPerFrame)
{
    auto frames = timelineOf(scene, "Rotation")->frames();
    ASSERT_EQ(frames->size(), 2u);
    for (auto frame : *frames)
    {
        // Vtable offsets step by 2 bytes per field, so the loop covers every slot from
        // VT_POINTFRAME to VT_BLENDFRAME, which needs those fields declared next to each other.
        for (uint16_t vt = flatbuffers::Frame::VT_POINTFRAME; vt <= flatbuffers::Frame::VT_BLENDFRAME; vt += 2)
            EXPECT_FALSE(fieldStored(frame, vt)) << vt;
    }
}

// Runs every .csd fixture on both the simulator and the export road. Each buffer must be
// non-empty, pass the verifier and have a node tree.
TEST(ConvertedFixtures, EveryDocumentConvertsOnBothRoadsAndVerifies)
{
    int documents = 0;
    for (const auto& entry : std::filesystem::directory_iterator(studioFixture("")))
    {
        // Other fixture files, such as images or plists, are skipped.
        if (entry.path().extension() != ".csd")
            continue;
        ++documents;
        for (bool forSimulator : {true, false})
        {
            const std::string bytes = convertDocument(entry.path().string(), forSimulator);
            ASSERT_FALSE(bytes.empty()) << entry.path();
            EXPECT_TRUE(verifyScene(bytes)) << entry.path() << " simulator " << forSimulator;
            EXPECT_TRUE(sceneOf(bytes)->nodeTree()) << entry.path();
        }
    }
    // The lower bound keeps an empty or misplaced fixture directory from passing with no documents
    // read.
    EXPECT_GE(documents, 5);
}

// Documents written by the tests themselves, each a small case of the walk or of a failure.
class Conversion : public ::testing::Test
{
protected:
    // Writes the text into the test's temporary directory and returns the full path of the file.
    std::string write(const std::string& name, const std::string& text)
    {
        dir.write(name, text);
        return dir.file(name);
    }

    // Wraps content in a minimal GameFile, inside an inner Content element nested in a
    // GameProjectContent element. The Version attribute is added only when given: document("",
    // "7.7.7") gives a PropertyGroup with Name="t" Version="7.7.7" and an empty inner Content.
    static std::string document(const std::string& content, const std::string& version = "")
    {
        return "<GameFile><PropertyGroup Name=\"t\"" + (version.empty() ? "" : " Version=\"" + version + "\"") +
               " /><Content ctype=\"GameProjectContent\"><Content>" + content + "</Content></Content></GameFile>";
    }

    tessera_test::TempDir dir;
};

// The order matters: converting v.csd first sets version 7.7.7, and wrapped.csd, which names no
// version, then carries that same value into its buffer.
TEST_F(Conversion, VersionIsCarriedOverAndLayerRootsAreNodes)
{
    ASSERT_FALSE(convertDocument(write("v.csd", document("", "7.7.7"))).empty());
    const std::string bytes = convertDocument(studioFixture("wrapped.csd"));
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(verifyScene(bytes));
    auto scene = sceneOf(bytes);
    EXPECT_EQ(scene->version()->str(), "7.7.7");              // the document names none
    EXPECT_EQ(scene->nodeTree()->classname()->str(), "Node"); // "GameLayerObjectData"
    EXPECT_FALSE(scene->action());
    // Without an animation the action field is left out entirely, yet the animation and texture
    // lists are still written as empty vectors.
    EXPECT_FALSE(fieldStored(scene, flatbuffers::CSParseBinary::VT_ACTION));
    ASSERT_TRUE(scene->animationList());
    EXPECT_EQ(scene->animationList()->size(), 0u);
    ASSERT_TRUE(scene->textures());
    EXPECT_EQ(scene->textures()->size(), 0u);
    EXPECT_EQ(scene->texturesPng()->size(), 0u);
}

// A Content element with no ObjectData still gives a valid buffer, only without a node tree.
TEST_F(Conversion, ContentWithoutObjectDataWritesNoTree)
{
    const std::string bytes = convertDocument(write("empty.csd", document("<Unknown />", "1")));
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(verifyScene(bytes));
    EXPECT_FALSE(sceneOf(bytes)->nodeTree());
}

// Every failing document must give null, never the earlier builder that is still live, and log a
// message that names the file. The earlier buffer must still verify once all cases have run.
TEST_F(Conversion, FailuresGiveNullNeverAnEarlierBuffer)
{
    auto serializer = FlatBuffersSerialize::getInstance();
    // An earlier buffer still being read.
    flatbuffers::FlatBufferBuilder* earlier =
        serializer->createFlatBuffersWithXMLFileForSimulator(studioFixture("project_leaf.csd"));
    ASSERT_TRUE(earlier);

    // Builds 120 nested Deep elements, a depth the conversion must refuse.
    std::string deep;
    for (int i = 0; i < 120; ++i)
        deep += "<Deep>";
    for (int i = 0; i < 120; ++i)
        deep += "</Deep>";
    struct Case
    {
        const char* name;
        std::string text; // empty: the file is not written
    };
    // The cases are a missing file, malformed XML, the deep nesting, a document without the
    // GameProjectContent layout, one without Content, and one whose root is not GameFile.
    const Case cases[] = {
        {"missing.csd", ""},
        {"broken.csd", "<GameFile><Content></GameFile>"},
        {"deep.csd",
         "<GameFile><Content><Content><ObjectData>" + deep + "</ObjectData></Content></Content></GameFile>"},
        {"attributed.csd", "<GameFile><Content ctype=\"x\"><ObjectData /></Content></GameFile>"},
        {"nocontent.csd", "<GameFile><PropertyGroup Version=\"1\" /></GameFile>"},
        {"notroot.csd", "<Content />"},
    };
    for (const Case& c : cases)
    {
        const std::string path = c.text.empty() ? dir.file(c.name) : write(c.name, c.text);
        // Starting from the earlier pointer means a call that hands back the previous builder,
        // instead of null, fails the check.
        flatbuffers::FlatBufferBuilder* builder = earlier;
        const std::string log =
            captureLog([&] { builder = serializer->createFlatBuffersWithXMLFileForSimulator(path); });
        EXPECT_EQ(builder, nullptr) << c.name;
        EXPECT_NE(log.find(c.name), std::string::npos) << c.name << ": " << log;
    }
    EXPECT_TRUE(verifyScene(bytesOf(*earlier)));
    // Releases this specific builder, leaving any other live builder alone.
    serializer->deleteFlatBufferBuilder(earlier);
}

// A conversion started while another buffer is still in use gets a builder of its own. Deleting it
// leaves the first buffer's bytes unchanged.
TEST_F(Conversion, NestedConversionLeavesTheOuterBufferAlone)
{
    auto serializer = FlatBuffersSerialize::getInstance();
    flatbuffers::FlatBufferBuilder* outer =
        serializer->createFlatBuffersWithXMLFileForSimulator(studioFixture("project_outer.csd"));
    ASSERT_TRUE(outer);
    // A copy taken now, to compare the live bytes against after the inner conversion.
    const std::string before = bytesOf(*outer);

    // While the outer buffer is read, its project node converts the embedded document.
    flatbuffers::FlatBufferBuilder* inner =
        serializer->createFlatBuffersWithXMLFileForSimulator(studioFixture("project_inner.csd"));
    ASSERT_TRUE(inner);
    ASSERT_NE(inner, outer);
    serializer->deleteFlatBufferBuilder(inner);

    // Read under the sanitizer: the outer buffer is still the serializer's, unchanged.
    EXPECT_EQ(bytesOf(*outer), before);
    EXPECT_TRUE(verifyScene(bytesOf(*outer)));
    // Reads from the copy. Child 0 is the project node, which keeps the .csd name on the simulator
    // road.
    auto embedded = optionsAs<flatbuffers::ProjectNodeOptions>(sceneOf(before)->nodeTree()->children()->Get(0));
    EXPECT_EQ(embedded->fileName()->str(), "project_inner.csd");

    // Without an argument the latest builder goes first.
    flatbuffers::FlatBufferBuilder* latest =
        serializer->createFlatBuffersWithXMLFileForSimulator(studioFixture("project_leaf.csd"));
    ASSERT_TRUE(latest);
    // With no argument, deleteFlatBufferBuilder releases the most recent builder (the leaf one),
    // so the outer buffer is still readable on the next line.
    serializer->deleteFlatBufferBuilder();
    EXPECT_EQ(bytesOf(*outer), before);
    // The second call releases outer, and the third finds no builder left.
    serializer->deleteFlatBufferBuilder();
    serializer->deleteFlatBufferBuilder(); // none left: nothing happens
}

// A texture offset left over from outside a conversion, and a texture added through a builder that
// is not the serializer's, must both be absent from the next scene. The list must also be empty
// once the conversion ends.
TEST_F(Conversion, TextureListHoldsOnlyOffsetsOfItsOwnBuilder)
{
    auto serializer = FlatBuffersSerialize::getInstance();
    // Left over from a reader called outside a conversion: an offset into no builder of this one.
    serializer->_textures.push_back(flatbuffers::Offset<flatbuffers::String>(0x7fff0));
    // A reader writing into a builder of its own adds nothing.
    flatbuffers::FlatBufferBuilder foreign;
    serializer->addTexture(&foreign, "foreign.plist");

    const std::string bytes = convertDocument(write("plain.csd", document("<ObjectData Name=\"n\" />", "1")));
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(verifyScene(bytes));
    EXPECT_EQ(sceneOf(bytes)->textures()->size(), 0u);
    EXPECT_TRUE(serializer->_textures.empty());
}

// On the simulator road a MarkedSubImage file becomes type 0 and is not listed as a texture. On
// the export road it becomes type 1 and lists its plist once.
TEST_F(Conversion, MarkedSubImageFollowsTheSimulatorFlag)
{
    auto serializer = FlatBuffersSerialize::getInstance();
    const bool saved = serializer->_isSimulator;
    const std::string path =
        write("marked.csd",
              document("<Animation Duration=\"1\"><Timeline ActionTag=\"1\" Property=\"FileData\"><TextureFrame>"
                       "<TextureFile Type=\"MarkedSubImage\" Path=\"a.png\" Plist=\"marked.plist\" /></TextureFrame>"
                       "</Timeline></Animation>",
                       "1"));
    for (bool simulator : {true, false})
    {
        // Set directly before each conversion, since convertDocument is called without a road
        // argument here.
        serializer->_isSimulator = simulator;
        const std::string bytes = convertDocument(path);
        ASSERT_FALSE(bytes.empty());
        auto scene = sceneOf(bytes);
        auto file = scene->action()->timeLines()->Get(0)->frames()->Get(0)->textureFrame()->textureFile();
        EXPECT_EQ(file->type(), simulator ? 0 : 1) << simulator;
        EXPECT_EQ(scene->textures()->size(), simulator ? 0u : 1u) << simulator;
    }
    serializer->_isSimulator = saved;
}

TEST_F(Conversion, ResourceTypesAndClassNames)
{
    auto serializer = FlatBuffersSerialize::getInstance();
    const bool saved = serializer->_isSimulator;
    struct Type
    {
        const char* text;
        int simulator;
        int export_;
    };
    // Each row gives the type on the simulator road and on the export road. Matching is
    // case-sensitive: anything other than the first three spellings, including "" and "normal", is
    // 1 on both roads, while MarkedSubImage differs by road.
    const Type types[] = {{"Normal", 0, 0},        {"Default", 0, 0}, {"MarkedSubImage", 0, 1},
                          {"PlistSubImage", 1, 1}, {"", 1, 1},        {"normal", 1, 1}};
    for (const Type& t : types)
    {
        serializer->_isSimulator = true;
        EXPECT_EQ(serializer->getResourceType(t.text), t.simulator) << t.text;
        serializer->_isSimulator = false;
        EXPECT_EQ(serializer->getResourceType(t.text), t.export_) << t.text;
    }
    serializer->_isSimulator = saved;

    // Legacy widget names map to their current class names. Any other name, including a lowercase
    // "panel", comes back unchanged.
    const std::pair<const char*, const char*> names[] = {
        {"Panel", "Layout"},         {"TextArea", "Text"},          {"TextButton", "Button"}, {"Label", "Text"},
        {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"}, {"Sprite", "Sprite"},     {"panel", "panel"},
    };
    for (const auto& name : names)
        EXPECT_EQ(serializer->getGUIClassName(name.first), name.second) << name.first;
}

// The export road renames the embedded document to its .csb file and still keeps its speed of 1.5.
TEST_F(Conversion, ExportRoadNamesEmbeddedFilesByTheirBinaryFiles)
{
    const std::string bytes = convertDocument(studioFixture("project_outer.csd"), false);
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(verifyScene(bytes));
    auto embedded = optionsAs<flatbuffers::ProjectNodeOptions>(sceneOf(bytes)->nodeTree()->children()->Get(0));
    EXPECT_EQ(embedded->fileName()->str(), "project_inner.csb");
    EXPECT_FLOAT_EQ(embedded->innerActionSpeed(), 1.5f);
}

// With no conversion running there is no builder, so the node-tree and action writers return null
// offsets instead of writing anywhere.
TEST_F(Conversion, WritersOutsideAConversionWriteNothing)
{
    auto serializer = FlatBuffersSerialize::getInstance();
    ASSERT_EQ(serializer->getBuilder(), nullptr);
    tinyxml2::XMLDocument document;
    document.Parse("<ObjectData Name=\"n\" />");
    EXPECT_TRUE(serializer->createNodeTree(document.RootElement(), "NodeObjectData").IsNull());
    EXPECT_TRUE(serializer->createNodeAction(document.RootElement()).IsNull());
}

} // namespace
