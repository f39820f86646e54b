#pragma once

#include <functional>
#include <string>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/WidgetReader.h"

namespace tinyxml2 {
class XMLAttribute;
}

namespace tessera {
namespace ui {
class Layout;
}
} // namespace tessera

namespace studio {

// Reader of panels (ui::Layout): clipping, the background colour, gradient and image with its
// nine-slice insets, and the layout type, over the common widget properties. The scroll, list
// and page view readers build on it; their tables begin with the same twelve fields.
class LayoutReader : public WidgetReader
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    LayoutReader() = default;
    ~LayoutReader() override = default;

    static LayoutReader* getInstance();
    static tessera::Ref* createInstance();
    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // A node that is no layout, or a null table, is left alone. Fields the writer always stores
    // read, when absent, as an element without them gives them.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* layoutOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* layoutOptions) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

protected:
    // Calls `visit` with the key, value text and record of each child of a compact node, in order.
    static void forEachCompactChild(CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                                    const std::function<void(const char*, const std::string&, stExpCocoNode*)>& visit);

    // The twelve panel fields of an XML element, as the converter starts and fills them.
    struct PanelElement
    {
        bool clipAble = false;
        int comboBoxIndex = 0;
        uint8_t backColorAlpha = 255;
        bool scale9Enable = false;
        float capInsets[4] = {0, 0, 0, 0};
        float scale9Size[2] = {0, 0};
        uint8_t singleColor[3] = {0, 0, 0};
        uint8_t firstColor[3] = {0, 0, 0};
        uint8_t endColor[3] = {0, 0, 0};
        float colorVector[2] = {0.0f, -0.5f};
        XmlResource fileData;

        // Adds the twelve fields to the builder of any table that begins with them.
        template <typename OptionsBuilder>
        void addTo(OptionsBuilder& options, flatbuffers::Offset<flatbuffers::Table> nodeOptions,
                   flatbuffers::Offset<flatbuffers::ResourceData> resource) const
        {
            const flatbuffers::Color single(255, singleColor[0], singleColor[1], singleColor[2]);
            const flatbuffers::Color first(255, firstColor[0], firstColor[1], firstColor[2]);
            const flatbuffers::Color end(255, endColor[0], endColor[1], endColor[2]);
            const flatbuffers::ColorVector vector(colorVector[0], colorVector[1]);
            const flatbuffers::CapInsets insets(capInsets[0], capInsets[1], capInsets[2], capInsets[3]);
            const flatbuffers::FlatSize nineSliceSize(scale9Size[0], scale9Size[1]);
            options.add_nodeOptions(flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o));
            options.add_fileData(resource);
            options.add_clipAble(clipAble);
            options.add_singleColor(&single);
            options.add_firstColor(&first);
            options.add_endColor(&end);
            options.add_comboBoxIndex(comboBoxIndex);
            options.add_backColorAlpha(backColorAlpha);
            options.add_colorVector(&vector);
            options.add_capInsets(&insets);
            options.add_scale9Size(&nineSliceSize);
            options.add_scale9Enable(scale9Enable);
        }
    };

    // Reads the panel attributes and children of an element (the rest go to the two hooks, which
    // may be empty), first writing the element's common options into `nodeOptions`.
    void readPanelElement(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder,
                          PanelElement& panel, flatbuffers::Offset<flatbuffers::Table>& nodeOptions,
                          const std::function<void(const tinyxml2::XMLAttribute*)>& otherAttribute,
                          const std::function<void(const tinyxml2::XMLElement*)>& otherChild);

    // The panel part of a table whose first twelve fields are a panel's: clipping, nine-slice
    // switch, colours and their opacity, the background image, then the node colour and opacity.
    void setPanelPropsWithFlatBuffers(tessera::ui::Layout* layout, const flatbuffers::Table* panelOptions);
    // The common widget options, then the size: the nine-slice size with its insets, or the
    // common options' size when the widget does not ignore its size.
    void setPanelSizeWithFlatBuffers(tessera::ui::Layout* layout, const flatbuffers::Table* panelOptions);
};

} // namespace studio
