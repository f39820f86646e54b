#pragma once

#include <rapidjson/fwd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ObjectFactory.h"
#include "core/Ref.h"
#include "editor-support/studio/readers/NodeReaderProtocol.h"
#include "editor-support/studio/readers/WidgetReaderProtocol.h"
#include "core/Color.h"
#include "core/math/Vec2.h"
#include "ui/Widget.h"

namespace flatbuffers {
struct CapInsets;
struct FlatSize;
struct ResourceData;
} // namespace flatbuffers

namespace tinyxml2 {
class XMLAttribute;
}

namespace studio {

// Keys of the JSON and compact binary widget exports.
extern const char* P_IgnoreSize;
extern const char* P_SizeType;
extern const char* P_PositionType;
extern const char* P_SizePercentX;
extern const char* P_SizePercentY;
extern const char* P_PositionPercentX;
extern const char* P_PositionPercentY;
extern const char* P_AdaptScreen;
extern const char* P_Width;
extern const char* P_Height;
extern const char* P_Tag;
extern const char* P_ActionTag;
extern const char* P_TouchAble;
extern const char* P_Name;
extern const char* P_X;
extern const char* P_Y;
extern const char* P_ScaleX;
extern const char* P_ScaleY;
extern const char* P_Rotation;
extern const char* P_Visbile;
extern const char* P_ZOrder;
extern const char* P_LayoutParameter;
extern const char* P_Type;
extern const char* P_Gravity;
extern const char* P_RelativeName;
extern const char* P_RelativeToName;
extern const char* P_Align;
extern const char* P_MarginLeft;
extern const char* P_MarginRight;
extern const char* P_MarginTop;
extern const char* P_MarginDown;
extern const char* P_Opacity;
extern const char* P_ColorR;
extern const char* P_ColorG;
extern const char* P_ColorB;
extern const char* P_FlipX;
extern const char* P_FlipY;
extern const char* P_AnchorPointX;
extern const char* P_AnchorPointY;
extern const char* P_ResourceType;
extern const char* P_Path;

// Attribute names and edge texts of the editor's XML documents.
extern const char* P_Layout_PositionPercentXEnabled;
extern const char* P_Layout_PositionPercentYEnabled;
extern const char* P_Layout_PercentWidthEnable;
extern const char* P_Layout_PercentHeightEnable;
extern const char* P_Layout_StretchWidthEnable;
extern const char* P_Layout_StretchHeightEnable;
extern const char* P_Layout_HorizontalEdge;
extern const char* P_Layout_VerticalEdge;
extern const char* P_Layout_LeftMargin;
extern const char* P_Layout_RightMargin;
extern const char* P_Layout_TopMargin;
extern const char* P_Layout_BottomMargin;
extern const char* P_Layout_BothEdge;
extern const char* P_Layout_LeftEdge;
extern const char* P_Layout_RightEdge;
extern const char* P_Layout_TopEdge;
extern const char* P_Layout_BottomEdge;

// Reader of the properties every widget has, in the four export forms, and the base of the
// readers of each widget class. Each class's reader is its own instance, with its own scratch
// state for the compact binary form: sizes and percentages read in one pass carry over to the next
// pass of the same reader when a node leaves them out.
class WidgetReader : public tessera::Ref, public WidgetReaderProtocol, public NodeReaderProtocol
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    WidgetReader();
    ~WidgetReader() override = default;

    static WidgetReader* getInstance();
    static tessera::Ref* createInstance();

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void setColorPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    void setAnchorPointForWidget(tessera::ui::Widget* widget, const rapidjson::Value& options);
    void setPropsFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;

    void beginSetBasicProperties(tessera::ui::Widget* widget);
    void endSetBasicProperties(tessera::ui::Widget* widget);

    // Image files of the JSON and compact forms are named relative to the folder of the UI file
    // being read (GUIReader's file path).
    std::string getResourcePath(const rapidjson::Value& dict, const std::string& key,
                                tessera::ui::Widget::TextureResType texType);
    std::string getResourcePath(CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                                tessera::ui::Widget::TextureResType texType);

