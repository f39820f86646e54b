/*
 * Loads scene files made by the studio editor, either binary flatbuffers or JSON, into node trees.
 * It is used through one lazily created instance. Binary data is checked in two passes, a schema
 * pass and then a walk where each node's reader checks its own options. Sprite sheets are
 * registered next, and only then are nodes built recursively by class name. A stack of files being
 * built keeps project nodes from embedding themselves or nesting without limit. A stack of widgets
 * that hold callbacks tracks _rootNode while building. A simulator path builds the flatbuffer from
 * an XML file first.
 */
#include "editor-support/studio/CSLoader.h"

#include <algorithm>
#include <new>

#include "core/Data.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "editor-support/studio/StudioTypes.h"
#include "editor-support/studio/WidgetCallBackHandlerProtocol.h"
#include "editor-support/studio/readers/ComAudioReader.h"
#include "editor-support/studio/readers/NodeReaderProtocol.h"
#include "editor-support/studio/readers/ProjectNodeReader.h"
#include "editor-support/studio/scene/ComAudio.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/timeline/Frame.h"
#include "platform/FileUtils.h"
#include "scene/SpriteFrameCache.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/Helper.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"
#include "ui/Widget.h"

namespace tessera {

namespace {

// The shared instance is created by getInstance and deleted by destroyInstance.
CSLoader* _sharedCSLoader = nullptr;

// Verifier limits: nesting of tables (a node level takes one, its options up to four more) and
// tables visited in all, which bounds files whose nodes share one subtree many times over.
constexpr flatbuffers::uoffset_t kMaxDepth = 64;
constexpr flatbuffers::uoffset_t kMaxTables = 1000000;

// Returns the text after the last dot, or the whole name when there is none: "ui/main.csb" gives
// "csb", and "main" gives "main".
std::string extensionOf(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// A missing string reads as empty, so name comparisons never touch a null pointer.
std::string stringOf(const flatbuffers::String* text) { return text ? text->str() : std::string(); }

// The options are stored as raw bytes, and their start is read as the table the matching reader
// expects; the result is null when a node has no options.
const flatbuffers::Table* optionsOf(const flatbuffers::NodeTree* nodetree)
{
    auto options = nodetree->options();
    return options ? reinterpret_cast<const flatbuffers::Table*>(options->data()) : nullptr;
}

// The reader name of a widget's class, tested from the most specific class down; the widget
// classes register their rows as they come.
struct WidgetReaderName
{
    bool (*is)(ui::Widget*);
    const char* readerName;
};

// The test uses a dynamic cast, so it also matches any subclass of T.
template <typename T> bool isA(ui::Widget* widget) { return dynamic_cast<T*>(widget) != nullptr; }

// The first row whose test passes wins, so a class placed after one of its bases would never be
// reached.
const WidgetReaderName kWidgetReaderNames[] = {
    {&isA<ui::TextAtlas>, "TextAtlasReader"},
    {&isA<ui::TextBMFont>, "TextBMFontReader"},
    {&isA<ui::Text>, "TextReader"},
    {&isA<ui::LoadingBar>, "LoadingBarReader"},
    {&isA<ui::TextField>, "TextFieldReader"},
    {&isA<ui::Button>, "ButtonReader"},
    {&isA<ui::CheckBox>, "CheckBoxReader"},
    {&isA<ui::ImageView>, "ImageViewReader"},
    {&isA<ui::Slider>, "SliderReader"},
    // A page view is a list view, and a list view a scroll view.
    {&isA<ui::PageView>, "PageViewReader"},
    {&isA<ui::ListView>, "ListViewReader"},
    {&isA<ui::ScrollView>, "ScrollViewReader"},
    {&isA<ui::Layout>, "LayoutReader"},
};

} // namespace

// Allocation uses nothrow, so this returns null if it fails, and init runs only on a new instance.
CSLoader* CSLoader::getInstance()
{
    if (!_sharedCSLoader)
    {
        _sharedCSLoader = new (std::nothrow) CSLoader();
        if (_sharedCSLoader)
            _sharedCSLoader->init();
    }
    return _sharedCSLoader;
}

// Unlike getInstance, this never creates the loader and may return null.
CSLoader* CSLoader::existingInstance() { return _sharedCSLoader; }

// The timeline cache is destroyed as well; a later getInstance builds a fresh loader.
void CSLoader::destroyInstance()
{
    delete _sharedCSLoader;
    _sharedCSLoader = nullptr;
    studio::timeline::ActionTimelineCache::destroyInstance();
}

CSLoader::CSLoader()
{
    // The readers' names, again: a factory made anew since start-up has them all the same.
    studio::registerStudioTypes(ObjectFactory::getInstance());
}

CSLoader::~CSLoader() = default;

// The extension match is case-sensitive and exact, so "csb" and "json" or "ExportJson" are loaded
// and anything else yields null.
Node* CSLoader::createNode(const std::string& filename)
{
    const std::string extension = extensionOf(filename);
    if (extension == "csb")
        return getInstance()->createNodeWithFlatBuffersFile(filename);
    if (extension == "json" || extension == "ExportJson")
        return getInstance()->createNodeFromJson(filename);
    return nullptr;
}

// With a callback, only binary files are loaded; JSON names yield null here.
Node* CSLoader::createNode(const std::string& filename, const ccNodeLoadCallback& callback)
{
    if (extensionOf(filename) == "csb")
        return getInstance()->createNodeWithFlatBuffersFile(filename, callback);
    return nullptr;
}

Node* CSLoader::createNode(const Data& data) { return createNode(data, nullptr); }

// "scene data" is the name that appears in log messages about this buffer.
Node* CSLoader::createNode(const Data& data, const ccNodeLoadCallback& callback)
{
    CSLoader* loader = getInstance();
    return loader ? loader->createNodeFromData(data, "scene data", callback) : nullptr;
}

Node* CSLoader::createNodeFromData(const Data& data, const std::string& name, const ccNodeLoadCallback& callback)
{
    // Empty or null data is rejected before the verifier sees it.
    if (data.isNull() || data.getSize() <= 0)
        return nullptr;
    if (!verifyBuffer(data.getBytes(), static_cast<size_t>(data.getSize()), name, false))
        return nullptr;

    auto csparsebinary = flatbuffers::GetCSParseBinary(data.getBytes());
    log("textureSize = %d", csparsebinary->textures() ? static_cast<int>(csparsebinary->textures()->size()) : 0);
    // Sprite sheets are added before building so that readers can find their frames by name.
    addSpriteSheets(data.getBytes());
    Node* node = nodeWithFlatBuffers(csparsebinary->nodeTree(), callback);
    // This ends the callback scope opened by the root, if the root handles widget callbacks.
    closeCallbackScope(node);
    return node;
}

studio::timeline::ActionTimeline* CSLoader::createTimeline(const std::string& filename)
{
    const std::string suffix = extensionOf(filename);
    if (suffix == "csb")
        return studio::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersFile(filename);
    if (suffix == "json" || suffix == "ExportJson")
        return studio::timeline::ActionTimelineCache::getInstance()->createActionFromJson(filename);
    return nullptr;
}

studio::timeline::ActionTimeline* CSLoader::createTimeline(const Data& data, const std::string& filename)
{
    const std::string suffix = extensionOf(filename);
    if (suffix == "csb")
    {
        // For binary data, the timeline cache is given its own copy of the bytes, and it is empty
        // when the input is null.
        Data copy;
        if (!data.isNull())
            copy.copy(data.getBytes(), data.getSize());
        return studio::timeline::ActionTimelineCache::getInstance()->createActionWithDataBuffer(copy, filename);
    }
    if (suffix == "json" || suffix == "ExportJson")
    {
        // The JSON text is taken as exactly getSize bytes, so no terminator is needed.
        const std::string content = data.isNull() ? std::string()
                                                  : std::string(reinterpret_cast<const char*>(data.getBytes()),
                                                                static_cast<size_t>(data.getSize()));
        return studio::timeline::ActionTimelineCache::getInstance()->createActionFromContent(filename, content);
    }
    return nullptr;
}

Node* CSLoader::createNodeWithVisibleSize(const std::string& filename)
{
    return createNodeWithVisibleSize(filename, nullptr);
}

// The loaded root is resized to the visible screen size, and then its layout is run so children
// that depend on the parent's size are placed.
Node* CSLoader::createNodeWithVisibleSize(const std::string& filename, const ccNodeLoadCallback& callback)
{
    Node* node = callback ? createNode(filename, callback) : createNode(filename);
    if (node)
    {
        node->setContentSize(Director::getInstance()->getVisibleSize());
        ui::Helper::doLayout(node);
    }
    return node;
}

Node* CSLoader::createNodeWithFlatBuffersFile(const std::string& filename)
{
    return createNodeWithFlatBuffersFile(filename, nullptr);
}

Node* CSLoader::createNodeWithFlatBuffersFile(const std::string& filename, const ccNodeLoadCallback& callback)
{
    Node* node = nodeWithFlatBuffersFile(filename, callback);
    closeCallbackScope(node);
    return node;
}

Node* CSLoader::nodeWithFlatBuffersFile(const std::string& fileName)
{
    return nodeWithFlatBuffersFile(fileName, nullptr);
}

Node* CSLoader::nodeWithFlatBuffersFile(const std::string& fileName, const ccNodeLoadCallback& callback)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    // An unresolved path reads nothing and falls into the same failed-read log as an empty file.
    Data data = fullPath.empty() ? Data() : files->getDataFromFile(fullPath);
    if (data.isNull() || data.getSize() <= 0)
    {
        log("CSLoader::nodeWithFlatBuffersFile - failed read file: %s", fileName.c_str());
        return nullptr;
    }
    return buildVerifiedFile(data, fullPath, callback);
}

Node* CSLoader::buildVerifiedFile(const Data& data, const std::string& name, const ccNodeLoadCallback& callback)
{
    if (!verifyBuffer(data.getBytes(), static_cast<size_t>(data.getSize()), name, false))
        return nullptr;
    addSpriteSheets(data.getBytes());
    // The file's full path stays on the stack while it builds, so any project node inside it that
    // names this file is left empty instead of recursing.
    _fileStack.push_back(name);
    Node* node = nodeWithFlatBuffers(flatbuffers::GetCSParseBinary(data.getBytes())->nodeTree(), callback);
    _fileStack.pop_back();
    return node;
}

Node* CSLoader::nodeWithFlatBuffers(const flatbuffers::NodeTree* nodetree)
{
    return nodeWithFlatBuffers(nodetree, nullptr);
}

// Children that yield no node are skipped with their whole subtree. The callback runs for every
// child that is built, whether or not attachChild kept it, and never for the node this call
// returns.
Node* CSLoader::nodeWithFlatBuffers(const flatbuffers::NodeTree* nodetree, const ccNodeLoadCallback& callback)
{
    if (!nodetree)
        return nullptr;

    Node* node = nullptr;
    const std::string classname = stringOf(nodetree->classname());
    if (classname == "ProjectNode")
    {
        node = buildProjectNode(nodetree, callback, false);
    }
    else if (classname == "SimpleAudio")
    {
        node = buildSimpleAudioNode(nodetree, false);
    }
    else
    {
        std::string readerClass;
        studio::NodeReaderProtocol* reader = readerFor(nodetree, false, &readerClass);
        if (reader)
            node = reader->createNodeWithFlatBuffers(optionsOf(nodetree));
        // Each widget that handles callbacks is pushed and becomes _rootNode, so widgets built
        // after it bind their callbacks to it.
        if (node && dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(node))
        {
            _callbackHandlers.pushBack(node);
            _rootNode = node;
        }
    }
    if (!node)
        return nullptr;

    if (auto children = nodetree->children())
    {
        for (auto subtree : *children)
        {
            Node* child = nodeWithFlatBuffers(subtree, callback);
            if (!child)
                continue;
            attachChild(node, child);
            if (callback)
                callback(child);
        }
    }
    return node;
}

// A project node embeds another scene file: it is built from that file, then given its own
// options, and then runs that file's timeline if one was made.
Node* CSLoader::buildProjectNode(const flatbuffers::NodeTree* nodetree, const ccNodeLoadCallback& callback,
                                 bool forSimulator)
{
    const flatbuffers::Table* data = optionsOf(nodetree);
    auto options = reinterpret_cast<const flatbuffers::ProjectNodeOptions*>(data);
    const std::string fileName = options ? stringOf(options->fileName()) : std::string();

    Node* node = nullptr;
    studio::timeline::ActionTimeline* action = nullptr;
    FileUtils* files = FileUtils::getInstance();
    if (!fileName.empty() && files->isFileExist(fileName))
    {
        const std::string fullPath = files->fullPathForFilename(fileName);
        // Paths are compared as full paths, so two spellings of one file still count as the same
        // file being built.
        const bool building = std::find(_fileStack.begin(), _fileStack.end(), fullPath) != _fileStack.end();
        if (building || _fileStack.size() >= MAX_NESTED_FILES)
        {
            log("CSLoader: project node file %s left empty: %s", fileName.c_str(),
                building ? "it is being built already" : "files nest deeper than 16");
        }
        else if (forSimulator)
        {
            node = createNodeWithFlatBuffersForSimulator(fileName);
            if (node)
                action = studio::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(
                    fileName);
        }
        else
        {
            // Building goes through createNodeFromData, so the embedded file is verified just like
            // a top-level one; the same bytes then feed the timeline.
            Data contents = files->getDataFromFile(fullPath);
            _fileStack.push_back(fullPath);
            node = createNodeFromData(contents, fileName, callback);
            _fileStack.pop_back();
            if (node)
                action = createTimeline(contents, fileName);
        }
    }
    // A missing file, or one that yields no node: an empty node in its place, without animation.
    if (!node)
        node = Node::create();
    // This step also runs on the empty replacement node, and the options passed may be null.
    if (auto reader = studio::ProjectNodeReader::getInstance())
        reader->setPropsWithFlatBuffers(node, data);
    // An action exists only when a file name was read, so options is non-null here.
    if (action)
    {
        // The sub-file shows its first frame, still, until someone plays it.
        action->setTimeSpeed(options->innerActionSpeed());
        node->runAction(action);
        action->gotoFrameAndPause(0);
    }
    return node;
}

// A plain node carrying the audio component of the options, under the name playable keyframes
// look for (on the XML road the component keeps the reader's name).
Node* CSLoader::buildSimpleAudioNode(const flatbuffers::NodeTree* nodetree, bool forSimulator)
{
    Node* node = Node::create();
    studio::ComAudioReader* reader = studio::ComAudioReader::getInstance();
    if (!node || !reader)
        return node;
    const flatbuffers::Table* data = optionsOf(nodetree);
    // Properties are set from the options only when the reader yields an audio component.
    if (studio::ComAudio* audio = reader->createComAudioWithFlatBuffers(data))
    {
        if (!forSimulator)
            audio->setName(studio::timeline::PlayableFrame::PLAYABLE_EXTENTION);
        node->addComponent(audio);
        reader->setPropsWithFlatBuffers(node, data);
    }
    return node;
}

// Page views take layouts as pages and list views widgets as items, dropping other children;
// every other node takes its child.
void CSLoader::attachChild(Node* node, Node* child) const
{
    // PageView is tested before ListView so that page views take pages and do not fall into the
    // list-view case.
    if (auto pageView = dynamic_cast<ui::PageView*>(node))
    {
        if (auto page = dynamic_cast<ui::Layout*>(child))
            pageView->addPage(page);
    }
    else if (auto listView = dynamic_cast<ui::ListView*>(node))
    {
        if (auto item = dynamic_cast<ui::Widget*>(child))
            listView->pushBackCustomItem(item);
    }
    else
        node->addChild(child);
}

void CSLoader::closeCallbackScope(Node* root)
{
    // Only a root that handles callbacks closes a scope, and it pops exactly one entry.
    if (!root || !dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(root) || _callbackHandlers.empty())
        return;
    _callbackHandlers.popBack();
    if (_callbackHandlers.empty())
    {
        _rootNode = nullptr;
        log("Call back handler container has been clear.");
    }
    else
    {
        // The previous handler becomes the root for callbacks bound after this point.
        _rootNode = _callbackHandlers.back();
        log("after pop back _rootNode name = %s", _rootNode->getName().c_str());
    }
}

Node* CSLoader::createNodeWithFlatBuffersForSimulator(const std::string& filename)
{
    auto serializer = studio::FlatBuffersSerialize::getInstance();
    // The serializer's simulator flag is set here and is not cleared by this method.
    serializer->_isSimulator = true;
    flatbuffers::FlatBufferBuilder* builder = serializer->createFlatBuffersWithXMLFileForSimulator(filename);
    if (!builder)
        return nullptr;

    Node* node = nullptr;
    const unsigned char* bytes = builder->GetBufferPointer();
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    // Building finishes before the builder is deleted below, because the node tree is read
    // straight from its buffer.
    if (verifyBuffer(bytes, builder->GetSize(), filename, true))
    {
        addSpriteSheets(bytes);
        _fileStack.push_back(fullPath);
        node = nodeWithFlatBuffersForSimulator(flatbuffers::GetCSParseBinary(bytes)->nodeTree());
        _fileStack.pop_back();
    }
    // The simulator path uses _rootNode only while building, and resets it whether or not a node
    // was built.
    _rootNode = nullptr;
    serializer->deleteFlatBufferBuilder(builder);
    return node;
}

Node* CSLoader::nodeWithFlatBuffersForSimulator(const flatbuffers::NodeTree* nodetree)
{
    if (!nodetree)
        return nullptr;

    Node* node = nullptr;
    const std::string classname = stringOf(nodetree->classname());
    if (classname == "ProjectNode")
    {
        node = buildProjectNode(nodetree, nullptr, true);
    }
    else if (classname == "SimpleAudio")
    {
        node = buildSimpleAudioNode(nodetree, true);
    }
    else
    {
        std::string readerClass;
        studio::NodeReaderProtocol* reader = readerFor(nodetree, true, &readerClass);
        if (reader)
            node = reader->createNodeWithFlatBuffers(optionsOf(nodetree));
    }
    if (!node)
        return nullptr;
    // Only the first node built with no root set becomes _rootNode; this path keeps no handler
    // stack and calls no callbacks.
    if (!_rootNode)
        _rootNode = node;

    if (auto children = nodetree->children())
    {
        for (auto subtree : *children)
        {
            if (Node* child = nodeWithFlatBuffersForSimulator(subtree))
                attachChild(node, child);
        }
    }
    return node;
}

// Project and audio nodes have fixed readers. Otherwise a custom class name replaces the class
// name, except for the simulator. The factory is then asked for getGUIClassName of that name plus
// "Reader", and the result is null if the object it makes is not a node reader.
studio::NodeReaderProtocol* CSLoader::readerFor(const flatbuffers::NodeTree* nodetree, bool forSimulator,
                                                std::string* classname) const
{
    *classname = stringOf(nodetree->classname());
    if (*classname == "ProjectNode")
        return studio::ProjectNodeReader::getInstance();
    if (*classname == "SimpleAudio")
        return studio::ComAudioReader::getInstance();
    const std::string customClassName = stringOf(nodetree->customClassName());
    // The reported class name becomes the custom one as well, so callers see the name that chose
    // the reader.
    if (!forSimulator && !customClassName.empty())
        *classname = customClassName;
    Ref* reader = ObjectFactory::getInstance()->createObject(getGUIClassName(*classname) + "Reader");
    return dynamic_cast<studio::NodeReaderProtocol*>(reader);
}

bool CSLoader::verifyNodeTree(flatbuffers::Verifier& verifier, const flatbuffers::NodeTree* nodetree,
                              bool forSimulator) const
{
    if (!nodetree)
        return true;
    std::string classname;
    studio::NodeReaderProtocol* reader = readerFor(nodetree, forSimulator, &classname);
    // Building asks readerFor the same way and drops such nodes, so the only nodes left unchecked
    // are ones that are never built.
    if (!reader)
        return true; // left out with its subtree
    if (!reader->verifyOptions(verifier, optionsOf(nodetree)))
        return false;
    if (auto children = nodetree->children())
    {
        for (auto subtree : *children)
        {
            if (!verifyNodeTree(verifier, subtree, forSimulator))
                return false;
        }
    }
    return true;
}

bool CSLoader::verifyBuffer(const unsigned char* bytes, size_t size, const std::string& name, bool forSimulator) const
{
    // Both passes share this verifier, so the table limit counts tables visited in the schema pass
    // and the reader pass together.
    flatbuffers::Verifier verifier(bytes, size, kMaxDepth, kMaxTables);
    // The schema pass bounds the depth of every node tree before the second pass walks it.
    const bool valid = flatbuffers::VerifyCSParseBinaryBuffer(verifier) &&
                       verifyNodeTree(verifier, flatbuffers::GetCSParseBinary(bytes)->nodeTree(), forSimulator);
    TS_RETURN_IF(!valid, false, "CSLoader: %s (%zu bytes) is no binary scene file its readers can read", name.c_str(),
                 size);
    return true;
}

void CSLoader::addSpriteSheets(const unsigned char* bytes) const
{
    auto textures = flatbuffers::GetCSParseBinary(bytes)->textures();
    if (!textures)
        return;
    // A null name in the list is passed to the cache as an empty string.
    for (auto texture : *textures)
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(stringOf(texture));
}

bool CSLoader::bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                            Node* handler)
{
    // An empty name fails without logging; every other failure is logged.
    if (callbackName.empty())
        return false;
    auto callbackHandler = dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(handler);
    // A match needs a sender and a handler that implements the callback protocol, and one of the
    // three types "Click", "Touch" or "Event", compared exactly.
    if (callbackHandler && sender)
    {
        if (callbackType == "Click")
        {
            if (auto callback = callbackHandler->findClickCallback(callbackName))
            {
                sender->addClickEventListener(callback);
                return true;
            }
        }
        else if (callbackType == "Touch")
        {
            if (auto callback = callbackHandler->findTouchCallback(callbackName))
            {
                sender->addTouchEventListener(callback);
                return true;
            }
        }
        else if (callbackType == "Event")
        {
            if (auto callback = callbackHandler->findEventCallback(callbackName))
            {
                sender->addCCSEventListener(callback);
                return true;
            }
        }
    }
    log("callBackName %s cannot be found", callbackName.c_str());
    return false;
}

