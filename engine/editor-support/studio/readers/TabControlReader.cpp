/*
 * Writes a tab control's XML into a TabControlOption table and builds a TabControl from it again.
 * Each leading tab item becomes a TabItemOption that holds its header's options and its page as a
 * node tree of its own. When loading, the header is built by TabHeaderReader and the page by
 * CSLoader, and the pair is appended to the control. All three readers are singletons, created on
 * first use. The common widget options are written before each node's own options but applied
 * after them. Verification walks each page's tree and uses a depth counter on the tab-control
 * reader to bound the recursion.
 */
#include "editor-support/studio/readers/TabControlReader.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "core/Log.h"
#include "editor-support/studio/CSLoader.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "editor-support/studio/readers/WidgetReader.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "platform/FileUtils.h"
#include "ui/Layout.h"
#include "ui/TabControl.h"

using namespace tessera;
using tinyxml2::XMLElement;

tessera::ObjectFactory::TInfo TabControlReader::__Type("TabControlReader", &TabControlReader::createInstance);
TabControlReader* TabControlReader::_tabReaderInstance = nullptr;
TabHeaderReader* TabHeaderReader::_tabheaderReaderInstance = nullptr;
TabItemReader* TabItemReader::_tabItemReaderInstance = nullptr;

namespace {

// These casts check nothing, so the table must already have passed verifyOptions.
const flatbuffers::TabControlOption* asTabControl(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::TabControlOption*>(table);
}

const flatbuffers::TabHeaderOption* asTabHeader(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::TabHeaderOption*>(table);
}

const flatbuffers::Table* asTable(const void* table) { return reinterpret_cast<const flatbuffers::Table*>(table); }

// Expects a non-null element.
bool named(const XMLElement* element, const char* name) { return std::strcmp(element->Name(), name) == 0; }

// The common options, applied after the node's own so that they see its final state.
void applyCommonOptions(Node* node, const flatbuffers::WidgetOptions* nodeOptions)
{
    studio::WidgetReader::getInstance()->setPropsWithFlatBuffers(node, asTable(nodeOptions));
}

} // namespace

// --- tab control --------------------------------------------------------------------------

TabControlReader* TabControlReader::getInstance()
{
    // Created on the first call, then shared; createInstance hands the factory this same object
    // each time.
    if (!_tabReaderInstance)
        _tabReaderInstance = new (std::nothrow) TabControlReader();
    return _tabReaderInstance;
}

