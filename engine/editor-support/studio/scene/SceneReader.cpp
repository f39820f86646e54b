/*
 * Builds a node tree from a scene file and keeps the result retained as the reader's scene node. A
 * .json document is walked through DictionaryHelper and a compact .csb file through CocoLoader.
 * Each CCNode record becomes a node: its components are created through ObjectFactory and
 * serialized, a render component may supply the node itself, then properties and components are
 * applied and children are read recursively. A Load value carries the bounds of one walk, and
 * triggers are parsed from the same document after the tree is built.
 */
#include "editor-support/studio/scene/SceneReader.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "audio/SimpleAudioEngine.h"
#include "core/JsonParse.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "core/Utils.h"
#include "core/Vector.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/scene/ComAttribute.h"
#include "editor-support/studio/scene/ComAudio.h"
#include "editor-support/studio/scene/ComController.h"
#include "editor-support/studio/scene/ComRender.h"
#include "editor-support/studio/scene/SerializeData.h"
#include "editor-support/studio/scene/TriggerMng.h"
#include "platform/FileUtils.h"
#include "scene/Component.h"
#include "scene/Node.h"

using namespace tessera;

namespace studio {

namespace {

// Created by getInstance and deleted only by destroyInstance.
SceneReader* s_sharedReader = nullptr;

// Positions of the compact form's members.
constexpr int kClassName = 1;
// Member positions differ between the root record and nested game objects: the root has children
// at 11 and components at 15, nested objects have children at 12 and components at 13.
constexpr int kRootChildren = 11;
constexpr int kChildren = 12;
constexpr int kComponents = 13;
constexpr int kRootComponents = 15;

// True when the member at position at exists and carries the given name; at is checked against
// count before indexing.
bool named(CocoLoader* loader, stExpCocoNode* members, int count, int at, const char* name)
{
    return at < count && std::strcmp(members[at].GetName(loader), name) == 0;
}

} // namespace

// What one load carries through its walk: the file, the mode, and the bounds of the walk.
struct SceneReader::Load
{
    std::string fileName;
    AttachComponentType mode;
    CocoLoader* loader;
    // Game objects still allowed: a compact tree holds at most one per node record, a cycle more.
    size_t budget;
    // Each flag makes its limit log only once per load, however many objects it rejects.
    bool tooDeep = false;
    bool overBudget = false;