std::string CSLoader::getGUIClassName(const std::string& name)
{
    return studio::FlatBuffersSerialize::getInstance()->getGUIClassName(name);
}

bool CSLoader::isWidget(const std::string& type)
{
    static const char* const widgets[] = {"Panel",      "Button",      "CheckBox",   "ImageView",  "TextAtlas",
                                          "LabelAtlas", "LabelBMFont", "TextBMFont", "Text",       "LoadingBar",
                                          "TextField",  "Slider",      "Layout",     "ScrollView", "ListView",
                                          "PageView",   "Widget",      "Label"};
    // Matching is exact and case-sensitive against the fixed list of built-in type names.
    return std::any_of(std::begin(widgets), std::end(widgets), [&](const char* name) { return type == name; });
}

bool CSLoader::isCustomWidget(const std::string& type)
{
    // The probe is autoreleased by its creator, or a shared object: nothing to free here.
    return dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(type)) != nullptr;
}

std::string CSLoader::getWidgetReaderClassName(ui::Widget* widget)
{
    // A null widget gives an empty name, and a widget that no row matches gives "WidgetReader".
    if (!widget)
        return std::string();
    for (const WidgetReaderName& row : kWidgetReaderNames)
    {
        if (row.is(widget))
            return row.readerName;
    }
    return "WidgetReader";
}

} // namespace tessera
