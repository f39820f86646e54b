#pragma once

#include <rapidjson/fwd.h>

#include <string>

#include "core/ObjectFactory.h"
#include "core/Ref.h"
#include "editor-support/studio/readers/NodeReaderProtocol.h"
#include "editor-support/studio/readers/WidgetReaderProtocol.h"
#include "core/Color.h"
#include "core/math/Vec2.h"
#include "ui/Widget.h"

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

    // The folder of the UI file being read, before which the JSON and compact forms name image files.
    static void setUIFileFolder(const std::string& folder);
    static const std::string& getUIFileFolder();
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

protected:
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
