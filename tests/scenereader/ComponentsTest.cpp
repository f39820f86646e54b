// Scene components reading their entries, in the JSON and the compact form: what each makes, plays
// or keeps, and the entries each refuses.
#include "SceneReaderTestSupport.h"

#include <AL/al.h>

#include <map>
#include <memory>

#include "audio/sound/CDAudioManager.h"
#include "audio/sound/CDLongAudioSource.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/scene/ComAttribute.h"
#include "editor-support/studio/scene/ComAudio.h"
#include "editor-support/studio/scene/ComRender.h"
#include "editor-support/studio/scene/SerializeData.h"
#include "effects/ParticleSystemQuad.h"
#include "effects/TMXTiledMap.h"
#include "platform/Image.h"
#include "platform/linux/AVAudioPlayer.h"
#include "scene/Sprite.h"
#include "ui/Layout.h"
#include "studio/CocoTestSupport.h"

using namespace scenereader_test;
using namespace studio;

namespace {

// Picks which serialized shape EntryReader hands to a component: a parsed JSON document, or an
// element of the compact loader's tree built from the same text.
enum class Form
{
    JSON,
    COMPACT
};

// Label used in SCOPED_TRACE and failure messages so a failing case says which form it ran in.
const char* nameOf(Form form) { return form == Form::JSON ? "JSON" : "compact"; }

// Serializes a component from an entry text in either form. The entry keeps its keys in the
// compact form's positions (1 class name, 2 name, 3 or 4 file data, 5 loop, 6 selected action),
// so one text serves both. The compact twins of all entries are written in one go (the fixture tool
// is slow to start) as the elements of one array.
class EntryReader
{
public:
    // Joins the entries into one JSON array text, records each entry's position in that array,
    // converts the whole array to compact bytes once and loads them into a new loader. For entries
    // {"a","b"} the text is "[a,b]" and the index maps a to 0 and b to 1. The key is the full
    // entry text, so two equal entries share one slot.
    void prepare(const std::vector<std::string>& entries)
    {
        std::string array = "[";
        for (size_t i = 0; i < entries.size(); ++i)
        {
            // A comma goes before every element but the first, which gives a valid array for any
            // count, including one.
            array += (i ? "," : "") + entries[i];
            _index[entries[i]] = static_cast<int>(i);
        }
        _bytes = studio_test::compactOf(array + "]");
        // A new loader replaces the previous one, so elements of an earlier batch are no longer
        // reachable through it.
        _loader = std::make_unique<CocoLoader>();
        // An ASSERT inside a void helper returns only from the helper, and the calling test keeps
        // running after a failed load.
        ASSERT_TRUE(_loader->ReadCocoBinBuff(_bytes.data(), _bytes.size()));
    }

    // Hands the component either form of the same entry and returns what its serialize reports.
    // For JSON, the text is parsed into the reader's document and passed as jsonValue. For the
    // compact form, the entry's element is found by its recorded position, and its children, its
    // child count and the loader are passed. The children are the entry's keys in their compact
    // positions.
    bool serialize(Component* component, const std::string& entry, Form form)
    {
        SerializeData data;
        if (form == Form::JSON)
        {
            // The one document is reused, so each JSON call replaces the value the previous call
            // passed.
            _doc.Parse(entry.c_str());
            EXPECT_FALSE(_doc.HasParseError()) << entry;
            data.jsonValue = &_doc;
            return component->serialize(&data);
        }
        // An entry that is not in a prepared batch is loaded alone, which swaps in a new loader
        // holding only that entry.
        if (!_index.count(entry))
            prepare({entry});
        // The entry's element is the child of the root array at the position that prepare
        // recorded.
        stExpCocoNode* element = &_loader->GetRootNode()->GetChildArray(_loader.get())[_index.at(entry)];
        data.cocoNode = element->GetChildArray(_loader.get());
        data.cocoLoader = _loader.get();
        data.cocoChildCount = element->GetChildNum();
        return component->serialize(&data);
    }

private:
    rapidjson::Document _doc;
    std::string _bytes;
    std::unique_ptr<CocoLoader> _loader;
    std::map<std::string, int> _index;
};

// Builds one component entry as JSON text, with "file" always null and the asset in fileData.
// entry("CCSprite", "solid.png", 0) gives
// {"__type":"ComponentEntry","classname":"CCSprite","name":"","file":null,"fileData":{"path":"solid.png","plistFile":"","resourceType":0},"loop":0,"selectedactionname":""}.
// Arguments are pasted in without escaping, so they must hold no quotes or backslashes.
std::string entry(const std::string& classname, const std::string& path, int resourceType,
                  const std::string& plist = "", int loop = 0, const std::string& selected = "",
                  const std::string& name = "")
{
    return R"({"__type":"ComponentEntry","classname":")" + classname + R"(","name":")" + name +
           R"(","file":null,"fileData":{"path":")" + path + R"(","plistFile":")" + plist + R"(","resourceType":)" +
           std::to_string(resourceType) + R"(},"loop":)" + std::to_string(loop) + R"(,"selectedactionname":")" +
           selected + R"("})";
}

