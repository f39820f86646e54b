/*
 * Reads list views from JSON, the compact binary form and scene-file tables, and writes that table
 * from XML. The JSON and compact readers first apply everything the scroll view reader reads, then
 * add direction, gravity and item margin; a widget that is no list view keeps only the scroll view
 * part. From XML, the shared panel reader collects the twelve panel fields and the common node
 * options, while two hooks pick up the list's own attributes and inner size; the table is then
 * assembled from them. Reading that table applies the panel part, then the list's own fields, and
 * last the sizes, through the layout reader's panel helpers.
 */
#include "editor-support/studio/readers/ListViewReader.h"

#include <cstring>
#include <new>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "ui/ListView.h"

using namespace tessera;
using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;

namespace studio {

// Registers the reader's name with the object factory, which makes it through createInstance and
// so gets the shared instance.
tessera::ObjectFactory::TInfo ListViewReader::__Type("ListViewReader", &ListViewReader::createInstance);

namespace {

// The one reader handed out by getInstance; nothing here frees it.
ListViewReader* instanceListViewReader = nullptr;

// Only meaningful for a table written as ListViewOptions, which is what this reader's methods are
// given.
const flatbuffers::ListViewOptions* asListView(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::ListViewOptions*>(table);
}

// An absent string reads as empty, so the text comparisons below need no null test.
std::string textOf(const flatbuffers::String* text) { return text ? text->str() : std::string(); }

} // namespace

ListViewReader* ListViewReader::getInstance()
{
    // With the nothrow allocation a failed new leaves this null; the call then returns null and
    // the next call tries again.
    if (!instanceListViewReader)
        instanceListViewReader = new (std::nothrow) ListViewReader();
    return instanceListViewReader;
}

Ref* ListViewReader::createInstance() { return getInstance(); }

void ListViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    // Runs before the cast, so the scroll view part is applied even to a widget that turns out not
    // to be a list view.
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    auto listView = dynamic_cast<ui::ListView*>(widget);
    if (!listView)
        return;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // The direction is stored as a float that defaults to 2.0; directionOf turns it into the value
    // cast to the scroll view's direction enum.
    listView->setDirection(
        static_cast<ui::ScrollView::Direction>(directionOf(json->getFloatValue_json(options, "direction", 2.0f), 2)));
    // A missing gravity reads as 3, which is cast straight to the gravity enum.
    listView->setGravity(static_cast<ui::ListView::Gravity>(json->getIntValue_json(options, "gravity", 3)));
    listView->setItemsMargin(json->getFloatValue_json(options, "itemMargin"));
}

void ListViewReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    ScrollViewReader::setPropsFromBinary(widget, cocoLoader, cocoNode);
    auto listView = dynamic_cast<ui::ListView*>(widget);
    if (!listView)
        return;
    // Keys may come in any order and unknown keys are skipped; each value is a text turned into a
    // number by valueToInt or valueToFloat.
    forEachCompactChild(cocoLoader, cocoNode, [&](const char* key, const std::string& value, stExpCocoNode*) {
        if (std::strcmp(key, "direction") == 0)
            listView->setDirection(static_cast<ui::ScrollView::Direction>(valueToInt(value)));
        else if (std::strcmp(key, "gravity") == 0)
            listView->setGravity(static_cast<ui::ListView::Gravity>(valueToInt(value)));
        else if (std::strcmp(key, "itemMargin") == 0)
            listView->setItemsMargin(valueToFloat(value));
    });
}