    // False (once logged) for a game object past the nesting limit or the budget.
    bool admit(int depth)
    {
        // Depth is checked before the budget, so an object past the nesting limit consumes no
        // budget.
        if (depth > kMaxNesting)
        {
            if (!tooDeep)
                log("tessera: SceneReader: %s nests deeper than %d", fileName.c_str(), kMaxNesting);
            tooDeep = true;
            return false;
        }
        if (budget == 0)
        {
            if (!overBudget)
                log("tessera: SceneReader: %s holds more game objects than records", fileName.c_str());
            overBudget = true;
            return false;
        }
        --budget;
        return true;
    }
};

SceneReader* SceneReader::getInstance()
{
    // If allocation fails, the pointer stays null, so callers may receive null and the next call
    // tries again.
    if (!s_sharedReader)
        s_sharedReader = new (std::nothrow) SceneReader();
    return s_sharedReader;
}

SceneReader* SceneReader::existingInstance() { return s_sharedReader; }

// Also tears down the DictionaryHelper and TriggerMng singletons and ends the audio engine.
// Deleting the reader releases the kept scene node through the destructor.
void SceneReader::destroyInstance()
{
    DictionaryHelper::destroyInstance();
    TriggerMng::destroyInstance();
    SimpleAudio::SimpleAudioEngine::end();
    delete s_sharedReader;
    s_sharedReader = nullptr;
}

// Registers the four component types under the names getComponentClassName returns, so
// createComponent can build them.
SceneReader::SceneReader()
{
    ObjectFactory* factory = ObjectFactory::getInstance();
    factory->registerType(ObjectFactory::TInfo("ComAttribute", &ComAttribute::createInstance));
    factory->registerType(ObjectFactory::TInfo("ComRender", &ComRender::createInstance));
    factory->registerType(ObjectFactory::TInfo("ComAudio", &ComAudio::createInstance));
    factory->registerType(ObjectFactory::TInfo("ComController", &ComController::createInstance));
}

SceneReader::~SceneReader() { keepSceneNode(nullptr); }

// Retaining before releasing keeps a call with the node already kept from freeing it; null drops
// the kept node.
void SceneReader::keepSceneNode(Node* node)
{
    if (node)
        node->retain();
    if (_node)
        _node->release();
    _node = node;
}

// Maps a component class name from the file to a factory type name; an unknown name gives an empty
// string and so no component.
std::string SceneReader::getComponentClassName(const std::string& name)
{
    if (name == "CCSprite" || name == "CCTMXTiledMap" || name == "CCParticleSystemQuad" || name == "CCArmature" ||
        name == "GUIComponent")
        return "ComRender";
    if (name == ComAudio::COMPONENT_NAME || name == "CCBackgroundAudio")
        return "ComAudio";
    if (name == ComController::COMPONENT_NAME)
        return "ComController";
    if (name == ComAttribute::COMPONENT_NAME)
        return "ComAttribute";
    if (name == "CCScene")
        return "Scene";
    return std::string();
}

Component* SceneReader::createComponent(const std::string& classname)
{
    const std::string name = getComponentClassName(classname);
    if (name.empty())
        return nullptr;
    // The factory result is cast to Component; a type that is not a Component yields null.
    return dynamic_cast<Component*>(ObjectFactory::getInstance()->createObject(name));
}

// Unlike ComRender::readJson, the name is resolved to a full path first.
bool SceneReader::readJson(const std::string& fileName, rapidjson::Document& doc)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string text = files->getStringFromFile(files->fullPathForFilename(fileName));
    return !json::parse(doc, text.c_str(), text.size(), fileName.c_str()).IsError();
}

Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachComponent)
{
    const std::string extension = FileUtils::getInstance()->getFileExtension(fileName);
    Load load{fileName, attachComponent, nullptr, 0};
    if (extension == ".json")
    {
        // The JSON branch drops the previous scene first, so a parse failure returns null.
        keepSceneNode(nullptr);
        rapidjson::Document doc;
        if (readJson(fileName, doc))
        {
            // JSON has no record count, so the budget is unlimited and only the nesting limit
            // applies.
            load.budget = static_cast<size_t>(-1);
            keepSceneNode(createObject(load, doc, nullptr, 0));
            TriggerMng::getInstance()->parse(doc);
        }
        return _node;
    }
    if (extension == ".csb")
    {
        FileUtils* files = FileUtils::getInstance();
        Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
        // These early returns do not clear the kept node, so a failed .csb load returns the scene
        // kept from an earlier load.
        if (data.isNull())
            return _node;
        CocoLoader loader;
        if (!loader.ReadCocoBinBuff(reinterpret_cast<const char*>(data.getBytes()),
                                    static_cast<size_t>(data.getSize())))
            return _node;
        stExpCocoNode* root = loader.GetRootNode();
        if (!root || root->GetType(&loader) != 3 || root->GetChildNum() < 1)
            return _node;
        load.loader = &loader;
        // The budget is the number of whole records in the body: a body the size of 40 records
        // admits at most 40 game objects.
        load.budget = loader.GetBodySize() / COCO_NODE_RECORD_SIZE;
        keepSceneNode(createRoot(load, root));
        return _node;
    }
    // Any other extension logs and returns null without touching the kept node.
    log("read file [%s] error!\n", fileName.c_str());
    return nullptr;
}

// The components of one game object while it is read: those to attach, in order, and the render
// component set aside.
struct SceneReader::Parts
{
    Vector<Component*> attach;
    Vector<ComRender*> render; // at most one: a later one replaces an earlier one

    // Render components are held aside so that placeObject can decide whether their node becomes
    // the game object; all others keep their file order.
    void take(Component* component)
    {
        if (auto* render = dynamic_cast<ComRender*>(component))
        {
            this->render.clear();
            this->render.pushBack(render);
        }
        else
        {
            attach.pushBack(component);
        }
    }
    ComRender* renderPart() const { return render.empty() ? nullptr : render.at(0); }
};

Node* SceneReader::placeObject(const Load& load, Parts& parts, Node* parent)
{
    ComRender* render = parts.renderPart();
    // Without a render component, or in ATTACH_TO_NEW_NODE mode, a fresh node is created and any
    // render component is attached to it like the others.
    if (!render || load.mode == AttachComponentType::ATTACH_TO_NEW_NODE)
    {
        Node* node = Node::create();
        if (render)
            parts.attach.pushBack(render);
        if (node)
            parent->addChild(node);
        return node;
    }
    Node* node = render->getNode();
    // Otherwise the render component's node is the game object, and the render component itself is
    // not attached. The extra retain keeps the node alive after setNode(nullptr) drops the
    // component's reference, until addChild holds one.
    node->retain();
    render->setNode(nullptr);
    parent->addChild(node);
    node->release();
    return node;
}

