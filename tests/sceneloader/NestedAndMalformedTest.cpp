/*
 * Tests how the scene loader follows project nodes into other scene files, and how it treats
 * malformed binary buffers. Fixture documents are converted into the bundle folder before loading.
 * Generated documents go through writeDocument and are then converted. A nested file's .csb
 * therefore has to exist before the file that embeds it is loaded. The cycle and depth tests read
 * the loader's log through captureLog to see which project node was left empty. MalformedBuffers
 * feeds raw bytes to CSLoader::createNode(Data) and expects a null node for each buffer that is
 * refused.
 */
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "sceneloader/LoaderTestSupport.h"

using namespace loader_test;

namespace {

// Builds a project-node element that embeds the document at path, always placed at (6, 7). An
// empty project node can then be told apart from a missing one, because it still keeps that
// position.
std::string projectNode(const std::string& name, const std::string& path)
{
    return "<AbstractNodeData Name=\"" + name +
           "\" InnerActionSpeed=\"2\" ctype=\"ProjectNodeObjectData\">"
           "<Position X=\"6\" Y=\"7\" /><FileData Path=\"" +
           path + "\" /></AbstractNodeData>";
}

// A single-node element whose name alone tells which document's children were built.
std::string marker(const std::string& name)
{
    return "<AbstractNodeData Name=\"" + name + "\" ctype=\"SingleNodeObjectData\" />";
}

TEST_F(LoaderTest, NestedFileLoadsUnderItsProjectNode)
{
    // The leaf and inner files are converted first, so that their .csb files are already in the
    // bundle when the outer file's project nodes are resolved.
    convert("project_leaf.csd");
    convert("project_inner.csd");
    Node* root = CSLoader::createNode(convert("project_outer.csd"));
    ASSERT_TRUE(root);
    Node* embedded = childNamed(root, "embedded");
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->getPosition(), Vec2(16, 24)) << "the project node's placement";
    EXPECT_TRUE(childNamed(embedded, "project_inner-marker"));
    // Both levels of project node are named embedded, so the leaf file's content hangs under an
    // embedded child of embedded.
    Node* leaf = childNamed(embedded, "embedded");
    ASSERT_TRUE(leaf);
    EXPECT_TRUE(childNamed(leaf, "project_leaf-marker"));

    // The same through the XML road, where project nodes name the documents.
    Node* simulated =
        CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(studioFixtures() + "project_outer.csd");
    ASSERT_TRUE(simulated);
    EXPECT_TRUE(childNamed(childNamed(childNamed(simulated, "embedded"), "embedded"), "project_leaf-marker"));
    // Once loading has finished, the loader is expected to hold no callback root.
    EXPECT_EQ(CSLoader::getInstance()->getCallbackRoot(), nullptr);
}

TEST_F(LoaderTest, MissingOrEmptySubFilesBecomeEmptyNodes)
{
    // A binary file that exists but holds no bytes at all.
    bundle.write("empty.csb", "");
    // A sub-file that exists and is read but yields no node: its root class has no reader.
    writeDocument("noroot.csd", "");
    std::string noroot = bundle.read("noroot.csd");
    // 18 is the length of GameNodeObjectData; the replacement renames the root's class while
    // keeping the rest of the document intact.
    noroot.replace(noroot.find("GameNodeObjectData"), 18, "MysteryObjectData");
    bundle.write("noroot.csd", noroot);
    convert(bundle.file("noroot.csd"));
    const std::string path =
        writeDocument("holder.csd", projectNode("missing", "gone.csd") + projectNode("empty", "empty.csd") +
                                        projectNode("noroot", "noroot.csd") + projectNode("unnamed", ""));
    // Four project nodes cover a missing file, an empty file, a file with no root node and an
    // empty path. Each must still appear, in this order, as a bare Node with no children at the
    // project node's position.
    Node* root = CSLoader::createNode(convert(path));
    ASSERT_TRUE(root);
    ASSERT_EQ(childNames(root), (std::vector<std::string>{"missing", "empty", "noroot", "unnamed"}));
    for (Node* child : root->getChildren())
    {
        // typeid on the dereferenced pointer compares dynamic types, so a subclass built by some
        // reader would fail here.
        EXPECT_EQ(typeid(*child), typeid(Node)) << child->getName();
        EXPECT_EQ(child->getChildrenCount(), 0) << child->getName();
        EXPECT_EQ(child->getPosition(), Vec2(6, 7)) << child->getName();
    }
}