    // atoi with texts out of the int range clamped; true only for a text reading 1; the engine's atof.
    int valueToInt(const std::string& value);
    bool valueToBool(const std::string& value);
    float valueToFloat(const std::string& value);

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // A null widget or table changes nothing; absent fields read as an element without them.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* widgetOptions) override;
    void setLayoutComponentPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* widgetOptions);
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* widgetOptions) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // The resource type of an XML "Type" text, as the converter maps it.
    int getResourceType(std::string key);

    // Resources of XML elements and tables, for the widget readers and the tab readers, which
    // are no widget readers.
    using ImageLoad = std::function<void(const std::string& path, tessera::ui::Widget::TextureResType type)>;
    // The image of a table's resource: a type-0 file that exists (without one, and with
    // `frameFallback`, a cached frame of that name) or a cached type-1 frame. Nothing is loaded
    // otherwise, nor for an absent resource.
    static void loadTableResource(const flatbuffers::ResourceData* resource, bool frameFallback, const ImageLoad& load);

    // One resource element of an XML widget: "Path", "Plist" and "Type" (mapped by `typeOf`).
    // With `listSheet`, a type-1 resource's sheet joins the texture list of the conversion.
    struct XmlResource
    {
        std::string path;
        std::string plist;
        int type = 0;

        void read(const tinyxml2::XMLElement* element, const std::function<int(std::string)>& typeOf,
                  flatbuffers::FlatBufferBuilder* builder, bool listSheet = true);
        flatbuffers::Offset<flatbuffers::ResourceData> write(flatbuffers::FlatBufferBuilder* builder) const;
    };
    // The nine-slice part of an XML widget: the attributes of readScale9Attribute, and the "Size"
    // element, which is the nine-slice size only while on.
    struct XmlScale9
    {
        bool enabled = false;
        tessera::Rect capInsets;
        tessera::Size size;

        bool readAttribute(const tinyxml2::XMLAttribute* attribute);
        // False for any other element, and for "Size" while off.
        bool readElement(const tinyxml2::XMLElement* element);
        flatbuffers::CapInsets tableInsets() const;
        flatbuffers::FlatSize tableSize() const;
    };
    // The child element `element` of an XML text widget as a resource of type 0: its "Path" and
    // "Plist" only.
    static flatbuffers::Offset<flatbuffers::ResourceData> writeFileResource(const tinyxml2::XMLElement* objectData,
                                                                            const char* element,
                                                                            flatbuffers::FlatBufferBuilder* builder);
    // The child elements of an XML widget named in `elements`, read in document order into the
    // resource of the same index, then written in index order.
    static std::vector<flatbuffers::Offset<flatbuffers::ResourceData>>
    writeXmlResources(const tinyxml2::XMLElement* objectData, const std::vector<const char*>& elements,
                      const std::function<int(std::string)>& typeOf, flatbuffers::FlatBufferBuilder* builder);

protected:
    using BinaryKey = std::function<void(const std::string& key, const std::string& value, stExpCocoNode* child)>;

    // Walks a compact options node: the common and colour keys take effect, every other key goes
    // to `own`, in the node's order.
    void readBinaryKeys(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                        const BinaryKey& own);
    // The image of a compact resource node: its type from the third child (0 when there is
    // none), its path from the first.
    void loadBinaryResource(CocoLoader* cocoLoader, stExpCocoNode* resource, const ImageLoad& load);
    // The image of the JSON resource object under `key`; a missing object gives type 0 and the
    // path of an empty text. `load` is always called.
    void loadJsonResource(const rapidjson::Value& options, const char* key, const ImageLoad& load);
    // A compact "capInsetsX", "capInsetsY", "capInsetsWidth" or "capInsetsHeight" key into its part
    // of `capInsets`; false for any other key.
    bool readBinaryCapInset(const std::string& key, const std::string& value, tessera::Rect* capInsets);
    // The cap insets of a JSON object: x and y 0 when absent, width and height `sizeDefault`.
    static tessera::Rect jsonCapInsets(const rapidjson::Value& options, float sizeDefault);

    // The nine-slice attributes of an XML widget: "Scale9Enable" ("True" turns it on for good)
    // and the cap insets' "Scale9OriginX", "Scale9OriginY", "Scale9Width" and "Scale9Height".
    // False for any other attribute. A "Size" element is the nine-slice size only while on.
    static bool readScale9Attribute(const tinyxml2::XMLAttribute* attribute, bool* enabled, tessera::Rect* capInsets);

    // One child of a compact binary options node, for the loops of the derived readers: whether
    // its key is a common key (or a colour key), which is then applied or kept.
    bool setBasicPropertyFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* child);
    bool setColorPropertyFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* child);

    float _sizePercentX = 0.0f;
    float _sizePercentY = 0.0f;
    float _positionPercentX = 0.0f;
    float _positionPercentY = 0.0f;
    float _width = 0.0f;
    float _height = 0.0f;
    tessera::Color3B _color;
    int _opacity = 255;
    tessera::Vec2 _position;
    bool _isAdaptScreen = false;
    tessera::Vec2 _anchorPoint;
};

} // namespace studio
