/*
 * Exercises CSLoader end to end: converting editor documents, loading their binary files, and the
 * class-name tables that choose a reader for each node. Most tests write or convert a document
 * through LoaderTest's helpers, load it with CSLoader::createNode and inspect the tree by child
 * names. Others build the binary tree by hand with flatbuffers to reach shapes the converter does
 * not write. Standard output is captured to check the loader's log lines, and the singleton
 * loader's callback-handler state is checked to be back where it started after a load.
 */
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/Director.h"
#include "editor-support/studio/ComExtensionData.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "sceneloader/LoaderTestSupport.h"
#include "ui/Boxes.h"
#include "ui/Layout.h"
#include "ui/LayoutComponent.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Text.h"
#include "ui/TextBMFont.h"

using namespace loader_test;

namespace {

// The loader picks its path by file extension, and the case of that extension matters. The same
// converted bytes saved as tree.CSB or tree.json, or named with no extension, load as null. A file
// that cannot be read logs its name, and an empty Data buffer is refused.
TEST_F(LoaderTest, ExtensionsAreCaseSensitiveAndUnreadableFilesLogged)
{
    const std::string tree = convert("tree.csd");
    ASSERT_TRUE(CSLoader::createNode(tree));
    bundle.write("tree.CSB", bundle.read(tree));
    bundle.write("tree.json", bundle.read(tree));
    EXPECT_EQ(CSLoader::createNode("tree.CSB"), nullptr);
    // The overload that takes a load callback refuses the .json name as well, so the callback does
    // not open another route.
    EXPECT_EQ(CSLoader::createNode("tree.json", [](Ref*) {}), nullptr);
    EXPECT_EQ(CSLoader::createNode("tree"), nullptr);

    Node* missing = nullptr;
    const std::string log = captureLog([&] { missing = CSLoader::createNode("gone.csb"); });
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(log.find("CSLoader::nodeWithFlatBuffersFile - failed read file: gone.csb"), std::string::npos) << log;
    EXPECT_EQ(CSLoader::createNode(Data()), nullptr);
}

// The simulator route converts a .csd document while loading. Both a missing document and a
// malformed one must give null and log the document's name. Afterwards the loader must hold no
// callback root, even though neither load got far.
TEST_F(LoaderTest, SimulatorRoadRefusesDocumentsItCannotConvert)
{
    // A truncated XML body that parses as nothing usable, so the conversion fails rather than the
    // file read.
    bundle.write("broken.csd", "<GameFile><Content");
    struct Case
    {
        std::string document;
        const char* logged;
    };
    // The first document is a bare name that does not exist; the second is a full bundle path to
    // the broken file. Each is paired with the text its log line must contain.
    const Case cases[] = {{"gone.csd", "gone.csd"}, {bundle.file("broken.csd"), "broken.csd"}};
    for (const Case& c : cases)
    {
        Node* node = nullptr;
        const std::string log =
            captureLog([&] { node = CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(c.document); });
        EXPECT_EQ(node, nullptr) << c.document;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    EXPECT_EQ(CSLoader::getInstance()->getCallbackRoot(), nullptr);
}

// Older editor names are mapped onto widget class names, and names missing from the table pass
// through unchanged. Lookup is case-sensitive: "panel" stays "panel".
TEST_F(LoaderTest, ClassNamesOfWidgetsAndTheirReaders)
{
    const std::pair<const char*, const char*> renamed[] = {
        {"Panel", "Layout"},         {"TextArea", "Text"},          {"TextButton", "Button"}, {"Label", "Text"},
        {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"}, {"panel", "panel"},       {"Sprite", "Sprite"}};
    for (const auto& r : renamed)
        EXPECT_EQ(CSLoader::getGUIClassName(r.first), r.second) << r.first;

    // isWidget accepts old names such as Panel, Label and LabelBMFont. It rejects TextButton,
    // lowercase "panel" and the empty string, so it does not go through the rename table above.
    for (const char* widget : {"Panel", "Label", "Widget", "PageView", "LabelBMFont", "TextField"})
        EXPECT_TRUE(CSLoader::isWidget(widget)) << widget;
    for (const char* other : {"Sprite", "Node", "panel", "TextButton", ""})
        EXPECT_FALSE(CSLoader::isWidget(other)) << other;

    // isCustomWidget needs both things: the factory can create the class, and what it creates is a
    // widget. SpriteReader fails the second test.
    EXPECT_TRUE(CSLoader::isCustomWidget("Layout"));
    EXPECT_FALSE(CSLoader::isCustomWidget("SpriteReader")) << "made by the factory, but no widget";
    EXPECT_FALSE(CSLoader::isCustomWidget("NoSuchClass"));

    // The reader name follows the widget's runtime class. An HBox still maps to LayoutReader, and
    // a null widget gives the empty string.
    const std::pair<ui::Widget*, const char*> readers[] = {
        {ui::Layout::create(), "LayoutReader"}, {ui::HBox::create(), "LayoutReader"},
        {ui::Text::create(), "TextReader"},     {ui::TextBMFont::create(), "TextBMFontReader"},
        {ui::Widget::create(), "WidgetReader"}, {nullptr, ""}};
    for (const auto& r : readers)
        EXPECT_EQ(CSLoader::getWidgetReaderClassName(r.first), r.second) << r.second;
    // A page view is a list view, which is a scroll view: the most specific class names the reader.
    const std::pair<ui::Widget*, const char*> views[] = {{ui::PageView::create(), "PageViewReader"},
                                                         {ui::ListView::create(), "ListViewReader"},
                                                         {ui::ScrollView::create(), "ScrollViewReader"}};
    for (const auto& v : views)
        EXPECT_EQ(CSLoader::getWidgetReaderClassName(v.first), v.second) << v.second;
}

// The callback runs for a child only after its whole subtree has loaded. That is why "second"
// comes after both of its grandchildren. The root itself is never passed to the callback.
TEST_F(LoaderTest, LoadCallbackSeesEveryChildAfterItsSubtreeNeverTheRoot)
{
    std::vector<std::string> seen;
    Node* root = CSLoader::createNode(convert("tree.csd"),
                                      [&](Ref* node) { seen.push_back(static_cast<Node*>(node)->getName()); });
    ASSERT_TRUE(root);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "grandchild-1", "grandchild-2", "second", "third"}));
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(childNames(childNamed(root, "second")), (std::vector<std::string>{"grandchild-1", "grandchild-2"}));
}

TEST_F(LoaderTest, CustomClassNamesPickTheirReader)
{
    // Every generated node gets the same 1 x 1 size and the position (3, 4), which is checked on
    // the probe below.
    const char* single = R"(<Size X="1" Y="1" /><Position X="3" Y="4" />)";
    // Builds one AbstractNodeData element, with an optional Children block only when children are
    // given. The result is nested text that writeDocument wraps into a full document.
    auto node = [&](const std::string& name, const std::string& attributes, const std::string& children = "") {
        return "<AbstractNodeData Name=\"" + name + "\" " + attributes + " ctype=\"SingleNodeObjectData\">" + single +
               (children.empty() ? "" : "<Children>" + children + "</Children>") + "</AbstractNodeData>";
    };
    // "Probe" has a registered reader and "Nobody" has none. "lost" sits under "Nobody" to show
    // that the whole subtree goes with it.
    const std::string path = writeDocument(
        "custom.csd", node("probe", "CustomClassName=\"Probe\"") +
                          node("nobody", "CustomClassName=\"Nobody\"", node("lost", "")) + node("plain", ""));
    Node* root = CSLoader::createNode(convert(path));
    ASSERT_TRUE(root);
    EXPECT_TRUE(dynamic_cast<ProbeNode*>(childNamed(root, "probe")));
    EXPECT_EQ(childNamed(root, "probe")->getPosition(), Vec2(3, 4));
    // No reader under the custom name: the node and its subtree are left out.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"probe", "plain"}));
    // With no custom class, the node is built by the plain node reader as an exact Node.
    EXPECT_EQ(typeid(*childNamed(root, "plain")), typeid(Node));
}

TEST_F(LoaderTest, PanelsGoToTheLayoutReaderUnlessACustomClassIsNamed)
{
    EXPECT_EQ(CSLoader::getGUIClassName("Panel"), "Layout");
    // Whatever reader the factory holds under "LayoutReader" builds both panels; the probe reader
    // stands in for it where there is none.
    ObjectFactory::getInstance()->registerType(
        ObjectFactory::TInfo("LayoutReader", &TestReader<ProbeNode>::createInstance));
    auto layoutReader =
        dynamic_cast<studio::NodeReaderProtocol*>(ObjectFactory::getInstance()->createObject("LayoutReader"));
    ASSERT_TRUE(layoutReader);
    Node* reference = layoutReader->createNodeWithFlatBuffers(nullptr);
    ASSERT_TRUE(reference);

    flatbuffers::FlatBufferBuilder builder;
    // Writes one NodeTree of class "Panel" whose widget options hold only a name, plus the given
    // custom class name. The empty string stands for none.
    auto panel = [&](const char* name, const char* customClassName) {
        auto nodeOptions = flatbuffers::CreateWidgetOptions(builder, builder.CreateString(name));
        auto options =
            flatbuffers::CreateOptions(builder, flatbuffers::Offset<flatbuffers::OptionsData>(
                                                    flatbuffers::CreateSingleNodeOptions(builder, nodeOptions).o));
        return flatbuffers::CreateNodeTreeDirect(builder, "Panel", nullptr, options, customClassName);
    };
    // "plain" has no custom class, and "self" names its own class. Both resolve through Panel →
    // Layout to LayoutReader, while "probe" must reach the probe reader.
    std::vector<flatbuffers::Offset<flatbuffers::NodeTree>> children = {panel("plain", ""), panel("self", "Panel"),
                                                                        panel("probe", "Probe")};
    auto root = flatbuffers::CreateNodeTreeDirect(builder, "Node", &children);
    // The empty strings and null lists give a file with no textures or other header data, only the
    // hand-built tree.
    builder.Finish(flatbuffers::CreateCSParseBinaryDirect(builder, "", nullptr, nullptr, root));
    Node* loaded = CSLoader::createNode(dataOf(bytesOf(builder)));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->getChildrenCount(), 3);
    EXPECT_EQ(typeid(*loaded->getChildren().at(0)), typeid(*reference));
    EXPECT_EQ(typeid(*loaded->getChildren().at(1)), typeid(*reference));
    EXPECT_TRUE(dynamic_cast<ProbeNode*>(loaded->getChildren().at(2)));
}

