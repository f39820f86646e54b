/*
 * These tests build scenes from converted studio documents and check the nodes the loader makes
 * for project nodes, audio components, armatures, skeletons and bones, on the binary road and,
 * where noted, the simulator's XML road. Written runs one reader on one XML element and finishes a
 * flatbuffer, so a test can check the stored fields and then hand the same table back to that
 * reader's create and set methods. timelineOn finds the timeline a loaded node runs. The fixture
 * puts the fixtures' root on the search path and drops cached armature data before and after each
 * test, and loadSceneNodes converts the animated leaf before the scene that embeds it.
 */
#include <algorithm>
#include <climits>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "editor-support/studio/ComExtensionData.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/readers/ArmatureNodeReader.h"
#include "editor-support/studio/readers/BoneNodeReader.h"
#include "editor-support/studio/readers/ComAudioReader.h"
#include "editor-support/studio/readers/SkeletonNodeReader.h"
#include "editor-support/studio/scene/ComAudio.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/timeline/BoneNode.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/SkeletonNode.h"
#include "effects/ActionManager.h"
#include "sceneloader/LoaderTestSupport.h"

using namespace loader_test;
using studio::Armature;
using studio::ComAudio;
using studio::ComAudioReader;
using studio::timeline::ActionTimeline;
using studio::timeline::BoneNode;
using studio::timeline::SkeletonNode;

namespace {

// Options a reader writes from one XML element.
struct Written
{
    // The reader writes its options under the document's root element, and Finish makes that
    // options table the buffer's root, so table() and as<T>() both read it.
    Written(studio::NodeReaderProtocol* reader, const std::string& xml)
    {
        document.Parse(xml.c_str());
        builder.Finish(reader->createOptionsWithFlatBuffers(document.RootElement(), &builder));
    }
    // Untyped root for the readers' create and set methods. It points into builder's buffer and is
    // valid only while this Written lives.
    const flatbuffers::Table* table() const
    {
        return flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    }
    template <typename T> const T* as() const { return flatbuffers::GetRoot<T>(builder.GetBufferPointer()); }

    tinyxml2::XMLDocument document;
    flatbuffers::FlatBufferBuilder builder;
};

// A timeline takes its target's tag when it starts.
ActionTimeline* timelineOn(Node* node)
{
    // A null node gives null, so a failed childNamed can be passed straight in. The dynamic_cast
    // drops any other action kept under the node's tag.
    return node ? dynamic_cast<ActionTimeline*>(node->getActionManager()->getActionByTag(node->getTag(), node))
                : nullptr;
}

// The scene-loader fixture with the fixtures' root on the search path as well (the scene names its
// armature file "armature/hero.ExportJson") and no armature data kept from another test.
class SceneNodesTest : public LoaderTest
{
protected:
    // The base setup runs first. The fixtures' root is added so the scene's
    // "armature/hero.ExportJson" resolves. Cached armature data is dropped so every test loads it
    // afresh.
    void SetUp() override
    {
        LoaderTest::SetUp();
        FileUtils::getInstance()->addSearchPath(TESSERA_FIXTURES_DIR);
        studio::ArmatureDataManager::destroyInstance();
    }
    void TearDown() override
    {
        // Armature data is dropped before the base teardown, so none of it carries into the next
        // test.
        studio::ArmatureDataManager::destroyInstance();
        LoaderTest::TearDown();
    }

    Node* loadSceneNodes()
    {
        // animated_leaf.csd is converted first so the scene's project node can find its animated
        // file when scene_nodes.csb is built.
        convert("animated_leaf.csd");
        return CSLoader::createNode(convert("scene_nodes.csd"));
    }
};

TEST_F(SceneNodesTest, ProjectNodeStandsPausedAtFrameZeroOfItsFilesAnimation)
{
    Node* root = loadSceneNodes();
    ASSERT_TRUE(root);
    Node* player = childNamed(root, "player");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->getPosition(), Vec2(4, 5));
    Node* mover = childNamed(player, "mover");
    ASSERT_TRUE(mover);
    // The mover's position is checked before any step, so the value comes from applying frame 0 at
    // load.
    EXPECT_EQ(mover->getPosition(), Vec2(10, 20)) << "frame 0, not the position the file stores";

