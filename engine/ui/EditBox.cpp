/*
 * A text-entry widget made of three nine-sliced background sprites, one each for the normal,
 * pressed and disabled states. A separate implementation object owns the native text view and
 * keyboard. Text, font, colour, input and keyboard settings go straight to that implementation;
 * without one, getters return fixed defaults. Position, anchor, size, visibility and drawing are
 * applied to the widget and then mirrored to the implementation. A released tap opens the
 * keyboard, and keyboard notifications shift the view so the box stays above the keyboard.
 * Backgrounds need initRenderer to have run; a box can be initialised again, which replaces the
 * implementation.
 */
#include "ui/EditBox.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/ScriptSupport.h"
#include "core/math/AffineTransform.h"
#include "ui/EditBoxImpl.h"
#include "ui/Helper.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetImage.h"

namespace tessera {
namespace ui {

namespace {

// Puts the background sprites behind the box's other protected children.
constexpr int kBackgroundZ = -2;
constexpr int kBackgroundTag = -1;
// Seconds between the position updates scheduled in onEnter.
constexpr float kPositionInterval = 0.1f;
// The box keeps this much room above the keyboard.
constexpr float kKeyboardMargin = 4.0f;

} // namespace

EditBox::EditBox() = default;

EditBox::~EditBox()
{
    // Cleared first: the implementation's going closes the keyboard, whose
    // notifications reach this box once more.
    EditBoxImpl* impl = _editBoxImpl;
    // The pointer is nulled before the delete, because anything called back during the delete must
    // find no implementation to use.
    _editBoxImpl = nullptr;
    delete impl;
    // A registered script handler is released with the box.
    unregisterScriptEditBoxHandler();
}

EditBox* EditBox::create(const Size& size, const std::string& normalImage, TextureResType texType)
{
    return create(size, normalImage, "", "", texType);
}

EditBox* EditBox::create(const Size& size, const std::string& normalImage, const std::string& pressedImage,
                         const std::string& disabledImage, TextureResType texType)
{
    return createWith(new (std::nothrow) EditBox(), [&](EditBox* box) {
        return box->initWithSizeAndTexture(size, normalImage, pressedImage, disabledImage, texType);
    });
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                         Scale9Sprite* disabledSprite)
{
    return createWith(new (std::nothrow) EditBox(), [&](EditBox* box) {
        return box->initWithSizeAndBackgroundSprite(size, normalSprite, pressedSprite, disabledSprite);
    });
}

void EditBox::replaceImpl()
{
    // A box initialised again gets a fresh native view; the old one goes first.
    EditBoxImpl* old = _editBoxImpl;
    _editBoxImpl = nullptr;
    delete old;
    // The pointer is nulled before the delete, so callbacks during the delete see no
    // implementation, as in the destructor.
    _editBoxImpl = __createSystemEditBox(this);
}

bool EditBox::initWithSizeAndTexture(const Size& size, const std::string& normalImage, const std::string& pressedImage,
                                     const std::string& disabledImage, TextureResType texType)
{
    // Widget::init's result is returned, but the rest of the setup runs even when it failed.
    const bool ok = Widget::init();
    replaceImpl();
    // The implementation is made and sized before the textures and content size, so setContentSize
    // also reaches it.
    _editBoxImpl->initWithSize(size);
    _editBoxImpl->setInputMode(InputMode::ANY);
    loadTextures(normalImage, pressedImage, disabledImage, texType);
    // Setting the content size last sizes every background through onSizeChanged and passes the
    // size to the new implementation.
    setContentSize(size);
    setTouchEnabled(true);
    return ok;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                                              Scale9Sprite* disabledSprite)
{
    const bool ok = Widget::init();
    replaceImpl();
    _editBoxImpl->initWithSize(size);
    _editBoxImpl->setInputMode(InputMode::ANY);
    // A sprite's image is loaded again by the name it was made from.
    const auto typeOf = [](Scale9Sprite* sprite) {
        // Any non-zero resource type is loaded as a sprite frame; zero is loaded as a file.
        return sprite->getResourceType() != 0 ? TextureResType::PLIST : TextureResType::LOCAL;
    };
    // A null sprite leaves that state's background unloaded.
    if (normalSprite)
        loadTextureNormal(normalSprite->getResourceName(), typeOf(normalSprite));
    if (pressedSprite)
        loadTexturePressed(pressedSprite->getResourceName(), typeOf(pressedSprite));
    if (disabledSprite)
        loadTextureDisabled(disabledSprite->getResourceName(), typeOf(disabledSprite));
    setContentSize(size);
    setTouchEnabled(true);
    return ok;
}

std::string EditBox::getDescription() const { return "EditBox"; }

void EditBox::initRenderer()
{
    for (Background* background : {&_normal, &_pressed, &_disabled})
    {
        // Every state gets a renderer even before an image is given, so the press-state hooks can
        // always toggle all three.
        background->renderer = Scale9Sprite::create();
        background->renderer->setRenderingType(Scale9Sprite::RenderingType::SLICE);
        addProtectedChild(background->renderer, kBackgroundZ, kBackgroundTag);
    }
}

// ---- backgrounds ---------------------------------------------------------------------------------

void EditBox::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                           TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(pressed, texType);
    loadTextureDisabled(disabled, texType);
}

void EditBox::loadBackground(Background& background, const std::string& name, TextureResType texType)
{
    // The name and type are kept even when nothing is loaded, so the file getters report what was
    // asked for.
    background.fileName = name;
    background.texType = texType;
    // A box made without init has no renderers: it keeps the name only.
    if (!background.renderer)
        return;
    bool loaded = false;
    // An empty name loads nothing: the renderer keeps its current image and the state is marked
    // not loaded.
    if (!name.empty())
    {
        // Set for any non-empty name, including a load kind that the switch does not handle.
        loaded = true;
        switch (imageLoadOf("EditBox", name, texType))
        {
        case ImageLoad::FILE:
            background.renderer->initWithFile(name);
            break;
        case ImageLoad::FRAME:
            background.renderer->initWithSpriteFrameName(name);
            break;
        default:
            break;
        }
    }
    // Only the first normal image sets the custom size, and only while sizing follows content and
    // no size is set yet.
    if (&background == &_normal && !_ignoreSize && _customSize.equals(Size::ZERO))
        _customSize = background.renderer->getContentSize();
    background.textureSize = background.renderer->getContentSize();
    // The new image takes up the widget's current colour and opacity.
    updateChildrenDisplayedRGBA();
    background.loaded = loaded;
    // Marked dirty so the next adaptRenderers stretches the new image to the box's size.
    background.adaptDirty = true;
}

void EditBox::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    loadBackground(_normal, normal, texType);
}