TEST_F(LoaderTest, NodeWithoutOptionsIsABareNodeOfItsReader)
{
    // Tab items and classes the converter had no reader for carry no options at all.
    flatbuffers::FlatBufferBuilder builder;
    // None of these nodes has an options table. Sprite must still give a Sprite, ProjectNode a
    // plain Node, and "Unknown" must be dropped, which leaves three children.
    std::vector<flatbuffers::Offset<flatbuffers::NodeTree>> children = {
        flatbuffers::CreateNodeTreeDirect(builder, "Node"), flatbuffers::CreateNodeTreeDirect(builder, "Sprite"),
        flatbuffers::CreateNodeTreeDirect(builder, "ProjectNode"),
        flatbuffers::CreateNodeTreeDirect(builder, "Unknown")};
    auto root = flatbuffers::CreateNodeTreeDirect(builder, "Node", &children);
    builder.Finish(flatbuffers::CreateCSParseBinaryDirect(builder, "", nullptr, nullptr, root));
    Node* loaded = CSLoader::createNode(dataOf(bytesOf(builder)));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->getChildrenCount(), 3);
    EXPECT_EQ(typeid(*loaded->getChildren().at(0)), typeid(Node));
    EXPECT_TRUE(dynamic_cast<Sprite*>(loaded->getChildren().at(1)));
    EXPECT_EQ(typeid(*loaded->getChildren().at(2)), typeid(Node));
    // With no options there is nothing for the extension data component to hold, so no node gets
    // one.
    for (Node* child : loaded->getChildren())
        EXPECT_EQ(child->getComponent(studio::ComExtensionData::COMPONENT_NAME), nullptr);
}

