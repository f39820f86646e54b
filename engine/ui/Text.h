#pragma once

#include <cstdint>
#include <string>

#include "core/Color.h"
#include "scene/TextureProtocol.h"
#include "ui/Widget.h"

namespace tessera {

class Label;
class Sprite;
enum class LabelEffect;
enum class TextHAlignment : int32_t;
enum class TextVAlignment : int32_t;

namespace ui {

// A label as a widget: a system font or a font file, an optional text area,
// the label scaled to the widget's size when the widget sets its own, and an
// optional grow-while-pressed effect.
class Text : public Widget, public BlendProtocol
{
public:
    enum class Type
    {
        SYSTEM,
        TTF
    };

    static Text* create();
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);
    static Ref* createInstance();

    // Own virtual operations, in slot order.
    virtual Size getAutoRenderSize();
    virtual Sprite* getLetter(int index);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual bool init(const std::string& textContent, const std::string& fontName, float fontSize);

    ~Text() override;
    std::string getDescription() const override;
    bool init() override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength() const;

    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    // A name that is an existing file selects that outline font, any other a system font.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    // Applies an outline font once with both new values.
    void setFontNameAndSize(const std::string& name, float size);
    Type getType() const { return _type; }

    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;

    void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // Outline fonts only.
    void enableGlow(const Color4B& glowColor);
    void disableEffect();
    void disableEffect(LabelEffect effect);
    bool isShadowEnabled() const;
    Size getShadowOffset() const;
    float getShadowBlurRadius() const { return 0.0f; }
    Color4B getShadowColor() const;
    int getOutlineSize() const;
    LabelEffect getLabelEffectType() const;
    Color4B getEffectColor() const;

    Text();

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelScaleChangedWithSize();
    // The label's size changed: the widget follows and refits on the next visit.
    void labelSizeChanged();

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "monospace";
    float _fontSize = 10.0f;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

} // namespace ui
} // namespace tessera
