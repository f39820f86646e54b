/*
 * Checks the node readers: NodeReader writes WidgetOptions tables from XML and applies such tables
 * to Node objects, alongside SingleNodeReader, ProjectNodeReader, the ComExtensionData component
 * and how each registers with ObjectFactory. The Written helper runs a reader's
 * createOptionsWithFlatBuffers on one element, finishes the result as a buffer root and runs the
 * reader's verifyOptions on it. Tests then read the table back, or hand it to
 * setPropsWithFlatBuffers or createNodeWithFlatBuffers. CountingNode records the setters called
 * while a table is applied, which shows the reader skips some setters when a value is neutral.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "core/ObjectFactory.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/ComExtensionData.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "editor-support/studio/readers/ProjectNodeReader.h"
#include "editor-support/studio/readers/SingleNodeReader.h"
#include "editor-support/studio/timeline/ActionTimelineData.h"
#include "scene/Node.h"
#include "studio/SceneFileSupport.h"
#include "ui/LayoutComponent.h"

using namespace tessera;
using namespace studio_test;
using studio::ComExtensionData;
using studio::NodeReader;
using studio::ProjectNodeReader;
using studio::SingleNodeReader;
using ui::LayoutComponent;

namespace {

// Options written by `reader` from one XML element, finished as the root of their own buffer.
class Written
{
public:
    // Parses the XML, writes the options into the builder, finishes with them as the root and
    // verifies the result. The document and builder are members, so table() and as() stay valid
    // for as long as this object lives.
    Written(studio::NodeReaderProtocol* reader, const std::string& xml)
    {
        _document.Parse(xml.c_str());
        auto options = reader->createOptionsWithFlatBuffers(_document.RootElement(), &_builder);
        _builder.Finish(options);
        flatbuffers::Verifier verifier(_builder.GetBufferPointer(), _builder.GetSize());
        _verified = reader->verifyOptions(verifier, table());
    }
    // The untyped root table, in the form the readers' apply methods take.
    const flatbuffers::Table* table() const
    {
        return flatbuffers::GetRoot<flatbuffers::Table>(_builder.GetBufferPointer());
    }
    template <typename T> const T* as() const { return flatbuffers::GetRoot<T>(_builder.GetBufferPointer()); }
    bool verified() const { return _verified; }

private:
    tinyxml2::XMLDocument _document;
    flatbuffers::FlatBufferBuilder _builder;
    bool _verified = false;
};

// Values are chosen for edge cases: ActionTag and Tag lie outside int range, Alpha is 300, blue is
// -1, FlipY uses lowercase "true" and VerticalEdge "Middle" is not an edge name. AnchorPoint gives
// ScaleX only.
const char* kFullNode = R"(<AbstractNodeData Name="hero" ActionTag="99999999999" Tag="-99999999999" ZOrder="3"
    RotationSkewX="15" RotationSkewY="-20" Rotation="40" FlipX="True" FlipY="true" Visible="False"
    VisibleForFrame="False" Alpha="300" TouchEnable="True" UserData="a &amp; b" FrameEvent="hit"
    PositionPercentXEnabled="True" PositionPercentYEnabled="True" PercentWidthEnabled="True"
    PercentHeightEnabled="True" StretchWidthEnable="False" StretchHeightEnable="True"
    HorizontalEdge="RightEdge" VerticalEdge="Middle" LeftMargin="1" RightMargin="2" TopMargin="3" BottomMargin="4">
  <Size X="30" Y="40" />
  <AnchorPoint ScaleX="0.25" />
  <Position X="100" Y="-200" />
  <Scale ScaleX="2" ScaleY="0.5" />
  <CColor A="7" R="10" G="20" B="-1" />
  <PrePosition X="0.1" Y="0.2" />
  <PreSize X="0.3" Y="0.4" />
</AbstractNodeData>)";

TEST(NodeReaderOptions, EveryAttributeAndChildElement)
{
    Written written(NodeReader::getInstance(), kFullNode);
    ASSERT_TRUE(written.verified());
    auto options = written.as<flatbuffers::WidgetOptions>();
    EXPECT_EQ(options->name()->str(), "hero");
    EXPECT_EQ(options->actionTag(), INT_MAX); // clamped, not undefined
    // The negative out-of-range Tag is clamped to INT_MIN in the same way.
    EXPECT_EQ(options->tag(), INT_MIN);
    EXPECT_EQ(options->zOrder(), 3);
    EXPECT_EQ(options->rotationSkew()->rotationSkewX(), 15.0f);
    EXPECT_EQ(options->rotationSkew()->rotationSkewY(), -20.0f);
    EXPECT_TRUE(options->flipX());
    EXPECT_FALSE(options->flipY()); // only "True" is true
    EXPECT_FALSE(options->visibleForFrame());
    EXPECT_EQ(options->alpha(), 44); // the low byte of 300
    EXPECT_TRUE(options->touchEnable());
    // No attribute sets these, so ignoreSize reads false and the callback strings are absent.
    EXPECT_FALSE(options->ignoreSize());
    EXPECT_FALSE(options->callBackType());
    EXPECT_FALSE(options->callBackName());
    EXPECT_EQ(options->userData()->str(), "a & b");
    EXPECT_EQ(options->frameEvent()->str(), "hit");
    EXPECT_EQ(options->size()->width(), 30.0f);
    EXPECT_EQ(options->size()->height(), 40.0f);
    // A missing ScaleY attribute reads 0, not 1.
    EXPECT_EQ(options->anchorPoint()->scaleX(), 0.25f);
    EXPECT_EQ(options->anchorPoint()->scaleY(), 0.0f);
    EXPECT_EQ(options->position()->x(), 100.0f);
    EXPECT_EQ(options->position()->y(), -200.0f);
    EXPECT_EQ(options->scale()->scaleX(), 2.0f);
    EXPECT_EQ(options->scale()->scaleY(), 0.5f);
    EXPECT_EQ(options->cColor()->a(), 7);
    EXPECT_EQ(options->cColor()->r(), 10);
    EXPECT_EQ(options->cColor()->g(), 20);
    // -1 keeps its low byte as well, which is 255.
    EXPECT_EQ(options->cColor()->b(), 255);

    auto layout = options->layoutComponent();
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->positionPercentXEnabled());
    EXPECT_TRUE(layout->positionPercentYEnabled());
    EXPECT_FLOAT_EQ(layout->prePositionX(), 0.1f);
    EXPECT_FLOAT_EQ(layout->prePositionY(), 0.2f);
    EXPECT_TRUE(layout->percentWidthEnabled());
    EXPECT_TRUE(layout->percentHeightEnabled());
    EXPECT_FLOAT_EQ(layout->preSizeX(), 0.3f);
    EXPECT_FLOAT_EQ(layout->preSizeY(), 0.4f);
    EXPECT_FALSE(layout->stretchWidthEnable());
    EXPECT_TRUE(layout->stretchHeightEnable());
    EXPECT_EQ(layout->horizontalEdge()->str(), "RightEdge");
    EXPECT_EQ(layout->verticalEdge()->str(), "Middle");
    EXPECT_EQ(layout->leftMargin(), 1.0f);
    EXPECT_EQ(layout->rightMargin(), 2.0f);
    EXPECT_EQ(layout->topMargin(), 3.0f);
    EXPECT_EQ(layout->bottomMargin(), 4.0f);
}

// For an empty element, fields equal to their defaults (visibleForFrame true, alpha 255,
// ignoreSize false) are left out of the table, while the struct fields are still present. Scale
// defaults to 1, anchor to 0 and every colour byte to 255.
TEST(NodeReaderOptions, BareElementGivesTheDefaults)
{
    Written written(NodeReader::getInstance(), "<AbstractNodeData />");
    ASSERT_TRUE(written.verified());
    auto options = written.as<flatbuffers::WidgetOptions>();
    EXPECT_EQ(options->name()->str(), "");
    EXPECT_TRUE(options->visibleForFrame());
    EXPECT_FALSE(fieldStored(options, flatbuffers::WidgetOptions::VT_VISIBLEFORFRAME));
    EXPECT_EQ(options->alpha(), 255);
    EXPECT_FALSE(fieldStored(options, flatbuffers::WidgetOptions::VT_ALPHA));
    EXPECT_FALSE(fieldStored(options, flatbuffers::WidgetOptions::VT_IGNORESIZE));
    EXPECT_EQ(options->scale()->scaleX(), 1.0f);
    EXPECT_EQ(options->scale()->scaleY(), 1.0f);
    EXPECT_EQ(options->anchorPoint()->scaleX(), 0.0f);
    EXPECT_EQ(options->anchorPoint()->scaleY(), 0.0f);
    for (uint8_t byte :
         {options->cColor()->a(), options->cColor()->r(), options->cColor()->g(), options->cColor()->b()})
        EXPECT_EQ(byte, 255);
    EXPECT_EQ(options->userData()->str(), "");
    EXPECT_EQ(options->frameEvent()->str(), "");
    ASSERT_TRUE(options->rotationSkew());
    ASSERT_TRUE(options->position());
    ASSERT_TRUE(options->size());
    auto layout = options->layoutComponent();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->horizontalEdge()->str(), "");
    EXPECT_EQ(layout->verticalEdge()->str(), "");
    EXPECT_FALSE(layout->positionPercentXEnabled());
    EXPECT_EQ(layout->leftMargin(), 0.0f);
    // Walks every layout field by vtable slot, 2 bytes apart. Only the two edge strings are
    // written, as empty strings; every other layout field is left out.
    for (uint16_t vt = flatbuffers::LayoutComponentTable::VT_POSITIONPERCENTXENABLED;
         vt <= flatbuffers::LayoutComponentTable::VT_BOTTOMMARGIN; vt += 2)
    {
        const bool edge = vt == flatbuffers::LayoutComponentTable::VT_HORIZONTALEDGE ||
                          vt == flatbuffers::LayoutComponentTable::VT_VERTICALEDGE;
        EXPECT_EQ(fieldStored(layout, vt), edge) << vt;
    }
}

// Null when the node has no component by that name or it is of another type.
ComExtensionData* extensionOf(Node* node)
{
    return dynamic_cast<ComExtensionData*>(node->getComponent(ComExtensionData::COMPONENT_NAME));
}

// Applies kFullNode's table. Besides the fields, the node gets cascading colour and opacity, an
// extension component holding the user data and clamped action tag, and a layout component.
TEST(NodeReaderApply, WrittenTableConfiguresTheNode)
{
    Written written(NodeReader::getInstance(), kFullNode);
    Node* node = NodeReader::getInstance()->createNodeWithFlatBuffers(written.table());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getName(), "hero");
    EXPECT_EQ(node->getPosition(), Vec2(100, -200));
    EXPECT_EQ(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getScaleY(), 0.5f);
    EXPECT_EQ(node->getRotationSkewX(), 15.0f);
    EXPECT_EQ(node->getRotationSkewY(), -20.0f);
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.25f, 0.0f));
    EXPECT_EQ(node->getLocalZOrder(), 3);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getContentSize().width, 30.0f);
    EXPECT_EQ(node->getContentSize().height, 40.0f);
    EXPECT_EQ(node->getOpacity(), 44);
    EXPECT_EQ(node->getColor(), Color3B(10, 20, 255));
    EXPECT_EQ(node->getTag(), INT_MIN);
    EXPECT_TRUE(node->isCascadeColorEnabled());
    EXPECT_TRUE(node->isCascadeOpacityEnabled());

    auto extension = extensionOf(node);
    ASSERT_TRUE(extension);
    EXPECT_EQ(extension->getCustomProperty(), "a & b");
    EXPECT_EQ(extension->getActionTag(), INT_MAX);

    auto layout = dynamic_cast<LayoutComponent*>(node->getComponent(LayoutComponent::COMPONENT_NAME));
    ASSERT_TRUE(layout);
    EXPECT_FALSE(layout->isPositionPercentXEnabled()); // the edge, set after it, switches it off
    EXPECT_EQ(layout->getHorizontalEdge(), LayoutComponent::HorizontalEdge::Right);
    // "Middle" is not an edge name, so the vertical edge stays None.
    EXPECT_EQ(layout->getVerticalEdge(), LayoutComponent::VerticalEdge::None);
    EXPECT_TRUE(layout->isPositionPercentYEnabled());
    EXPECT_FLOAT_EQ(layout->getPositionPercentY(), 0.2f);
    EXPECT_TRUE(layout->isPercentWidthEnabled());
    EXPECT_FALSE(layout->isPercentHeightEnabled()); // stretch height wins
    EXPECT_TRUE(layout->isStretchHeightEnabled());
    EXPECT_EQ(layout->getLeftMargin(), 1.0f);
    EXPECT_EQ(layout->getRightMargin(), 2.0f);
    EXPECT_EQ(layout->getTopMargin(), 3.0f);
    EXPECT_EQ(layout->getBottomMargin(), 4.0f);
}

// Counts the setters the reader calls only for values other than the neutral ones.
struct CountingNode : Node
{
    static CountingNode* create()
    {
        auto node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void setScaleX(float v) override
    {
        calls.push_back("scaleX");
        Node::setScaleX(v);
    }
    void setScaleY(float v) override
    {
        calls.push_back("scaleY");
        Node::setScaleY(v);
    }
    void setRotationSkewX(float v) override
    {
        calls.push_back("skewX");
        Node::setRotationSkewX(v);
    }
    void setRotationSkewY(float v) override
    {
        calls.push_back("skewY");
        Node::setRotationSkewY(v);
    }
    void setAnchorPoint(const Vec2& v) override
    {
        calls.push_back("anchor");
        Node::setAnchorPoint(v);
    }
    void setLocalZOrder(int v) override
    {
        calls.push_back("zOrder");
        Node::setLocalZOrder(v);
    }
    void setVisible(bool v) override
    {
        calls.push_back("visible");
        Node::setVisible(v);
    }
    void setOpacity(uint8_t v) override
    {
        calls.push_back("opacity");
        Node::setOpacity(v);
    }
    std::vector<std::string> calls;
};

// Builds a table by hand with neutral values: skew 0, scale 1, anchor 0.5, zOrder 0, visible true
// and alpha 255. None of the recorded setters may run. Name, position, size, colour and tag are
// still applied, and with no layout table no LayoutComponent is added.
TEST(NodeReaderApply, NeutralTableCallsNoConditionalSetter)
{
    flatbuffers::FlatBufferBuilder builder;
    flatbuffers::RotationSkew skew(0, 0);
    flatbuffers::Position position(5, 6);
    flatbuffers::Scale scale(1, 1);
    flatbuffers::AnchorPoint anchor(0.5f, 0.5f);
    flatbuffers::Color color(255, 1, 2, 3);
    flatbuffers::FlatSize size(7, 8);
    auto name = builder.CreateString("neutral");
    auto userData = builder.CreateString("");
    // The positional arguments follow the generated CreateWidgetOptions signature, with the layout
    // table and anything after userData left at their defaults.
    builder.Finish(flatbuffers::CreateWidgetOptions(builder, name, 0, &skew, 0, true, 255, 12, &position, &scale,
                                                    &anchor, &color, &size, false, false, false, false, 0, userData));
    auto table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());

    CountingNode* node = CountingNode::create();
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, table);
    EXPECT_EQ(node->calls, std::vector<std::string>());
    EXPECT_EQ(node->getName(), "neutral");
    EXPECT_EQ(node->getPosition(), Vec2(5, 6));
    EXPECT_EQ(node->getContentSize().width, 7.0f);
    EXPECT_EQ(node->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(node->getTag(), 12);
    EXPECT_EQ(node->getComponent(LayoutComponent::COMPONENT_NAME), nullptr); // no layout table
}

// An empty table must have the same effect as an empty element. Earlier name, position and colour
// are overwritten with the defaults, and an extension component is added.
TEST(NodeReaderApply, AbsentFieldsReadAsAnElementWithoutThem)
{
    // A table with no field at all: what a bare XML element would have given.
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(flatbuffers::CreateWidgetOptions(builder));
    auto table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());

    CountingNode* node = CountingNode::create();
    node->setName("old");
    node->setPosition(Vec2(9, 9));
    node->setColor(Color3B(1, 1, 1));
    node->calls.clear();
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, table);
    // An absent anchor reads (0, 0), which is not the neutral 0.5, so the anchor setter is the
    // only recorded one that runs.
    EXPECT_EQ(node->calls, std::vector<std::string>{"anchor"}); // anchor (0, 0), as the element gives
    EXPECT_EQ(node->getName(), "");
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
    EXPECT_EQ(node->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(node->getColor(), Color3B::WHITE);
    EXPECT_EQ(node->getContentSize().width, 0.0f);
    ASSERT_TRUE(extensionOf(node));
    EXPECT_EQ(extensionOf(node)->getCustomProperty(), "");

    // A null table (absent options) or a null node applies nothing.
    node->calls.clear();
    node->setName("kept");
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, nullptr);
    NodeReader::getInstance()->setPropsWithFlatBuffers(nullptr, table);
    EXPECT_EQ(node->getName(), "kept");
    EXPECT_TRUE(node->calls.empty());
    // Without a table the node is still created, but no extension component is attached.
    Node* bare = NodeReader::getInstance()->createNodeWithFlatBuffers(nullptr);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getComponent(ComExtensionData::COMPONENT_NAME), nullptr);
}

// Applying a second table updates the existing extension component instead of adding another. The
// removal below shows that no second copy was left under the same name.
TEST(NodeReaderApply, ConfiguringTwiceLeavesOneExtensionComponent)
{
    Written first(NodeReader::getInstance(), R"(<N UserData="one" ActionTag="1" />)");
    Written second(NodeReader::getInstance(), R"(<N UserData="two" ActionTag="2" />)");
    Node* node = Node::create();
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, first.table());
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, second.table());
    EXPECT_EQ(extensionOf(node)->getCustomProperty(), "two");
    EXPECT_EQ(extensionOf(node)->getActionTag(), 2);
    // Removing the one component leaves none behind it.
    node->removeComponent(ComExtensionData::COMPONENT_NAME);
    EXPECT_EQ(node->getComponent(ComExtensionData::COMPONENT_NAME), nullptr);
}

// Edge names are matched case-sensitively, and "BothEdge" maps to Center. Unknown spellings such
// as "leftedge" or "Bottom" give None.
TEST(NodeReaderApply, LayoutEdgesAndTheirExclusiveSettings)
{
    struct Case
    {
        const char* attributes;
        LayoutComponent::HorizontalEdge horizontal;
        LayoutComponent::VerticalEdge vertical;
        bool percentX;
        bool percentWidth;
        bool stretchWidth;
    };
    using H = LayoutComponent::HorizontalEdge;
    using V = LayoutComponent::VerticalEdge;
    const Case cases[] = {
        {R"(HorizontalEdge="LeftEdge" VerticalEdge="BottomEdge")", H::Left, V::Bottom, false, false, false},
        {R"(HorizontalEdge="RightEdge" VerticalEdge="TopEdge")", H::Right, V::Top, false, false, false},
        {R"(HorizontalEdge="BothEdge" VerticalEdge="BothEdge")", H::Center, V::Center, false, false, false},
        {R"(HorizontalEdge="leftedge" VerticalEdge="Bottom")", H::None, V::None, false, false, false},
        // An edge beats a percent position stored with it; stretching beats a percent size.
        {R"(PositionPercentXEnabled="True" HorizontalEdge="LeftEdge")", H::Left, V::None, false, false, false},
        {R"(PositionPercentXEnabled="True" HorizontalEdge="")", H::None, V::None, true, false, false},
        {R"(PercentWidthEnabled="True" StretchWidthEnable="True")", H::None, V::None, false, false, true},
        {R"(PercentWidthEnabled="True")", H::None, V::None, false, true, false},
    };
    for (const Case& c : cases)
    {
        // Each case wraps its attributes in a bare element, writes it and applies it to a fresh
        // node.
        Written written(NodeReader::getInstance(), std::string("<N ") + c.attributes + " />");
        Node* node = Node::create();
        NodeReader::getInstance()->setPropsWithFlatBuffers(node, written.table());
        auto layout = dynamic_cast<LayoutComponent*>(node->getComponent(LayoutComponent::COMPONENT_NAME));
        ASSERT_TRUE(layout) << c.attributes;
        EXPECT_EQ(layout->getHorizontalEdge(), c.horizontal) << c.attributes;
        EXPECT_EQ(layout->getVerticalEdge(), c.vertical) << c.attributes;
        EXPECT_EQ(layout->isPositionPercentXEnabled(), c.percentX) << c.attributes;
        EXPECT_EQ(layout->isPercentWidthEnabled(), c.percentWidth) << c.attributes;
        EXPECT_EQ(layout->isStretchWidthEnabled(), c.stretchWidth) << c.attributes;
    }
}

// SingleNodeOptions wraps the common node options, and applying it configures the node just as
// NodeReader does, extension component included.
TEST(SingleNodeReader, RoundTrip)
{
    Written written(SingleNodeReader::getInstance(), R"(<N Name="single" Tag="4"><Position X="3" Y="4" /></N>)");
    ASSERT_TRUE(written.verified());
    auto options = written.as<flatbuffers::SingleNodeOptions>();
    ASSERT_TRUE(options->nodeOptions());
    EXPECT_EQ(options->nodeOptions()->name()->str(), "single");

    Node* node = SingleNodeReader::getInstance()->createNodeWithFlatBuffers(written.table());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getName(), "single");
    EXPECT_EQ(node->getTag(), 4);
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
    EXPECT_TRUE(extensionOf(node));

    // No nodeOptions in the table: a bare node.
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(flatbuffers::CreateSingleNodeOptions(builder));
    Node* bare = SingleNodeReader::getInstance()->createNodeWithFlatBuffers(
        flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(extensionOf(bare));
}

// binaryFileName swaps a trailing ".csd" for ".csb" and otherwise appends ".csb". Dots in a
// directory name or earlier in the file name are left alone, both slash kinds count as separators,
// and "" becomes ".csb".
TEST(ProjectNodeReader, BinaryFileNames)
{
    const std::pair<const char*, const char*> paths[] = {
        {"scenes/menu.csd", "scenes/menu.csb"},
        {"menu.csd", "menu.csb"},
        {"ui.v2/Scene", "ui.v2/Scene.csb"},
        {"ui.v2\\Scene", "ui.v2\\Scene.csb"},
        {"a.b/c.tar.csd", "a.b/c.tar.csb"},
        {"Scene", "Scene.csb"},
        {"", ".csb"},
    };
    for (const auto& path : paths)
        EXPECT_EQ(ProjectNodeReader::binaryFileName(path.first), path.second) << path.first;
}

// InnerActionSpeed is read and InnerActionSpeed2 ignored. A missing speed attribute writes 1.0,
// and a missing FileData writes an empty file name.
TEST(ProjectNodeReader, RoundTripAndSpeeds)
{
    struct Case
    {
        const char* xml;
        const char* fileName;
        float speed;
    };
    const Case cases[] = {
        {R"(<P Name="p" InnerActionSpeed="2" InnerActionSpeed2="9"><FileData Path="sub/x.csd" /></P>)", "sub/x.csb",
         2.0f},
        {R"(<P Name="p"><FileData Type="Normal" Path="ui.v2/Scene" /></P>)", "ui.v2/Scene.csb", 1.0f},
        {R"(<P Name="p" />)", "", 1.0f},
    };
    for (const Case& c : cases)
    {
        Written written(ProjectNodeReader::getInstance(), c.xml);
        ASSERT_TRUE(written.verified()) << c.xml;
        auto options = written.as<flatbuffers::ProjectNodeOptions>();
        EXPECT_EQ(options->fileName()->str(), c.fileName) << c.xml;
        EXPECT_EQ(options->innerActionSpeed(), c.speed) << c.xml;
        // This reader creates no node from a table, yet setPropsWithFlatBuffers still applies the
        // common node options to a node given to it.
        EXPECT_EQ(ProjectNodeReader::getInstance()->createNodeWithFlatBuffers(written.table()), nullptr);
        Node* node = Node::create();
        ProjectNodeReader::getInstance()->setPropsWithFlatBuffers(node, written.table());
        EXPECT_EQ(node->getName(), "p") << c.xml;
    }

    // A table without the speed reads 0.
    flatbuffers::FlatBufferBuilder builder;
    // A speed of 0.0 is not stored, so the schema default is 0, not the 1.0 the XML writer uses.
    builder.Finish(flatbuffers::CreateProjectNodeOptions(builder, 0, builder.CreateString("x.csb"), 0.0f));
    auto options = flatbuffers::GetRoot<flatbuffers::ProjectNodeOptions>(builder.GetBufferPointer());
    EXPECT_FALSE(fieldStored(options, flatbuffers::ProjectNodeOptions::VT_INNERACTIONSPEED));
    EXPECT_EQ(options->innerActionSpeed(), 0.0f);
}

// The factory returns the same singleton instance that getInstance gives, and createInstance does
// too. The registration records the class name "NodeReader".
TEST(NodeReaders, RegisteredByNameAsSingletons)
{
    auto factory = ObjectFactory::getInstance();
    EXPECT_EQ(factory->createObject("NodeReader"), NodeReader::getInstance());
    EXPECT_EQ(factory->createObject("SingleNodeReader"), SingleNodeReader::getInstance());
    EXPECT_EQ(NodeReader::createInstance(), NodeReader::getInstance());
    EXPECT_EQ(NodeReader::__Type._class, "NodeReader");
    // The loader reaches the project-node reader by itself, never through the factory.
    EXPECT_EQ(factory->createObject("ProjectNodeReader"), nullptr);
}

// verifyOptions accepts a null table. Cut to 8 bytes, the same bytes are refused by NodeReader and
// also by the protocol's base verifyOptions, called here with a qualified name for
// ProjectNodeReader.
TEST(NodeReaders, VerifyChecksTheBytesItReads)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(flatbuffers::CreateWidgetOptions(builder));
    std::vector<uint8_t> bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    auto table = flatbuffers::GetRoot<flatbuffers::Table>(bytes.data());
    // One verifier checks both calls below, against the full length of the copied bytes.
    flatbuffers::Verifier ok(bytes.data(), bytes.size());
    EXPECT_TRUE(NodeReader::getInstance()->verifyOptions(ok, table));
    EXPECT_TRUE(NodeReader::getInstance()->verifyOptions(ok, nullptr));

    // The same bytes cut short: the vtable lies outside.
    flatbuffers::Verifier cut(bytes.data(), 8);
    EXPECT_FALSE(NodeReader::getInstance()->verifyOptions(cut, table));
    flatbuffers::Verifier cutBare(bytes.data(), 8);
    EXPECT_FALSE(ProjectNodeReader::getInstance()->studio::NodeReaderProtocol::verifyOptions(cutBare, table));
}

// A new component has the name "ComExtensionData", an empty custom property and action tag 0.
TEST(ComExtensionData, FreshTaggedAndMadeByName)
{
    ComExtensionData* fresh = ComExtensionData::create();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->getName(), "ComExtensionData");
    EXPECT_EQ(fresh->getCustomProperty(), "");
    EXPECT_EQ(fresh->getActionTag(), 0);

    // setActionTag also sets the tag on the component's own timeline data object, whose pointer
    // stays the same.
    auto data = fresh->getTimelineData();
    fresh->setActionTag(42);
    EXPECT_EQ(fresh->getActionTag(), 42);
    EXPECT_EQ(fresh->getTimelineData(), data);
    EXPECT_EQ(data->getActionTag(), 42);

    // Unlike the readers, the factory creates a new instance here, distinct from the one made
    // above.
    Ref* made = ObjectFactory::getInstance()->createObject("ComExtensionData");
    ASSERT_TRUE(dynamic_cast<ComExtensionData*>(made));
    EXPECT_NE(made, fresh);

    auto timelineData = studio::timeline::ActionTimelineData::create(7);
    ASSERT_TRUE(timelineData);
    EXPECT_EQ(timelineData->getActionTag(), 7);
}

} // namespace