// A widget whose click listener the test can call.
struct ClickableWidget : ui::Widget
{
    // init runs before autorelease so the widget is fully set up before the pool owns it. The pool
    // clear in TearDown then releases it.
    static ClickableWidget* create()
    {
        auto widget = new ClickableWidget();
        widget->init();
        widget->autorelease();
        return widget;
    }
    // Runs the listener that bindCallback stored. With nothing bound it does nothing, which lets
    // the test click before binding.
    void click()
    {
        if (_clickEventListener)
            _clickEventListener(this);
    }
};

// Binding succeeds only when three things hold: the callback type is exactly "Click", the handler
// knows the callback name, and the handler is a HandlerNode. A plain Node or a lowercase "click"
// fails with a log line. An empty name fails silently.
TEST_F(LoaderTest, BindCallbackFindsClickHandlersByExactType)
{
    HandlerNode* handler = HandlerNode::create();
    ClickableWidget* sender = ClickableWidget::create();
    CSLoader* loader = CSLoader::getInstance();

    std::string log = captureLog([&] { EXPECT_FALSE(loader->bindCallback("onTap", "click", sender, handler)); });
    EXPECT_NE(log.find("callBackName onTap cannot be found"), std::string::npos) << log;
    log = captureLog([&] { EXPECT_FALSE(loader->bindCallback("other", "Click", sender, handler)); });
    EXPECT_NE(log.find("callBackName other cannot be found"), std::string::npos) << log;
    log = captureLog([&] { EXPECT_FALSE(loader->bindCallback("onTap", "Click", sender, Node::create())); });
    EXPECT_NE(log.find("callBackName onTap cannot be found"), std::string::npos) << log;
    log = captureLog([&] { EXPECT_FALSE(loader->bindCallback("", "Click", sender, handler)); });
    EXPECT_EQ(log, "");

    // A click before binding must not reach the handler, so the count shows that only the
    // successful bind attached the listener.
    sender->click();
    EXPECT_EQ(handler->taps, 0);
    EXPECT_TRUE(loader->bindCallback("onTap", "Click", sender, handler));
    sender->click();
    EXPECT_EQ(handler->taps, 1);
}

