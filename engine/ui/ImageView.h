#pragma once

#include <string>

#include "scene/TextureProtocol.h"
#include "ui/Widget.h"

namespace tessera {
namespace ui {

class Scale9Sprite;

// One image, stretched or nine-sliced to the widget's size; blend functions
// and programs pass through to it.
class ImageView : public Widget, public BlendProtocol
{
public:
    static ImageView* create();
    // Null when the init fails.
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    ~ImageView() override;
    std::string getDescription() const override;
    void setGLProgram(GLProgram* glProgram) override;
    void setGLProgramState(GLProgramState* glProgramState) override;
    bool init() override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);

    // An empty name keeps the image, name and type.
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    // Ignored while nine-slice is on; the sizes stay.
    void setTextureRect(const Rect& rect);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Restricted against the image's size; applied while nine-slice is on.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    ResourceData getRenderFile() const;

    ImageView();

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void setupTexture();

    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    Scale9Sprite* _imageRenderer = nullptr;
    TextureResType _imageTexType = TextureResType::LOCAL;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty = true;
    std::string _textureFile;
};

} // namespace ui
} // namespace tessera