void SceneReader::readComponents(const Load& load, stExpCocoNode* list, Parts& parts)
{
    CocoLoader* loader = load.loader;
    stExpCocoNode* elements = list->GetChildArray(loader);
    for (int i = 0; i < list->GetChildNum(); ++i)
    {
        stExpCocoNode* members = elements[i].GetChildArray(loader);
        const int count = elements[i].GetChildNum();
        // An entry whose member at kClassName is not named classname is skipped without reaching
        // the selector.
        if (!named(loader, members, count, kClassName, "classname"))
            continue;
        Component* component = createComponent(members[kClassName].GetValue(loader));
        SerializeData data;
        data.cocoNode = members;
        data.cocoLoader = loader;
        data.cocoChildCount = count;
        // A component that fails to serialize is not kept, and the selector receives null for it
        // along with the record it was read from.
        if (component && component->serialize(&data))
            parts.take(component);
        else
            component = nullptr;
        if (_fnSelector)
            _fnSelector(component, &data);
    }
}

// The root does not pass through Load::admit, so it takes no budget and its children start at
// depth 1.
Node* SceneReader::createRoot(Load& load, stExpCocoNode* root)
{
    CocoLoader* loader = load.loader;
    stExpCocoNode* members = root->GetChildArray(loader);
    const int count = root->GetChildNum();
    Node* node = Node::create();
    if (!node)
        return nullptr;
    Parts parts;
    if (named(loader, members, count, kRootComponents, "components"))
        readComponents(load, &members[kRootComponents], parts);
    setPropertyFromJsonDict(loader, root, node);
    // The root never shows a render component.
    for (Component* component : parts.attach)
        node->addComponent(component);
    if (kRootChildren < count)
    {
        stExpCocoNode* children = members[kRootChildren].GetChildArray(loader);
        for (int i = 0; i < members[kRootChildren].GetChildNum(); ++i)
            createObject(load, &children[i], node, 1);
    }
    // Triggers are parsed from the root's members after the whole tree exists.
    TriggerMng::getInstance()->parse(loader, members, count);
    return node;
}

Node* SceneReader::createObject(Load& load, const rapidjson::Value& dict, Node* parent, int depth)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const char* className = json->getStringValue_json(dict, "classname");
    // Only CCNode records become game objects; anything else yields null, and its children are not
    // read.
    if (!className || std::strcmp(className, "CCNode") != 0)
        return nullptr;
    if (!load.admit(depth))
        return nullptr;

    // With no parent this is the root: a plain node is made here, and a render component read for
    // it is never attached.
    Node* node = parent ? nullptr : Node::create();
    if (!parent && !node)
        return nullptr;
    Parts parts;
    const int componentCount = json->getArrayCount_json(dict, "components");
    for (int i = 0; i < componentCount; ++i)
    {
        const rapidjson::Value& entry = json->getSubDictionary_json(dict, "components", i);
        // A missing entry stops the loop, so later components in the array are not read.
        if (!json->checkObjectExist_json(entry))
            break;
        const char* componentClass = json->getStringValue_json(entry, "classname");
        Component* component = createComponent(componentClass ? componentClass : "");
        if (component)
        {
            SerializeData data;
            data.jsonValue = &entry;
            if (component->serialize(&data))
                parts.take(component);
        }
        // In the JSON form the selector always gets null data, and gets null as the component only
        // when no factory type matched.
        if (_fnSelector)
            _fnSelector(component, nullptr);
    }

    if (parent)
    {
        node = placeObject(load, parts, parent);
        if (!node)
            return nullptr;
    }
    setPropertyFromJsonDict(dict, node);
    for (Component* component : parts.attach)
        node->addComponent(component);

    const int childCount = json->getArrayCount_json(dict, "gameobjects");
    for (int i = 0; i < childCount; ++i)
    {
        const rapidjson::Value& child = json->getSubDictionary_json(dict, "gameobjects", i);
        if (!json->checkObjectExist_json(child))
            break;
        createObject(load, child, node, depth + 1);
    }

    const rapidjson::Value& canvas = json->getSubDictionary_json(dict, "CanvasSize");
    // Only the JSON form reads a canvas size, from the integer fields _width and _height.
    if (json->checkObjectExist_json(canvas))
        node->setContentSize(Size(json->getIntValue_json(canvas, "_width"), json->getIntValue_json(canvas, "_height")));
    return node;
}