TEST_F(LoaderTest, HandlerStackIsBackToItsSizeAfterANestedFile)
{
    const char* placement = R"(<Size X="1" Y="1" />)";
    writeDocument("handler_inner.csd",
                  std::string("<AbstractNodeData Name=\"inner-child\" ctype=\"SingleNodeObjectData\">") + placement +
                      "</AbstractNodeData>");
    // The inner file's root is a handler node too.
    std::string inner = bundle.read("handler_inner.csd");
    // The root that writeDocument produces carries ctype="GameNodeObjectData", which is 26
    // characters. Replacing exactly that span turns the root into a SingleNodeObjectData with the
    // HandlerNode custom class.
    inner.replace(inner.find("ctype=\"GameNodeObjectData\""), 26,
                  "ctype=\"SingleNodeObjectData\" CustomClassName=\"HandlerNode\"");
    bundle.write("handler_inner.csd", inner);
    // The inner document is converted in its own right, so the nested file has a binary form when
    // the outer one loads.
    convert(bundle.file("handler_inner.csd"));

    // "nested" is a ProjectNodeObjectData node that pulls in the inner file as its subtree.
    writeDocument("handler_outer.csd",
                  std::string("<AbstractNodeData Name=\"nested\" ctype=\"ProjectNodeObjectData\">") + placement +
                      "<FileData Path=\"handler_inner.csd\" /></AbstractNodeData>");
    std::string outer = bundle.read("handler_outer.csd");
    outer.replace(outer.find("ctype=\"GameNodeObjectData\""), 26,
                  "ctype=\"SingleNodeObjectData\" CustomClassName=\"HandlerNode\"");
    bundle.write("handler_outer.csd", outer);
    const std::string file = convert(bundle.file("handler_outer.csd"));

    CSLoader* loader = CSLoader::getInstance();
    // The handler count is read before loading, so the check below holds whatever earlier tests
    // left behind.
    const size_t before = loader->getCallbackHandlerCount();
    Node* root = nullptr;
    const std::string log = captureLog([&] { root = CSLoader::createNode(file); });
    ASSERT_TRUE(dynamic_cast<HandlerNode*>(root));
    EXPECT_EQ(root->getName(), "handler_outer.csd");
    ASSERT_TRUE(dynamic_cast<HandlerNode*>(childNamed(root, "nested")));
    EXPECT_TRUE(childNamed(childNamed(root, "nested"), "inner-child"));
    // Each file's root is pushed as a callback handler while that file loads, and the check
    // expects it to be popped afterwards. The nested load must pop its own root, leaving the count
    // unchanged and no callback root set.
    EXPECT_EQ(loader->getCallbackHandlerCount(), before);
    EXPECT_EQ(loader->getCallbackRoot(), nullptr);
    const size_t popped = log.find("after pop back _rootNode name = handler_outer.csd");
    const size_t cleared = log.find("Call back handler container has been clear.");
    EXPECT_NE(popped, std::string::npos) << log;
    EXPECT_NE(cleared, std::string::npos) << log;
    // The log must show the outer root being popped before the handler container is cleared.
    EXPECT_LT(popped, cleared) << log;
}

