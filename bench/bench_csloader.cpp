// bench_csloader: CSLoader::createNode (data) of a 2,000-node scene (plain nodes and sprites
// showing frames of a sheet), converted by the XML converter from a document this program
// generates, against a loop that builds the same nodes with the same setters and components from
// values decoded beforehand. Prints both times, the verification alone and the ratio
// loader / loop (target: <= 1.5).

#include "BenchSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/AutoreleasePool.h"
#include "core/Data.h"
#include "core/Director.h"
#include "editor-support/studio/CSLoader.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/ComExtensionData.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "ui/LayoutComponent.h"

using namespace tessera;

namespace {

// The group count, times kPerGroup, sets how many leaves the document has.
constexpr int kGroups = 20;
// Even-indexed leaves are sprites, 50 of every 99, which gives 1,000 sprites over the 20 groups.
constexpr int kPerGroup = 99; // 20 groups of 99, their 20 holders and the root: 2,000 nodes

// Builds one AbstractNodeData element of the editor XML. ctype picks sprite or plain node data;
// ActionTag is 1000 + tag, UserData is "u" + tag, and the green channel is tag % 256.
std::string element(bool sprite, const std::string& name, int tag, float x, float y, const std::string& children)
{
    std::string e = "<AbstractNodeData Name=\"" + name + "\" Tag=\"" + std::to_string(tag) + "\" ActionTag=\"" +
                    std::to_string(1000 + tag) + "\" UserData=\"u" + std::to_string(tag) + "\" ctype=\"" +
                    (sprite ? "SpriteObjectData" : "SingleNodeObjectData") + "\"><Size X=\"16\" Y=\"16\" />" +
                    "<AnchorPoint ScaleX=\"0.5\" ScaleY=\"0.5\" /><Position X=\"" + std::to_string(x) + "\" Y=\"" +
                    std::to_string(y) + "\" /><Scale ScaleX=\"1\" ScaleY=\"1\" />" +
                    "<CColor A=\"255\" R=\"255\" G=\"" + std::to_string(tag % 256) + "\" B=\"255\" />";
    // Odd tags show red.png and even tags show green.png from sheet.plist. A BlendFunc element is
    // also written for each sprite.
    if (sprite)
        e += std::string("<FileData Type=\"PlistSubImage\" Path=\"") + (tag % 2 ? "red.png" : "green.png") +
             "\" Plist=\"sheet.plist\" /><BlendFunc Src=\"1\" Dst=\"771\" />";
    // Leaves pass an empty string, so they get no Children element at all.
    if (!children.empty())
        e += "<Children>" + children + "</Children>";
    return e + "</AbstractNodeData>";
}

std::string makeDocument()
{
    std::string groups;
    // tag counts across groups, so leaves are named n0 to n1979.
    int tag = 0;
    for (int g = 0; g < kGroups; ++g)
    {
        std::string children;
        for (int i = 0; i < kPerGroup; ++i, ++tag)
            children += element(i % 2 == 0, "n" + std::to_string(tag), tag, i * 3.0f, g * 10.0f, "");
        // Group holders take tags from 100000 upward, so they never clash with leaf tags.
        groups += element(false, "group" + std::to_string(g), 100000 + g, 0, g * 32.0f, children);
    }
    // The groups go into a root GameNodeObjectData of 960 x 640, nested in Content elements under
    // GameFile.
    return "<GameFile><PropertyGroup Name=\"bench\" Version=\"1\" /><Content ctype=\"x\"><Content>"
           "<ObjectData Name=\"root\" ctype=\"GameNodeObjectData\"><Size X=\"960\" Y=\"640\" /><Children>" +
           groups + "</Children></ObjectData></Content></Content></GameFile>";
}

// What the loop builds a node from: the file's values, decoded once.
struct Decoded
{
    // Chooses Sprite::create or Node::create in build, and whether frame carries a value.
    bool sprite;
    std::string name;
    Vec2 position;
    Vec2 anchor;
    Size size;
    Color3B color;
    int tag;
    int actionTag;
    std::string userData;
    // The sprite's FileData path, which build looks up by name in the sprite frame cache. It stays
    // empty for plain nodes.
    std::string frame;
    // Kept in file order, so build adds children in the same order the loader meets them.
    std::vector<Decoded> children;
};

// Walks the flatbuffer tree once, recursively, so the timed build loop does no decoding at all.
Decoded decode(const flatbuffers::NodeTree* tree)
{
    Decoded d;
    // Classname "Sprite" reads the options through the SpriteOptions layout; every other class
    // goes through SingleNodeOptions.
    d.sprite = tree->classname()->str() == "Sprite";
    auto data = tree->options()->data();
    auto options = d.sprite ? reinterpret_cast<const flatbuffers::SpriteOptions*>(data)->nodeOptions()
                            : reinterpret_cast<const flatbuffers::SingleNodeOptions*>(data)->nodeOptions();
    if (tree->classname()->str() == "Node")
        options = reinterpret_cast<const flatbuffers::WidgetOptions*>(data);
    d.name = options->name()->str();
    d.position = Vec2(options->position()->x(), options->position()->y());
    d.anchor = Vec2(options->anchorPoint()->scaleX(), options->anchorPoint()->scaleY());
    d.size = Size(options->size()->width(), options->size()->height());
    d.color = Color3B(options->cColor()->r(), options->cColor()->g(), options->cColor()->b());
    d.tag = options->tag();
    d.actionTag = options->actionTag();
    d.userData = options->userData()->str();
    if (d.sprite)
        d.frame = reinterpret_cast<const flatbuffers::SpriteOptions*>(data)->fileData()->path()->str();
    // Recursing child by child gives the decoded tree the same shape and order as the buffer.
    for (auto child : *tree->children())
        d.children.push_back(decode(child));
    return d;
}

// The node reader's setters and components, and the sprite reader's image and blend function.
Node* build(const Decoded& d)
{
    Node* node = d.sprite ? Sprite::create() : Node::create();
    node->setName(d.name);
    node->setPosition(d.position);
    // The setter is skipped for (0.5, 0.5). Every generated leaf and group holder uses that
    // anchor, so for those nodes the call never runs.
    if (d.anchor != Vec2(0.5f, 0.5f))
        node->setAnchorPoint(d.anchor);
    node->setContentSize(d.size);
    node->setColor(d.color);
    node->setTag(d.tag);
    // The extension component carries the user data and the action tag. Any component of that name
    // is removed first, so addComponent never meets a duplicate.
    auto extension = studio::ComExtensionData::create();
    extension->setCustomProperty(d.userData);
    extension->setActionTag(d.actionTag);
    if (node->getComponent(studio::ComExtensionData::COMPONENT_NAME))
        node->removeComponent(studio::ComExtensionData::COMPONENT_NAME);
    node->addComponent(extension);
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    // Each layout field is set explicitly, even when it is zero or off, so the loop pays for every
    // one of these setter calls.
    auto layout = ui::LayoutComponent::bindLayoutComponent(node);
    layout->setPositionPercentXEnabled(false);
    layout->setPositionPercentYEnabled(false);
    layout->setPositionPercentX(0);
    layout->setPositionPercentY(0);
    layout->setPercentWidthEnabled(false);
    layout->setPercentHeightEnabled(false);
    layout->setPercentWidth(0);
    layout->setPercentHeight(0);
    layout->setStretchWidthEnabled(false);
    layout->setStretchHeightEnabled(false);
    layout->setHorizontalEdge(ui::LayoutComponent::HorizontalEdge::None);
    layout->setVerticalEdge(ui::LayoutComponent::VerticalEdge::None);
    layout->setTopMargin(0);
    layout->setBottomMargin(0);
    layout->setLeftMargin(0);
    layout->setRightMargin(0);
    if (d.sprite)
    {
        auto sprite = static_cast<Sprite*>(node);
        // A frame name missing from the cache leaves the sprite without a frame instead of failing
        // the build.
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(d.frame))
            sprite->setSpriteFrame(frame);
        sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    }
    // Children are built depth first and added in decoded order.
    for (const Decoded& child : d.children)
        node->addChild(build(child));
    return node;
}