Ref* TabControlReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table>
TabControlReader::createOptionsWithFlatBuffers(const XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    auto nodeOptions = studio::WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Defaults used when an attribute is absent. headerPlace 0 to 3 is later cast directly to
    // TabControl::Dock.
    int headerPlace = 0;
    int headerWidth = 50;
    int headerHeight = 20;
    float selectedTabZoom = 0.0f;
    int selectedTabIndex = 0;
    bool ignoreHeaderTextureSize = true;
    std::vector<flatbuffers::Offset<flatbuffers::TabItemOption>> tabItems;
    if (objectData)
    {
        for (auto attribute = objectData->FirstAttribute(); attribute; attribute = attribute->Next())
        {
            const std::string name = attribute->Name();
            const std::string value = attribute->Value();
            if (name == "HeaderPlace")
            {
                // Upper case only: any other text leaves the headers on top.
                if (value == "TOP")
                    headerPlace = 0;
                else if (value == "LEFT")
                    headerPlace = 1;
                else if (value == "BOTTOM")
                    headerPlace = 2;
                else if (value == "RIGHT")
                    headerPlace = 3;
            }
            else if (name == "HeaderWidth")
                headerWidth = studio::xml::toInt(value.c_str());
            else if (name == "HeaderHeight")
                headerHeight = studio::xml::toInt(value.c_str());
            else if (name == "SelectedTabZoom")
                selectedTabZoom = studio::xml::toFloat(value.c_str());
            else if (name == "SelectedTabIndex")
                selectedTabIndex = studio::xml::toInt(value.c_str());
            else if (name == "IgnoreHeaderTextureSize")
                ignoreHeaderTextureSize = studio::xml::toBool(value.c_str());
        }

        // The tabs are the leading tab items of the first "Children"; another type ends them.
        if (const XMLElement* children = objectData->FirstChildElement("Children"))
        {
            // Children without a ctype are skipped rather than ending the list. For example, with
            // TabItem, Panel, TabItem, only the first tab is read.
            for (auto child = children->FirstChildElement(); child; child = child->NextSiblingElement())
            {
                const char* ctype = child->Attribute("ctype");
                if (!ctype)
                    continue;
                if (std::strcmp(ctype, "TabItemObjectData") != 0)
                    break;
                // Each tab's header, page tree and item table are finished here, before the vector
                // and the control's table are started, as FlatBuffers requires.
                tabItems.push_back(TabItemReader::getInstance()->createTabItemOptionWithFlatBuffers(child, builder));
            }
        }
    }

    // An empty vector is written when there are no tabs.
    auto items = builder->CreateVector(tabItems);
    auto options = flatbuffers::CreateTabControlOption(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), headerPlace, headerWidth,
        headerHeight, selectedTabZoom, selectedTabIndex, ignoreHeaderTextureSize, items);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TabControlReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* nodeOptions)
{
    auto tabControl = dynamic_cast<ui::TabControl*>(node);
    if (!tabControl || !nodeOptions)
        return;
    auto options = asTabControl(nodeOptions);
    tabControl->ignoreHeadersTextureSize(options->ignoreHeaderTextureSize());
    tabControl->setHeaderDockPlace(static_cast<ui::TabControl::Dock>(options->headerPlace()));
    tabControl->setHeaderWidth(static_cast<float>(options->headerWidth()));
    tabControl->setHeaderHeight(static_cast<float>(options->headerHeight()));
    tabControl->setHeaderSelectedZoom(options->selectedTabZoom());

    // Only runs when the table lists tabs; the zoom and header sizes above are already set either
    // way.
    if (auto tabItems = options->tabItems())
    {
        for (flatbuffers::uoffset_t i = 0; i < tabItems->size(); ++i)
        {
            auto item = tabItems->Get(i);
            auto header = dynamic_cast<ui::TabHeader*>(
                TabHeaderReader::getInstance()->createNodeWithFlatBuffers(asTable(item->header())));
            // The page is built by the loader from its own node tree, so it can be any node type;
            // only a Layout is accepted below.
            Node* page = CSLoader::getInstance()->nodeWithFlatBuffers(item->container());
            auto container = dynamic_cast<ui::Layout*>(page);
            if (!header || !container)
            {
                log("TabControlReader: tab %u left out: %s", i, header ? "its page is no panel" : "it has no header");
                continue;
            }
            // Inserting at the current count appends, so skipped tabs leave no gap. If tab 1 of
            // 0..2 is skipped, tab 2 goes in at index 1.
            tabControl->insertTab(static_cast<int>(tabControl->getTabCount()), header, container);
        }
    }
    // Applied after all insertions, so the index counts only the tabs that went in.
    tabControl->setSelectTab(options->selectedTabIndex());
}

Node* TabControlReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    ui::TabControl* tabControl = ui::TabControl::create();
    setPropsWithFlatBuffers(tabControl, nodeOptions);
    // The common options come after the control's own settings and its tabs.
    applyCommonOptions(tabControl, nodeOptions ? asTabControl(nodeOptions)->nodeOptions() : nullptr);
    return tabControl;
}

