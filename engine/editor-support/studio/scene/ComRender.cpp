/*
 * A component that holds one retained node and adds it as a child of its owner on add or enter,
 * provided the node has no parent yet. serialize reads a ComponentEntry, with file data at
 * position 4 in the compact form, and resolves the path and plist to full paths. It then builds
 * the node chosen by resource type and class name and hands it to setNode. An armature's name
 * comes from the first armature_data entry, read through DictionaryHelper for JSON files or
 * armatureNameOfCompactFile for compact ones.
 */
#include "editor-support/studio/scene/ComRender.h"

#include <cstring>
#include <new>

#include <rapidjson/document.h>

#include "core/JsonParse.h"
#include "core/Log.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/GUIReader.h"
#include "ui/Widget.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/scene/ComponentEntry.h"
#include "effects/ParticleSystemQuad.h"
#include "effects/TMXTiledMap.h"
#include "platform/FileUtils.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"

using namespace tessera;

namespace studio {

const std::string ComRender::COMPONENT_NAME = "CCComRender";
ObjectFactory::TInfo ComRender::Type("ComRender", &ComRender::createInstance);

namespace {

// This is a substring test, so an extension matches anywhere in a path, not only at its end.
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The name of the first armature of a compact armature file, or "" when it has none.
std::string armatureNameOfCompactFile(const std::string& filePath)
{
    // An unreadable file yields null data and so an empty name, which serialize treats as failure.
    Data data = FileUtils::getInstance()->getDataFromFile(filePath);
    if (data.isNull())
        return std::string();
    CocoLoader loader;
    if (!loader.ReadCocoBinBuff(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize())))
        return std::string();
    stExpCocoNode* root = loader.GetRootNode();
    // Only a root of type 3 is searched. The first member named armature_data decides the result,
    // even when it has no usable name.
    if (!root || root->GetType(&loader) != 3)
        return std::string();
    stExpCocoNode* members = root->GetChildArray(&loader);
    for (int i = 0; i < root->GetChildNum(); ++i)
    {
        if (std::strcmp(members[i].GetName(&loader), "armature_data") != 0)
            continue;
        if (members[i].GetChildNum() < 1)
            return std::string();
        // Only the first armature's fields are searched, for the first one named name.
        stExpCocoNode* first = members[i].GetChildArray(&loader);
        stExpCocoNode* fields = first[0].GetChildArray(&loader);
        for (int j = 0; j < first[0].GetChildNum(); ++j)
        {
            if (std::strcmp(fields[j].GetName(&loader), "name") == 0)
                return fields[j].GetValue(&loader);
        }
        return std::string();
    }
    return std::string();
}

} // namespace

ComRender::ComRender() { _name = COMPONENT_NAME; }

// The node is retained before it is stored; the destructor or setNode releases it, so the
// component owns one reference.
ComRender::ComRender(Node* node, const char* comName)
{
    if (node)
        node->retain();
    _render = node;
    _name = comName ? comName : "";
}

ComRender::~ComRender()
{
    if (_render)
        _render->release();
}

ComRender* ComRender::create() { return createWith(new (std::nothrow) ComRender()); }

ComRender* ComRender::create(Node* node, const char* comName)
{
    return createWith(new (std::nothrow) ComRender(node, comName));
}

Ref* ComRender::createInstance() { return create(); }

// Retaining the new node before releasing the old keeps setNode(_render) from freeing the node it
// is about to store; null clears the component.
void ComRender::setNode(Node* node)
{
    if (node)
        node->retain();
    if (_render)
        _render->release();
    _render = node;
}

// The parent test keeps repeated onAdd and onEnter calls from adding the node twice, and leaves a
// node already placed elsewhere where it is.
void ComRender::attachToOwner()
{
    if (_owner && _render && !_render->getParent())
        _owner->addChild(_render);
}

void ComRender::onEnter() { attachToOwner(); }

void ComRender::onAdd() { attachToOwner(); }

// An attached node stays with its owner: it has a parent, so the test that adds it never holds here.
void ComRender::onExit() {}

void ComRender::onRemove() {}