// Counts the node and all of its descendants, so both trees can be compared by size.
int countNodes(Node* node)
{
    int count = 1;
    for (Node* child : node->getChildren())
        count += countNodes(child);
    return count;
}

} // namespace

int main()
{
    // An empty result means no folder was made. The document path is formed by appending the file
    // name directly to this string.
    const std::string folder = makeTempFolder("bench-csloader");
    if (folder.empty())
        return 1;
    platform::setBundlePath(folder);
    platform::setWritablePath(folder);
    // The last argument 0 leaves any EGL_PLATFORM already in the environment untouched and only
    // fills it when it is unset.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_csloader", Rect(0, 0, 64, 64));
    if (!view)
    {
        std::fprintf(stderr, "bench_csloader: no headless view\n");
        return 1;
    }
    Director::getInstance()->setOpenGLView(view);
    // Makes sheet.plist and the images it names findable by bare file name.
    FileUtils::getInstance()->addSearchPath(std::string(TESSERA_SOURCE_DIR) + "/tests/fixtures/studio/");

    const std::string document = folder + "bench.csd";
    std::ofstream(document, std::ios::binary) << makeDocument();
    auto serializer = studio::FlatBuffersSerialize::getInstance();
    // Converts the XML file into a flatbuffer builder; null ends the run with 1.
    flatbuffers::FlatBufferBuilder* builder = serializer->createFlatBuffersWithXMLFile(document);
    if (!builder)
        return 1;
    Data data;
    // The bytes are copied into Data before the builder is deleted, because the buffer pointer
    // points into the builder's own memory.
    data.copy(builder->GetBufferPointer(), static_cast<ssize_t>(builder->GetSize()));
    serializer->deleteFlatBufferBuilder(builder);
    std::remove(document.c_str());

    // The frames must be cached before the loader and build look them up by name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    const Decoded decoded = decode(flatbuffers::GetCSParseBinary(data.getBytes())->nodeTree());
    CSLoader* loader = CSLoader::getInstance();
    PoolManager* pools = PoolManager::getInstance();

    // One untimed run of each path checks that they make trees of the same size before any timing.
    // A null result from the loader counts as 0 nodes and fails the check.
    Node* loaded = CSLoader::createNode(data);
    Node* built = build(decoded);
    const int loadedNodes = loaded ? countNodes(loaded) : 0;
    const int builtNodes = countNodes(built);
    // Draining the current autorelease pool after each run keeps nodes from one run from piling up
    // into the next.
    pools->getCurrentPool()->clear();
    if (loadedNodes != builtNodes)
    {
        std::fprintf(stderr, "bench_csloader: loader made %d nodes, the loop %d\n", loadedNodes, builtNodes);
        return 1;
    }

    // volatile, so each verification result is stored. The exit status depends on the last one.
    volatile bool verified = false;
    const std::vector<double> t =
        bestTimes({[&] {
                       CSLoader::createNode(data);
                       pools->getCurrentPool()->clear();
                   },
                   [&] {
                       build(decoded);
                       pools->getCurrentPool()->clear();
                   },
                   [&] {
                       verified =
                           loader->verifyBuffer(data.getBytes(), static_cast<size_t>(data.getSize()), "bench", false);
                   }},
                  30);
    // The sprite count is 20 * ((99 + 1) / 2) = 20 * 50 = 1000.
    std::printf("scene of %d nodes (%d sprites), %zd bytes\n", loadedNodes, kGroups * ((kPerGroup + 1) / 2),
                data.getSize());
    std::printf("%-44s %10.3f ms\n", "CSLoader::createNode (data)", t[0] * 1e3);
    std::printf("%-44s %10.3f ms\n", "same nodes, setters and components, by hand", t[1] * 1e3);
    std::printf("%-44s %10.3f ms\n", "verification alone", t[2] * 1e3);
    std::printf("ratio loader / by hand: %.3f (target <= 1.5)\n", t[0] / t[1]);
    removeTempFolder(folder);
    // Exits with 1 when the last verification returned false.
    return verified ? 0 : 1;
}