    ActionTimeline* action = timelineOn(player);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->getDuration(), 20);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 2.5f);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(action->getCurrentFrame(), 0);
    // A paused timeline does not advance on step, so frame 0's position holds.
    action->step(0.5f);
    EXPECT_EQ(mover->getPosition(), Vec2(10, 20)) << "paused";

    // Played, it runs at the project node's speed: 0.104 s make frame 15 (not 6) of 20.
    action->gotoFrameAndPlay(0, false);
    action->step(0.104f);
    // The 6 frames this step gives at speed 1, times the speed 2.5, make 15. That is short of the
    // duration 20, so the non-looping play has not ended.
    EXPECT_EQ(action->getCurrentFrame(), 15);
    EXPECT_EQ(mover->getPosition(), Vec2(40, 50));

    // The XML road gives the embedded document's animation the same start.
    Node* simulated =
        CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(studioFixtures() + "scene_nodes.csd");
    ASSERT_TRUE(simulated);
    Node* simulatedPlayer = childNamed(simulated, "player");
    ActionTimeline* simulatedAction = timelineOn(simulatedPlayer);
    ASSERT_TRUE(simulatedAction);
    EXPECT_FLOAT_EQ(simulatedAction->getTimeSpeed(), 2.5f);
    EXPECT_FALSE(simulatedAction->isPlaying());
    EXPECT_EQ(childNamed(simulatedPlayer, "mover")->getPosition(), Vec2(10, 20));
}

TEST_F(SceneNodesTest, ProjectNodeWithoutSpeedAndProjectNodesWithoutAnimation)
{
    convert("animated_leaf.csd");
    // A document with one plain node and no animation, converted so the "still" child has a binary
    // file to load.
    writeDocument("still.csd", R"(<AbstractNodeData Name="s" ctype="SingleNodeObjectData" />)");
    convert(bundle.file("still.csd"));

    // Tables the editor did not write: no speed stored reads 0.
    flatbuffers::FlatBufferBuilder builder;
    // Each child is a ProjectNode tree whose options name a file and store speed 0.0f.
    auto child = [&](const char* name, const char* file) {
        auto nodeOptions = flatbuffers::CreateWidgetOptions(builder, builder.CreateString(name));
        auto options = flatbuffers::CreateProjectNodeOptions(builder, nodeOptions, builder.CreateString(file), 0.0f);
        return flatbuffers::CreateNodeTreeDirect(
            builder, "ProjectNode", nullptr,
            flatbuffers::CreateOptions(builder, flatbuffers::Offset<flatbuffers::OptionsData>(options.o)));
    };
    // Three children: a file with animation, a file without it, and a file that does not exist.
    std::vector<flatbuffers::Offset<flatbuffers::NodeTree>> children = {
        child("unsped", "animated_leaf.csb"), child("still", "still.csb"), child("gone", "gone.csb")};
    auto rootTree = flatbuffers::CreateNodeTreeDirect(builder, "Node", &children);
    // Only the node tree is set on the root table; the other fields are left empty or null.
    builder.Finish(flatbuffers::CreateCSParseBinaryDirect(builder, "", nullptr, nullptr, rootTree));
    // The scene is loaded from the builder's bytes in memory, not from a file.
    Node* root = CSLoader::createNode(dataOf(bytesOf(builder)));
    ASSERT_TRUE(root);

    ActionTimeline* unsped = timelineOn(childNamed(root, "unsped"));
    ASSERT_TRUE(unsped);
    // The stored 0 is kept as the timeline's speed.
    EXPECT_EQ(unsped->getTimeSpeed(), 0.0f);
    // Frame 0 is still applied when the speed is 0.
    EXPECT_EQ(childNamed(childNamed(root, "unsped"), "mover")->getPosition(), Vec2(10, 20));

    // A file without animation, and a missing file, leave their nodes without timeline.
    ASSERT_TRUE(childNamed(childNamed(root, "still"), "s"));
    EXPECT_EQ(timelineOn(childNamed(root, "still")), nullptr);
    EXPECT_EQ(timelineOn(childNamed(root, "gone")), nullptr);
}