// Fixture for the component tests. Each test gets a fresh reader, so no batch or document carries
// over from one test to the next.
class ComponentsTest : public StudioSceneTest
{
protected:
    // A sheet in the bundle whose one frame is named by the full path of `framePath`.
    void writeSheet(const std::string& name, const std::string& framePath)
    {
        // An 8 by 8 image at 4 bytes a pixel, with every byte 0xFF: 256 bytes.
        std::vector<unsigned char> bytes(8 * 8 * 4, 0xFF);
        // Made with new and dropped with release() once saved, because the image is only needed to
        // put the PNG file in the bundle.
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), 8, 8, 8));
        ASSERT_TRUE(image->saveToFile(bundle.file(name + ".png"), false));
        image->release();
        // The sheet holds one frame, keyed by the image's full path and cut from the 4 by 3
        // rectangle at (2,2) of the texture. The sheet-frame case checks that size on the sprite.
        bundle.write(
            name + ".plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>"
            "<key>" +
                FileUtils::getInstance()->fullPathForFilename(framePath) +
                "</key><dict><key>frame</key><string>{{2,2},{4,3}}</string><key>offset</key><string>{0,0}"
                "</string><key>rotated</key><false/><key>sourceSize</key><string>{4,3}</string></dict>"
                "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>\n");
    }

    EntryReader reader;
};

