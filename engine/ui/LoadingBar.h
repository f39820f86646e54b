#pragma once

#include <string>

#include "ui/Widget.h"

namespace tessera {
namespace ui {

class Scale9Sprite;

// A progress bar: one image shown from its left edge (or, mirrored, from its
// right edge) over a percent of its length. Without nine-slice the image is
// cropped to the percent, with nine-slice it is resized to it. The progress
// actions drive it through its percent.
class LoadingBar : public Widget
{
public:
    enum class Direction
    {
        LEFT,
        RIGHT
    };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0);
    static Ref* createInstance();

    ~LoadingBar() override;
    std::string getDescription() const override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    // The image's own size, not what is shown of it.
    Size getVirtualRendererSize() const override;

    // Values other than LEFT and RIGHT are refused.
    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    // An empty name keeps the image, name and type.
    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
    // 0 .. 100; stored even before the bar has a length.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Restricted against the image's size; applied while nine-slice is on.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    ResourceData getRenderFile() const;

    LoadingBar();

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void setupTexture();
    // Shows the percent: crops the image, or resizes it with nine-slice.
    void updateProgressBar();
    // Fits the bar to the content size and places it at its edge.
    void barRendererScaleChangedWithSize();
    void placeAtEdge();

    Direction _direction = Direction::LEFT;
    float _percent = 100.0f;
    float _totalLength = 0.0f;
    Scale9Sprite* _barRenderer = nullptr;
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    Size _barRendererTextureSize;
    Rect _originalRect;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    bool _barRendererAdaptDirty = true;
    std::string _textureFile;
};

} // namespace ui
} // namespace tessera