TEST_F(SceneNodesTest, TimelinesByExtension)
{
    convert("animated_leaf.csd");
    // The .json file stores a speed and the .ExportJson file does not. Different durations tell
    // them apart in the results.
    bundle.write("moves.json", R"({"action": {"duration": 7, "speed": 0.5, "timelines": []}})");
    bundle.write("moves.ExportJson", R"({"action": {"duration": 8, "timelines": []}})");
    struct Case
    {
        const char* name;
        int duration; // -1: no timeline
    };
    // The extension picks the parser and is matched case for case: ".CSB" and ".JSON" give no
    // timeline, and so do no extension, ".txt" and a missing file.
    const Case files[] = {{"animated_leaf.csb", 20}, {"moves.json", 7},  {"moves.ExportJson", 8},
                          {"animated_leaf.CSB", -1}, {"moves.JSON", -1}, {"animated_leaf", -1},
                          {"moves.txt", -1},         {"missing.csb", -1}};
    for (const Case& c : files)
    {
        ActionTimeline* action = CSLoader::createTimeline(c.name);
        EXPECT_EQ(action ? action->getDuration() : -1, c.duration) << c.name;
    }
    // Two timelines of one file are two clones.
    EXPECT_NE(CSLoader::createTimeline("animated_leaf.csb"), CSLoader::createTimeline("animated_leaf.csb"));

    // From memory, under names the cache has not seen.
    const Data binary = FileUtils::getInstance()->getDataFromFile(bundle.file("animated_leaf.csb"));
    const Data json = dataOf(R"({"action": {"duration": 9, "timelines": []}})");
    struct MemoryCase
    {
        const Data* data;
        const char* name;
        int duration;
    };
    // The name alone picks the parser. JSON bytes under a ".csb" name fail binary parsing and give
    // null.
    const MemoryCase memory[] = {{&binary, "in-memory.csb", 20},     {&json, "in-memory.json", 9},
                                 {&json, "in-memory.ExportJson", 9}, {&binary, "in-memory.CSB", -1},
                                 {&json, "in-memory.txt", -1},       {&json, "in-memory.bad.csb", -1}};
    for (const MemoryCase& c : memory)
    {
        ActionTimeline* action = CSLoader::createTimeline(*c.data, c.name);
        EXPECT_EQ(action ? action->getDuration() : -1, c.duration) << c.name;
    }
    // Empty data gives null even under a valid extension.
    EXPECT_EQ(CSLoader::createTimeline(Data(), "empty.csb"), nullptr);
}

TEST_F(SceneNodesTest, AudioNodeCarriesItsPlayableComponent)
{
    Node* root = loadSceneNodes();
    ASSERT_TRUE(root);
    Node* sound = childNamed(root, "sound");
    ASSERT_TRUE(sound);
    // The audio node is a plain Node; all the audio lives in its component.
    EXPECT_EQ(typeid(*sound), typeid(Node));
    // On the binary road the component is kept under PLAYABLE_EXTENTION, not under the name the
    // reader gives it.
    auto audio = dynamic_cast<ComAudio*>(sound->getComponent(studio::timeline::PlayableFrame::PLAYABLE_EXTENTION));
    ASSERT_TRUE(audio);
    EXPECT_STREQ(audio->getFile(), "beep.wav");
    EXPECT_TRUE(audio->isLoop());
    EXPECT_TRUE(sound->getComponent(studio::ComExtensionData::COMPONENT_NAME)) << "the common options";
    // The reader-given name "sound" is not a key on this road.
    EXPECT_EQ(sound->getComponent("sound"), nullptr);

    // On the XML road the component keeps the name the reader gave it.
    Node* simulated =
        CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(studioFixtures() + "scene_nodes.csd");
    ASSERT_TRUE(simulated);
    Node* simulatedSound = childNamed(simulated, "sound");
    ASSERT_TRUE(simulatedSound);
    // The XML road is the reverse: the component is found under "sound" and not under
    // PLAYABLE_EXTENTION.
    EXPECT_TRUE(dynamic_cast<ComAudio*>(simulatedSound->getComponent("sound")));
    EXPECT_EQ(simulatedSound->getComponent(studio::timeline::PlayableFrame::PLAYABLE_EXTENTION), nullptr);
}