// Each case runs in both forms with the same expectations. It checks whether serialize succeeds,
// what node the component ends up with, and the component's name. The name becomes the entry's
// class name unless the entry gives one, as "look" does.
TEST_F(ComponentsTest, RenderComponentsMakeTheirNodeInBothForms)
{
    // The sheet-frame cases need frames.plist. broken.json is cut off inside an array so that the
    // armature parse fails.
    writeSheet("frames", "solid.png");
    bundle.write("broken.json", "{\"armature_data\": [");
    struct Case
    {
        const char* what;
        std::string entry;
        bool made;
        std::function<bool(Node*)> isExpected;
        const char* name;
    };
    auto isSprite = [](Node* n) { return dynamic_cast<Sprite*>(n) != nullptr; };
    // Refused cases expect no node at all, not a half-built one.
    auto isNone = [](Node* n) { return n == nullptr; };
    // A UI file must produce a layout named "root", from its JSON and its compact file alike.
    auto isUiRoot = [](Node* n) { return dynamic_cast<ui::Layout*>(n) && n->getName() == "root"; };
    const std::vector<Case> cases = {
        {"sprite by file", entry("CCSprite", "solid.png", 0), true, isSprite, "CCSprite"},
        {"sprite named", entry("CCSprite", "solid.png", 0, "", 0, "", "look"), true, isSprite, "look"},
        {"sprite by sheet frame", entry("CCSprite", "solid.png", 1, "frames.plist"), true,
         [](Node* n) {
             auto* sprite = dynamic_cast<Sprite*>(n);
             // 4 by 3 is the frame rectangle in frames.plist, so this shows the frame was used and
             // not the whole 8 by 8 image.
             return sprite && sprite->getTextureRect().size.equals(Size(4, 3));
         },
         "CCSprite"},
        {"sheet frame without a sheet", entry("CCSprite", "solid.png", 1, ""), false, isNone, "CCSprite"},
        {"sheet frame of another class", entry("CCTMXTiledMap", "solid.png", 1, "frames.plist"), false, isNone,
         "CCTMXTiledMap"},
        {"a JPEG image", entry("CCSprite", "photo.jpg", 0), false, isNone, "CCSprite"},
        {"an image that is not there", entry("CCSprite", "missing.png", 0), false, isNone, "CCSprite"},
        {"resource type 2", entry("CCSprite", "solid.png", 2), false, isNone, "CCSprite"},
        {"tile map", entry("CCTMXTiledMap", "map_ok.tmx", 0), true,
         [](Node* n) { return dynamic_cast<TMXTiledMap*>(n) != nullptr; }, "CCTMXTiledMap"},
        {"particles", entry("CCParticleSystemQuad", "spark.plist", 0), true,
         [](Node* n) { return dynamic_cast<ParticleSystemQuad*>(n) && n->getPosition().equals(Vec2(0, 0)); },
         "CCParticleSystemQuad"},
        {"armature with capital extension, playing its action",
         entry("CCArmature", "hero.ExportJson", 0, "", 0, "walk"), true,
         [](Node* n) {
             auto* armature = dynamic_cast<Armature*>(n);
             return armature && armature->getName() == "hero" &&
                    armature->getAnimation()->getCurrentMovementID() == "walk" && armature->getAnimation()->isPlaying();
         },
         "CCArmature"},
        {"armature from a compact file", entry("CCArmature", "hero.csb", 0), true,
         [](Node* n) { return dynamic_cast<Armature*>(n) != nullptr; }, "CCArmature"},
        {"armature of another extension", entry("CCArmature", "hero.xml", 0), false, isNone, "CCArmature"},
        {"armature file that does not parse", entry("CCArmature", "broken.json", 0), false, isNone, "CCArmature"},
        {"UI file", entry("GUIComponent", "legacy_ui.json", 0), true, isUiRoot, "GUIComponent"},
        {"compact UI file", entry("GUIComponent", "legacy_ui.csb", 0), true, isUiRoot, "GUIComponent"},
        {"UI file of another extension", entry("GUIComponent", "legacy_ui.xml", 0), false, isNone, "GUIComponent"},
        {"unknown class", entry("CCLabel", "solid.png", 0), false, isNone, "CCLabel"},
    };
    // All case texts go into one batch so that the slow conversion to the compact form runs only
    // once.
    std::vector<std::string> texts;
    for (const Case& c : cases)
        texts.push_back(c.entry);
    reader.prepare(texts);
    // JSON runs first, then compact, over the same case list.
    for (Form form : {Form::JSON, Form::COMPACT})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(nameOf(form)) + ": " + c.what);
            ComRender* render = ComRender::create();
            ASSERT_NE(render, nullptr);
            EXPECT_EQ(reader.serialize(render, c.entry, form), c.made);
            EXPECT_TRUE(c.isExpected(render->getNode()));
            EXPECT_EQ(render->getName(), c.name);
            clearPool();
        }
    }
}

// Entries that lack the class name, the file data, or both path and plist inside the file data
// must fail in both forms and leave no node.
TEST_F(ComponentsTest, RenderEntriesWithoutTheirFieldsAreRefused)
{
    const struct
    {
        const char* what;
        const char* text;
    } cases[] = {
        {"no class name", R"({"__type":"e"})"},
        {"no file data", R"({"__type":"e","classname":"CCSprite","name":"n","file":null})"},
        {"file data without a path or plist", R"({"__type":"e","classname":"CCSprite","name":"","file":null,
             "fileData":{}})"},
    };
    // The three texts are prepared in one batch before the loop, so compact lookups never reload.
    reader.prepare({cases[0].text, cases[1].text, cases[2].text});
    for (Form form : {Form::JSON, Form::COMPACT})
    {
        for (const auto& c : cases)
        {
            ComRender* render = ComRender::create();
            EXPECT_FALSE(reader.serialize(render, c.text, form)) << nameOf(form) << ": " << c.what;
            EXPECT_EQ(render->getNode(), nullptr);
        }
    }
    // A null data pointer is refused outright.
    EXPECT_FALSE(ComRender::create()->serialize(nullptr));

    // Inside the capture, broken.json is rewritten to a lone "[". The armature entry must then
    // fail and log an error line that names the file's full path.
    const std::string log = captureLog([&] {
        bundle.write("broken.json", "[");
        EXPECT_FALSE(reader.serialize(ComRender::create(), entry("CCArmature", "broken.json", 0), Form::JSON));
    });
    EXPECT_NE(log.find("read json file[" + bundle.file("broken.json") + "] error!\n"), std::string::npos) << log;
}