// Unlike SceneReader::readJson, fileName is used as given, without resolving a full path. The
// result is true only when the text parses.
bool ComRender::readJson(const std::string& fileName, rapidjson::Document& doc)
{
    const std::string text = FileUtils::getInstance()->getStringFromFile(fileName);
    return !json::parse(doc, text.c_str(), text.size(), fileName.c_str()).IsError();
}

bool ComRender::serialize(void* data)
{
    auto* record = static_cast<SerializeData*>(data);
    ComponentEntry entry;
    // An entry needs a class name, file data and at least one of path or plist; in the compact
    // form the file data is member 4.
    if (!entry.read(record, 4) || !entry.hasClassName || !entry.hasFileData || (!entry.hasPath && !entry.hasPlist))
        return false;
    // The component name falls back to the class name, so an unnamed CCSprite entry gets the name
    // CCSprite.
    setName(entry.name.empty() ? entry.className : entry.name);

    FileUtils* files = FileUtils::getInstance();
    const std::string filePath = entry.hasPath ? files->fullPathForFilename(entry.path) : std::string();
    const std::string plistPath = entry.hasPlist ? files->fullPathForFilename(entry.plist) : std::string();
    const std::string& className = entry.className;

    Node* node = nullptr;
    // Resource type 1 takes a sprite frame from a sheet. The plist path up to its first .plist
    // gives the image, so /res/ui/sheet.plist loads /res/ui/sheet.png, and filePath serves as the
    // frame name.
    if (entry.resourceType == 1)
    {
        const size_t sheet = plistPath.find(".plist");
        if (className != "CCSprite" || sheet == std::string::npos)
            return false;
        const std::string imagePath = plistPath.substr(0, sheet) + ".png";
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
        node = Sprite::createWithSpriteFrameName(filePath);
    }
    else if (entry.resourceType == 0)
    {
        if (className == "CCSprite" && (contains(filePath, ".png") || contains(filePath, ".pvr.ccz")))
            node = Sprite::create(filePath);
        else if (className == "CCTMXTiledMap" && contains(filePath, ".tmx"))
            node = TMXTiledMap::create(filePath);
        else if (className == "CCParticleSystemQuad" && contains(filePath, ".plist"))
        {
            node = ParticleSystemQuad::create(filePath);
            // The particle system is placed at the origin of its parent.
            if (node)
                node->setPosition(Vec2(0.0f, 0.0f));
        }
        else if (className == "CCArmature")
        {
            const std::string extension = files->getFileExtension(filePath);
            std::string armatureName;
            if (extension == ".json" || extension == ".exportjson")
            {
                rapidjson::Document doc;
                if (!readJson(filePath, doc))
                {
                    log("read json file[%s] error!\n", filePath.c_str());
                    return false;
                }
                // The first element of the armature_data array names the armature to create.
                const rapidjson::Value& first =
                    DictionaryHelper::getInstance()->getDictionaryFromArray_json(doc, "armature_data", 0);
                const char* name = DictionaryHelper::getInstance()->getStringValue_json(first, "name");
                if (!name)
                    return false;
                armatureName = name;
            }
            else if (extension == ".csb")
            {
                armatureName = armatureNameOfCompactFile(filePath);
                if (armatureName.empty())
                    return false;
            }
            else
            {
                return false;
            }
            // The file's data is registered before Armature::create is asked for armatureName. The
            // selected action, if any, starts playing at once.
            ArmatureDataManager::getInstance()->addArmatureFileInfo(filePath);
            Armature* armature = Armature::create(armatureName);
            // -1, -1: the movement's own blend duration and loop.
            if (armature && !entry.selectedAction.empty() && armature->getAnimation())
                armature->getAnimation()->play(entry.selectedAction, -1, -1);
            node = armature;
        }
        else if (className == "GUIComponent")
        {
            // UI files go through GUIReader, chosen by extension; any other extension fails.
            const std::string extension = files->getFileExtension(filePath);
            if (extension == ".json" || extension == ".exportjson")
                node = GUIReader::getInstance()->widgetFromJsonFile(filePath.c_str());
            else if (extension == ".csb")
                node = GUIReader::getInstance()->widgetFromBinaryFile(filePath.c_str());
            else
                return false;
        }
    }
    // A resource that did not load (missing image, frame or armature data) leaves the component empty.
    if (!node)
        return false;
    // setNode retains the node and releases any node set earlier.
    setNode(node);
    return true;
}

} // namespace studio
