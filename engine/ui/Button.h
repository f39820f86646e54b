#pragma once

#include <string>

#include "core/Color.h"
#include "core/FontDefinition.h"
#include "ui/Widget.h"

namespace tessera {

class Label;

namespace ui {

class Scale9Sprite;

// A push button: normal, pressed and disabled images, each stretched or
// nine-sliced to the button's size, an optional centred title, and a zoom
// while the button is held. Touches and states are the widget's; the button
// only answers the press-state hooks.
class Button : public Widget
{
public:
    static Button* create();
    // Null when an init fails.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    ~Button() override;
    std::string getDescription() const override;
    bool init() override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    virtual void setScale9Enabled(bool enabled);
    virtual bool init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                      TextureResType texType = TextureResType::LOCAL);
    virtual Size getNormalTextureSize() const;
    // Per axis the larger of the title's and the normal image's size.
    virtual Size getNormalSize() const;

    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    // An empty name keeps the image shown and marks the state not loaded.
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);
    ResourceData getNormalFile() const;
    ResourceData getPressedFile() const;
    ResourceData getDisabledFile() const;
    // Forget the state's image record; the renderer keeps showing its image.
    void resetNormalRender();
    void resetPressedRender();
    void resetDisabledRender();

    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    // Restricted against the state's texture size; applied while nine-slice is on.
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }

    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    // The held button grows to 1 + zoom scale.
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return _buttonDisabledRenderer; }

    // Title; the setters make the label when there is none.
    Label* getTitleRenderer() const { return _titleRenderer; }
    Label* getTitleLabel() const { return _titleRenderer; }
    // A label that already has a parent is refused.
    void setTitleLabel(Label* label);
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleFontSize(float size);
    // -1 without a title.
    float getTitleFontSize() const;
    // A ".fnt" file, a TTF file, or else a system font name.
    void setTitleFontName(const std::string& fontName);
    void setTitleFontNameAndSize(const std::string& fontName, float size);
    std::string getTitleFontName() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleAlignment(TextHAlignment hAlignment);
    void setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);

    Button();

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    virtual void createTitleRenderer();

    void updateContentSize();
    // After an image load or a copy: sizes, colour, loaded flag and refit.
    void setupNormalTexture(bool textureLoaded);
    void setupPressedTexture(bool textureLoaded);
    void setupDisabledTexture(bool textureLoaded);
    void centreTitle();

    Scale9Sprite* _buttonNormalRenderer = nullptr;
    Scale9Sprite* _buttonClickedRenderer = nullptr;
    Scale9Sprite* _buttonDisabledRenderer = nullptr;
    Label* _titleRenderer = nullptr;
    float _zoomScale = 0.1f;
    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;
    bool _pressedActionEnabled = false;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    std::string _normalFileName;
    std::string _clickedFileName;
    std::string _disabledFileName;
    TextureResType _normalTexType = TextureResType::LOCAL;
    TextureResType _pressedTexType = TextureResType::LOCAL;
    TextureResType _disabledTexType = TextureResType::LOCAL;
    std::string _fontName;

private:
    // Loads one state's image into its renderer; false when it is kept as it was.
    bool loadStateImage(Scale9Sprite* renderer, const std::string& name, TextureResType texType, std::string* fileName,
                        TextureResType* storedType, bool* loaded);
};

} // namespace ui
} // namespace tessera
