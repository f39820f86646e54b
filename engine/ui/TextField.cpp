/*
 * Provides an editable text widget. UICCTextField, a TextFieldTTF that is its own delegate, limits
 * input by character count, shows password masks and records keyboard activity as four flags.
 * TextField wraps it and forwards most settings. It also keeps the font name, size and kind, and
 * can test touches against a custom area. Typed text goes through insertText into the delegate
 * hooks, which set the flags. Each frame, update, scheduled from onEnter, raises an event for each
 * set flag to both callbacks and then clears it. setString applies the same length cut and, in
 * password mode, sends the text through insertText.
 */
#include "ui/TextField.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "core/Director.h"
#include "platform/FileUtils.h"
#include "scene/Camera.h"

namespace tessera {
namespace ui {

namespace {

constexpr int kRendererZOrder = -1;
constexpr int kRendererTag = -1;

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 gives 0x80, so it is skipped.
bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Characters counted by their lead bytes, as the field's label counts them, so
// that text that is not valid UTF-8 is counted and cut the same way.
int countCharacters(const char* text, size_t len)
{
    // "aé" is the bytes 61 C3 A9: C3 and 61 are lead bytes and A9 is not, so the count is 2.
    int count = 0;
    for (size_t i = 0; i < len; ++i)
        if (!isContinuationByte(text[i]))
            ++count;
    return count;
}

int countCharacters(const std::string& text) { return countCharacters(text.data(), text.size()); }

// The bytes of the first `count` characters.
size_t prefixLength(const char* text, size_t len, int count)
{
    // Returns the index of the lead byte after the first count characters, so the trailing bytes
    // of the last kept character stay. For "aéb" and count 2 it returns 3, and when the text has
    // no more than count characters it returns len.
    int seen = 0;
    for (size_t i = 0; i < len; ++i)
    {
        if (isContinuationByte(text[i]))
            continue;
        if (seen == count)
            return i;
        ++seen;
    }
    return len;
}

bool endsWithFnt(const std::string& name)
{
    // Names shorter than the suffix cannot match. The compare ignores case, so "Font.FNT" counts.
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".fnt";
}

} // namespace

// --- the label ---------------------------------------------------------------------------------------------------

UICCTextField::UICCTextField() = default;

UICCTextField* UICCTextField::create() { return createWith(new (std::nothrow) UICCTextField()); }

UICCTextField* UICCTextField::create(const std::string& placeholder, const std::string& fontName, float fontSize)
{
    // The lambda runs the placeholder init with the given font through createWith.
    return createWith(new (std::nothrow) UICCTextField(), [&](UICCTextField* field) {
        return field->initWithPlaceHolder(placeholder, fontName, fontSize);
    });
}

void UICCTextField::onEnter()
{
    TextFieldTTF::onEnter();
    // Registered as its own delegate each time it enters, so the hooks below set the flags that
    // TextField::update reads.
    setDelegate(this);
}

void UICCTextField::insertText(const char* text, size_t len)
{
    if (!text || len == 0)
        return;
    // A lone line feed is passed on even when the field is full.
    const bool lineFeed = len == 1 && text[0] == '\n';
    if (!lineFeed && _maxLengthEnabled)
    {
        const int maxLength = getEffectiveMaxLength();
        const int current = countCharacters(_inputText);
        // A full field inserts nothing. In secure mode the mask is redrawn from the current text.
        if (current >= maxLength)
        {
            // An empty field keeps showing its placeholder.
            if (isSecureTextEntry() && !_inputText.empty())
                setPasswordText(_inputText);
            return;
        }
        // Max 5 with 3 characters present: inserting "héllo" keeps prefixLength(...,2), the 3
        // bytes of "hé".
        if (current + countCharacters(text, len) > maxLength)
            len = prefixLength(text, len, maxLength - current);
    }
    TextFieldTTF::insertText(text, len);
}

void UICCTextField::setPasswordText(const std::string& text)
{
    // The mask has one copy of the style text per character, capped at the limit: "abc" with style
    // "*" gives "***".
    int count = countCharacters(text);
    if (_maxLengthEnabled)
        count = std::min(count, getEffectiveMaxLength());
    std::string masked;
    masked.reserve(_passwordStyleText.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        masked += _passwordStyleText;
    // The qualified call shows the mask through Label's own setString rather than any override in
    // TextFieldTTF.
    Label::setString(masked);
}

bool UICCTextField::onTextFieldAttachWithIME(TextFieldTTF* /*sender*/)
{
    // Only records the attach for TextField::update to report.
    _attachWithIME = true;
    return false;
}

bool UICCTextField::onTextFieldDetachWithIME(TextFieldTTF* /*sender*/)
{
    _detachWithIME = true;
    return false;
}

bool UICCTextField::onTextFieldInsertText(TextFieldTTF* /*sender*/, const char* text, size_t nLen)
{
    // A line feed sets no insert flag, so it raises no INSERT_TEXT event.
    if (nLen == 1 && text && text[0] == '\n')
        return false;
    _insertText = true;
    // Gives true only when a limit is on and the field already holds that many characters.
    return _maxLengthEnabled && getCharCount() >= getEffectiveMaxLength();
}

bool UICCTextField::onTextFieldDeleteBackward(TextFieldTTF* /*sender*/, const char* /*delText*/, size_t /*nLen*/)
{
    // Only records the deletion for TextField::update to report and refit after.
    _deleteBackward = true;
    return false;
}

// --- the widget --------------------------------------------------------------------------------------------------

TextField::TextField()
{
    // Made here, not in init: every member works on the renderer, also on a
    // field a script made with new alone.
    initRenderer();
}

TextField::~TextField()
{
    // Closes the keyboard when it was this field's; the dispatcher forgets the label.
    if (_textFieldRenderer)
        _textFieldRenderer->detachWithIME();
}

TextField* TextField::create() { return createWith(new (std::nothrow) TextField()); }

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize)
{
    TextField* widget = create();
    if (widget)
    {
        widget->setFontName(fontName);
        // The name comes first, so a TTF file is first set up with the old _fontSize. setFontSize
        // then applies the given size in the way the chosen font kind takes it.
        widget->setFontSize(fontSize);
        widget->setPlaceHolder(placeholder);
    }
    return widget;
}

Ref* TextField::createInstance() { return create(); }

bool TextField::init()
{
    if (!Widget::init())
        return false;
    // Touch is switched on so that taps reach onTouchBegan, which opens the keyboard.
    setTouchEnabled(true);
    return true;
}

std::string TextField::getDescription() const { return "TextField"; }

void TextField::initRenderer()
{
    // The constructor already made the renderer, so a later call keeps that one rather than adding
    // a second label.
    if (_textFieldRenderer)
        return;
    _textFieldRenderer = UICCTextField::create();
    // A failed create leaves the pointer null and adds nothing.
    if (_textFieldRenderer)
        addProtectedChild(_textFieldRenderer, kRendererZOrder, kRendererTag);
}

void TextField::onEnter()
{
    Widget::onEnter();
    // Without this update never runs, and no flag becomes an event.
    scheduleUpdate();
}

Node* TextField::getVirtualRenderer() { return _textFieldRenderer; }

Size TextField::getVirtualRendererSize() const { return _textFieldRenderer->getContentSize(); }

void TextField::rendererSizeChanged()
{
    // The flag is set before the size update, so the refit that follows uses the renderer's new
    // size.
    _textFieldRendererAdaptDirty = true;
    updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
}

// --- touch -------------------------------------------------------------------------------------------------------

void TextField::setTouchSize(const Size& size)
{
    _touchWidth = size.width;
    // This size is used only while the touch area is enabled.
    _touchHeight = size.height;
}

Size TextField::getTouchSize() const { return Size(_touchWidth, _touchHeight); }

void TextField::setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }

bool TextField::hitTest(const Vec2& point, const Camera* camera, Vec3* /*nodePoint*/) const
{
    if (!_useTouchArea)
        return Widget::hitTest(point, camera, nullptr);
    // With the touch area on, a missing camera always misses.
    if (!camera)
        return false;
    // The area is placed so its anchor matches the content's: content 200x40, touch 100x60 and
    // anchor (0.5, 0.5) give an origin of (50, -10).
    const Rect area(_anchorPoint.x * (_contentSize.width - _touchWidth),
                    _anchorPoint.y * (_contentSize.height - _touchHeight), _touchWidth, _touchHeight);
    return isScreenPointInRect(point, camera, getWorldToNodeTransform(), area, nullptr);
}

bool TextField::onTouchBegan(Touch* touch, Event* event)
{
    Hold hold(this);
    const bool pass = Widget::onTouchBegan(touch, event);
    // _hitted comes from Widget::onTouchBegan. A hit takes focus when allowed and opens the
    // keyboard, and a miss detaches, so touching elsewhere closes this field's keyboard.
    if (_hitted)
    {
        if (isFocusEnabled())
            requestFocus();
        _textFieldRenderer->attachWithIME();
    }
    else
    {
        didNotSelectSelf();
    }
    return pass;
}

void TextField::didNotSelectSelf() { _textFieldRenderer->detachWithIME(); }

void TextField::attachWithIME() { _textFieldRenderer->attachWithIME(); }

// --- text and limits ---------------------------------------------------------------------------------------------

void TextField::setString(const std::string& text)
{
    std::string value = text;
    if (_textFieldRenderer->isMaxLengthEnabled())
    {
        const int maxLength = _textFieldRenderer->getEffectiveMaxLength();
        // With a limit of 3, "abcdé" is cut to the bytes of "abc".
        if (countCharacters(value) > maxLength)
            value.resize(prefixLength(value.data(), value.size(), maxLength));
    }
    if (_textFieldRenderer->isPasswordEnabled())
    {
        // The mask is drawn first. The field is then emptied and the value enters through
        // insertText, the path typed text takes.
        _textFieldRenderer->setPasswordText(value);
        _textFieldRenderer->setString("");
        _textFieldRenderer->insertText(value.c_str(), value.size());
    }
    else
    {
        _textFieldRenderer->setString(value);
    }
    // Text of any kind may change the label's size, so the widget follows and refits.
    rendererSizeChanged();
}

const std::string& TextField::getString() const { return _textFieldRenderer->getString(); }

int TextField::getStringLength() const { return _textFieldRenderer->getStringLength(); }

void TextField::setMaxLengthEnabled(bool enable) { _textFieldRenderer->setMaxLengthEnabled(enable); }

bool TextField::isMaxLengthEnabled() const { return _textFieldRenderer->isMaxLengthEnabled(); }

void TextField::setMaxLength(int length)
{
    _textFieldRenderer->setMaxLength(length);
    // The current text is reapplied so it is cut to the new limit: "hello" with a limit of 3
    // becomes "hel".
    setString(getString());
}

int TextField::getMaxLength() const { return _textFieldRenderer->getMaxLength(); }

void TextField::setPasswordEnabled(bool enable) { _textFieldRenderer->setPasswordEnabled(enable); }

bool TextField::isPasswordEnabled() const { return _textFieldRenderer->isPasswordEnabled(); }

void TextField::setPasswordStyleText(const char* styleText)
{
    _textFieldRenderer->setPasswordStyleText(styleText ? styleText : "");
    // The text is reapplied so the mask uses the new style. A null style counts as empty.
    setString(getString());
}

const char* TextField::getPasswordStyleText() const { return _textFieldRenderer->getPasswordTextStyle().c_str(); }

void TextField::setPlaceHolder(const std::string& value)
{
    _textFieldRenderer->setPlaceHolder(value);
    rendererSizeChanged();
}

const std::string& TextField::getPlaceHolder() const { return _textFieldRenderer->getPlaceHolder(); }

const Color4B& TextField::getPlaceHolderColor() const { return _textFieldRenderer->getColorSpaceHolder(); }

void TextField::setPlaceHolderColor(const Color3B& color) { _textFieldRenderer->setColorSpaceHolder(color); }

void TextField::setPlaceHolderColor(const Color4B& color) { _textFieldRenderer->setColorSpaceHolder(color); }

const Color4B& TextField::getTextColor() const { return _textFieldRenderer->getTextColor(); }

void TextField::setTextColor(const Color4B& textColor) { _textFieldRenderer->setTextColor(textColor); }

void TextField::setFontName(const std::string& name)
{
    if (FileUtils::getInstance()->isFileExist(name))
    {
        // Only an existing file ending in ".fnt" is taken as a bitmap font. Other existing files
        // load as outline fonts at the current _fontSize.
        if (endsWithFnt(name))
        {
            _textFieldRenderer->setBMFontFilePath(name, Vec2::ZERO, 0);
            _fontType = FontType::BMFONT;
        }
        else
        {
            TTFConfig config = _textFieldRenderer->getTTFConfig();
            config.fontFilePath = name;
            config.fontSize = static_cast<float>(_fontSize);
            config.requestedFontSize = static_cast<float>(_fontSize);
            _textFieldRenderer->setTTFConfig(config);
            _fontType = FontType::TTF;
        }
    }
    else
    {
        _textFieldRenderer->setSystemFontName(name);
        // The system-font refresh is asked for only when the field leaves an outline font.
        if (_fontType == FontType::TTF)
            _textFieldRenderer->requestSystemFontRefresh();
        _fontType = FontType::SYSTEM;
    }
    _fontName = name;
    rendererSizeChanged();
}

void TextField::setFontSize(int size)
{
    // The size goes the way the current font kind takes it, so after a kind change it must follow
    // setFontName.
    switch (_fontType)
    {
    case FontType::BMFONT:
        _textFieldRenderer->setBMFontSize(static_cast<float>(size));
        break;
    case FontType::TTF:
    {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = static_cast<float>(size);
        config.requestedFontSize = static_cast<float>(size);
        _textFieldRenderer->setTTFConfig(config);
        break;
    }
    case FontType::SYSTEM:
        _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
        break;
    }
    _fontSize = size;
    rendererSizeChanged();
}

// The text area is the widget's content size, which the refit hands to the renderer as its
// dimensions.
void TextField::setTextAreaSize(const Size& size) { setContentSize(size); }

void TextField::setTextHorizontalAlignment(TextHAlignment alignment)
{
    // Changes one alignment and keeps the other.
    _textFieldRenderer->setAlignment(alignment, _textFieldRenderer->getVerticalAlignment());
}

TextHAlignment TextField::getTextHorizontalAlignment() const { return _textFieldRenderer->getHorizontalAlignment(); }

void TextField::setTextVerticalAlignment(TextVAlignment alignment)
{
    _textFieldRenderer->setAlignment(_textFieldRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment TextField::getTextVerticalAlignment() const { return _textFieldRenderer->getVerticalAlignment(); }

void TextField::setCursorEnabled(bool enabled) { _textFieldRenderer->setCursorEnabled(enabled); }

void TextField::setCursorChar(char cursor) { _textFieldRenderer->setCursorChar(cursor); }

void TextField::setCursorPosition(std::size_t cursorPosition) { _textFieldRenderer->setCursorPosition(cursorPosition); }

void TextField::setCursorFromPoint(const Vec2& point, const Camera* camera)
{
    _textFieldRenderer->setCursorFromPoint(point, camera);
}

// --- events ------------------------------------------------------------------------------------------------------

bool TextField::getAttachWithIME() const { return _textFieldRenderer->getAttachWithIME(); }

void TextField::setAttachWithIME(bool attach) { _textFieldRenderer->setAttachWithIME(attach); }

bool TextField::getDetachWithIME() const { return _textFieldRenderer->getDetachWithIME(); }

void TextField::setDetachWithIME(bool detach) { _textFieldRenderer->setDetachWithIME(detach); }

bool TextField::getInsertText() const { return _textFieldRenderer->getInsertText(); }

void TextField::setInsertText(bool insertText) { _textFieldRenderer->setInsertText(insertText); }

bool TextField::getDeleteBackward() const { return _textFieldRenderer->getDeleteBackward(); }

void TextField::setDeleteBackward(bool deleteBackward) { _textFieldRenderer->setDeleteBackward(deleteBackward); }

void TextField::update(float /*dt*/)
{
    // A callback may remove the field; the flags are cleared after it returns.
    Hold hold(this);
    // Each flag is read, reported, then cleared. Deletion and insertion first refit, since the
    // text size may have changed.
    if (getDetachWithIME())
    {
        raiseEvent(EventType::DETACH_WITH_IME);
        setDetachWithIME(false);
    }
    if (getAttachWithIME())
    {
        raiseEvent(EventType::ATTACH_WITH_IME);
        setAttachWithIME(false);
    }
    if (getDeleteBackward())
    {
        rendererSizeChanged();
        raiseEvent(EventType::DELETE_BACKWARD);
        setDeleteBackward(false);
    }
    if (getInsertText())
    {
        rendererSizeChanged();
        raiseEvent(EventType::INSERT_TEXT);
        setInsertText(false);
    }
}

void TextField::raiseEvent(EventType type)
{
    Hold hold(this);
    callCopy(_eventCallback, this, type);
    // Both callbacks get each event, the second with the type as an int.
    callCopy(_ccEventCallback, this, static_cast<int>(type));
}

// --- layout ------------------------------------------------------------------------------------------------------

void TextField::onSizeChanged()
{
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers()
{
    // Refits at most once per change and then asks for a redraw.
    if (!_textFieldRendererAdaptDirty)
        return;
    textfieldRendererAdaptToSize();
    _textFieldRendererAdaptDirty = false;
    _director->setDirtyDraw();
}

void TextField::textfieldRendererAdaptToSize()
{
    // With size ignored the renderer keeps its own dimensions. Either way it is centred in the
    // content size.
    if (!_ignoreSize)
        _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    _textFieldRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

Size TextField::getAutoRenderSize()
{
    if (_ignoreSize)
        return _textFieldRenderer->getContentSize();
    // The natural size is measured with the dimensions cleared, then the content-size dimensions
    // are put back.
    _textFieldRenderer->setDimensions(0, 0);
    const Size natural = _textFieldRenderer->getContentSize();
    _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return natural;
}

// --- cloning -----------------------------------------------------------------------------------------------------

Widget* TextField::createCloneInstance() { return TextField::create(); }

void TextField::copySpecialProperties(Widget* model)
{
    auto* source = dynamic_cast<TextField*>(model);
    if (!source)
        return;
    // The text is set under the clone's current limit and cut again by setMaxLength below. Size
    // comes before name, so an outline font is loaded at the copied size.
    setString(source->getString());
    setPlaceHolder(source->getPlaceHolder());
    setFontSize(source->_fontSize);
    setFontName(source->_fontName);
    setMaxLengthEnabled(source->isMaxLengthEnabled());
    setMaxLength(source->getMaxLength());
    setPasswordEnabled(source->isPasswordEnabled());
    // Setting the style reapplies the text, so a password clone shows its mask.
    setPasswordStyleText(source->getPasswordStyleText());
    setAttachWithIME(source->getAttachWithIME());
    setDetachWithIME(source->getDetachWithIME());
    setInsertText(source->getInsertText());
    setDeleteBackward(source->getDeleteBackward());
    // The callbacks themselves are shared, so a clone raises its events to the same handlers.
    _eventCallback = source->_eventCallback;
    _ccEventCallback = source->_ccEventCallback;
}

} // namespace ui
} // namespace tessera