TEST_F(LoaderTest, FilesThatEmbedThemselvesStop)
{
    // A embeds B, B embeds A.
    writeDocument("cycle_a.csd", marker("a") + projectNode("to-b", "cycle_b.csd"));
    writeDocument("cycle_b.csd", marker("b") + projectNode("to-a", "cycle_a.csd"));
    // cycle_b is converted first, so that cycle_b.csb exists when cycle_a.csb is later loaded and
    // follows its project node.
    convert(bundle.file("cycle_b.csd"));
    const std::string a = convert(bundle.file("cycle_a.csd"));
    Node* root = nullptr;
    std::string log = captureLog([&] { root = CSLoader::createNode(a); });
    ASSERT_TRUE(root);
    Node* toB = childNamed(root, "to-b");
    ASSERT_TRUE(toB);
    EXPECT_TRUE(childNamed(toB, "b"));
    Node* toA = childNamed(toB, "to-a");
    ASSERT_TRUE(toA);
    EXPECT_EQ(toA->getChildrenCount(), 0) << "the file being built is not built again";
    EXPECT_EQ(toA->getPosition(), Vec2(6, 7));
    // The log names the file that was skipped, cycle_a.csb, which is the one already under
    // construction.
    EXPECT_NE(log.find("CSLoader: project node file cycle_a.csb left empty"), std::string::npos) << log;

    // The same on the XML road.
    log = captureLog(
        [&] { root = CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(bundle.file("cycle_a.csd")); });
    ASSERT_TRUE(root);
    EXPECT_EQ(childNamed(childNamed(root, "to-b"), "to-a")->getChildrenCount(), 0);
    // On the XML road the same message names the .csd document instead of the binary one.
    EXPECT_NE(log.find("CSLoader: project node file cycle_a.csd left empty"), std::string::npos) << log;
}

TEST_F(LoaderTest, ChainsOfFilesStopAtSixteen)
{
    const int files = 20;
    // Documents are written from chain_19 down to chain_0. Each one links to the next through a
    // project node named next, and chain_19 links to nothing.
    for (int i = files - 1; i >= 0; --i)
    {
        const std::string next = i + 1 < files ? projectNode("next", "chain_" + std::to_string(i + 1) + ".csd") : "";
        writeDocument("chain_" + std::to_string(i) + ".csd", marker("level-" + std::to_string(i)) + next);
        convert(bundle.file("chain_" + std::to_string(i) + ".csd"));
    }
    Node* root = nullptr;
    const std::string log = captureLog([&] { root = CSLoader::createNode("chain_0.csb"); });
    ASSERT_TRUE(root);
    int depth = 0;
    Node* node = root;
    // Walks down while the expected level marker is present, stepping into each next project node.
    // With a limit of 16, levels 0 to 15 are found, and node ends at the project node that points
    // at chain_16.
    while (childNamed(node, "level-" + std::to_string(depth)))
    {
        ++depth;
        node = childNamed(node, "next");
    }
    EXPECT_EQ(depth, static_cast<int>(CSLoader::MAX_NESTED_FILES));
    ASSERT_TRUE(node) << "the project node past the limit stays, empty";
    EXPECT_EQ(node->getChildrenCount(), 0);
    EXPECT_NE(log.find("CSLoader: project node file chain_16.csb left empty"), std::string::npos) << log;
}

// Buffers every reader would read, cut, pointed outside or reshaped; each is refused whole.
class MalformedBuffers : public LoaderTest
{
protected:
    // Loads raw bytes as a scene and returns the node, or null. When log is given, it receives
    // what the loader logged during the call.
    Node* load(const std::string& bytes, std::string* log = nullptr)
    {
        Node* node = nullptr;
        const std::string text = captureLog([&] { node = CSLoader::createNode(dataOf(bytes)); });
        if (log)
            *log = text;
        return node;
    }
};

TEST_F(MalformedBuffers, TruncatedFilesAreRefusedAtEverySixteenthByte)
{
    const std::string bytes = bundle.read(convert("sprites.csd"));
    ASSERT_TRUE(load(bytes));
    // Every prefix whose length is a multiple of 16, starting from empty, must give null; the full
    // buffer loaded above is the control.
    for (size_t size = 0; size < bytes.size(); size += 16)
        EXPECT_EQ(load(bytes.substr(0, size)), nullptr) << size;
}

