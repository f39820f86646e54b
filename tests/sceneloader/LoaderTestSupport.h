#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Data.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio/CSLoader.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "editor-support/studio/WidgetCallBackHandlerProtocol.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "platform/FileUtils.h"
#include "sprites/SpriteTestSupport.h"
#include "ui/Widget.h"

namespace loader_test {

using namespace tessera;
using namespace sprite_test;

inline std::string studioFixtures() { return std::string(TESSERA_FIXTURES_DIR) + "/studio/"; }

inline Data dataOf(const std::string& bytes)
{
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    return data;
}

inline std::string bytesOf(const flatbuffers::FlatBufferBuilder& builder)
{
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// A plain node a test reader makes, so the test can tell which reader built a node.
struct ProbeNode : Node
{
    static ProbeNode* create()
    {
        auto node = new ProbeNode();
        node->init();
        node->autorelease();
        return node;
    }
};

// A node that answers bindCallback's questions: a click callback under "onTap" only.
struct HandlerNode : Node, studio::WidgetCallBackHandlerProtocol
{
    static HandlerNode* create()
    {
        auto node = new HandlerNode();
        node->init();
        node->autorelease();
        return node;
    }
    ui::Widget::ccWidgetClickCallback findClickCallback(const std::string& name) override
    {
        if (name != "onTap")
            return nullptr;
        return [this](Ref*) { ++taps; };
    }
    int taps = 0;
};

// Readers registered by the tests under custom class names; both apply the common options
// through the node reader, from a table whose field 0 is the node's WidgetOptions.
template <typename NodeType> struct TestReader : Ref, studio::NodeReaderProtocol
{
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(const tinyxml2::XMLElement*,
                                                                         flatbuffers::FlatBufferBuilder*) override
    {
        return 0;
    }
    void setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* options) override
    {
        auto single = reinterpret_cast<const flatbuffers::SingleNodeOptions*>(options);
        studio::NodeReader::getInstance()->setPropsWithFlatBuffers(
            node, single ? reinterpret_cast<const flatbuffers::Table*>(single->nodeOptions()) : nullptr);
    }
    Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override
    {
        Node* node = NodeType::create();
        setPropsWithFlatBuffers(node, options);
        return node;
    }
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override
    {
        return !options || reinterpret_cast<const flatbuffers::SingleNodeOptions*>(options)->Verify(verifier);
    }
    static Ref* createInstance()
    {
        static TestReader reader;
        return &reader;
    }
};

inline void registerTestReaders()
{
    ObjectFactory::getInstance()->registerType(
        ObjectFactory::TInfo("ProbeReader", &TestReader<ProbeNode>::createInstance));
    ObjectFactory::getInstance()->registerType(
        ObjectFactory::TInfo("HandlerNodeReader", &TestReader<HandlerNode>::createInstance));
}

// A headless view, the 2D projection, empty sprite caches, the studio fixtures on the search path
// and a fresh loader around each test; scene documents are converted into the bundle folder.
class LoaderTest : public SpriteGLTest
{
protected:
    void SetUp() override
    {
        SpriteGLTest::SetUp();
        FileUtils::getInstance()->addSearchPath(studioFixtures());
        CSLoader::destroyInstance();
        registerTestReaders();
    }

    void TearDown() override
    {
        CSLoader::destroyInstance();
        SpriteGLTest::TearDown();
    }

    // Converts an XML document (a fixture name, or a path) into NAME.csb in the bundle; returns
    // the binary file's name.
    std::string convert(const std::string& document)
    {
        const std::string path = document.find('/') == std::string::npos ? studioFixtures() + document : document;
        auto serializer = studio::FlatBuffersSerialize::getInstance();
        flatbuffers::FlatBufferBuilder* builder = serializer->createFlatBuffersWithXMLFile(path);
        EXPECT_TRUE(builder) << path;
        if (!builder)
            return std::string();
        std::string name = path.substr(path.find_last_of('/') + 1);
        name = name.substr(0, name.find_last_of('.')) + ".csb";
        bundle.write(name, bytesOf(*builder));
        serializer->deleteFlatBufferBuilder(builder);
        return name;
    }

    // Writes an XML document of a root node and its children into the bundle.
    std::string writeDocument(const std::string& name, const std::string& children)
    {
        bundle.write(name, "<GameFile><PropertyGroup Name=\"t\" Version=\"1\" /><Content ctype=\"x\"><Content>"
                           "<ObjectData Name=\"" +
                               name + "\" ctype=\"GameNodeObjectData\"><Size X=\"64\" Y=\"48\" /><Children>" +
                               children + "</Children></ObjectData></Content></Content></GameFile>");
        return bundle.file(name);
    }

    static Node* childNamed(Node* parent, const std::string& name)
    {
        return parent ? parent->getChildByName(name) : nullptr;
    }
};

inline std::vector<std::string> childNames(Node* node)
{
    std::vector<std::string> names;
    for (Node* child : node->getChildren())
        names.push_back(child->getName());
    return names;
}

} // namespace loader_test