// A component can wrap an existing sprite. It keeps a reference (a count of 2 together with the
// autoreleased one), and adding it to an owner makes the sprite the owner's child. A later onEnter
// does not add the sprite a second time.
TEST_F(ComponentsTest, ARenderComponentAddsItsNodeToItsOwner)
{
    Sprite* sprite = Sprite::create("solid.png");
    ASSERT_NE(sprite, nullptr);
    ComRender* render = ComRender::create(sprite, "skin");
    EXPECT_EQ(render->getName(), "skin");
    EXPECT_EQ(sprite->getReferenceCount(), 2u) << "its autoreleased reference and the component's";
    Node* owner = Node::create();
    owner->addComponent(render);
    EXPECT_EQ(sprite->getParent(), owner);
    render->onEnter();
    EXPECT_EQ(owner->getChildrenCount(), 1) << "added once";
    // Clearing the node, and creating with a null node, both leave the component empty.
    render->setNode(nullptr);
    EXPECT_EQ(render->getNode(), nullptr);
    EXPECT_EQ(ComRender::create(nullptr, "empty")->getNode(), nullptr);
}

// A background entry with loop 1 starts looping music while it is read, and onExit stops it. An
// effect entry only preloads, and plays one more OpenAL source between start and stop.
TEST_F(ComponentsTest, BackgroundAudioLoopsAtOnceAndEffectsWaitForStart)
{
    ComAudio* music = ComAudio::create();
    // Before reading, the component carries its default name; reading replaces it with the entry's
    // class name.
    EXPECT_EQ(music->getName(), "CCComAudio");
    ASSERT_TRUE(reader.serialize(music, entry("CCBackgroundAudio", "tone.wav", 0, "", 1), Form::JSON));
    EXPECT_EQ(music->getName(), "CCBackgroundAudio");
    EXPECT_TRUE(music->isLoop());
    EXPECT_TRUE(SimpleAudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    CDAudioManager* manager = CDAudioManager::existingManager();
    ASSERT_NE(manager, nullptr);
    // The test reads a negative loop count on the underlying player as endless looping.
    EXPECT_LT(manager->backgroundMusic()->audioSourcePlayer()->numberOfLoops(), 0) << "looping";
    music->onExit();
    EXPECT_FALSE(SimpleAudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());

    ComAudio* effect = ComAudio::create();
    // The effect is read from the compact form, with an explicit name and loop 0.
    ASSERT_TRUE(reader.serialize(effect, entry("CCComAudio", "beep.wav", 0, "", 0, "", "step"), Form::COMPACT));
    EXPECT_EQ(effect->getName(), "step");
    // getFile holds the resolved full path, not the path written in the entry.
    EXPECT_EQ(std::string(effect->getFile()), FileUtils::getInstance()->fullPathForFilename("beep.wav"));
    EXPECT_FALSE(effect->isLoop());
    // Counts the OpenAL source names 1 to 255 that exist and are playing. alIsSource skips names
    // that are not sources, and comparing with the count taken before start ignores sources played
    // elsewhere.
    auto playingSources = [] {
        int playing = 0;
        for (ALuint source = 1; source < 256; ++source)
        {
            ALint state = 0;
            if (alIsSource(source))
            {
                alGetSourcei(source, AL_SOURCE_STATE, &state);
                playing += state == AL_PLAYING;
            }
        }
        return playing;
    };
    const int before = playingSources();
    effect->start();
    EXPECT_EQ(playingSources(), before + 1) << "start plays the preloaded effect";
    effect->stop();
    EXPECT_EQ(playingSources(), before);
}

// Expected results per form. Resource type 1 and missing file data fail in both forms. An empty
// path or another class name fails only in JSON and is accepted in the compact form.
TEST_F(ComponentsTest, AudioEntriesRefusedOrAcceptedByForm)
{
    const struct
    {
        const char* what;
        std::string text;
        bool json;
        bool compact;
    } cases[] = {
        {"resource type 1", entry("CCComAudio", "beep.wav", 1), false, false},
        {"empty path", entry("CCComAudio", "", 0), false, true},
        {"another class", entry("CCSound", "beep.wav", 0), false, true},
        {"no file data", R"({"__type":"e","classname":"CCComAudio","name":"","file":null})", false, false},
    };
    reader.prepare({cases[0].text, cases[1].text, cases[2].text, cases[3].text});
    for (const auto& c : cases)
    {
        EXPECT_EQ(reader.serialize(ComAudio::create(), c.text, Form::JSON), c.json) << "JSON: " << c.what;
        EXPECT_EQ(reader.serialize(ComAudio::create(), c.text, Form::COMPACT), c.compact) << "compact: " << c.what;
    }
    // A null data pointer is refused here as well.
    EXPECT_FALSE(ComAudio::create()->serialize(nullptr));
}

// Reads the same attribute entry in each form, then checks the lookups. A value set on the
// component wins; otherwise the value in attributes.json is used; otherwise the caller's default.
TEST_F(ComponentsTest, AttributesFallBackToTheirFile)
{
    // The attribute component's file data is member 3 of a compact entry.
    const std::string text = R"({"__type":"e","classname":"CCComAttribute","name":"stats",
        "fileData":{"path":"attributes.json","plistFile":"","resourceType":0}})";
    for (Form form : {Form::JSON, Form::COMPACT})
    {
        SCOPED_TRACE(nameOf(form));
        ComAttribute* attributes = ComAttribute::create();
        ASSERT_TRUE(reader.serialize(attributes, text, form));
        EXPECT_EQ(attributes->getName(), "stats");

        // The table is filled when it is declared, so these lookups run before any of the set
        // calls below.
        const struct
        {
            const char* what;
            int value;
            int expected;
        } ints[] = {
            {"in neither", attributes->getInt("mana", 5), 5},
            {"only in the file", attributes->getInt("hp", 5), 12},
            {"JSON null in the file", attributes->getInt("nothing", 5), 0},
        };
        // A JSON null in the file reads as 0 from getInt rather than the default 5. getString of
        // the same key falls back to "none".
        for (const auto& c : ints)
            EXPECT_EQ(c.value, c.expected) << c.what;
        EXPECT_FLOAT_EQ(attributes->getFloat("speed"), 2.5f);
        EXPECT_TRUE(attributes->getBool("alive"));
        EXPECT_EQ(attributes->getString("title"), "knight");
        EXPECT_EQ(attributes->getString("nothing", "none"), "none");

        // Sets go on top of the file. hp 40 hides the file's 12, and the float 1.5 stored under
        // mana reads back through getInt as 1.
        attributes->setInt("hp", 40);
        attributes->setString("title", "squire");
        attributes->setFloat("mana", 1.5f);
        EXPECT_EQ(attributes->getInt("hp", 5), 40) << "a set value comes before the file";
        EXPECT_EQ(attributes->getString("title"), "squire");
        EXPECT_EQ(attributes->getInt("mana", 5), 1) << "converted to the kind asked";
        attributes->setBool("mana", true);
        EXPECT_TRUE(attributes->getBool("mana"));
    }
    // Resource type 1 and a file not in the bundle are both refused.
    EXPECT_FALSE(reader.serialize(ComAttribute::create(), entry("CCComAttribute", "attributes.json", 1), Form::JSON));
    EXPECT_FALSE(reader.serialize(ComAttribute::create(), entry("CCComAttribute", "absent.json", 0), Form::JSON));
}

} // namespace
