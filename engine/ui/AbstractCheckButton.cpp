/*
 * A check button drawn by five sprite renderers: background, selected background, cross, disabled
 * background and disabled cross, each added as a protected child in initRenderer. Loading an image
 * records its name and type and sets that renderer's adapt flag. adaptRenderers later scales each
 * flagged renderer to the content size, and the background's scale is stored for the press-state
 * handlers to reuse. Those handlers choose which renderers show, and with which program state,
 * from the selection and from which optional state images loaded; copySpecialProperties copies
 * frames, flags and scales from another check button.
 */
#include "ui/AbstractCheckButton.h"

#include "core/Director.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "ui/WidgetImage.h"

namespace tessera {
namespace ui {

// Touch is turned on in the constructor, before any init overload runs.
AbstractCheckButton::AbstractCheckButton() { setTouchEnabled(true); }

AbstractCheckButton::~AbstractCheckButton() = default;

bool AbstractCheckButton::init()
{
    if (!Widget::init())
        return false;
    // A re-initialised button starts unselected with its cross hidden.
    if (_isSelected)
    {
        _isSelected = false;
        _frontCrossRenderer->setVisible(false);
    }
    return true;
}

bool AbstractCheckButton::init(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType)
{
    // The qualified call runs this class's own init rather than a subclass override, then the five
    // images are loaded.
    if (!AbstractCheckButton::init())
        return false;
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

void AbstractCheckButton::initRenderer()
{
    _backGroundBoxRenderer = Sprite::create();
    _backGroundSelectedBoxRenderer = Sprite::create();
    _frontCrossRenderer = Sprite::create();
    _backGroundBoxDisabledRenderer = Sprite::create();
    _frontCrossDisabledRenderer = Sprite::create();
    for (Sprite* renderer : {_backGroundBoxRenderer, _backGroundSelectedBoxRenderer, _frontCrossRenderer,
                             _backGroundBoxDisabledRenderer, _frontCrossDisabledRenderer})
        addProtectedChild(renderer, -1, -1);
}

// --- images ---------------------------------------------------------------------------------------

void AbstractCheckButton::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                                       const std::string& cross, const std::string& backGroundDisabled,
                                       const std::string& frontCrossDisabled, TextureResType texType)
{
    // The background goes first: it is the only image that sets the widget's content size, which
    // the other renderers are later fitted to.
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

// For an empty name the type decides: LOCAL counts as FILE, PLIST as FRAME, any other type as
// UNKNOWN_TYPE. A non-empty name is classified by imageLoadOf with the widget's description.
ImageLoad AbstractCheckButton::loadImage(Sprite* renderer, const std::string& name, TextureResType type,
                                         std::string* fileName, TextureResType* storedType)
{
    // A button made by new has no renderers: it loads nothing.
    if (!renderer)
        return ImageLoad::MISSING_FRAME;
    ImageLoad how;
    if (!name.empty())
        how = imageLoadOf(getDescription().c_str(), name, type);
    else if (type == TextureResType::LOCAL)
        how = ImageLoad::FILE;
    else
        how = type == TextureResType::PLIST ? ImageLoad::FRAME : ImageLoad::UNKNOWN_TYPE;
    // A frame the cache lacks keeps the image, its record and the sizes.
    if (how == ImageLoad::MISSING_FRAME)
        return how;
    *fileName = name;
    *storedType = type;
    // An unknown type still records the name and type, but the renderer keeps its current image.
    if (how == ImageLoad::UNKNOWN_TYPE)
        return how;
    if (how == ImageLoad::FRAME)
        renderer->setSpriteFrame(name);
    else
        renderer->setTexture(name);
    // Reapplies the displayed colour and opacity to the children after the image changed.
    updateChildrenDisplayedRGBA();
    return how;
}

namespace {

// Only these two results put a new image on the renderer; MISSING_FRAME and UNKNOWN_TYPE leave it
// as it was.
bool loaded(ImageLoad how) { return how == ImageLoad::FILE || how == ImageLoad::FRAME; }

} // namespace

void AbstractCheckButton::loadTextureBackGround(const std::string& backGround, TextureResType type)
{
    // Only a background that actually loaded resizes the widget and marks the background for
    // rescaling.
    if (loaded(loadImage(_backGroundBoxRenderer, backGround, type, &_backGroundFileName, &_backGroundTexType)))
        setupBackgroundTexture();
}

void AbstractCheckButton::loadTextureBackGround(SpriteFrame* spriteFrame)
{
    // This overload bypasses loadImage, so the recorded name and type, and getBackNormalFile with
    // them, keep their earlier values.
    if (!_backGroundBoxRenderer)
        return;
    _backGroundBoxRenderer->setSpriteFrame(spriteFrame);
    updateChildrenDisplayedRGBA();
    setupBackgroundTexture();
}

void AbstractCheckButton::setupBackgroundTexture()
{
    // The content size follows the background's size; the adapt flag defers the scale and centring
    // to adaptRenderers.
    updateContentSizeWithTextureSize(_backGroundBoxRenderer->getContentSize());
    _backGroundBoxRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureFrontCross(const std::string& cross, TextureResType texType)
{
    if (loaded(loadImage(_frontCrossRenderer, cross, texType, &_frontCrossFileName, &_frontCrossTexType)))
        _frontCrossRendererAdaptDirty = true;
}

bool AbstractCheckButton::loadStateImage(Sprite* renderer, const std::string& name, TextureResType type,
                                         std::string* fileName, TextureResType* storedType, bool* isLoaded)
{
    // An empty name turns the state image off: its file name is cleared and its loaded flag drops,
    // so the press handlers fall back to zoom or gray.
    if (name.empty())
    {
        // The renderer keeps its image and the record its type.
        fileName->clear();
        *isLoaded = false;
        return false;
    }
    const ImageLoad how = loadImage(renderer, name, type, fileName, storedType);
    // A missing frame changes neither the loaded flag nor the record.
    if (how == ImageLoad::MISSING_FRAME)
        return false;
    // A type that loads nothing counts as not loaded: the look must not switch to an image that is not there.
    *isLoaded = loaded(how);
    // True only when an image was applied; each caller then marks its renderer for adapting.
    return *isLoaded;
}

void AbstractCheckButton::loadTextureBackGroundSelected(const std::string& backGroundSelected, TextureResType texType)
{
    if (loadStateImage(_backGroundSelectedBoxRenderer, backGroundSelected, texType, &_backGroundSelectedFileName,
                       &_backGroundSelectedTexType, &_isBackgroundSelectedTextureLoaded))
        _backGroundSelectedBoxRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureBackGroundDisabled(const std::string& backGroundDisabled, TextureResType texType)
{
    if (loadStateImage(_backGroundBoxDisabledRenderer, backGroundDisabled, texType, &_backGroundDisabledFileName,
                       &_backGroundDisabledTexType, &_isBackgroundDisabledTextureLoaded))
        _backGroundBoxDisabledRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled, TextureResType texType)
{
    if (loadStateImage(_frontCrossDisabledRenderer, frontCrossDisabled, texType, &_frontCrossDisabledFileName,
                       &_frontCrossDisabledTexType, &_isFrontCrossDisabledTextureLoaded))
        _frontCrossDisabledRendererAdaptDirty = true;
}

ResourceData AbstractCheckButton::getBackNormalFile() const
{
    return resourceDataOf(_backGroundTexType, _backGroundFileName);
}

ResourceData AbstractCheckButton::getBackPressedFile() const
{
    return resourceDataOf(_backGroundSelectedTexType, _backGroundSelectedFileName);
}

ResourceData AbstractCheckButton::getBackDisabledFile() const
{
    return resourceDataOf(_backGroundDisabledTexType, _backGroundDisabledFileName);
}

ResourceData AbstractCheckButton::getCrossNormalFile() const
{
    return resourceDataOf(_frontCrossTexType, _frontCrossFileName);
}

ResourceData AbstractCheckButton::getCrossDisabledFile() const
{
    return resourceDataOf(_frontCrossDisabledTexType, _frontCrossDisabledFileName);
}

// --- state ----------------------------------------------------------------------------------------

void AbstractCheckButton::setSelected(bool selected)
{
    // Repeating the current selection does nothing; the null check covers a button that has no
    // renderers.
    if (selected == _isSelected)
        return;
    _isSelected = selected;
    if (_frontCrossRenderer)
        _frontCrossRenderer->setVisible(_isSelected);
}

// The background renderer stands for the whole widget, and its size is reported as zero when there
// are no renderers.
Node* AbstractCheckButton::getVirtualRenderer() { return _backGroundBoxRenderer; }

Size AbstractCheckButton::getVirtualRendererSize() const
{
    return _backGroundBoxRenderer ? _backGroundBoxRenderer->getContentSize() : Size::ZERO;
}

// Normal state: only the background is shown among the state images, with the normal program state
// and the stored background scale, which undoes a pressed zoom. The cross is shown only when
// selected; otherwise its visibility is left as setSelected set it.
void AbstractCheckButton::onPressStateChangedToNormal()
{
    if (!_backGroundBoxRenderer)
        return;
    _backGroundBoxRenderer->setVisible(true);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);

    _backGroundBoxRenderer->setGLProgramState(getNormalGLProgramState(_backGroundBoxRenderer->getTexture()));
    _frontCrossRenderer->setGLProgramState(getNormalGLProgramState(_frontCrossRenderer->getTexture()));

    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);

    if (_isSelected)
    {
        _frontCrossRenderer->setVisible(true);
        _frontCrossRendererAdaptDirty = true;
    }
}

void AbstractCheckButton::onPressStateChangedToPressed()
{
    if (!_backGroundBoxRenderer)
        return;
    _backGroundBoxRenderer->setGLProgramState(getNormalGLProgramState(_backGroundBoxRenderer->getTexture()));
    _frontCrossRenderer->setGLProgramState(getNormalGLProgramState(_frontCrossRenderer->getTexture()));

    // With a selected-background image loaded, pressing swaps images and skips the zoom; otherwise
    // both renderers grow by _zoomScale, e.g. stored scale 0.5 and zoom 0.1 give 0.6.
    if (_isBackgroundSelectedTextureLoaded)
    {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundSelectedBoxRenderer->setVisible(true);
        _backGroundBoxDisabledRenderer->setVisible(false);
        _frontCrossDisabledRenderer->setVisible(false);
        return;
    }
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
}

void AbstractCheckButton::onPressStateChangedToDisabled()
{
    if (!_backGroundBoxRenderer)
        return;
    // The disabled images are used only when both of them loaded; otherwise the gray program
    // state, built from the background texture, is put on the background and on the cross.
    if (_isBackgroundDisabledTextureLoaded && _isFrontCrossDisabledTextureLoaded)
    {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundBoxDisabledRenderer->setVisible(true);
    }
    else
    {
        GLProgramState* gray = getGrayGLProgramState(_backGroundBoxRenderer->getTexture());
        _backGroundBoxRenderer->setGLProgramState(gray);
        _frontCrossRenderer->setGLProgramState(gray);
    }
    _backGroundSelectedBoxRenderer->setVisible(false);
    // The normal cross is always hidden here; the disabled cross takes its place below when the
    // button is selected.
    _frontCrossRenderer->setVisible(false);
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);

    if (_isSelected)
    {
        _frontCrossDisabledRenderer->setVisible(true);
        _frontCrossDisabledRendererAdaptDirty = true;
    }
}

// --- sizes ----------------------------------------------------------------------------------------

void AbstractCheckButton::markAllRenderersDirty()
{
    _backGroundBoxRendererAdaptDirty = true;
    _backGroundSelectedBoxRendererAdaptDirty = true;
    _frontCrossRendererAdaptDirty = true;
    _backGroundBoxDisabledRendererAdaptDirty = true;
    _frontCrossDisabledRendererAdaptDirty = true;
}

// Any size change makes all five renderers refit at the next adapt.
void AbstractCheckButton::onSizeChanged()
{
    Widget::onSizeChanged();
    markAllRenderersDirty();
}

void AbstractCheckButton::adaptRenderers()
{
    const struct
    {
        Sprite* renderer;
        bool* dirty;
    } renderers[] = {{_backGroundBoxRenderer, &_backGroundBoxRendererAdaptDirty},
                     {_backGroundSelectedBoxRenderer, &_backGroundSelectedBoxRendererAdaptDirty},
                     {_frontCrossRenderer, &_frontCrossRendererAdaptDirty},
                     {_backGroundBoxDisabledRenderer, &_backGroundBoxDisabledRendererAdaptDirty},
                     {_frontCrossDisabledRenderer, &_frontCrossDisabledRendererAdaptDirty}};
    bool any = false;
    // A button without renderers has nothing to adapt.
    if (!_backGroundBoxRenderer)
        return;
    for (const auto& r : renderers)
        any = any || *r.dirty;
    if (!any)
        return;
    // A redraw is requested only when at least one renderer is flagged.
    _director->setDirtyDraw();
    for (const auto& r : renderers)
    {
        if (!*r.dirty)
            continue;
        // The background takes its own path because it stores the scale that the press handlers
        // reapply.
        if (r.renderer == _backGroundBoxRenderer)
            backGroundTextureScaleChangedWithSize();
        else
            fitToContentSize(r.renderer);
        *r.dirty = false;
    }
}

void AbstractCheckButton::backGroundTextureScaleChangedWithSize()
{
    const Size& texture = _backGroundBoxRenderer->getContentSize();
    // With ignored size or an empty texture the scale is 1. An empty texture under a sized widget
    // returns without centring, while ignored size still centres the sprite.
    if (_ignoreSize || texture.width <= 0.0f || texture.height <= 0.0f)
    {
        _backGroundBoxRenderer->setScale(1.0f);
        _backgroundTextureScaleX = _backgroundTextureScaleY = 1.0f;
        if (!_ignoreSize)
            return;
    }
    else
    {
        // Each axis stretches on its own, e.g. content 100x50 over a 50x50 texture gives scales 2
        // and 1.
        _backgroundTextureScaleX = _contentSize.width / texture.width;
        _backgroundTextureScaleY = _contentSize.height / texture.height;
        _backGroundBoxRenderer->setScaleX(_backgroundTextureScaleX);
        _backGroundBoxRenderer->setScaleY(_backgroundTextureScaleY);
    }
    _backGroundBoxRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

void AbstractCheckButton::fitToContentSize(Sprite* renderer)
{
    const Size& texture = renderer->getContentSize();
    // Same rules as the background, but nothing is stored: ignored size gives scale 1 and
    // centring, and an empty texture gives scale 1 with the position left as it was.
    if (_ignoreSize)
    {
        renderer->setScale(1.0f);
    }
    else if (texture.width <= 0.0f || texture.height <= 0.0f)
    {
        renderer->setScale(1.0f);
        return;
    }
    else
    {
        renderer->setScaleX(_contentSize.width / texture.width);
        renderer->setScaleY(_contentSize.height / texture.height);
    }
    renderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

// --- clones ---------------------------------------------------------------------------------------

void AbstractCheckButton::copySpecialProperties(Widget* model)
{
    // Copies only from another check button with renderers, and only into a button that has them.
    auto* button = dynamic_cast<AbstractCheckButton*>(model);
    if (!button || !button->_backGroundBoxRenderer || !_backGroundBoxRenderer)
        return;
    // The background goes through the frame overload, so the content size follows the model's
    // background; the recorded file names and types are not copied.
    loadTextureBackGround(button->_backGroundBoxRenderer->getSpriteFrame());
    const struct
    {
        Sprite* from;
        Sprite* to;
        bool* dirty;
    } images[] = {
        {button->_backGroundSelectedBoxRenderer, _backGroundSelectedBoxRenderer,
         &_backGroundSelectedBoxRendererAdaptDirty},
        {button->_frontCrossRenderer, _frontCrossRenderer, &_frontCrossRendererAdaptDirty},
        {button->_backGroundBoxDisabledRenderer, _backGroundBoxDisabledRenderer,
         &_backGroundBoxDisabledRendererAdaptDirty},
        {button->_frontCrossDisabledRenderer, _frontCrossDisabledRenderer, &_frontCrossDisabledRendererAdaptDirty},
    };
    for (const auto& image : images)
    {
        // The sprite frames are taken over from the model and each target is flagged to refit to
        // this button's size.
        image.to->setSpriteFrame(image.from->getSpriteFrame());
        updateChildrenDisplayedRGBA();
        *image.dirty = true;
    }
    // setSelected also updates the cross's visibility when the selection differs.
    setSelected(button->_isSelected);
    _zoomScale = button->_zoomScale;
    // The model's stored scales are copied here; the adapt flag set by the background load
    // recomputes them at the next adapt.
    _backgroundTextureScaleX = button->_backgroundTextureScaleX;
    _backgroundTextureScaleY = button->_backgroundTextureScaleY;
    _isBackgroundSelectedTextureLoaded = button->_isBackgroundSelectedTextureLoaded;
    _isBackgroundDisabledTextureLoaded = button->_isBackgroundDisabledTextureLoaded;
    _isFrontCrossDisabledTextureLoaded = button->_isFrontCrossDisabledTextureLoaded;
}

} // namespace ui
} // namespace tessera
