/*
 * Implements the shared edit-box behaviour. Each option setter stores its value and forwards it
 * through its native hook, and most also update a label, so the getters answer from the stored
 * copies. While no editing is going on, the box shows either a text label, masked for passwords,
 * or a placeholder label. openKeyboard hides both labels and shows the native view, and
 * onEndEditing reverses that once the end is reported through editBoxEditingDidEnd. draw keeps the
 * native view over the box, and the native callbacks store the text and raise the script events.
 */
#include <algorithm>

#include "core/Log.h"
#include "core/ScriptSupport.h"
#include "scene/Label.h"
#include "ui/EditBoxImpl.h"
#include "ui/Helper.h"

namespace tessera {
namespace ui {

namespace {

constexpr int kLabelZOrder = 9999;
// Inset on each side of the width: a box 200 wide leaves 200 - 2 × 5 = 190 for the labels, and one
// narrower than 10 leaves 0.
constexpr float kLabelMargin = 5.0f;
const Color4B kPlaceholderGrey(166, 166, 166, 255);
// U+25CF, one for every byte of a password.
constexpr const char* kPasswordMark = "\xe2\x97\x8f";

} // namespace

EditBoxImplCommon::EditBoxImplCommon(EditBox* editBox) : EditBoxImpl(editBox) {}

EditBoxImplCommon::~EditBoxImplCommon() = default;

Size EditBoxImplCommon::innerSize() const
{
    // Reads the box's size on every call rather than _contentSize, so it follows the box even
    // where setContentSize was given another size; the height passes through unchanged.
    const Size& box = _editBox->getContentSize();
    return Size(std::max(box.width - 2 * kLabelMargin, 0.0f), box.height);
}

bool EditBoxImplCommon::initWithSize(const Size& size)
{
    createNativeControl(Rect(0.0f, 0.0f, size.width, size.height));
    initInactiveLabels(size);
    setContentSize(size);
    return true;
}

void EditBoxImplCommon::initInactiveLabels(const Size& size)
{
    const std::string fontName = getNativeDefaultFontName();

    // The text label starts hidden while the placeholder stays visible; refreshInactiveText later
    // picks which one shows.
    _label = Label::create();
    _label->setAnchorPoint(Vec2(0.0f, 1.0f));
    _label->setOverflow(Label::Overflow::CLAMP);
    _label->setVisible(false);
    _editBox->addChild(_label, kLabelZOrder);

    _labelPlaceHolder = Label::create();
    _labelPlaceHolder->setAnchorPoint(Vec2(0.0f, 1.0f));
    _labelPlaceHolder->setTextColor(kPlaceholderGrey);
    _labelPlaceHolder->enableWrap(false);
    _editBox->addChild(_labelPlaceHolder, kLabelZOrder);

    // The font size is two thirds of the box height, truncated: height 30 gives 20, and height 40
    // gives int(26.67) = 26.
    const int fontSize = int(size.height * 2.0f / 3.0f);
    // Runs after both labels exist, since setFont and setPlaceholderFont read the labels' world
    // transforms.
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
}

void EditBoxImplCommon::placeInactiveLabels(const Size& size)
{
    _label->setDimensions(size.width, size.height);
    // With anchors at (0, 1), each label's position is its top-left corner. ANY pins both labels
    // one margin below the top and lets the text wrap.
    if (_editBoxInputMode == EditBox::InputMode::ANY)
    {
        _label->setPosition(Vec2(kLabelMargin, size.height - kLabelMargin));
        _label->setVerticalAlignment(TextVAlignment::TOP);
        _label->enableWrap(true);
        _labelPlaceHolder->setPosition(Vec2(kLabelMargin, size.height - kLabelMargin));
        _labelPlaceHolder->setVerticalAlignment(TextVAlignment::TOP);
    }
    else
    {
        _label->enableWrap(false);
        _label->setPosition(Vec2(kLabelMargin, size.height));
        _label->setVerticalAlignment(TextVAlignment::CENTER);
        // The placeholder's top is set so that its own height is centred: box height 40 and
        // placeholder height 20 give y = 30, spanning 30 down to 10.
        _labelPlaceHolder->setPosition(
            Vec2(kLabelMargin, (size.height + _labelPlaceHolder->getContentSize().height) / 2.0f));
        _labelPlaceHolder->setVerticalAlignment(TextVAlignment::CENTER);
    }
}

void EditBoxImplCommon::setInactiveText(const std::string& text)
{
    if (_editBoxInputFlag == EditBox::InputFlag::PASSWORD)
    {
        std::string masked;
        // The mark goes in once per byte, so a two-byte character such as é shows as two marks.
        for (size_t i = 0; i < text.size(); ++i)
            masked += kPasswordMark;
        _label->setString(masked);
    }
    else
    {
        _label->setString(text);
    }
    const Size limit = innerSize();
    const Size shown = _label->getContentSize();
    // When the rendered text outgrows the inner size, the label is bounded to it and its CLAMP
    // overflow cuts the rest; a shorter text keeps the label's earlier dimensions.
    if (shown.width > limit.width || shown.height > limit.height)
        _label->setDimensions(limit.width, limit.height);
}

// The string is set before the alignment is reapplied. Visibility is left alone while editing, so
// the labels stay hidden under the native view; otherwise exactly one label shows, the text if it
// is non-empty, else the placeholder.
void EditBoxImplCommon::refreshInactiveText()
{
    setInactiveText(_text);
    _label->setAlignment(_alignment, _label->getVerticalAlignment());
    _labelPlaceHolder->setAlignment(_alignment, _labelPlaceHolder->getVerticalAlignment());
    if (!_editingMode)
    {
        _label->setVisible(!_text.empty());
        _labelPlaceHolder->setVisible(_text.empty());
    }
}

void EditBoxImplCommon::setFont(const char* fontName, int fontSize)
{
    _fontName = fontName ? fontName : "";
    _fontSize = fontSize;
    // The native size is scaled by the a term of the label's node-to-world transform, its
    // horizontal scale when unrotated: size 20 under a 1.5 scale sends 30, while the label keeps
    // 20.
    setNativeFont(_fontName.c_str(), int(float(fontSize) * _label->getNodeToWorldAffineTransform().a));
    // An empty name or a size of zero or less leaves the label's current font untouched, though
    // the native hook still receives them.
    if (!_fontName.empty())
        _label->setSystemFontName(_fontName);
    if (fontSize > 0)
        _label->setSystemFontSize(float(fontSize));
}

void EditBoxImplCommon::setPlaceholderFont(const char* fontName, int fontSize)
{
    _placeholderFontName = fontName ? fontName : "";
    _placeholderFontSize = fontSize;
    setNativePlaceholderFont(_placeholderFontName.c_str(),
                             int(float(fontSize) * _labelPlaceHolder->getNodeToWorldAffineTransform().a));
    if (!_placeholderFontName.empty())
        _labelPlaceHolder->setSystemFontName(_placeholderFontName);
    if (fontSize > 0)
        _labelPlaceHolder->setSystemFontSize(float(fontSize));
}

void EditBoxImplCommon::setFontColor(const Color4B& color)
{
    _colText = color;
    setNativeFontColor(color);
    _label->setTextColor(color);
}

void EditBoxImplCommon::setPlaceholderFontColor(const Color4B& color)
{
    _colPlaceHolder = color;
    setNativePlaceholderFontColor(color);
    _labelPlaceHolder->setTextColor(color);
}

void EditBoxImplCommon::setInputMode(EditBox::InputMode inputMode)
{
    _editBoxInputMode = inputMode;
    setNativeInputMode(inputMode);
    // The labels are placed again because ANY and the other modes lay them out differently.
    placeInactiveLabels(innerSize());
}

void EditBoxImplCommon::setInputFlag(EditBox::InputFlag inputFlag)
{
    _editBoxInputFlag = inputFlag;
    // The label is not re-rendered here, so a switch to or from PASSWORD shows on the next
    // setInactiveText call, through setText, refreshInactiveText or onEnter.
    setNativeInputFlag(inputFlag);
}

void EditBoxImplCommon::setReturnType(EditBox::KeyboardReturnType returnType)
{
    _keyboardReturnType = returnType;
    setNativeReturnType(returnType);
}

void EditBoxImplCommon::setTextHorizontalAlignment(TextHAlignment alignment)
{
    _alignment = alignment;
    setNativeTextHorizontalAlignment(alignment);
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _labelPlaceHolder->setAlignment(alignment, _labelPlaceHolder->getVerticalAlignment());
}

void EditBoxImplCommon::setMaxLength(int maxLength)
{
    _maxLength = maxLength;
    setNativeMaxLength(maxLength);
}

void EditBoxImplCommon::setText(const char* text)
{
    // A null text is ignored and the old one kept; an empty string clears it and, when not
    // editing, brings the placeholder back.
    if (!text)
        return;
    setNativeText(text);
    _text = text;
    refreshInactiveText();
}

void EditBoxImplCommon::setPlaceHolder(const char* placeholder)
{
    if (!placeholder)
        return;
    _placeHolder = placeholder;
    setNativePlaceHolder(placeholder);
    _labelPlaceHolder->setString(_placeHolder);
}

void EditBoxImplCommon::setContentSize(const Size& size)
{
    _contentSize = Size(std::max(size.width - 2 * kLabelMargin, 0.0f), size.height);
    log("[Edit text] content size = (%f, %f)", _contentSize.width, _contentSize.height);
    placeInactiveLabels(_contentSize);
}

void EditBoxImplCommon::setVisible(bool visible)
{
    if (visible)
    {
        // Showing restores the labels but not the native view, which appears only through
        // openKeyboard.
        refreshInactiveText();
    }
    else
    {
        setNativeVisible(false);
        _label->setVisible(false);
        _labelPlaceHolder->setVisible(false);
    }
}

void EditBoxImplCommon::openKeyboard()
{
    _editBox->setBrightStyle(Widget::BrightStyle::HIGHLIGHT);
    _label->setVisible(false);
    _labelPlaceHolder->setVisible(false);
    // The flag is set before the native view opens, so any refresh during editing leaves the
    // labels hidden.
    _editingMode = true;
    setNativeVisible(true);
    nativeOpenKeyboard();
}

void EditBoxImplCommon::closeKeyboard()
{
    // Clears the flag but neither hides the native view nor brings back a label; that happens in
    // onEndEditing.
    nativeCloseKeyboard();
    _editingMode = false;
}

void EditBoxImplCommon::onEndEditing(const std::string& /*text*/)
{
    _editBox->setBrightStyle(Widget::BrightStyle::NORMAL);
    _editingMode = false;
    setNativeVisible(false);
    refreshInactiveText();
}

void EditBoxImplCommon::onEnter() { setInactiveText(getText()); }

void EditBoxImplCommon::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t transformDirty)
{
    // Skipped while the transform flags are clear, so the native frame is recomputed only on
    // frames where the box's transform changed.
    if (transformDirty)
        updateNativeFrame(Helper::convertBoundingBoxToScreen(_editBox));
}

void EditBoxImplCommon::raiseScriptEvent(const char* name)
{
    const int handler = _editBox->getScriptEditBoxHandler();
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!handler || !engine)
        return;
    CommonScriptData data(handler, name, _editBox, "");
    ScriptEvent event(ScriptEventType::COMMON, &data);
    engine->sendEvent(&event);
}

// A handler may remove the box and drop its last reference mid-sequence; the
// box stays until the frame's pool is emptied, after the native call that
// brought the callback has returned too.
void EditBoxImplCommon::editBoxEditingDidBegin()
{
    _editBox->retain();
    _editBox->autorelease();
    raiseScriptEvent("began");
}

void EditBoxImplCommon::editBoxEditingChanged(const std::string& text)
{
    _editBox->retain();
    _editBox->autorelease();
    // Stores the new text without refreshing the labels, which stay hidden during editing.
    _text = text;
    raiseScriptEvent("changed");
}

void EditBoxImplCommon::editBoxEditingDidEnd(const std::string& text, int /*endAction*/)
{
    _editBox->retain();
    _editBox->autorelease();
    _text = text;
    // Both events fire before onEndEditing, so handlers see the new text while the box still has
    // its highlight style and its native view showing.
    raiseScriptEvent("ended");
    raiseScriptEvent("return");
    onEndEditing(_text);
}

} // namespace ui
} // namespace tessera
