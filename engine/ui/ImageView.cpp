/*
 * Widget that shows one image through a Scale9Sprite child made in initRenderer. loadTexture fills
 * the sprite from a file or a sprite frame, records name and type, and sizes the widget from the
 * image. Size changes only set a dirty flag; adaptRenderers later stretches the sprite to the
 * content size and centres it. Nine-slice mode switches the sprite to sliced rendering, makes the
 * widget keep its own size and applies cap insets, which are stored clamped to the image size.
 * Cloning copies the nine-slice state, the sprite frame and the insets.
 */
#include "ui/ImageView.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "ui/Helper.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetImage.h"

namespace tessera {
namespace ui {

ImageView::ImageView() = default;

ImageView::~ImageView() = default;

ImageView* ImageView::create() { return createWith(new (std::nothrow) ImageView()); }

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType)
{
    return createWith(new (std::nothrow) ImageView(),
                      [&](ImageView* view) { return view->init(imageFileName, texType); });
}

Ref* ImageView::createInstance() { return create(); }

Widget* ImageView::createCloneInstance() { return create(); }

std::string ImageView::getDescription() const { return "ImageView"; }

bool ImageView::init()
{
    if (!Widget::init())
        return false;
    _imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType)
{
    if (!Widget::init())
        return false;
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::initRenderer()
{
    _imageRenderer = Scale9Sprite::create();
    _imageRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_imageRenderer, -1, -1);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType)
{
    // A view made by new has no renderer: it loads nothing.
    if (fileName.empty() || !_imageRenderer)
        return;
    // A missing sprite frame leaves everything as it was; an unknown type still records name and
    // type but loads no image.
    const ImageLoad how = imageLoadOf("ImageView", fileName, texType);
    if (how == ImageLoad::MISSING_FRAME)
        return;
    _textureFile = fileName;
    _imageTexType = texType;
    if (how == ImageLoad::UNKNOWN_TYPE)
        return;
    if (how == ImageLoad::FILE)
        _imageRenderer->initWithFile(fileName);
    else
        _imageRenderer->initWithSpriteFrameName(fileName);
    // A widget that follows its own size but has none yet takes the image's size as its custom
    // size.
    if (!_ignoreSize && _customSize.equals(Size::ZERO))
        _customSize = _imageRenderer->getContentSize();
    setupTexture();
}

// Records the image size, refreshes colour, updates the content size from it, and marks the sprite
// for adapting at the next layout.
void ImageView::setupTexture()
{
    _imageTextureSize = _imageRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    updateContentSizeWithTextureSize(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect)
{
    if (_scale9Enabled)
        return;
    TS_RETURN_VOID_IF(!_imageRenderer, "Warning!! you should load texture before set the texture's rect!");
    _imageRenderer->setTextureRect(rect);
}

void ImageView::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    if (_imageRenderer)
        _imageRenderer->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                                 : Scale9Sprite::RenderingType::SIMPLE);
    if (enabled)
    {
        // The earlier setting is read first because ignoreContentAdaptWithSize(false) overwrites
        // _prevIgnoreSize; restoring it lets turning nine-slice off bring the old setting back.
        const bool ignoring = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoring;
    }
    else
    {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // Reapplied so the stored insets reach the sprite once slicing is on.
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::ignoreContentAdaptWithSize(bool ignore)
{
    // While nine-slice is on, a request to follow the image size is ignored and not remembered.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void ImageView::setCapInsets(const Rect& capInsets)
{
    // Stored clamped even with nine-slice off, so enabling it later applies them.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _imageTextureSize);
    if (_scale9Enabled && _imageRenderer)
        _imageRenderer->setCapInsets(_capInsets);
}

void ImageView::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_imageRenderer)
        _imageRenderer->setBlendFunc(blendFunc);
}

const BlendFunc& ImageView::getBlendFunc() const
{
    // Without a renderer, the premultiplied-alpha blend is reported.
    return _imageRenderer ? _imageRenderer->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

void ImageView::setGLProgram(GLProgram* glProgram)
{
    Widget::setGLProgram(glProgram);
    if (_imageRenderer)
        _imageRenderer->setGLProgram(glProgram);
}

void ImageView::setGLProgramState(GLProgramState* glProgramState)
{
    Widget::setGLProgramState(glProgramState);
    if (_imageRenderer)
        _imageRenderer->setGLProgramState(glProgramState);
}

ResourceData ImageView::getRenderFile() const
{
    ResourceData data;
    data.type = static_cast<int>(_imageTexType);
    data.file = _textureFile;
    return data;
}

Node* ImageView::getVirtualRenderer() { return _imageRenderer; }

Size ImageView::getVirtualRendererSize() const { return _imageTextureSize; }

void ImageView::onSizeChanged()
{
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers()
{
    // Runs only after a load, a size change or a nine-slice switch set the flag.
    if (!_imageRendererAdaptDirty || !_imageRenderer)
        return;
    _imageRenderer->setPreferredSize(_contentSize);
    _imageRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    _imageRendererAdaptDirty = false;
    _director->setDirtyDraw();
}

void ImageView::copySpecialProperties(Widget* model)
{
    auto* view = dynamic_cast<ImageView*>(model);
    if (!view)
        return;
    // Copied before setScale9Enabled, which reads it when turning nine-slice off.
    _prevIgnoreSize = view->_prevIgnoreSize;
    setScale9Enabled(view->_scale9Enabled);
    if (_imageRenderer && view->_imageRenderer)
    {
        // The sprite takes the model's sprite frame through Sprite's own init instead of reloading
        // a file; setupTexture then refreshes the sizes, and the insets, set last, are clamped
        // against the new image size.
        _imageRenderer->Sprite::initWithSpriteFrame(view->_imageRenderer->getSpriteFrame());
        setupTexture();
    }
    setCapInsets(view->_capInsets);
}

} // namespace ui
} // namespace tessera