TEST_F(LoaderTest, VisibleSizeAndTheChildrensLayout)
{
    // "pinned" is 10 wide with anchor (0, 0) and sits 4 from the right edge.
    const std::string path =
        writeDocument("visible.csd", R"(<AbstractNodeData Name="pinned" HorizontalEdge="RightEdge" RightMargin="4"
            ctype="SingleNodeObjectData"><Size X="10" Y="10" /><AnchorPoint ScaleX="0" ScaleY="0" /></AbstractNodeData>)");
    // Loading with the visible size stretches the root to the view and then lays out its children
    // against that size. For example, a 64-wide visible area puts "pinned" at 64 - 4 - 10 = 50.
    Node* root = CSLoader::createNodeWithVisibleSize(convert(path));
    ASSERT_TRUE(root);
    const Size visible = Director::getInstance()->getVisibleSize();
    EXPECT_EQ(root->getContentSize().width, visible.width);
    EXPECT_EQ(root->getContentSize().height, visible.height);
    EXPECT_FLOAT_EQ(childNamed(root, "pinned")->getPositionX(), visible.width - 4 - 10);

    std::vector<std::string> seen;
    // The callback overload also reports the single child, and only once.
    EXPECT_TRUE(CSLoader::createNodeWithVisibleSize(convert(path), [&](Ref*) { seen.push_back("child"); }));
    EXPECT_EQ(seen.size(), 1u);
    // The uppercase extension is refused on this path as well.
    EXPECT_EQ(CSLoader::createNodeWithVisibleSize("visible.CSB"), nullptr);
}

