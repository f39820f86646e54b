// The reader of the earliest UI files: it knows their class names and keys itself.
#include <cstdint>
#include <cstring>

#include <rapidjson/document.h>

#include "core/Director.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/GUIReader.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

using namespace tessera;

namespace studio {

namespace {

// Every reader helper below looks its key up through this shared helper, so the value given for an
// absent key is whatever that helper returns by default.
DictionaryHelper* json() { return DictionaryHelper::getInstance(); }

bool has(const rapidjson::Value& options, const char* key) { return json()->checkObjectExist_json(options, key); }
int integer(const rapidjson::Value& options, const char* key, int def = 0)
{
    return json()->getIntValue_json(options, key, def);
}
float number(const rapidjson::Value& options, const char* key) { return json()->getFloatValue_json(options, key); }
bool flag(const rapidjson::Value& options, const char* key) { return json()->getBooleanValue_json(options, key); }
// A null answer, for example a missing key, becomes an empty string, so the result can go straight
// to setters that take std::string.
std::string text(const rapidjson::Value& options, const char* key)
{
    const char* value = json()->getStringValue_json(options, key);
    return value ? value : "";
}
// Unlike text, keeps null, so callers can tell a missing key from an empty one. The classname
// match and the button title rely on that.
const char* name(const rapidjson::Value& options, const char* key) { return json()->getStringValue_json(options, key); }

// A float truncated toward zero; out of the int range (or NaN) gives 0.
int truncated(float value) { return value > -2147483649.0f && value < 2147483648.0f ? static_cast<int>(value) : 0; }

// A colour component: its key's low 8 bits, `def` when the key is absent.
uint8_t component(const rapidjson::Value& options, const char* key, int def)
{
    // Example: colorR absent gives def 255. colorR 300 is cast to 300 − 256 = 44.
    return static_cast<uint8_t>(has(options, key) ? integer(options, key) : def);
}

Rect capInsets(const rapidjson::Value& options)
{
    // Each of the four inset fields is read from its own key, so a missing one falls back to the
    // helper's float default on its own.
    return Rect(number(options, "capInsetsX"), number(options, "capInsetsY"), number(options, "capInsetsWidth"),
                number(options, "capInsetsHeight"));
}

ui::Widget::TextureResType textureType(const rapidjson::Value& options)
{
    // The same useMergedTexture flag is also passed to imagePath as its sprite-frame argument. The
    // texture type and the path therefore always agree: PLIST with a bare frame name, or LOCAL
    // with the folder prefixed.
    return flag(options, "useMergedTexture") ? ui::Widget::TextureResType::PLIST : ui::Widget::TextureResType::LOCAL;
}

// Adapts each widget class's static create() to the plain function-pointer type that ClassRow
// holds.
template <typename W> ui::Widget* create() { return W::create(); }

// The class names of these files, the widget each makes and the setter of its keys.
struct ClassRow
{
    // Compared with strcmp. Several old names share one widget class: TextButton with Button,
    // TextArea with Label, DragPanel with ScrollView.
    const char* classname;
    ui::Widget* (*create)();
    // Called through this pointer on the reader, so a subclass that overrides one of the virtual
    // setters changes what the table does.
    void (WidgetPropertiesReader0250::*setter)(ui::Widget*, const rapidjson::Value&);
};

// Searched front to back, and the first exact match wins. A class name absent from the table
// builds no widget.
const ClassRow kClasses[] = {
    {"Button", &create<ui::Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"TextButton", &create<ui::Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"CheckBox", &create<ui::CheckBox>, &WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary},
    {"Label", &create<ui::Text>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"TextArea", &create<ui::Text>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"LabelAtlas", &create<ui::TextAtlas>, &WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary},
    {"LabelBMFont", &create<ui::TextBMFont>, &WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary},
    {"LoadingBar", &create<ui::LoadingBar>, &WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary},
    {"ScrollView", &create<ui::ScrollView>, &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
    {"DragPanel", &create<ui::ScrollView>, &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
    {"TextField", &create<ui::TextField>, &WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary},
    {"ImageView", &create<ui::ImageView>, &WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary},
    {"Panel", &create<ui::Layout>, &WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary},
    {"Slider", &create<ui::Slider>, &WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary},
};

} // namespace

ui::Widget* WidgetPropertiesReader0250::createWidget(const rapidjson::Value& dic, const char* fullPath,
                                                     const char* fileName)
{
    return createWidgetFromDocument(dic, fullPath, fileName);
}

ui::Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& dic)
{
    // A missing classname is null and matches no row, so the loop ends with widget still null.
    const char* classname = name(dic, "classname");
    const rapidjson::Value& options = json()->getSubDictionary_json(dic, "options");
    ui::Widget* widget = nullptr;
    for (const ClassRow& row : kClasses)
    {
        if (!classname || std::strcmp(classname, row.classname) != 0)
            continue;
        widget = row.create();
        // The setter runs only when creation succeeded. It receives just the "options"
        // sub-dictionary, not the whole description.
        if (widget)
            (this->*row.setter)(widget, options);
        break;
    }

    // Children of a description that built no widget are built and dropped.
    const int count = json()->getArrayCount_json(dic, "children");
    for (int i = 0; i < count; ++i)
    {
        ui::Widget* child = widgetFromJsonDictionary(json()->getDictionaryFromArray_json(dic, "children", i));
        // A child that built nothing is skipped. Its siblings are still attached, in array order.
        if (child && widget)
            widget->addChild(child);
    }
    return widget;
}

void WidgetPropertiesReader0250::setPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    if (!widget)
        return;
    // ignoreSize is changed only when the key is present. The content size on the next line is set
    // either way, from the helper's defaults when width or height is absent.
    if (has(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(flag(options, "ignoreSize"));
    widget->setContentSize(Size(number(options, "width"), number(options, "height")));
    widget->setTag(integer(options, "tag"));
    widget->setActionTag(integer(options, "actiontag"));
    widget->setTouchEnabled(flag(options, "touchAble"));
    const char* widgetName = name(options, "name");
    widget->setName(widgetName ? widgetName : "default");
    widget->setPosition(Vec2(number(options, "x"), number(options, "y")));
    // Scale, rotation and visibility are touched only when their keys exist, so the widget keeps
    // its own defaults otherwise. Tag, action tag, touch, position and ZOrder are always written.
    if (has(options, "scaleX"))
        widget->setScaleX(number(options, "scaleX"));
    if (has(options, "scaleY"))
        widget->setScaleY(number(options, "scaleY"));
    if (has(options, "rotation"))
        widget->setRotation(number(options, "rotation"));
    if (has(options, "visible"))
        widget->setVisible(flag(options, "visible"));
    widget->setLocalZOrder(integer(options, "ZOrder"));
}

void WidgetPropertiesReader0250::setColorPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options)
{
    if (!widget)
        return;
    // The int is cast to its low 8 bits, as colour components are. Without the key, opacity is
    // left as it is.
    if (has(options, "opacity"))
        widget->setOpacity(static_cast<uint8_t>(integer(options, "opacity")));
    // Each channel defaults to 255 on its own. A file giving only colorR 128 yields (128, 255,
    // 255).
    widget->setColor(Color3B(component(options, "colorR", 255), component(options, "colorG", 255),
                             component(options, "colorB", 255)));
    // Every per-class setter calls this method last. So the anchor point and flips come after that
    // class's textures and sizes.
    setAnchorPointForWidget(widget, options);
    widget->setFlippedX(flag(options, "flipX"));
    widget->setFlippedY(flag(options, "flipY"));
}

void WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    auto button = dynamic_cast<ui::Button*>(widget);
    if (!button)
        return;
    // Common properties go first. The content size they set is later replaced by scale9Width and
    // scale9Height when scale-9 is on.
    setPropsForWidgetFromJsonDictionary(widget, options);
    const bool scale9 = flag(options, "scale9Enable");
    // The scale-9 state is set before the textures load. The cap insets and scale-9 size are
    // applied only after them.
    button->setScale9Enabled(scale9);
    const bool merged = flag(options, "useMergedTexture");
    // All three state images share one merged flag and one texture type, so they must all be
    // frames or all be files.
    button->loadTextures(imagePath(name(options, "normal"), merged), imagePath(name(options, "pressed"), merged),
                         imagePath(name(options, "disabled"), merged), textureType(options));
    if (scale9)
    {
        button->setCapInsets(capInsets(options));
        // Both keys are needed. With only one, the button keeps the size from the common
        // properties.
        if (has(options, "scale9Width") && has(options, "scale9Height"))
            button->setContentSize(Size(number(options, "scale9Width"), number(options, "scale9Height")));
    }
    // The title is set only when the key exists, so an empty string still clears it, while a
    // missing key keeps the button's title.
    if (const char* title = name(options, "text"))
        button->setTitleText(title);
    // The title colour defaults to white channel by channel, like the widget colour.
    button->setTitleColor(Color3B(component(options, "textColorR", 255), component(options, "textColorG", 255),
                                  component(options, "textColorB", 255)));
    if (has(options, "fontSize"))
        button->setTitleFontSize(static_cast<float>(integer(options, "fontSize")));
    if (has(options, "fontName"))
        button->setTitleFontName(text(options, "fontName"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary(ui::Widget* widget,
                                                                       const rapidjson::Value& options)
{
    auto checkBox = dynamic_cast<ui::CheckBox*>(widget);
    if (!checkBox)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    const bool merged = flag(options, "useMergedTexture");
    // The five images are passed in the order loadTextures takes them: background, selected
    // background, cross, disabled background, disabled cross.
    checkBox->loadTextures(
        imagePath(name(options, "backGroundBox"), merged), imagePath(name(options, "backGroundBoxSelected"), merged),
        imagePath(name(options, "frontCross"), merged), imagePath(name(options, "backGroundBoxDisabled"), merged),
        imagePath(name(options, "frontCrossDisabled"), merged), textureType(options));
    // The selection is set after the textures load, from a flag that is read whether or not it is
    // present.
    checkBox->setSelected(flag(options, "selectedState"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    auto imageView = dynamic_cast<ui::ImageView*>(widget);
    if (!imageView)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    // Scale-9 needs the key both present and true.
    const bool scale9 = has(options, "scale9Enable") && flag(options, "scale9Enable");
    imageView->setScale9Enabled(scale9);
    imageView->loadTexture(imagePath(name(options, "fileName"), flag(options, "useMergedTexture")),
                           textureType(options));
    if (scale9)
    {
        // The order is the reverse of the button's: size first, then cap insets.
        if (has(options, "scale9Width") && has(options, "scale9Height"))
            imageView->setContentSize(Size(number(options, "scale9Width"), number(options, "scale9Height")));
        imageView->setCapInsets(capInsets(options));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    auto label = dynamic_cast<ui::Text*>(widget);
    if (!label)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    label->setTouchScaleChangeEnabled(flag(options, "touchScaleEnable"));
    label->setString(text(options, "text"));
    if (has(options, "fontSize"))
        label->setFontSize(static_cast<float>(integer(options, "fontSize")));
    if (has(options, "fontName"))
        label->setFontName(text(options, "fontName"));
    // The text area is set only when both dimensions are given.
    if (has(options, "areaWidth") && has(options, "areaHeight"))
        label->setTextAreaSize(Size(number(options, "areaWidth"), number(options, "areaHeight")));
    // Alignments other than the label's three are left alone.
    const int hAlignment = integer(options, "hAlignment");
    // Values 0, 1 and 2 are cast straight to TextHAlignment, so the file's numbers follow that
    // enum's order. The vertical alignment below works the same way.
    if (has(options, "hAlignment") && hAlignment >= 0 && hAlignment <= 2)
        label->setTextHorizontalAlignment(static_cast<TextHAlignment>(hAlignment));
    const int vAlignment = integer(options, "vAlignment");
    if (has(options, "vAlignment") && vAlignment >= 0 && vAlignment <= 2)
        label->setTextVerticalAlignment(static_cast<TextVAlignment>(vAlignment));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    auto atlas = dynamic_cast<ui::TextAtlas*>(widget);
    if (!atlas)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    // All five keys must exist and the char map name must be non-empty. Otherwise the atlas keeps
    // its defaults but still gets the common and colour properties.
    const bool complete = has(options, "stringValue") && has(options, "charMapFile") && has(options, "itemWidth") &&
                          has(options, "itemHeight") && has(options, "startCharMap");
    if (complete && !text(options, "charMapFile").empty())
    {
        // Example: with a content scale factor of 2, itemWidth 32 becomes 16, and 33 becomes 16.5,
        // truncated to 16.
        const float scale = Director::getInstance()->getContentScaleFactor();
        // The char map is joined to the folder directly, not through imagePath, so
        // useMergedTexture has no effect on it.
        atlas->setProperty(text(options, "stringValue"), _filePath + text(options, "charMapFile"),
                           truncated(static_cast<float>(integer(options, "itemWidth")) / scale),
                           truncated(static_cast<float>(integer(options, "itemHeight")) / scale),
                           text(options, "startCharMap"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options)
{
    auto label = dynamic_cast<ui::TextBMFont*>(widget);
    if (!label)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    // A missing name is an empty one: the folder alone.
    label->setFntFile(_filePath + text(options, "fileName"));
    label->setString(text(options, "text"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    auto bar = dynamic_cast<ui::LoadingBar*>(widget);
    if (!bar)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    // The texture loads before the direction and percent are applied.
    bar->loadTexture(imagePath(name(options, "texture"), flag(options, "useMergedTexture")), textureType(options));
    // The file's int is cast straight to the Direction enum, and percent is converted to float.
    bar->setDirection(static_cast<ui::LoadingBar::Direction>(integer(options, "direction")));
    bar->setPercent(static_cast<float>(integer(options, "percent")));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    auto slider = dynamic_cast<ui::Slider*>(widget);
    if (!slider)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    const bool scale9 = flag(options, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    const bool merged = flag(options, "useMergedTexture");
    // The bar texture, and the resize to "length" for a scale-9 bar, happen only when barFileName
    // exists. The resize keeps whatever height the slider has after the texture loads.
    if (has(options, "barFileName"))
    {
        slider->loadBarTexture(imagePath(name(options, "barFileName"), merged), textureType(options));
        if (scale9)
            slider->setContentSize(Size(number(options, "length"), slider->getContentSize().height));
    }
    slider->loadSlidBallTextures(imagePath(name(options, "ballNormal"), merged),
                                 imagePath(name(options, "ballPressed"), merged),
                                 imagePath(name(options, "ballDisabled"), merged), textureType(options));
    // The percent is set between the ball textures and the progress texture, from the helper's int
    // default when absent.
    slider->setPercent(integer(options, "percent"));
    slider->loadProgressBarTexture(imagePath(name(options, "progressBarFileName"), merged), textureType(options));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    auto field = dynamic_cast<ui::TextField*>(widget);
    if (!field)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    // The placeholder, font size, font name and touch size are each applied only when their keys
    // exist. The text is always set.
    if (has(options, "placeHolder"))
        field->setPlaceHolder(text(options, "placeHolder"));
    field->setString(text(options, "text"));
    if (has(options, "fontSize"))
        field->setFontSize(integer(options, "fontSize"));
    if (has(options, "fontName"))
        field->setFontName(text(options, "fontName"));
    if (has(options, "touchSizeWidth") && has(options, "touchSizeHeight"))
        field->setTouchSize(Size(number(options, "touchSizeWidth"), number(options, "touchSizeHeight")));
    // maxLength is read only when the enable flag is true. Otherwise the key is ignored, even if
    // present. The password style text below follows the same rule.
    const bool maxLength = flag(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLength);
    if (maxLength)
        field->setMaxLength(integer(options, "maxLength"));
    const bool password = flag(options, "passwordEnable");
    field->setPasswordEnabled(password);
    if (password)
        field->setPasswordStyleText(text(options, "passwordStyleText").c_str());
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    auto layout = dynamic_cast<ui::Layout*>(widget);
    if (!layout)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    // Clipping from clipAble is applied only to a layout that is neither a ScrollView nor a
    // ListView.
    if (!dynamic_cast<ui::ScrollView*>(widget) && !dynamic_cast<ui::ListView*>(widget))
        layout->setClippingEnabled(flag(options, "clipAble"));
    const bool scale9 = flag(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);
    layout->setBackGroundColorVector(Vec2(number(options, "vectorX"), number(options, "vectorY")));
    layout->setBackGroundColorType(static_cast<ui::Layout::BackGroundColorType>(integer(options, "colorType")));
    // The gradient colours default to black channel by channel, unlike the widget colour's white.
    layout->setBackGroundColor(Color3B(component(options, "bgStartColorR", 0), component(options, "bgStartColorG", 0),
                                       component(options, "bgStartColorB", 0)),
                               Color3B(component(options, "bgEndColorR", 0), component(options, "bgEndColorG", 0),
                                       component(options, "bgEndColorB", 0)));
    // The one-colour overload is called after the gradient pair, with the plain bgColor keys, and
    // also defaults to black.
    layout->setBackGroundColor(Color3B(component(options, "bgColorR", 0), component(options, "bgColorG", 0),
                                       component(options, "bgColorB", 0)));
    layout->setBackGroundColorOpacity(static_cast<uint8_t>(integer(options, "bgColorOpacity")));
    layout->setBackGroundImage(imagePath(name(options, "backGroundImage"), flag(options, "useMergedTexture")),
                               textureType(options));
    // Cap insets are applied only to a scale-9 background, after the image has loaded.
    if (scale9)
        layout->setBackGroundImageCapInsets(capInsets(options));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    auto scrollView = dynamic_cast<ui::ScrollView*>(widget);
    if (!scrollView)
        return;
    // The layout setter already ends by applying the colour properties, so for a scroll view they
    // are applied a second time at the end.
    setPropsForLayoutFromJsonDictionary(widget, options);
    // The inner container size is set after the layout's own content size from the common
    // properties.
    scrollView->setInnerContainerSize(Size(number(options, "innerWidth"), number(options, "innerHeight")));
    // The direction is stored as a float and truncated toward zero: 1.7 gives 1, while NaN or a
    // value out of the int range gives 0.
    scrollView->setDirection(static_cast<ui::ScrollView::Direction>(truncated(number(options, "direction"))));
    scrollView->setBounceEnabled(flag(options, "bounceEnable"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

} // namespace studio