void EditBox::loadTexturePressed(const std::string& pressed, TextureResType texType)
{
    loadBackground(_pressed, pressed, texType);
}

void EditBox::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    loadBackground(_disabled, disabled, texType);
}

ResourceData EditBox::getNormalFile() const { return resourceDataOf(_normal.texType, _normal.fileName); }
ResourceData EditBox::getPressedFile() const { return resourceDataOf(_pressed.texType, _pressed.fileName); }
ResourceData EditBox::getDisabledFile() const { return resourceDataOf(_disabled.texType, _disabled.fileName); }

void EditBox::setBackgroundCapInsets(Background& background, const Rect& capInsets)
{
    // Insets are restricted against the texture size recorded at load time, so they should be set
    // after the image is loaded.
    background.capInsets = Helper::restrictCapInsetRect(capInsets, background.textureSize);
    // Insets are stored even without a renderer.
    if (background.renderer)
        background.renderer->setCapInsets(background.capInsets);
}

void EditBox::setCapInsets(const Rect& capInsets)
{
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void EditBox::setCapInsetsNormalRenderer(const Rect& capInsets) { setBackgroundCapInsets(_normal, capInsets); }

void EditBox::setCapInsetsPressedRenderer(const Rect& capInsets) { setBackgroundCapInsets(_pressed, capInsets); }

void EditBox::setCapInsetsDisabledRenderer(const Rect& capInsets) { setBackgroundCapInsets(_disabled, capInsets); }

void EditBox::onPressStateChangedToNormal()
{
    if (!hasRenderers())
        return;
    _normal.renderer->setVisible(true);
    _pressed.renderer->setVisible(false);
    _disabled.renderer->setVisible(false);
    // This also undoes the grey the disabled state may have set on the normal image.
    _normal.renderer->setState(Scale9Sprite::State::NORMAL);
}

void EditBox::onPressStateChangedToPressed()
{
    if (!hasRenderers())
        return;
    _normal.renderer->setState(Scale9Sprite::State::NORMAL);
    // The normal image stays visible behind the pressed renderer only when no pressed image was
    // loaded.
    _normal.renderer->setVisible(!_pressed.loaded);
    _pressed.renderer->setVisible(true);
    _disabled.renderer->setVisible(false);
}

void EditBox::onPressStateChangedToDisabled()
{
    if (!hasRenderers())
        return;
    // The disabled image is used when it was loaded; otherwise the normal image turns grey. With
    // neither loaded, only the pressed renderer is hidden.
    if (_disabled.loaded)
    {
        _normal.renderer->setVisible(false);
        _disabled.renderer->setVisible(true);
    }
    else if (_normal.loaded)
    {
        _normal.renderer->setState(Scale9Sprite::State::GRAY);
    }
    _pressed.renderer->setVisible(false);
}

void EditBox::onSizeChanged()
{
    Widget::onSizeChanged();
    _normal.adaptDirty = true;
    _pressed.adaptDirty = true;
    // Every background must be refitted to the new size on the next adaptRenderers.
    _disabled.adaptDirty = true;
}

void EditBox::adaptRenderers()
{
    // One redraw request covers any number of dirty backgrounds.
    if (_normal.adaptDirty || _pressed.adaptDirty || _disabled.adaptDirty)
        Director::getInstance()->setDirtyDraw();
    for (Background* background : {&_normal, &_pressed, &_disabled})
    {
        if (!background->adaptDirty || !background->renderer)
            continue;
        background->renderer->setPreferredSize(_contentSize);
        // Example: a 200×40 box stretches each dirty background to 200×40 and centres it at (100,
        // 20).
        background->renderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
        background->adaptDirty = false;
    }
}

// ---- text and appearance -------------------------------------------------------------------------

void EditBox::setText(const char* text)
{
    // A null pointer is ignored, as in the other char-pointer setters.
    if (text && _editBoxImpl)
        _editBoxImpl->setText(text);
}

std::string EditBox::getText() const { return _editBoxImpl ? _editBoxImpl->getText() : std::string(); }

void EditBox::setPlaceHolder(const char* placeholder)
{
    if (placeholder && _editBoxImpl)
        _editBoxImpl->setPlaceHolder(placeholder);
}

std::string EditBox::getPlaceHolder() const { return _editBoxImpl ? _editBoxImpl->getPlaceHolder() : std::string(); }

void EditBox::setFont(const char* fontName, int fontSize)
{
    if (fontName && _editBoxImpl)
        _editBoxImpl->setFont(fontName, fontSize);
}

void EditBox::setFontName(const char* fontName)
{
    if (fontName && _editBoxImpl)
        _editBoxImpl->setFont(fontName, _editBoxImpl->getFontSize());
}

std::string EditBox::getFontName() const { return _editBoxImpl ? _editBoxImpl->getFontName() : std::string(); }

void EditBox::setFontSize(int fontSize)
{
    if (_editBoxImpl)
        _editBoxImpl->setFont(_editBoxImpl->getFontName().c_str(), fontSize);
}

// Gives -1 when there is no implementation, as do the placeholder font size and maximum length
// getters.
int EditBox::getFontSize() const { return _editBoxImpl ? _editBoxImpl->getFontSize() : -1; }

// A Color3B becomes a fully opaque Color4B with alpha 255.
void EditBox::setFontColor(const Color3B& color) { setFontColor(Color4B(color.r, color.g, color.b, 255)); }

void EditBox::setFontColor(const Color4B& color)
{
    if (_editBoxImpl)
        _editBoxImpl->setFontColor(color);
}

Color4B EditBox::getFontColor() const { return _editBoxImpl ? _editBoxImpl->getFontColor() : Color4B::WHITE; }

void EditBox::setPlaceholderFont(const char* fontName, int fontSize)
{
    if (fontName && _editBoxImpl)
        _editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName)
{
    if (fontName && _editBoxImpl)
        _editBoxImpl->setPlaceholderFont(fontName, _editBoxImpl->getPlaceholderFontSize());
}

std::string EditBox::getPlaceholderFontName() const
{
    return _editBoxImpl ? _editBoxImpl->getPlaceholderFontName() : std::string();
}

void EditBox::setPlaceholderFontSize(int fontSize)
{
    if (_editBoxImpl)
        _editBoxImpl->setPlaceholderFont(_editBoxImpl->getPlaceholderFontName().c_str(), fontSize);
}

int EditBox::getPlaceholderFontSize() const { return _editBoxImpl ? _editBoxImpl->getPlaceholderFontSize() : -1; }

void EditBox::setPlaceholderFontColor(const Color3B& color)
{
    setPlaceholderFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setPlaceholderFontColor(const Color4B& color)
{
    if (_editBoxImpl)
        _editBoxImpl->setPlaceholderFontColor(color);
}

Color4B EditBox::getPlaceholderFontColor() const
{
    return _editBoxImpl ? _editBoxImpl->getPlaceholderFontColor() : Color4B::GRAY;
}

void EditBox::setInputMode(InputMode inputMode)
{
    if (_editBoxImpl)
        _editBoxImpl->setInputMode(inputMode);
}

EditBox::InputMode EditBox::getInputMode() const
{
    // Without an implementation this reports SINGLE_LINE, though both inits set ANY.
    return _editBoxImpl ? _editBoxImpl->getInputMode() : InputMode::SINGLE_LINE;
}

void EditBox::setInputFlag(InputFlag inputFlag)
{
    if (_editBoxImpl)
        _editBoxImpl->setInputFlag(inputFlag);
}

EditBox::InputFlag EditBox::getInputFlag() const
{
    return _editBoxImpl ? _editBoxImpl->getInputFlag() : InputFlag::LOWERCASE_ALL_CHARACTERS;
}

void EditBox::setReturnType(KeyboardReturnType returnType)
{
    if (_editBoxImpl)
        _editBoxImpl->setReturnType(returnType);
}

EditBox::KeyboardReturnType EditBox::getReturnType() const
{
    return _editBoxImpl ? _editBoxImpl->getReturnType() : KeyboardReturnType::DEFAULT;
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment)
{
    if (_editBoxImpl)
        _editBoxImpl->setTextHorizontalAlignment(alignment);
}

TextHAlignment EditBox::getTextHorizontalAlignment() const
{
    return _editBoxImpl ? _editBoxImpl->getTextHorizontalAlignment() : TextHAlignment::LEFT;
}

void EditBox::setMaxLength(int maxLength)
{
    if (_editBoxImpl)
        _editBoxImpl->setMaxLength(maxLength);
}

int EditBox::getMaxLength() const { return _editBoxImpl ? _editBoxImpl->getMaxLength() : -1; }

void EditBox::openKeyboard() const
{
    if (_editBoxImpl)
        _editBoxImpl->openKeyboard();
}

// ---- script handler ------------------------------------------------------------------------------

void EditBox::registerScriptEditBoxHandler(int handler)
{
    // A handler registered earlier is released first, so only one is held at a time.
    unregisterScriptEditBoxHandler();
    _scriptEditBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler()
{
    // 0 stands for no handler.
    if (_scriptEditBoxHandler == 0)
        return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removeScriptHandler(_scriptEditBoxHandler);
    _scriptEditBoxHandler = 0;
}

// ---- node and widget hooks -----------------------------------------------------------------------

void EditBox::setPosition(const Vec2& position)
{
    Widget::setPosition(position);
    // The native view is moved along with the node, and likewise for the anchor, size and
    // visibility below.
    if (_editBoxImpl)
        _editBoxImpl->setPosition(position);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint)
{
    Widget::setAnchorPoint(anchorPoint);
    if (_editBoxImpl)
        _editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::setContentSize(const Size& size)
{
    Widget::setContentSize(size);
    if (_editBoxImpl)
        _editBoxImpl->setContentSize(size);
}

void EditBox::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (_editBoxImpl)
        _editBoxImpl->setVisible(visible);
}

void EditBox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    if (_editBoxImpl)
        _editBoxImpl->draw(renderer, transform, flags & 1);
}

void EditBox::onEnter()
{
    Widget::onEnter();
    if (_editBoxImpl)
        _editBoxImpl->onEnter();
    // Every 0.1 s the implementation gets a position update while the box is in the scene.
    schedule(CC_SCHEDULE_SELECTOR(EditBox::updatePosition), kPositionInterval);
}

void EditBox::updatePosition(float dt)
{
    if (_editBoxImpl)
        _editBoxImpl->updatePosition(dt);
}

void EditBox::onExit()
{
    Widget::onExit();
    // A box leaving the scene closes its keyboard.
    if (_editBoxImpl)
        _editBoxImpl->closeKeyboard();
}

void EditBox::releaseUpEvent()
{
    Hold hold(this);
    Widget::releaseUpEvent();
    // A tap released on the box opens the keyboard after the base handler has run.
    if (_editBoxImpl)
        _editBoxImpl->openKeyboard();
}

// ---- keyboard ------------------------------------------------------------------------------------

void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    // The box's rectangle is taken in world coordinates, to match the keyboard's end rectangle.
    Rect rect =
        RectApplyTransform(Rect(0.0f, 0.0f, _contentSize.width, _contentSize.height), getNodeToWorldTransform());
    // Lowered by 4 points, so a keyboard that stops just short of the box still counts as covering
    // it.
    rect.origin.y -= kKeyboardMargin;
    if (!rect.intersectsRect(info.end))
    {
        log("needn't to adjust view layout.");
        return;
    }
    // Example: a keyboard ending at maxY 300 and a box bottom at 250, which becomes 246 after the
    // margin, give a shift of 54.
    _adjustHeight = info.end.getMaxY() - rect.getMinY();
    if (_editBoxImpl)
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
}

void EditBox::keyboardDidShow(IMEKeyboardNotificationInfo& /*info*/) {}

void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    // The shift stored by keyboardWillShow is undone, over the hiding keyboard's animation time.
    if (_editBoxImpl)
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
}

void EditBox::keyboardDidHide(IMEKeyboardNotificationInfo& /*info*/) {}

} // namespace ui
} // namespace tessera
