// The JSON node files of the editor: a list of sprite sheets and a tree of node objects, each
// made by the loader its "classname" names from its "options".
#include <algorithm>
#include <cstdint>

#include <rapidjson/document.h>

#include "core/JsonParse.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio/CSLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/readers/WidgetReaderProtocol.h"
#include "editor-support/studio/scene/ComAudio.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/timeline/ActionTimelineData.h"
#include "effects/ParticleSystemQuad.h"
#include "effects/TMXTiledMap.h"
#include "platform/FileUtils.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

namespace tessera {

namespace {

// The calls below go through this shared helper's getters; initNode passes the defaults (1, 0.5f,
// 255) that missing members should read as.
studio::DictionaryHelper* dict() { return studio::DictionaryHelper::getInstance(); }

// A text member; a missing or null one is empty, never a null pointer handed on.
std::string textOf(const rapidjson::Value& json, const char* key)
{
    const char* text = dict()->getStringValue_json(json, key);
    return text ? text : std::string();
}

// The folder part of a name, with its last '/'; empty when there is none.
std::string folderOf(const std::string& name)
{
    // "ui/menu/main.json" gives "ui/menu/"; "main.json" gives empty, so the joined names stay as
    // written.
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Pairs a member name with the Node setter it feeds, so setAngles can start past a leading entry
// by index.
struct AngleKey
{
    const char* key;
    void (Node::*set)(float);
};
// "rotation" sets both rotation skews: those that follow it override it.
const AngleKey kAngles[] = {{"rotation", &Node::setRotation},
                            {"rotationSkewX", &Node::setRotationSkewX},
                            {"rotationSkewY", &Node::setRotationSkewY},
                            {"skewX", &Node::setSkewX},
                            {"skewY", &Node::setSkewY}};

// The angles of the object from kAngles[first] on, each only when it is not 0.
void setAngles(Node* node, const rapidjson::Value& json, size_t first)
{
    // The sizeof ratio counts the table's entries. first 1 skips "rotation" for widgets.
    for (size_t i = first; i < sizeof(kAngles) / sizeof(kAngles[0]); ++i)
    {
        const float value = dict()->getFloatValue_json(json, kAngles[i].key);
        // With "rotation" 30 and "rotationSkewX" 0, both skews stay at 30. A "rotationSkewY" of 10
        // then sets Y alone.
        if (value != 0)
            (node->*kAngles[i].set)(value);
    }
}

// The action tag by which the file's timelines find the node.
void setActionTag(Node* node, const rapidjson::Value& json)
{
    // Stored as the node's user object. Both initNode and loadWidget call this, so every node
    // built here carries one.
    node->setUserObject(studio::timeline::ActionTimelineData::create(dict()->getIntValue_json(json, "actionTag")));
}

// A loader's node with the reference the caller gives up once it has placed the node.
Node* handedOn(Node* node)
{
    // A null node passes through, so a failed create reaches loadNode as null and its subtree is
    // dropped.
    if (node)
        node->retain();
    return node;
}

} // namespace

// Fills the class-name tables that loadNode and loadComponent consult. emplace keeps an existing
// entry, so a second init leaves the first loaders. The lambdas hold this, so the tables serve
// only this loader.
void CSLoader::init()
{
    const std::pair<const char*, NodeCreateFunc> nodeLoaders[] = {
        {"Node", [this](const rapidjson::Value& json) { return loadSimpleNode(json); }},
        {"SubGraph", [this](const rapidjson::Value& json) { return loadSubGraph(json); }},
        {"Sprite", [this](const rapidjson::Value& json) { return loadSprite(json); }},
        {"Particle", [this](const rapidjson::Value& json) { return loadParticle(json); }},
        {"TMXTiledMap", [this](const rapidjson::Value& json) { return loadTMXTiledMap(json); }},
    };
    for (const auto& loader : nodeLoaders)
        _funcs.emplace(loader.first, loader.second);

    // Every name here, older ones such as "Panel" included, goes to loadWidget. It reads the class
    // name again from the options to pick the widget.
    static const char* const widgetClasses[] = {
        "LabelAtlas", "LabelBMFont", "Panel",  "Button", "CheckBox",   "ImageView", "TextAtlas", "TextBMFont", "Text",
        "LoadingBar", "TextField",   "Slider", "Layout", "ScrollView", "ListView",  "PageView",  "Widget",     "Label"};
    for (const char* name : widgetClasses)
        _funcs.emplace(name, [this](const rapidjson::Value& json) { return loadWidget(json); });

    _componentFuncs.emplace("ComAudio", [this](const rapidjson::Value& json) { return loadComAudio(json); });
}

Node* CSLoader::createNodeFromJson(const std::string& filename)
{
    // For "ui/a.json" the folder is "ui/". With recording off, sheet, sprite and image names are
    // used as written.
    _jsonPath = _recordJsonPath ? folderOf(filename) : std::string();
    // The widget readers resolve their file names against the same folder.
    if (studio::GUIReader* guiReader = studio::GUIReader::getInstance())
        guiReader->setFilePath(_jsonPath);
    return loadNodeWithFile(filename);
}

Node* CSLoader::loadNodeWithFile(const std::string& fileName)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string content = files->getStringFromFile(fileName);
    // On the open-file stack while its tree is built, so that a sub-graph cannot name it again.
    _fileStack.push_back(files->fullPathForFilename(fileName));
    Node* node = loadNodeWithContent(content);
    // Popped as soon as the tree is built, so only files on the path to the current node are
    // refused. Two sibling sub-graphs may name the same file.
    _fileStack.pop_back();
    // The text read once also loads the file's animation into the timeline cache under the file
    // name. This runs even when no tree was built.
    studio::timeline::ActionTimelineCache::getInstance()->loadAnimationActionWithContent(fileName, content);
    return node;
}

Node* CSLoader::loadNodeWithContent(const std::string& content)
{
    // Custom widgets reach the shared GUI reader, and sub-graphs keep it across their load.
    studio::GUIReader::LoadScope guiReaderInUse;
    rapidjson::Document document;
    const rapidjson::ParseResult parsed = json::parse(document, content.data(), content.size(), "JSON node file");
    if (parsed.IsError())
        log("GetParseError %d\n", static_cast<int>(parsed.Code()));

    // Read before any node is built, because attachJsonChild compares it with "3.x" for every
    // child. loadSubGraph restores it after a nested file.
    _monoTesseraVersion = textOf(document, "tesseraVersion");

    // Each sheet with its image; a sheet the file gives no image names its own.
    const int textureCount = dict()->getArrayCount_json(document, "textures");
    // "textures" and "texturesPng" are matched by index. Both names are joined under _jsonPath,
    // and an entry that is not text is skipped.
    for (int i = 0; i < textureCount; ++i)
    {
        const char* sheet = dict()->getStringValueFromArray_json(document, "textures", i);
        if (!sheet)
            continue;
        const char* image = dict()->getStringValueFromArray_json(document, "texturesPng", i);
        if (image)
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_jsonPath + sheet, _jsonPath + image);
        else
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_jsonPath + sheet);
    }

    // Sheets load before the tree, so loadSprite can find its frames in the cache.
    Node* root = loadNode(dict()->getSubDictionary_json(document, "nodeTree"));
    // loadNode returns the root carrying handedOn's extra reference. Children are held by their
    // parents instead.
    if (root)
        root->release(); // the autorelease pool's reference remains
    return root;
}