// One plain node from a hand-built options table, through the whole loader.
Node* loadOneNode(
    const std::function<flatbuffers::Offset<flatbuffers::WidgetOptions>(flatbuffers::FlatBufferBuilder&)>& options)
{
    // Builds a one-child tree whose root is a plain Node. The child's widget options come from the
    // given function, wrapped in an Options table.
    flatbuffers::FlatBufferBuilder builder;
    // Flatbuffers leaves out fields equal to their defaults unless defaults are forced. Forcing
    // them here makes the "stored" case really write visibleForFrame true and alpha 255.
    builder.ForceDefaults(true);
    auto data = options(builder);
    auto holder = flatbuffers::CreateOptions(builder, flatbuffers::Offset<flatbuffers::OptionsData>(data.o));
    std::vector<flatbuffers::Offset<flatbuffers::NodeTree>> children = {
        flatbuffers::CreateNodeTreeDirect(builder, "Node", nullptr, holder, "")};
    auto root = flatbuffers::CreateNodeTreeDirect(builder, "Node", &children);
    // Empty lists, not absent ones, so the header's list fields exist but hold nothing.
    std::vector<flatbuffers::Offset<flatbuffers::String>> none;
    builder.Finish(flatbuffers::CreateCSParseBinaryDirect(builder, "", &none, &none, root));
    Node* loaded = CSLoader::createNode(dataOf(bytesOf(builder)));
    // Gives null unless the load produced exactly one child, so a dropped node fails the caller's
    // ASSERT.
    return loaded && loaded->getChildrenCount() == 1 ? loaded->getChildren().at(0) : nullptr;
}

TEST_F(LoaderTest, WidgetOptionsAsStoredInTheFile)
{
    // Absent visibility and alpha: a visible, opaque node.
    Node* absent = loadOneNode([](flatbuffers::FlatBufferBuilder& b) {
        flatbuffers::WidgetOptionsBuilder options(b);
        return options.Finish();
    });
    ASSERT_TRUE(absent);
    EXPECT_TRUE(absent->isVisible());
    EXPECT_EQ(absent->getOpacity(), 255);

    // The same stored explicitly; colour bytes 10, 20, 30, 40 are alpha 10 and red, green, blue.
    Node* stored = loadOneNode([](flatbuffers::FlatBufferBuilder& b) {
        const flatbuffers::Color color(10, 20, 30, 40);
        auto name = b.CreateString("stored");
        flatbuffers::WidgetOptionsBuilder options(b);
        options.add_name(name);
        options.add_visibleForFrame(true);
        options.add_alpha(255);
        options.add_cColor(&color);
        return options.Finish();
    });
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isVisible());
    EXPECT_EQ(stored->getOpacity(), 255); // a plain node takes only the colour from the struct
    EXPECT_EQ(stored->getColor(), Color3B(20, 30, 40));
    EXPECT_EQ(stored->getComponent(ui::LayoutComponent::COMPONENT_NAME), nullptr); // no layout table

    // A layout table with no edge names set. Its horizontal edge must read as None, while the
    // percent-X flag it carries must still be applied.
    Node* edgeless = loadOneNode([](flatbuffers::FlatBufferBuilder& b) {
        auto layout = flatbuffers::CreateLayoutComponentTableDirect(b, true, false, 0.5f, 0, false, false, 0, 0, false,
                                                                    false, "", "");
        flatbuffers::WidgetOptionsBuilder options(b);
        options.add_layoutComponent(layout);
        return options.Finish();
    });
    ASSERT_TRUE(edgeless);
    auto layout = dynamic_cast<ui::LayoutComponent*>(edgeless->getComponent(ui::LayoutComponent::COMPONENT_NAME));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->getHorizontalEdge(), ui::LayoutComponent::HorizontalEdge::None);
    EXPECT_TRUE(layout->isPositionPercentXEnabled());
}

// The cache is checked before any sheet-naming file loads, so the frame comes only from
// sprites.csd. Reversing the two loads would make the first check fail.
TEST_F(LoaderTest, SheetsAreAddedOnlyWhenTheFileNamesThem)
{
    auto cache = SpriteFrameCache::getInstance();
    EXPECT_TRUE(CSLoader::createNode(convert("tree.csd")));
    EXPECT_EQ(cache->getSpriteFrameByName("green.png"), nullptr);
    EXPECT_TRUE(CSLoader::createNode(convert("sprites.csd")));
    EXPECT_NE(cache->getSpriteFrameByName("green.png"), nullptr);
}

} // namespace