TEST_F(MalformedBuffers, OffsetsOutsideAndStringsWithoutTheirEnd)
{
    const std::string bytes = bundle.read(convert("tree.csd"));
    std::string log;
    std::string rootOutside = bytes;
    const uint32_t far = static_cast<uint32_t>(bytes.size() + 64);
    // The first four bytes of a FlatBuffer hold the root table's offset. Here they point 64 bytes
    // past the end, which must be refused with a scene data message.
    std::memcpy(&rootOutside[0], &far, 4);
    EXPECT_EQ(load(rootOutside, &log), nullptr);
    EXPECT_NE(log.find("CSLoader: scene data"), std::string::npos) << log;

    // Every string's closing zero overwritten, one at a time.
    int strings = 0;
    // Each hit is one string's characters; the byte right after them is that string's closing
    // zero, which is replaced here.
    for (size_t at = bytes.find("grandchild-1"); at != std::string::npos; at = bytes.find("grandchild-1", at + 1))
    {
        std::string open = bytes;
        open[at + std::strlen("grandchild-1")] = 'x';
        EXPECT_EQ(load(open), nullptr) << at;
        ++strings;
    }
    EXPECT_GE(strings, 1);

    // Every 32-bit word pointed far away, one at a time: refused or read within the buffer.
    for (size_t at = 4; at + 4 <= bytes.size(); at += 4)
    {
        std::string moved = bytes;
        const uint32_t outside = 0x7ffffff0u;
        std::memcpy(&moved[at], &outside, 4);
        load(moved);
    }
}

TEST_F(MalformedBuffers, OptionsTableFailingItsOwnReadersCheck)
{
    // A "Sprite" whose options are a plain node's table: slot 1 of a sprite's table is the file
    // reference, which here holds an action tag pointing far outside the buffer. The node reader
    // would accept the table; the sprite reader, which reads it, refuses the file.
    flatbuffers::FlatBufferBuilder builder;
    // widget.o is the raw offset, re-typed so that the WidgetOptions table stands where
    // OptionsData is expected.
    auto widget = flatbuffers::CreateWidgetOptions(builder, 0, 0x7ffffff0);
    auto options = flatbuffers::CreateOptions(builder, flatbuffers::Offset<flatbuffers::OptionsData>(widget.o));
    std::vector<flatbuffers::Offset<flatbuffers::NodeTree>> children = {
        flatbuffers::CreateNodeTreeDirect(builder, "Sprite", nullptr, options, "")};
    auto root = flatbuffers::CreateNodeTreeDirect(builder, "Node", &children);
    builder.Finish(flatbuffers::CreateCSParseBinaryDirect(builder, "", nullptr, nullptr, root));
    const std::string bytes = bytesOf(builder);
    EXPECT_EQ(load(bytes), nullptr);

    // The same table under "Node" is a plain node's, and reads.
    std::string asNode = bytes;
    const size_t at = asNode.find("Sprite");
    const uint32_t length = 4;
    // A FlatBuffers string has a 32-bit length before its characters. Setting that length to 4 and
    // the six bytes to Node plus two zeros keeps the buffer's size and every other offset
    // unchanged.
    std::memcpy(&asNode[at - 4], &length, 4);
    asNode.replace(at, 6, std::string("Node\0\0", 6));
    Node* loaded = load(asNode);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getChildrenCount(), 1);
}

TEST_F(MalformedBuffers, OneSubtreeSharedAMillionTimes)
{
    // Each level's two children are the same table: 2^20 nodes reachable from 21 tables.
    flatbuffers::FlatBufferBuilder builder;
    // The innermost leaf. Each loop turn adds one table whose child vector lists the previous
    // table twice, so twenty turns give a root reaching 2^20 leaves.
    auto level = flatbuffers::CreateNodeTreeDirect(builder, "Node");
    for (int i = 0; i < 20; ++i)
    {
        std::vector<flatbuffers::Offset<flatbuffers::NodeTree>> twice = {level, level};
        level = flatbuffers::CreateNodeTreeDirect(builder, "Node", &twice);
    }
    builder.Finish(flatbuffers::CreateCSParseBinaryDirect(builder, "", nullptr, nullptr, level));
    std::string log;
    // The whole buffer is refused rather than each shared copy being built, and the log reports no
    // binary scene file.
    EXPECT_EQ(load(bytesOf(builder), &log), nullptr);
    EXPECT_NE(log.find("no binary scene file"), std::string::npos) << log;
}

} // namespace