TEST_F(SceneNodesTest, AudioReaderTables)
{
    struct Case
    {
        const char* xml;
        const char* name;
        bool loop;
        int volume;
        const char* path;
    };
    // Loop is true only for the exact text "True". Volume is cut toward zero (75.9 to 75, -2.5 to
    // -2), saturates at INT_MAX and INT_MIN, and not a number gives 0. A missing name or file
    // gives an empty string.
    const Case cases[] = {
        {R"(<A Name="a" Loop="True" Volume="75.9"><FileData Type="PlistSubImage" Path="a.wav" Plist="p" /></A>)", "a",
         true, 75, "a.wav"},
        {R"(<A Loop="true" Volume="-2.5" />)", "", false, -2, ""},
        {R"(<A Volume="1e30" />)", "", false, INT_MAX, ""},
        {R"(<A Volume="-1e30" />)", "", false, INT_MIN, ""},
        {R"(<A Volume="nan" />)", "", false, 0, ""},
    };
    for (const Case& c : cases)
    {
        Written written(ComAudioReader::getInstance(), c.xml);
        auto options = written.as<flatbuffers::ComAudioOptions>();
        EXPECT_EQ(options->name()->str(), c.name) << c.xml;
        EXPECT_EQ(options->loop() != 0, c.loop) << c.xml;
        EXPECT_EQ(options->volume(), c.volume) << c.xml;
        // Enabled is written 0 for every element.
        EXPECT_EQ(options->enabled(), 0) << c.xml;
        EXPECT_EQ(options->fileNameData()->path()->str(), c.path) << c.xml;
        // The resource type is written 0 even when the element says PlistSubImage, so the
        // component below accepts the path.
        EXPECT_EQ(options->fileNameData()->type(), 0) << c.xml;

        // The component is built from the table just written, so its name, loop flag and file must
        // match the stored fields.
        ComAudio* audio = ComAudioReader::getInstance()->createComAudioWithFlatBuffers(written.table());
        ASSERT_TRUE(audio) << c.xml;
        EXPECT_EQ(audio->getName(), c.name) << c.xml;
        EXPECT_EQ(audio->isLoop(), c.loop) << c.xml;
        EXPECT_STREQ(audio->getFile(), c.path) << c.xml;
        // The audio reader makes components only; asked for a node it gives null.
        EXPECT_EQ(ComAudioReader::getInstance()->createNodeWithFlatBuffers(written.table()), nullptr);
    }

    // A file of another resource type is not set; a table without fields gives a bare component.
    flatbuffers::FlatBufferBuilder builder;
    // A resource whose type field is 1; the component keeps no file for it.
    auto resource = flatbuffers::CreateResourceData(builder, builder.CreateString("b.wav"), 0, 1);
    builder.Finish(flatbuffers::CreateComAudioOptions(builder, 0, 0, 0, 1, 0, resource));
    ComAudio* typed = ComAudioReader::getInstance()->createComAudioWithFlatBuffers(
        flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
    ASSERT_TRUE(typed);
    EXPECT_STREQ(typed->getFile(), "");
    EXPECT_TRUE(typed->isLoop());
    EXPECT_EQ(typed->getName(), "");
    // A null table still gives a component rather than null.
    EXPECT_TRUE(ComAudioReader::getInstance()->createComAudioWithFlatBuffers(nullptr));
}

TEST_F(SceneNodesTest, ArmatureNodesPlayLoopOrPauseAsTheirTablesSay)
{
    Node* root = loadSceneNodes();
    ASSERT_TRUE(root);
    struct Case
    {
        const char* name;
        bool paused;
    };
    // All three are in the scene. Only hero-paused should load paused.
    const Case cases[] = {{"hero-loop", false}, {"hero-once", false}, {"hero-paused", true}};
    for (const Case& c : cases)
    {
        auto armature = dynamic_cast<Armature*>(childNamed(root, c.name));
        ASSERT_TRUE(armature) << c.name;
        EXPECT_EQ(armature->getName(), c.name) << "the common options come after the armature's own name";
        // The three bones come from the hero file named in the table.
        EXPECT_EQ(armature->getBoneDic().size(), 3u) << c.name;
        studio::ArmatureAnimation* animation = armature->getAnimation();
        EXPECT_EQ(animation->getCurrentMovementID(), "walk") << c.name;
        EXPECT_EQ(animation->isPause(), c.paused) << c.name;
        // Each armature starts at frame 0 of "walk", whether it plays or is paused.
        EXPECT_EQ(animation->getCurrentFrameIndex(), 0) << c.name;
    }
    // The movement loops by itself; a table without "IsLoop" stops that.
    EXPECT_EQ(dynamic_cast<Armature*>(childNamed(root, "hero-loop"))->getAnimation()->getLoopType(),
              studio::ANIMATION_TO_LOOP_FRONT);
    EXPECT_EQ(dynamic_cast<Armature*>(childNamed(root, "hero-once"))->getAnimation()->getLoopType(),
              studio::ANIMATION_NO_LOOP);
    // A missing file: an armature without bones or movement, still placed.
    auto missing = dynamic_cast<Armature*>(childNamed(root, "hero-missing"));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->getBoneDic().empty());
    EXPECT_EQ(missing->getAnimation()->getCurrentMovementID(), "");
    EXPECT_EQ(missing->getPosition(), Vec2(40, 10));
}

