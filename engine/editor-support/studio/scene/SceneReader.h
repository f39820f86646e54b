#pragma once

#include <functional>
#include <string>

#include <rapidjson/document.h>

namespace tessera {
class Component;
class Node;
class Ref;
} // namespace tessera

namespace studio {

class CocoLoader;
struct stExpCocoNode;

// Builds a node tree from an editor scene file (".json", or the compact ".csb"): one plain node per
// game object, its components made by class name and read from their entries, and hands the scene's
// triggers to TriggerMng.
class SceneReader
{
public:
    enum class AttachComponentType : int
    {
        // A render component is attached to a new empty node like any other component.
        ATTACH_TO_NEW_NODE,
        // The render component's own node becomes the game object's node.
        USE_RENDER_NODE,
    };

    // Game objects nested deeper than this are left out.
    static constexpr int kMaxNesting = 256;

    static SceneReader* getInstance();
    // The live reader, or null; never makes one.
    static SceneReader* existingInstance();
    static void destroyInstance();
    static const char* sceneReaderVersion() { return "1.0.0.0"; }

    virtual ~SceneReader();

    // The root (autoreleased; the reader also keeps it until the next load) or null.
    tessera::Node*
    createNodeWithSceneFile(const std::string& fileName,
                            AttachComponentType attachComponent = AttachComponentType::ATTACH_TO_NEW_NODE);
    // The last root, or the first node of its tree in pre-order with the tag; null without a scene.
    tessera::Node* getNodeByTag(int nTag);
    // Called once per component entry with the component (or null) and its record.
    void setTarget(const std::function<void(tessera::Ref* obj, void* doc)>& selector) { _fnSelector = selector; }
    AttachComponentType getAttachComponentType() const { return _attachComponentType; }

    static std::string getComponentClassName(const std::string& name);
    tessera::Component* createComponent(const std::string& classname);
    bool readJson(const std::string& fileName, rapidjson::Document& doc);

private:
    SceneReader();

    struct Load;
    struct Parts;
    tessera::Node* createObject(Load& load, const rapidjson::Value& dict, tessera::Node* parent, int depth);
    tessera::Node* createObject(Load& load, stExpCocoNode* cocoNode, tessera::Node* parent, int depth);
    tessera::Node* createRoot(Load& load, stExpCocoNode* root);
    tessera::Node* placeObject(const Load& load, Parts& parts, tessera::Node* parent);
    void readComponents(const Load& load, stExpCocoNode* list, Parts& parts);
    void setPropertyFromJsonDict(const rapidjson::Value& dict, tessera::Node* node);
    void setPropertyFromJsonDict(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, tessera::Node* node);
    // Holds the new root (or none), releasing the one before.
    void keepSceneNode(tessera::Node* node);

    std::function<void(tessera::Ref* obj, void* doc)> _fnSelector;
    tessera::Node* _node = nullptr;
    AttachComponentType _attachComponentType = AttachComponentType::ATTACH_TO_NEW_NODE;
};

} // namespace studio