flatbuffers::Offset<flatbuffers::Table>
ListViewReader::createOptionsWithFlatBuffers(const XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Without a builder no table can be written; 0 is the null offset.
    if (!builder)
        return 0;
    PanelElement panel;
    flatbuffers::Offset<flatbuffers::Table> nodeOptions;
    // Used when no inner size child is found; reading the table falls back to the same 200 by 300.
    float innerSize[2] = {200.0f, 300.0f};
    bool bounce = false;
    int itemMargin = 0;
    std::string directionType;
    std::string horizontalType;
    std::string verticalType;
    // Gets only the attributes readPanelElement does not take as panel attributes; a repeated
    // attribute overwrites the earlier value.
    auto attribute = [&](const XMLAttribute* attribute) {
        const std::string name = attribute->Name();
        const char* value = attribute->Value();
        if (name == "DirectionType")
            directionType = value;
        else if (name == "HorizontalType")
            horizontalType = value;
        else if (name == "VerticalType")
            verticalType = value;
        else if (name == "IsBounceEnabled")
            bounce = xml::toBool(value);
        else if (name == "ItemMargin")
            itemMargin = xml::toInt(value); // stored as an integer: "5.5" is 5
    };
    // Each child the panel reader leaves over is passed to readInnerNodeSize along with innerSize
    // to fill.
    auto child = [&](const XMLElement* child) { readInnerNodeSize(child, innerSize); };
    readPanelElement(objectData, builder, panel, nodeOptions, attribute, child);

    // The resource and the three strings must exist before the table builder below opens its
    // table, since a FlatBuffers builder cannot create strings or nested objects while a table is
    // open; missing texts become empty strings, not absent fields.
    auto fileData = panel.fileData.write(builder);
    auto directionText = builder->CreateString(directionType);
    auto horizontalText = builder->CreateString(horizontalType);
    auto verticalText = builder->CreateString(verticalType);
    const flatbuffers::FlatSize inner(innerSize[0], innerSize[1]);
    flatbuffers::ListViewOptionsBuilder options(*builder);
    // ListViewOptions begins with the same twelve panel fields, so the shared adder writes them
    // before the list's own fields.
    panel.addTo(options, nodeOptions, fileData);
    options.add_innerNodeSize(&inner);
    options.add_isBounceEnabled(bounce);
    options.add_itemMargin(itemMargin);
    options.add_directionType(directionText);
    options.add_horizontalType(horizontalText);
    options.add_verticalType(verticalText);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void ListViewReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* listViewOptions)
{
    // dynamic_cast also maps a null node to null, so a failed create in createNodeWithFlatBuffers
    // stops here.
    auto listView = dynamic_cast<ui::ListView*>(node);
    if (!listView || !listViewOptions)
        return;
    auto options = asListView(listViewOptions);
    setPanelPropsWithFlatBuffers(listView, listViewOptions);

    auto inner = options->innerNodeSize();
    // An absent inner size gives 200 by 300, the converter's default.
    listView->setInnerContainerSize(inner ? Size(inner->width(), inner->height()) : Size(200.0f, 300.0f));
    listView->setBounceEnabled(options->isBounceEnabled());

    // The direction and gravity come from the texts; the numeric direction is never read.
    const std::string directionType = textOf(options->directionType());
    // Example: an empty direction text with verticalType "Align_Bottom" gives a horizontal list
    // with bottom gravity. A direction text that is neither empty nor "Vertical" sets neither
    // direction nor gravity, and an unmatched alignment text leaves the gravity as it was.
    if (directionType.empty())
    {
        listView->setDirection(ui::ScrollView::Direction::HORIZONTAL);
        const std::string verticalType = textOf(options->verticalType());
        if (verticalType.empty())
            listView->setGravity(ui::ListView::Gravity::TOP);
        else if (verticalType == "Align_Bottom")
            listView->setGravity(ui::ListView::Gravity::BOTTOM);
        else if (verticalType == "Align_VerticalCenter")
            listView->setGravity(ui::ListView::Gravity::CENTER_VERTICAL);
    }
    else if (directionType == "Vertical")
    {
        listView->setDirection(ui::ScrollView::Direction::VERTICAL);
        const std::string horizontalType = textOf(options->horizontalType());
        if (horizontalType.empty())
            listView->setGravity(ui::ListView::Gravity::LEFT);
        else if (horizontalType == "Align_Right")
            listView->setGravity(ui::ListView::Gravity::RIGHT);
        else if (horizontalType == "Align_HorizontalCenter")
            listView->setGravity(ui::ListView::Gravity::CENTER_HORIZONTAL);
    }
    // The margin was written as an integer, so any fraction was already dropped in the table.
    listView->setItemsMargin(static_cast<float>(options->itemMargin()));

    // Applied after all panel and list properties, so the common options and the size come last.
    setPanelSizeWithFlatBuffers(listView, listViewOptions);
}

Node* ListViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* listViewOptions)
{
    ui::ListView* listView = ui::ListView::create();
    setPropsWithFlatBuffers(listView, listViewOptions);
    return listView;
}

bool ListViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    // A null table counts as valid; otherwise the ListViewOptions layout is checked against the
    // buffer.
    return !options || asListView(options)->Verify(verifier);
}

} // namespace studio
