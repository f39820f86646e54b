#pragma once

#include <string>

#include "ui/Widget.h"

namespace tessera {

class Sprite;
class SpriteFrame;

namespace ui {

enum class ImageLoad;

// The base of the two-state buttons (check box, radio button, tab header):
// up to five images scaled to the widget's size, the selected state shown by
// the front cross, and the press-state looks. Derived classes say how a
// change of the selected state is reported.
class AbstractCheckButton : public Widget
{
public:
    ~AbstractCheckButton() override;
    bool init() override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    virtual bool init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::LOCAL);

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::LOCAL);
    // An empty name is loaded like any other: the image becomes empty.
    void loadTextureBackGround(const std::string& backGround, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGround(SpriteFrame* spriteFrame);
    // An empty name keeps the image and its type and counts as not loaded.
    void loadTextureBackGroundSelected(const std::string& backGroundSelected,
                                       TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& cross, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& backGroundDisabled,
                                       TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled,
                                       TextureResType texType = TextureResType::LOCAL);

    // Shows or hides the front cross; reports nothing.
    void setSelected(bool selected);
    bool isSelected() const { return _isSelected; }

    // The pressed images grow by this much (added to their scale).
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    Sprite* getRendererBackground() const { return _backGroundBoxRenderer; }
    Sprite* getRendererBackgroundSelected() const { return _backGroundSelectedBoxRenderer; }
    Sprite* getRendererFrontCross() const { return _frontCrossRenderer; }
    Sprite* getRendererBackgroundDisabled() const { return _backGroundBoxDisabledRenderer; }
    Sprite* getRendererFrontCrossDisabled() const { return _frontCrossDisabledRenderer; }

    ResourceData getBackNormalFile() const;
    ResourceData getBackPressedFile() const;
    ResourceData getBackDisabledFile() const;
    ResourceData getCrossNormalFile() const;
    ResourceData getCrossDisabledFile() const;

protected:
    AbstractCheckButton();

    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    void copySpecialProperties(Widget* model) override;

    virtual void dispatchSelectChangedEvent(bool selected) = 0;

    void setupBackgroundTexture();
    // Scales each image to the content size; the background's scale is kept
    // for the press-state looks.
    void backGroundTextureScaleChangedWithSize();
    void fitToContentSize(Sprite* renderer);
    void markAllRenderersDirty();

    Sprite* _backGroundBoxRenderer = nullptr;
    Sprite* _backGroundSelectedBoxRenderer = nullptr;
    Sprite* _frontCrossRenderer = nullptr;
    Sprite* _backGroundBoxDisabledRenderer = nullptr;
    Sprite* _frontCrossDisabledRenderer = nullptr;
    bool _isSelected = true;
    bool _isBackgroundSelectedTextureLoaded = false;
    bool _isBackgroundDisabledTextureLoaded = false;
    bool _isFrontCrossDisabledTextureLoaded = false;
    TextureResType _backGroundTexType = TextureResType::LOCAL;
    TextureResType _backGroundSelectedTexType = TextureResType::LOCAL;
    TextureResType _frontCrossTexType = TextureResType::LOCAL;
    TextureResType _backGroundDisabledTexType = TextureResType::LOCAL;
    TextureResType _frontCrossDisabledTexType = TextureResType::LOCAL;
    float _zoomScale = 0.1f;
    float _backgroundTextureScaleX = 1.0f;
    float _backgroundTextureScaleY = 1.0f;
    bool _backGroundBoxRendererAdaptDirty = true;
    bool _backGroundSelectedBoxRendererAdaptDirty = true;
    bool _frontCrossRendererAdaptDirty = true;
    bool _backGroundBoxDisabledRendererAdaptDirty = true;
    bool _frontCrossDisabledRendererAdaptDirty = true;
    std::string _backGroundFileName;
    std::string _backGroundSelectedFileName;
    std::string _frontCrossFileName;
    std::string _backGroundDisabledFileName;
    std::string _frontCrossDisabledFileName;

private:
    ImageLoad loadImage(Sprite* renderer, const std::string& name, TextureResType type, std::string* fileName,
                        TextureResType* storedType);
    // The selected and disabled images, which keep a loaded flag; true when one was loaded.
    bool loadStateImage(Sprite* renderer, const std::string& name, TextureResType type, std::string* fileName,
                        TextureResType* storedType, bool* isLoaded);
};

} // namespace ui
} // namespace tessera