// Needs a non-null parent, because placeObject adds the node to it; the root record goes through
// createRoot instead.
Node* SceneReader::createObject(Load& load, stExpCocoNode* cocoNode, Node* parent, int depth)
{
    CocoLoader* loader = load.loader;
    stExpCocoNode* members = cocoNode->GetChildArray(loader);
    const int count = cocoNode->GetChildNum();
    // A record too short to have a class name is rejected before that member is read.
    if (kClassName >= count || std::strcmp(members[kClassName].GetValue(loader), "CCNode") != 0)
        return nullptr;
    if (!load.admit(depth))
        return nullptr;

    Parts parts;
    if (named(loader, members, count, kComponents, "components"))
        readComponents(load, &members[kComponents], parts);
    Node* node = placeObject(load, parts, parent);
    if (!node)
        return nullptr;
    setPropertyFromJsonDict(loader, cocoNode, node);
    for (Component* component : parts.attach)
        node->addComponent(component);
    if (kChildren < count)
    {
        stExpCocoNode* children = members[kChildren].GetChildArray(loader);
        for (int i = 0; i < members[kChildren].GetChildNum(); ++i)
            createObject(load, &children[i], node, depth + 1);
    }
    return node;
}

// Every property is set, so the node's earlier values do not survive. The defaults passed make a
// missing visible show the node, a missing objecttag give tag -1, and missing scales give 1.
void SceneReader::setPropertyFromJsonDict(const rapidjson::Value& dict, Node* node)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    node->setPosition(Vec2(json->getFloatValue_json(dict, "x"), json->getFloatValue_json(dict, "y")));
    node->setVisible(json->getIntValue_json(dict, "visible", 1) != 0);
    node->setTag(json->getIntValue_json(dict, "objecttag", -1));
    node->setLocalZOrder(json->getIntValue_json(dict, "zorder"));
    node->setScaleX(json->getFloatValue_json(dict, "scalex", 1.0f));
    node->setScaleY(json->getFloatValue_json(dict, "scaley", 1.0f));
    node->setRotation(json->getFloatValue_json(dict, "rotation"));
    const char* name = json->getStringValue_json(dict, "name");
    node->setName(name ? name : "");
}

void SceneReader::setPropertyFromJsonDict(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, Node* node)
{
    // Only keys present in the record are applied, in record order, and unknown keys are ignored,
    // so absent properties keep what the node already had.
    stExpCocoNode* members = cocoNode->GetChildArray(cocoLoader);
    for (int i = 0; i < cocoNode->GetChildNum(); ++i)
    {
        const char* key = members[i].GetName(cocoLoader);
        const char* value = members[i].GetValue(cocoLoader);
        if (std::strcmp(key, "x") == 0)
            node->setPositionX(static_cast<float>(utils::atof(value)));
        else if (std::strcmp(key, "y") == 0)
            node->setPositionY(static_cast<float>(utils::atof(value)));
        else if (std::strcmp(key, "visible") == 0)
            node->setVisible(std::atoi(value) != 0);
        else if (std::strcmp(key, "objecttag") == 0)
            node->setTag(std::atoi(value));
        else if (std::strcmp(key, "zorder") == 0)
            node->setLocalZOrder(std::atoi(value));
        else if (std::strcmp(key, "scalex") == 0)
            node->setScaleX(static_cast<float>(utils::atof(value)));
        else if (std::strcmp(key, "scaley") == 0)
            node->setScaleY(static_cast<float>(utils::atof(value)));
        else if (std::strcmp(key, "rotation") == 0)
            node->setRotation(static_cast<float>(utils::atof(value)));
        else if (std::strcmp(key, "name") == 0)
            node->setName(value);
    }
}

Node* SceneReader::getNodeByTag(int nTag)
{
    // Searches only the kept scene node and its descendants; the result is null when nothing is
    // kept or no tag matches.
    if (!_node)
        return nullptr;
    // Pre-order without recursion: trees may be deep.
    std::vector<Node*> pending{_node};
    while (!pending.empty())
    {
        Node* node = pending.back();
        pending.pop_back();
        if (node->getTag() == nTag)
            return node;
        const auto& children = node->getChildren();
        // Children are pushed last to first so the first child is popped next: with children A and
        // B, A and its subtree are searched before B.
        for (ssize_t i = children.size(); i-- > 0;)
            pending.push_back(children.at(i));
    }
    return nullptr;
}

} // namespace studio
