/*
 * Reads scroll views from JSON dictionaries, the compact binary form and scene-file tables, and
 * writes those tables from XML. Every path sets the panel properties first through LayoutReader's
 * helpers, then the inner container size, the direction and bouncing; only tables carry scroll-bar
 * settings. The default inner sizes differ: 200 by 200 for JSON and binary, 200 by 300 for XML and
 * tables. One lazily made reader serves the factory.
 */
#include "editor-support/studio/readers/ScrollViewReader.h"

#include <cstring>
#include <new>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "ui/ScrollView.h"

using namespace tessera;
using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;

namespace studio {

tessera::ObjectFactory::TInfo ScrollViewReader::__Type("ScrollViewReader", &ScrollViewReader::createInstance);

namespace {

ScrollViewReader* instanceScrollViewReader = nullptr;

const flatbuffers::ScrollViewOptions* asScrollView(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::ScrollViewOptions*>(table);
}

} // namespace

ScrollViewReader* ScrollViewReader::getInstance()
{
    // With nothrow new, a failed allocation leaves the pointer null, and later calls try again.
    if (!instanceScrollViewReader)
        instanceScrollViewReader = new (std::nothrow) ScrollViewReader();
    return instanceScrollViewReader;
}

Ref* ScrollViewReader::createInstance() { return getInstance(); }

int ScrollViewReader::directionOf(float value, int fallback)
{
    // The cast of a float outside the int range is undefined; NaN fails both tests.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return fallback;
    // Truncates toward zero: 2.7 gives 2 and -0.9 gives 0, while 3e9 takes the fallback above.
    return static_cast<int>(value);
}

void ScrollViewReader::readInnerNodeSize(const XMLElement* child, float (&size)[2])
{
    // Names must match exactly. Other attributes are skipped, and an absent Width or Height keeps
    // the caller's value.
    if (std::strcmp(child->Name(), "InnerNodeSize") != 0)
        return;
    for (auto attribute = child->FirstAttribute(); attribute; attribute = attribute->Next())
    {
        if (std::strcmp(attribute->Name(), "Width") == 0)
            size[0] = xml::toFloat(attribute->Value());
        else if (std::strcmp(attribute->Name(), "Height") == 0)
            size[1] = xml::toFloat(attribute->Value());
    }
}

void ScrollViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    // A widget that is not a scroll view keeps only the layout properties.
    auto scrollView = dynamic_cast<ui::ScrollView*>(widget);
    if (!scrollView)
        return;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    scrollView->setInnerContainerSize(Size(json->getFloatValue_json(options, "innerWidth", 200.0f),
                                           json->getFloatValue_json(options, "innerHeight", 200.0f)));
    // A missing direction reads 1, and one outside the int range also becomes 1.
    scrollView->setDirection(
        static_cast<ui::ScrollView::Direction>(directionOf(json->getFloatValue_json(options, "direction", 1.0f), 1)));
    scrollView->setBounceEnabled(json->getBooleanValue_json(options, "bounceEnable"));
    setColorPropsFromJsonDictionary(scrollView, options);
}

void ScrollViewReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    LayoutReader::setPropsFromBinary(widget, cocoLoader, cocoNode);
    auto scrollView = dynamic_cast<ui::ScrollView*>(widget);
    if (!scrollView || !cocoLoader || !cocoNode)
        return;
    // Width and height are gathered over all keys and set once, so key order does not matter and a
    // missing one stays 200.
    Size inner(200.0f, 200.0f);
    forEachCompactChild(cocoLoader, cocoNode, [&](const char* key, const std::string& value, stExpCocoNode*) {
        if (std::strcmp(key, "innerWidth") == 0)
            inner.width = valueToFloat(value);
        else if (std::strcmp(key, "innerHeight") == 0)
            inner.height = valueToFloat(value);
        else if (std::strcmp(key, "direction") == 0)
            scrollView->setDirection(static_cast<ui::ScrollView::Direction>(valueToInt(value)));
        else if (std::strcmp(key, "bounceEnable") == 0)
            scrollView->setBounceEnabled(valueToBool(value));
    });
    scrollView->setInnerContainerSize(inner);
}