TEST_F(SceneNodesTest, ArmatureFolderIsListedOnceAfterTwoLoads)
{
    // With the closing slash: the form listed() counts.
    const std::string folder = std::string(TESSERA_FIXTURES_DIR) + "/armature/";
    auto listed = [&] {
        const std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
        // Only exact string matches count, so a form without the slash would not be counted.
        return std::count(paths.begin(), paths.end(), folder);
    };
    // No test has added the folder yet.
    EXPECT_EQ(listed(), 0);
    ASSERT_TRUE(loadSceneNodes());
    // Loading the scene adds the armature file's folder to the search paths once.
    EXPECT_EQ(listed(), 1);
    ASSERT_TRUE(CSLoader::createNode("scene_nodes.csb"));
    // A second load of the same scene finds the folder listed and does not add it again.
    EXPECT_EQ(listed(), 1);

    // A folder listed already, with or without its closing slash, is not added again.
    for (const std::string& given : {folder, folder.substr(0, folder.size() - 1)})
    {
        // setSearchPaths replaces the whole list, so each pass starts with the folder already
        // given in one form.
        FileUtils::getInstance()->setSearchPaths({studioFixtures(), TESSERA_FIXTURES_DIR, given});
        ASSERT_TRUE(CSLoader::createNode("scene_nodes.csb"));
        // listed() counts only the slashed form, so the unslashed form must be stored with its
        // slash and get no second entry from the load.
        EXPECT_EQ(listed(), 1) << given;
    }
}