Node* CSLoader::loadNode(const rapidjson::Value& json)
{
    const std::string classname = textOf(json, "classname");
    auto loader = _funcs.find(classname);
    // A missing or unknown classname finds no loader. The node and its whole subtree are then left
    // out.
    Node* node = loader == _funcs.end() ? nullptr : loader->second(dict()->getSubDictionary_json(json, "options"));
    TS_RETURN_IF(!node, nullptr, "Not supported NodeType: %s", classname.c_str());

    // Components come from "options", children from the node object itself.
    const rapidjson::Value& options = dict()->getSubDictionary_json(json, "options");
    const int componentCount = dict()->getArrayCount_json(options, "components");
    for (int i = 0; i < componentCount; ++i)
    {
        // A component type with no loader is skipped; the rest are added in array order.
        if (Component* component = loadComponent(dict()->getDictionaryFromArray_json(options, "components", i)))
            node->addComponent(component);
    }

    const int childCount = dict()->getArrayCount_json(json, "children");
    for (int i = 0; i < childCount; ++i)
    {
        Node* child = loadNode(dict()->getDictionaryFromArray_json(json, "children", i));
        // A failed child is skipped and its siblings still load.
        if (!child)
            continue;
        attachJsonChild(node, child);
        // Once attached the parent holds the child, so dropping handedOn's reference leaves the
        // parent as owner.
        child->release();
    }
    return node;
}