bool TabControlReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    if (!options)
        return true;
    auto tabControl = asTabControl(options);
    if (!tabControl->Verify(verifier))
        return false;
    auto tabItems = tabControl->tabItems();
    // A table with no tabs has nothing nested to check and does not touch the depth counter.
    if (!tabItems || tabItems->size() == 0)
        return true;
    // Pages may hold tab controls, whose tables may point back at this one.
    TS_RETURN_IF(_verifyDepth >= kMaxNesting, false, "TabControlReader: tab controls nest deeper than %d", kMaxNesting);
    // The counter lives on the shared reader, so a page tree that reaches this reader again raises
    // it. The decrement below runs on both loop exits, so the count is restored when verification
    // returns.
    ++_verifyDepth;
    bool valid = true;
    for (auto item : *tabItems)
    {
        // Any page that fails makes the whole control fail; the remaining pages are not checked.
        if (!CSLoader::getInstance()->verifyNodeTree(verifier, item->container(), false))
        {
            valid = false;
            break;
        }
    }
    --_verifyDepth;
    return valid;
}

// --- tab header ---------------------------------------------------------------------------

TabHeaderReader* TabHeaderReader::getInstance()
{
    if (!_tabheaderReaderInstance)
        _tabheaderReaderInstance = new (std::nothrow) TabHeaderReader();
    return _tabheaderReaderInstance;
}

flatbuffers::Offset<flatbuffers::Table>
TabHeaderReader::createOptionsWithFlatBuffers(const XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    auto nodeOptions = studio::WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Defaults kept when FontSize, TitleText or TextColor components are absent.
    int fontSize = 12;
    std::string titleText;
    uint8_t textColor[3] = {255, 255, 255};
    using Resource = studio::WidgetReader::XmlResource;
    auto typeOf = [](std::string type) { return studio::WidgetReader::getInstance()->getResourceType(type); };
    Resource font;
    // Background, selected and disabled backgrounds, the cross and the disabled cross.
    const char* const imageNames[] = {"NormalBackFileData", "PressedBackFileData", "DisableBackFileData",
                                      "NodeNormalFileData", "NodeDisableFileData"};
    // images[i] receives the element named imageNames[i].
    Resource images[5];
    if (objectData)
    {
        if (const char* size = objectData->Attribute("FontSize"))
            fontSize = studio::xml::toInt(size);
        if (const char* title = objectData->Attribute("TitleText"))
            titleText = title;
        for (auto child = objectData->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            if (named(child, "TextColor"))
            {
                const char* components[] = {"R", "G", "B"};
                // Each of R, G and B may be given alone; any missing component stays 255.
                for (int c = 0; c < 3; ++c)
                {
                    if (const char* value = child->Attribute(components[c]))
                        textColor[c] = studio::xml::toByte(value);
                }
            }
            else if (named(child, "FontResource"))
                font.read(child, typeOf, builder, false);
            // This check runs for every child, including TextColor and FontResource, which match
            // no image name.
            for (int i = 0; i < 5; ++i)
            {
                if (named(child, imageNames[i]))
                    images[i].read(child, typeOf, builder);
            }
        }
    }

    // The font, title and all five images are written before CreateTabHeaderOption, which must be
    // the last table started.
    auto fontRes = font.write(builder);
    auto title = builder->CreateString(titleText);
    flatbuffers::Offset<flatbuffers::ResourceData> written[5];
    for (int i = 0; i < 5; ++i)
        written[i] = images[i].write(builder);
    // The title is always opaque.
    const flatbuffers::Color color(255, textColor[0], textColor[1], textColor[2]);
    auto options = flatbuffers::CreateTabHeaderOption(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), fontRes, fontSize, title, &color,
        written[0], written[1], written[2], written[3], written[4]);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TabHeaderReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* nodeOptions)
{
    auto header = dynamic_cast<ui::TabHeader*>(node);
    if (!header || !nodeOptions)
        return;
    auto options = asTabHeader(nodeOptions);
    header->setTitleFontSize(static_cast<float>(options->fontSize()));
    header->setTitleText(options->titleText() ? options->titleText()->str() : std::string());
    auto color = options->textColor();
    // Without a colour in the table the title is white.
    header->setTitleColor(color ? Color4B(color->r(), color->g(), color->b(), color->a()) : Color4B::WHITE);

    if (auto font = options->fontRes())
    {
        const std::string path = font->path() ? font->path()->str() : std::string();
        // An empty path or a missing file leaves the header's default font.
        if (!path.empty() && FileUtils::getInstance()->isFileExist(path))
            header->setTitleFontName(path);
    }

    using Load = void (ui::AbstractCheckButton::*)(const std::string&, ui::Widget::TextureResType);
    // Each resource is paired with the AbstractCheckButton loader that takes it; TabHeader is
    // called through these member pointers.
    const std::pair<const flatbuffers::ResourceData*, Load> images[] = {
        {options->normalBackFile(), &ui::AbstractCheckButton::loadTextureBackGround},
        {options->pressBackFile(), &ui::AbstractCheckButton::loadTextureBackGroundSelected},
        {options->crossNormalFile(), &ui::AbstractCheckButton::loadTextureFrontCross},
        {options->disableBackFile(), &ui::AbstractCheckButton::loadTextureBackGroundDisabled},
        {options->crossDisableFile(), &ui::AbstractCheckButton::loadTextureFrontCrossDisabled},
    };
    for (const auto& image : images)
    {
        // The lambda forwards the resolved path and texture type to the paired loader through the
        // member pointer.
        studio::WidgetReader::loadTableResource(
            image.first, false,
            [&](const std::string& path, ui::Widget::TextureResType type) { (header->*image.second)(path, type); });
    }
}

