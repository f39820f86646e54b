#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/fwd.h>

#include "core/Vector.h"
#include "scene/Node.h"

namespace flatbuffers {
struct NodeTree;
class Verifier;
} // namespace flatbuffers

namespace studio {
class NodeReaderProtocol;
namespace timeline {
class ActionTimeline;
}
} // namespace studio

namespace tessera {

class Component;
class Data;
class Ref;

namespace ui {
class Widget;
}

// Turns a binary scene file (".csb") of the scene editor into a node tree: one reader per node,
// found by the node's class name in the object factory, nested scene files loaded in place of
// their project nodes. Every buffer is verified, as the readers will read it, before a node is
// made. A second road builds the same tree from the editor's XML document, a third from the
// editor's JSON node files (CSLoaderJson.cpp). Main thread only.
class CSLoader
{
public:
    typedef std::function<void(Ref*)> ccNodeLoadCallback;
    // Loaders of JSON node files: a node from its "options" object, a component from its object.
    typedef std::function<Node*(const rapidjson::Value&)> NodeCreateFunc;
    typedef std::function<Component*(const rapidjson::Value&)> ComponentCreateFunc;

    // Files nested inside one another through project nodes, at most.
    static constexpr size_t MAX_NESTED_FILES = 16;

    static CSLoader* getInstance();
    static void destroyInstance();
    // The shared loader when there is one; never creates it.
    static CSLoader* existingInstance();

    CSLoader();
    ~CSLoader();

    // By the extension after the last '.', with exact case: "csb" is a binary scene file, "json" and
    // "ExportJson" a JSON node file; anything else gives null. With a callback only "csb" is read.
    static Node* createNode(const std::string& filename);
    static Node* createNode(const std::string& filename, const ccNodeLoadCallback& callback);
    static Node* createNode(const Data& data);
    static Node* createNode(const Data& data, const ccNodeLoadCallback& callback);
    // createNode, then the node takes the visible size and its children's layout is refreshed.
    static Node* createNodeWithVisibleSize(const std::string& filename);
    static Node* createNodeWithVisibleSize(const std::string& filename, const ccNodeLoadCallback& callback);

    // The file's animation, by the extension test of createNode ("csb", "json" or "ExportJson";
    // anything else gives null): a new timeline for the caller to run on the file's tree.
    static studio::timeline::ActionTimeline* createTimeline(const std::string& filename);
    static studio::timeline::ActionTimeline* createTimeline(const Data& data, const std::string& filename);

    Node* createNodeWithFlatBuffersFile(const std::string& filename);
    Node* createNodeWithFlatBuffersFile(const std::string& filename, const ccNodeLoadCallback& callback);
    Node* nodeWithFlatBuffersFile(const std::string& fileName);
    Node* nodeWithFlatBuffersFile(const std::string& fileName, const ccNodeLoadCallback& callback);
    // Builds the subtree of a node tree of a buffer already verified.
    Node* nodeWithFlatBuffers(const flatbuffers::NodeTree* nodetree, const ccNodeLoadCallback& callback);
    Node* nodeWithFlatBuffers(const flatbuffers::NodeTree* nodetree);

    // The same tree from the editor's XML document, converted in memory.
    Node* createNodeWithFlatBuffersForSimulator(const std::string& filename);
    Node* nodeWithFlatBuffersForSimulator(const flatbuffers::NodeTree* nodetree);

    // JSON node files. Every node loader hands its node back with one reference of its own, which
    // loadNode gives up once the node is attached (or dropped); the root comes back autoreleased.
    void init();
    Node* createNodeFromJson(const std::string& filename);
    Node* loadNodeWithFile(const std::string& fileName);
    Node* loadNodeWithContent(const std::string& content);
    Node* loadNode(const rapidjson::Value& json);
    Component* loadComponent(const rapidjson::Value& json);
    void initNode(Node* node, const rapidjson::Value& json);
    Node* loadSimpleNode(const rapidjson::Value& json);
    Node* loadSubGraph(const rapidjson::Value& json);
    Node* loadSprite(const rapidjson::Value& json);
    Node* loadParticle(const rapidjson::Value& json);
    Node* loadTMXTiledMap(const rapidjson::Value& json);
    Node* loadWidget(const rapidjson::Value& json);
    Component* loadComAudio(const rapidjson::Value& json);

    bool bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                      Node* handler);

    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }
    void setJsonPath(const std::string& jsonPath) { _jsonPath = jsonPath; }
    std::string getJsonPath() const { return _jsonPath; }

    // Older editor class names to widget class names ("Panel" gives "Layout").
    static std::string getGUIClassName(const std::string& name);
    static bool isWidget(const std::string& type);
    // Whether the factory makes a widget under that name.
    static bool isCustomWidget(const std::string& type);
    // The reader name of the widget's most specific class; empty for null.
    static std::string getWidgetReaderClassName(ui::Widget* widget);

    // A binary scene file checked as it will be read: the schema, then every node's options as the
    // reader its class picks reads them. One log line naming `name` when the buffer is refused.
    bool verifyBuffer(const unsigned char* bytes, size_t size, const std::string& name, bool forSimulator) const;
    // One tree of a buffer the verifier checks, node by node as each reader reads its options;
    // also for readers whose options hold trees of their own.
    bool verifyNodeTree(flatbuffers::Verifier& verifier, const flatbuffers::NodeTree* nodetree,
                        bool forSimulator) const;

    // The innermost callback-handler node being loaded, or null.
    Node* getCallbackRoot() const { return _rootNode; }
    size_t getCallbackHandlerCount() const { return _callbackHandlers.size(); }

protected:
    // What builds a node of a tree: its reader (null: the subtree is left out) and the class name
    // that chose it.
    studio::NodeReaderProtocol* readerFor(const flatbuffers::NodeTree* nodetree, bool forSimulator,
                                          std::string* classname) const;
    void addSpriteSheets(const unsigned char* bytes) const;
    Node* buildProjectNode(const flatbuffers::NodeTree* nodetree, const ccNodeLoadCallback& callback,
                           bool forSimulator);
    Node* buildSimpleAudioNode(const flatbuffers::NodeTree* nodetree, bool forSimulator);
    Node* buildVerifiedFile(const Data& data, const std::string& name, const ccNodeLoadCallback& callback);
    // createNode (data, callback), naming the data `name` in its log line.
    Node* createNodeFromData(const Data& data, const std::string& name, const ccNodeLoadCallback& callback);
    void attachChild(Node* node, Node* child) const;
    void closeCallbackScope(Node* root);
    // Attaches a child of a JSON node file, with the older editors' position fix for widgets.
    void attachJsonChild(Node* node, Node* child) const;

    std::unordered_map<std::string, NodeCreateFunc> _funcs;
    std::unordered_map<std::string, ComponentCreateFunc> _componentFuncs;
    bool _recordJsonPath = true;
    std::string _jsonPath;
    std::string _monoTesseraVersion;
    Node* _rootNode = nullptr;
    Vector<Node*> _callbackHandlers;
    std::string _csBuildID = "2.1.0.0";
    // Full paths of the files being built, outermost first.
    std::vector<std::string> _fileStack;
};

} // namespace tessera