TEST_F(SceneNodesTest, ArmatureReaderTablesAndNames)
{
    struct Case
    {
        const char* xml;
        bool isLoop;
        bool isAutoPlay;
        const char* animation;
        const char* path;
    };
    const Case cases[] = {
        // Absent flags are written false, against the table's default of true.
        {"<A />", false, false, "", ""},
        {R"(<A IsLoop="True" IsAutoPlay="True" CurrentAnimationName="run"><FileData Type="PlistSubImage" Path="x/h.json" Plist="p" /></A>)",
         true, true, "run", "x/h.json"},
        {R"(<A IsLoop="true" IsAutoPlay="False" />)", false, false, "", ""},
    };
    // "true" in lower case reads false, as "True" is the only text taken as set.
    for (const Case& c : cases)
    {
        Written written(ArmatureNodeReader::getInstance(), c.xml);
        auto options = written.as<flatbuffers::ArmatureNodeOptions>();
        EXPECT_EQ(options->isLoop() != 0, c.isLoop) << c.xml;
        EXPECT_EQ(options->isAutoPlay() != 0, c.isAutoPlay) << c.xml;
        EXPECT_EQ(options->currentAnimationName()->str(), c.animation) << c.xml;
        EXPECT_EQ(options->fileData()->path()->str(), c.path) << c.xml;
        // The resource type is written 0 even for PlistSubImage.
        EXPECT_EQ(options->fileData()->type(), 0) << c.xml;
    }

    // The name is the last segment after either kind of separator, with its last extension
    // removed. A dot in a folder ("a.v2") is not taken as an extension, "hero.tar.csb" loses only
    // ".csb", and a path ending in a separator gives "".
    const std::pair<const char*, const char*> names[] = {{"armature/hero.ExportJson", "hero"},
                                                         {"armature\\hero.ExportJson", "hero"},
                                                         {"hero.ExportJson", "hero"},
                                                         {"a\\b/c\\hero.xml", "hero"},
                                                         {"a.v2/hero", "hero"},
                                                         {"a.v2\\hero", "hero"},
                                                         {"hero", "hero"},
                                                         {"hero.tar.csb", "hero.tar"},
                                                         {"dir/", ""},
                                                         {"", ""}};
    for (const auto& name : names)
        EXPECT_EQ(ArmatureNodeReader::getArmatureName(name.first), name.second) << name.first;

    // Not an armature, or no table: nothing happens.
    Written hero(ArmatureNodeReader::getInstance(), R"(<A><FileData Path="armature/hero.ExportJson" /></A>)");
    Node* plain = Node::create();
    // The table names a real armature file, but the target is a plain Node, so no children are
    // added to it.
    ArmatureNodeReader::getInstance()->setPropsWithFlatBuffers(plain, hero.table());
    EXPECT_EQ(plain->getChildrenCount(), 0);
    // A null table still gives an Armature node.
    EXPECT_TRUE(dynamic_cast<Armature*>(ArmatureNodeReader::getInstance()->createNodeWithFlatBuffers(nullptr)));
}