Node* TabHeaderReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    ui::TabHeader* header = ui::TabHeader::create();
    setPropsWithFlatBuffers(header, nodeOptions);
    // As for the control, the common options are applied after the header's own.
    applyCommonOptions(header, nodeOptions ? asTabHeader(nodeOptions)->nodeOptions() : nullptr);
    return header;
}

// --- tab item -----------------------------------------------------------------------------

TabItemReader* TabItemReader::getInstance()
{
    if (!_tabItemReaderInstance)
        _tabItemReaderInstance = new (std::nothrow) TabItemReader();
    return _tabItemReaderInstance;
}

// Tabs are built only through TabControlReader, so these stubs apply nothing and return null or 0.
void TabItemReader::setPropsWithFlatBuffers(Node*, const flatbuffers::Table*) {}

Node* TabItemReader::createNodeWithFlatBuffers(const flatbuffers::Table*) { return nullptr; }

flatbuffers::Offset<flatbuffers::Table> TabItemReader::createOptionsWithFlatBuffers(const XMLElement*,
                                                                                    flatbuffers::FlatBufferBuilder*)
{
    return 0;
}

flatbuffers::Offset<flatbuffers::TabItemOption>
TabItemReader::createTabItemOptionWithFlatBuffers(const XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!objectData || !builder)
        return 0;
    // Left as a null offset when the tab has no Header; when several match, the last Header,
    // Container or Children wins.
    flatbuffers::Offset<flatbuffers::Table> header;
    XMLElement* container = nullptr;
    XMLElement* children = nullptr;
    // The tab's nodes move within the document the converter parsed and owns.
    auto tab = const_cast<XMLElement*>(objectData);
    for (auto child = tab->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (named(child, "Header"))
            header = TabHeaderReader::getInstance()->createOptionsWithFlatBuffers(child, builder);
        else if (named(child, "Container"))
            container = child;
        else if (named(child, "Children"))
            children = child;
    }
    if (!container)
    {
        container = tab->GetDocument()->NewElement("Container");
        // A new empty Container is added so that every tab has a page tree to write.
        tab->InsertEndChild(container);
    }
    if (children)
        container->InsertEndChild(children);

    // The page is always a panel, whatever type the container names.
    flatbuffers::Offset<flatbuffers::NodeTree> page;
    auto serializer = studio::FlatBuffersSerialize::getInstance();
    // The page tree is written only when the serializer's current builder is this builder;
    // otherwise the page offset stays null.
    if (serializer->getBuilder() == builder)
        page = serializer->createNodeTree(container, "PanelObjectData");
    return flatbuffers::CreateTabItemOption(*builder, flatbuffers::Offset<flatbuffers::TabHeaderOption>(header.o),
                                            page);
}