void CSLoader::attachJsonChild(Node* node, Node* child) const
{
    auto parent = dynamic_cast<ui::Widget*>(node);
    auto widget = dynamic_cast<ui::Widget*>(child);
    // Files of the older editors place a widget's children from its anchor point, except in layouts
    // (page and list views among them, which place their pages and items themselves).
    if (_monoTesseraVersion != "3.x" && widget && parent && !dynamic_cast<ui::Layout*>(parent))
    {
        if (widget->getPositionType() == ui::Widget::PositionType::PERCENT)
        {
            // Both the percent and the point position are shifted, so the two stay in step.
            widget->setPositionPercent(widget->getPositionPercent() + parent->getAnchorPoint());
            widget->setPosition(widget->getPosition() + parent->getAnchorPointInPoints());
        }
        else
        {
            const Size& size = parent->getContentSize();
            const Vec2& anchor = parent->getAnchorPoint();
            // Parent 200x100 with anchor (0.5, 0.5): a child at (10, 10) moves to (110, 60).
            widget->setPosition(widget->getPosition() + Vec2(size.width * anchor.x, size.height * anchor.y));
        }
    }
    attachChild(node, child);
}

Component* CSLoader::loadComponent(const rapidjson::Value& json)
{
    // A missing "componentType" reads as empty and finds no loader, giving null.
    auto loader = _componentFuncs.find(textOf(json, "componentType"));
    return loader == _componentFuncs.end() ? nullptr : loader->second(json);
}

// Each property is applied only when the read value differs from the one compared against.
// Otherwise the node keeps what its create function gave it.
void CSLoader::initNode(Node* node, const rapidjson::Value& json)
{
    studio::DictionaryHelper* d = dict();
    const float x = d->getFloatValue_json(json, "x");
    const float y = d->getFloatValue_json(json, "y");
    // Only (0, 0) is skipped: x 0 with y 5 still sets (0, 5).
    if (x != 0 || y != 0)
        node->setPosition(Vec2(x, y));

    const float scaleX = d->getFloatValue_json(json, "scaleX", 1);
    if (scaleX != 1)
        node->setScaleX(scaleX);
    const float scaleY = d->getFloatValue_json(json, "scaleY", 1);
    if (scaleY != 1)
        node->setScaleY(scaleY);

    setAngles(node, json, 0);

    const Vec2 anchor(d->getFloatValue_json(json, "anchorPointX", 0.5f),
                      d->getFloatValue_json(json, "anchorPointY", 0.5f));
    if (anchor != Vec2(0.5f, 0.5f))
        node->setAnchorPoint(anchor);

    const float width = d->getFloatValue_json(json, "width");
    const float height = d->getFloatValue_json(json, "height");
    if (width != 0 || height != 0)
        node->setContentSize(Size(width, height));

    const int zOrder = d->getIntValue_json(json, "ZOrder");
    if (zOrder != 0)
        node->setLocalZOrder(zOrder);

    // Hidden only when the member reads false. A true never calls setVisible.
    if (!d->getBooleanValue_json(json, "visible"))
        node->setVisible(false);

    const auto opacity = static_cast<uint8_t>(d->getIntValue_json(json, "opacity", 255));
    // 255, the default for a missing member, leaves opacity untouched.
    if (opacity != 255)
        node->setOpacity(opacity);

    const Color3B color(static_cast<uint8_t>(d->getIntValue_json(json, "colorR", 255)),
                        static_cast<uint8_t>(d->getIntValue_json(json, "colorG", 255)),
                        static_cast<uint8_t>(d->getIntValue_json(json, "colorB", 255)));
    if (color != Color3B::WHITE)
        node->setColor(color);

    // The tag is always set, 0 included.
    node->setTag(d->getIntValue_json(json, "tag"));
    setActionTag(node, json);
}