TEST_F(SceneNodesTest, SkeletonAndBoneNodes)
{
    Node* root = loadSceneNodes();
    ASSERT_TRUE(root);
    auto skeleton = dynamic_cast<SkeletonNode*>(childNamed(root, "skeleton"));
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(skeleton->getPosition(), Vec2(32, 24));
    EXPECT_EQ(skeleton->getDebugDrawLength(), 30.0f);

    BoneNode* arm = skeleton->getBoneNode("arm");
    BoneNode* hand = skeleton->getBoneNode("hand");
    ASSERT_TRUE(arm);
    ASSERT_TRUE(hand);
    // Bones are BoneNodes and not SkeletonNodes; only the root is a skeleton.
    EXPECT_EQ(dynamic_cast<SkeletonNode*>(arm), nullptr);
    EXPECT_EQ(arm->getParent(), skeleton);
    EXPECT_EQ(hand->getParent(), arm);
    // The skeleton is reached through the hand's parent, the arm, so the bone tree has two levels
    // under the skeleton.
    EXPECT_EQ(hand->getRootSkeletonNode(), skeleton);
    EXPECT_EQ(arm->getDebugDrawLength(), 40.0f);
    EXPECT_EQ(hand->getDebugDrawLength(), 12.0f);
    EXPECT_EQ(arm->getBlendFunc().src, 770u);
    EXPECT_EQ(arm->getBlendFunc().dst, 1u);
    EXPECT_EQ(hand->getBlendFunc().src, 1u) << "written 1 and 771 when the element has none";
    EXPECT_EQ(hand->getBlendFunc().dst, 771u);

    // Lengths beyond the rack's int saturate; not a number is 0.
    const std::pair<const char*, float> lengths[] = {
        {R"(<B Length="1e30" />)", static_cast<float>(INT_MAX)}, {R"(<B Length="nan" />)", 0.0f}, {"<B />", 0.0f}};
    // The bone reader writes the table and the skeleton reader reads it, so the skeleton reader
    // takes bone options and yields a SkeletonNode. That class converts to BoneNode, so the
    // static_cast below reaches the length.
    for (const auto& length : lengths)
    {
        Written written(BoneNodeReader::getInstance(), length.first);
        Node* bone = SkeletonNodeReader::getInstance()->createNodeWithFlatBuffers(written.table());
        ASSERT_TRUE(dynamic_cast<SkeletonNode*>(bone)) << length.first;
        EXPECT_EQ(static_cast<BoneNode*>(bone)->getDebugDrawLength(), length.second) << length.first;
    }
    // A table without the blend struct leaves the bone's own.
    flatbuffers::FlatBufferBuilder builder;
    // A table with no node options and length 5.0f, and no blend struct.
    builder.Finish(flatbuffers::CreateBoneNodeOptions(builder, 0, 5.0f));
    BoneNode* bare = BoneNode::create();
    // ADDITIVE is set first, so any change the reader made to the blend would show in the check
    // below.
    bare->setBlendFunc(BlendFunc::ADDITIVE);
    BoneNodeReader::getInstance()->setPropsWithFlatBuffers(
        bare, flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
    EXPECT_EQ(bare->getDebugDrawLength(), 5.0f);
    EXPECT_EQ(bare->getBlendFunc().dst, BlendFunc::ADDITIVE.dst);
}

TEST_F(SceneNodesTest, ReadersAreRegisteredAndVerifyTheirOwnTables)
{
    auto factory = ObjectFactory::getInstance();
    // The factory hands out each reader's singleton, not a new instance.
    EXPECT_EQ(factory->createObject("ArmatureNodeReader"), ArmatureNodeReader::getInstance());
    EXPECT_EQ(factory->createObject("BoneNodeReader"), BoneNodeReader::getInstance());
    EXPECT_EQ(factory->createObject("SkeletonNodeReader"), SkeletonNodeReader::getInstance());
    // The skeleton and bone readers are two distinct objects, though the skeleton reader reads
    // bone tables.
    EXPECT_NE(static_cast<Ref*>(SkeletonNodeReader::getInstance()), static_cast<Ref*>(BoneNodeReader::getInstance()));
    EXPECT_EQ(factory->createObject("ComAudioReader"), nullptr) << "the loader reaches it by itself";

    // Each table with one nested field pointing far outside its buffer: the bare-table check
    // passes it, the reader's own check must not.
    struct Case
    {
        studio::NodeReaderProtocol* reader;
        const char* xml;
        flatbuffers::voffset_t field;
    };
    const Case cases[] = {
        {ArmatureNodeReader::getInstance(), "<A />", flatbuffers::ArmatureNodeOptions::VT_FILEDATA},
        {BoneNodeReader::getInstance(), "<B />", flatbuffers::BoneNodeOptions::VT_NODEOPTIONS},
        {SkeletonNodeReader::getInstance(), "<B />", flatbuffers::BoneNodeOptions::VT_NODEOPTIONS},
        {ComAudioReader::getInstance(), "<C />", flatbuffers::ComAudioOptions::VT_NAME},
    };
    for (const Case& c : cases)
    {
        Written written(c.reader, c.xml);
        // The bytes are copied so the offset can be overwritten without touching the builder's
        // buffer.
        std::vector<uint8_t> bytes(written.builder.GetBufferPointer(),
                                   written.builder.GetBufferPointer() + written.builder.GetSize());
        // Each check below gets a fresh Verifier, since a verifier keeps its table count and depth
        // from earlier calls.
        auto table = flatbuffers::GetMutableRoot<flatbuffers::Table>(bytes.data());
        flatbuffers::Verifier whole(bytes.data(), bytes.size());
        // The untouched table must pass the reader's own check before the nested offset is
        // spoiled.
        EXPECT_TRUE(c.reader->verifyOptions(whole, table)) << c.xml;
        // The field must be stored in the table, or there is no offset to overwrite.
        ASSERT_TRUE(table->GetAddressOf(c.field)) << c.xml;
        flatbuffers::WriteScalar<flatbuffers::uoffset_t>(table->GetAddressOf(c.field), 0x7ffffff0u);
        flatbuffers::Verifier bare(bytes.data(), bytes.size());
        // The qualified call skips the override and runs the base check, which looks only at the
        // bare table.
        EXPECT_TRUE(c.reader->studio::NodeReaderProtocol::verifyOptions(bare, table)) << c.xml;
        flatbuffers::Verifier own(bytes.data(), bytes.size());
        // The reader's own check follows the nested field and must reject it.
        EXPECT_FALSE(c.reader->verifyOptions(own, table)) << c.xml;
    }
}

} // namespace