flatbuffers::Offset<flatbuffers::Table>
ScrollViewReader::createOptionsWithFlatBuffers(const XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    PanelElement panel;
    flatbuffers::Offset<flatbuffers::Table> nodeOptions;
    // XML defaults: 200 by 300, direction 0, no bounce, and a bar that is shown and auto-hidden
    // after 0.2.
    float innerSize[2] = {200.0f, 300.0f};
    int direction = 0;
    bool bounce = false;
    bool barEnabled = true;
    bool barAutoHide = true;
    float barAutoHideTime = 0.2f;
    auto attribute = [&](const XMLAttribute* attribute) {
        const std::string name = attribute->Name();
        const std::string value = attribute->Value();
        if (name == "ScrollDirectionType")
        {
            // Vertical gives 1, Horizontal 2 and Vertical_Horizontal 3; any other value, or no
            // attribute, leaves 0.
            if (value == "Vertical")
                direction = 1;
            else if (value == "Horizontal")
                direction = 2;
            else if (value == "Vertical_Horizontal")
                direction = 3;
        }
        else if (name == "IsBounceEnabled")
            bounce = xml::toBool(value.c_str());
        else if (name == "BarEnabled")
            barEnabled = xml::toBool(value.c_str());
        else if (name == "BarAutoHide")
            barAutoHide = xml::toBool(value.c_str());
        else if (name == "BarAutoHideTime")
            barAutoHideTime = xml::toFloat(value.c_str());
    };
    auto child = [&](const XMLElement* child) { readInnerNodeSize(child, innerSize); };
    // readPanelElement gets both readers and fills the panel and nodeOptions used below.
    readPanelElement(objectData, builder, panel, nodeOptions, attribute, child);

    // File data is written before the options builder starts the table, since nested objects
    // cannot be made inside an open table.
    auto fileData = panel.fileData.write(builder);
    // A struct, stored inline in the table and passed by address.
    const flatbuffers::FlatSize inner(innerSize[0], innerSize[1]);
    flatbuffers::ScrollViewOptionsBuilder options(*builder);
    panel.addTo(options, nodeOptions, fileData);
    options.add_innerNodeSize(&inner);
    options.add_scrollDirectionType(direction);
    options.add_isBounceEnabled(bounce);
    options.add_barEnabled(barEnabled);
    options.add_barAutoHide(barAutoHide);
    options.add_barAutoHideTime(barAutoHideTime);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void ScrollViewReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* scrollViewOptions)
{
    auto scrollView = dynamic_cast<ui::ScrollView*>(node);
    // Any other node type, or a null table, changes nothing.
    if (!scrollView || !scrollViewOptions)
        return;
    auto options = asScrollView(scrollViewOptions);
    // Panel properties go first, so the scroll-view settings below are applied after them.
    setPanelPropsWithFlatBuffers(scrollView, scrollViewOptions);

    auto inner = options->innerNodeSize();
    // An absent size gives 200 by 300, the same default the XML writer uses.
    scrollView->setInnerContainerSize(inner ? Size(inner->width(), inner->height()) : Size(200.0f, 300.0f));
    scrollView->setDirection(static_cast<ui::ScrollView::Direction>(options->scrollDirectionType()));
    scrollView->setBounceEnabled(options->isBounceEnabled());
    scrollView->setScrollBarEnabled(options->barEnabled());
    // With the bar disabled, the auto-hide settings are not applied and keep their earlier values.
    if (options->barEnabled())
    {
        scrollView->setScrollBarAutoHideEnabled(options->barAutoHide());
        scrollView->setScrollBarAutoHideTime(options->barAutoHideTime());
    }

    // The panel size is set only after every scroll-view setting.
    setPanelSizeWithFlatBuffers(scrollView, scrollViewOptions);
}

Node* ScrollViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* scrollViewOptions)
{
    ui::ScrollView* scrollView = ui::ScrollView::create();
    setPropsWithFlatBuffers(scrollView, scrollViewOptions);
    return scrollView;
}

bool ScrollViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    // Null passes; a present table is verified as ScrollViewOptions.
    return !options || asScrollView(options)->Verify(verifier);
}

} // namespace studio