Node* CSLoader::loadSimpleNode(const rapidjson::Value& json)
{
    Node* node = Node::create();
    if (node)
        initNode(node, json);
    return handedOn(node);
}

// A node that names another file and builds that file's tree in its place.
Node* CSLoader::loadSubGraph(const rapidjson::Value& json)
{
    const std::string fileName = textOf(json, "fileName");
    Node* node = nullptr;
    if (!fileName.empty())
    {
        // The sub-file sets the folder and editor version of its own names; ours come back after it.
        const std::string jsonPath = _jsonPath;
        const std::string version = _monoTesseraVersion;
        studio::GUIReader* guiReader = studio::GUIReader::getInstance();
        const std::string widgetPath = guiReader ? guiReader->getFilePath() : std::string();
        const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
        // A file that includes B, where B includes A again, finds A's full path on the stack and
        // is left empty. An empty full path never matches.
        const bool building =
            !fullPath.empty() && std::find(_fileStack.begin(), _fileStack.end(), fullPath) != _fileStack.end();
        if (building || _fileStack.size() >= MAX_NESTED_FILES)
            log("CSLoader: sub-graph file %s left empty: %s", fileName.c_str(),
                building ? "it is being built already" : "files nest deeper than 16");
        else
            node = createNode(fileName);
        // Restored whether or not the load ran, since a nested load rewrites the folder, version
        // and reader path.
        _jsonPath = jsonPath;
        _monoTesseraVersion = version;
        if (guiReader)
            guiReader->setFilePath(widgetPath);
    }
    // No file, or one that yields no node: an empty node in its place.
    if (!node)
        node = Node::create();
    // The sub-file's root takes this object's position, scale and the rest wherever those differ
    // from the compared values.
    if (node)
        initNode(node, json);
    return handedOn(node);
}

Node* CSLoader::loadSprite(const rapidjson::Value& json)
{
    Sprite* sprite = nullptr;
    const char* fileName = dict()->getStringValue_json(json, "fileName");
    if (fileName)
    {
        // A name is first looked up as a frame of the sheets loaded for this file, then as an
        // image file under _jsonPath.
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(fileName))
            sprite = Sprite::createWithSpriteFrame(frame);
        else
            sprite = Sprite::create(_jsonPath + fileName);
        if (!sprite)
        {
            // A sprite that fails to load still stands in, so its children keep a parent.
            sprite = Sprite::create();
            log("filePath is empty. Create a sprite with no texture");
        }
    }
    else
    {
        sprite = Sprite::create();
    }
    if (!sprite)
        return nullptr;
    initNode(sprite, json);
    // Flipping is only ever turned on here, never off.
    if (dict()->getBooleanValue_json(json, "flipX"))
        sprite->setFlippedX(true);
    if (dict()->getBooleanValue_json(json, "flipY"))
        sprite->setFlippedY(true);
    return handedOn(sprite);
}

Node* CSLoader::loadParticle(const rapidjson::Value& json)
{
    // A file that is missing or does not load leaves no system to place: the node is left out.
    const std::string plistFile = textOf(json, "plistFile");
    // The existence check uses the name as written, not joined under _jsonPath.
    if (plistFile.empty() || !FileUtils::getInstance()->isFileExist(plistFile))
        return nullptr;
    ParticleSystemQuad* particle = ParticleSystemQuad::create(plistFile);
    if (!particle)
        return nullptr;
    // The "particleNum" count replaces the one the plist gave.
    particle->setTotalParticles(dict()->getIntValue_json(json, "particleNum"));
    initNode(particle, json);
    return handedOn(particle);
}

Node* CSLoader::loadTMXTiledMap(const rapidjson::Value& json)
{
    const std::string tmxFile = textOf(json, "tmxFile");
    const std::string tmxString = textOf(json, "tmxString");
    const std::string resourcePath = textOf(json, "resourcePath");
    TMXTiledMap* map = nullptr;
    // A file name wins over inline XML. The XML needs its resource path, and neither gives null,
    // dropping the subtree.
    if (!tmxFile.empty())
        map = TMXTiledMap::create(tmxFile);
    else if (!tmxString.empty() && !resourcePath.empty())
        map = TMXTiledMap::createWithXML(tmxString, resourcePath);
    return handedOn(map);
}

Node* CSLoader::loadWidget(const rapidjson::Value& json)
{
    // Read from the options object, which is what loadNode passes in.
    const char* classname = dict()->getStringValue_json(json, "classname");
    if (!classname)
        return nullptr;
    // The tree reader of newer UI files applies the properties; it lives for this call only.
    studio::WidgetPropertiesReader0300 propertiesReader;

    ObjectFactory* factory = ObjectFactory::getInstance();
    ui::Widget* widget = nullptr;
    if (isWidget(classname))
    {
        const std::string guiClassName = getGUIClassName(classname);
        widget = dynamic_cast<ui::Widget*>(factory->createObject(guiClassName));
        // "Panel" maps to "Layout", so the reader sought is "LayoutReader". Without both objects
        // the widget keeps its default properties.
        auto reader = dynamic_cast<studio::WidgetReaderProtocol*>(factory->createObject(guiClassName + "Reader"));
        if (widget && reader)
            propertiesReader.setPropsForAllWidgetFromJsonDictionary(reader, widget, json);
    }
    else if (isCustomWidget(classname))
    {
        widget = dynamic_cast<ui::Widget*>(factory->createObject(classname));
        // The lambda captures widget and json by reference, so it applies them only while this
        // call runs.
        const bool applied = propertiesReader.setCustomWidgetProps(
            classname, widget,
            [&](studio::WidgetReaderProtocol* reader) {
                propertiesReader.setPropsForAllWidgetFromJsonDictionary(reader, widget, json);
            },
            dict()->getStringValue_json(json, "customProperty"));
        if (!applied)
            log("Widget or WidgetReader doesn't exists!!!  Please check your protocol buffers file.");
    }
    // A name neither table knows, or a factory that makes no widget, gives null and drops the
    // subtree.
    if (!widget)
        return nullptr;

    setAngles(widget, json, 1); // no "rotation": the widget reader has set it
    setActionTag(widget, json);
    // Widgets skip initNode; their reader has applied the common properties.
    return handedOn(widget);
}

Component* CSLoader::loadComAudio(const rapidjson::Value& json)
{
    studio::ComAudio* audio = studio::ComAudio::create();
    if (!audio)
        return nullptr;
    audio->setName(textOf(json, "componentName"));
    audio->setEnabled(dict()->getBooleanValue_json(json, "componentEnabled"));
    // The pointer from c_str is valid only for this call.
    audio->setFile(textOf(json, "comAudioFilePath").c_str());
    // The member name "comAudioloop" is matched as written.
    audio->setLoop(dict()->getBooleanValue_json(json, "comAudioloop"));
    return audio;
}

} // namespace tessera
