/*
 * Bridges an engine edit box to a native text view. EditBoxImplIOS converts engine sizes, fonts,
 * colours and modes into native terms and forwards them to a UIEditBoxImplIOS_objc, which owns the
 * view and receives its delegate callbacks. Editing starts when nativeOpenKeyboard shows the view,
 * puts it on the GL view and makes it first responder. The begin, change and end callbacks report
 * back through editBoxEditingDidBegin, editBoxEditingChanged and editBoxEditingDidEnd. Input mode
 * 0 uses a multi-line view and other modes a one-line field; a swap copies text, fonts and colours
 * to the new view and reapplies the stored input flag and return type.
 */
#include "ui/EditBoxImplIOS.h"

#include <algorithm>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/GLView.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/TextRenderer.h"
#include "ui/CCUITextInput.h"

namespace tessera {
namespace ui {

namespace {

// Keyboard types of the input modes 0 to 6.
constexpr int kKeyboardTypes[] = {0, 7, 8, 5, 3, 8, 0};
// Return key types of the return types 0 to 5.
constexpr int kReturnKeyTypes[] = {0, 9, 7, 6, 1, 4};

// Each helper below goes through the director's GL view and copes when there is none.
GLView* directorView() { return Director::getInstance()->getOpenGLView(); }

// Falls back to 1 when there is no GL view, so callers that multiply by it keep engine sizes
// unchanged.
float glScaleX()
{
    GLView* view = directorView();
    return view ? view->getScaleX() : 1.0f;
}

float glScaleY()
{
    GLView* view = directorView();
    return view ? view->getScaleY() : 1.0f;
}

// A missing view, or a zero or negative factor, gives 1, so the divisions in createNativeControl,
// constructFont and updateNativeFrame never divide by zero.
float contentScale()
{
    auto* eagl = directorView() ? static_cast<CCEAGLView*>(directorView()->getEAGLView()) : nullptr;
    const float scale = eagl ? eagl->getContentScaleFactor() : 1.0f;
    return scale > 0.0f ? scale : 1.0f;
}

// Maps 8-bit channels to the 0 to 1 range the native colour takes; for example 255 becomes 1.0 and
// 128 about 0.502.
UIColor toUIColor(const Color4B& c)
{
    return UIColor::colorWithRed(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// The first `units` UTF-16 units, shortened so that no pair is split.
std::u16string cutAtWholeCharacter(const std::u16string& text, size_t units)
{
    // Asking for as many units as the text has, or more, returns the text whole.
    if (units >= text.size())
        return text;
    // A unit from 0xD800 to 0xDBFF opens a surrogate pair; if it would be the last unit kept, it
    // is dropped so the pair stays whole.
    if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF)
        --units;
    return text.substr(0, units);
}

} // namespace

// ---- the native object ---------------------------------------------------------------------------

UIEditBoxImplIOS_objc::UIEditBoxImplIOS_objc(const Rect& frameRect, EditBoxImplCommon* editBox)
    : _editBox(editBox), _frameRect(frameRect)
{
    // A box starts with the multi-line view; setInputMode swaps in a one-line field for the other
    // modes.
    createMultiLineTextField();
}

UIEditBoxImplIOS_objc::~UIEditBoxImplIOS_objc()
{
    // The box is going: no callback may reach it while the view lets go.
    CCUITextInput(_textInput.get()).ccui_setDelegate(nullptr, nullptr);
    // Only the one-line field carries the editing-changed target whose lambda captures this; it is
    // cleared so the target cannot call into a destroyed object.
    if (auto* field = dynamic_cast<UITextField*>(_textInput.get()))
        field->clearTargets();
    _textInput->resignFirstResponder();
    _textInput->removeFromSuperview();
    _editBox = nullptr;
}

// Looked up on every call rather than cached, so a GL view that was replaced is never used.
CCEAGLView* UIEditBoxImplIOS_objc::glView()
{
    GLView* view = directorView();
    return view ? static_cast<CCEAGLView*>(view->getEAGLView()) : nullptr;
}

void UIEditBoxImplIOS_objc::createMultiLineTextField()
{
    // setTextInput takes ownership and carries over the current view's settings.
    setTextInput(std::unique_ptr<UITextEditingView>(new CCUIMultilineTextField(_frameRect)));
}

void UIEditBoxImplIOS_objc::createSingleLineTextField()
{
    // The text field delegate has no per-change method here, so changes reach textChanged through
    // this target, which enforces the maximum length.
    auto* field = new CCUISingleLineTextField(_frameRect);
    field->setContentVerticalAlignment(0);
    field->setBorderStyle(0);
    field->addTarget([this](UITextField* sender) { textChanged(sender); }, UIControlEventEditingChanged);
    setTextInput(std::unique_ptr<UITextEditingView>(field));
}

void UIEditBoxImplIOS_objc::setTextInput(std::unique_ptr<UITextEditingView> view)
{
    // Null, or the view already installed, returns at once; installing the same pointer again
    // would destroy it when the old one is released below.
    if (!view || view.get() == _textInput.get())
        return;
    // The new view starts hidden, with a clear background and return key type 0, and this object
    // becomes its delegate for both field and view callbacks.
    const CCUITextInput next(view.get());
    view->setBackgroundColor(UIColor::clearColor());
    view->setHidden(true);
    view->setReturnKeyType(0);
    next.ccui_setDelegate(this, this);

    // Each setting is copied from the outgoing view; where it has none, defaults apply: white
    // text, light gray placeholder, and a system font two thirds of the frame height, such as 24
    // points for a 36-point-high frame.
    const CCUITextInput old(_textInput.get());
    const std::optional<UIColor> color = old.ccui_textColor();
    next.ccui_setTextColor(color ? *color : UIColor::whiteColor());
    next.ccui_setText(old.ccui_text());
    next.ccui_setPlaceholder(old.ccui_placeholder() ? *old.ccui_placeholder() : std::string());
    const UIFontPtr font = old.ccui_font();
    next.ccui_setFont(font ? font : UIFont::systemFontOfSize(_frameRect.size.height * 2.0f / 3.0f));
    const UIFontPtr placeholderFont = old.ccui_placeholderFont();
    // The placeholder font falls back to the font just set on the new view.
    next.ccui_setPlaceholderFont(placeholderFont ? placeholderFont : next.ccui_font());
    const std::optional<UIColor> placeholderColor = old.ccui_placeholderTextColor();
    next.ccui_setPlaceholderTextColor(placeholderColor ? *placeholderColor : UIColor::lightGrayColor());

    if (_textInput)
    {
        _textInput->resignFirstResponder();
        _textInput->removeFromSuperview();
    }
    // The old view goes only now: its resignation above may have called back.
    std::unique_ptr<UITextEditingView> gone = std::move(_textInput);
    _textInput = std::move(view);
    if (gone)
    {
        // The outgoing view's delegate is cleared before it is destroyed, so nothing from it
        // arrives here afterwards.
        CCUITextInput(gone.get()).ccui_setDelegate(nullptr, nullptr);
        gone.reset();
    }
    // Flag and return type belong to this object, not to the view, so a swap keeps them; they are
    // replayed after the move because both setters use _textInput.
    setInputFlag(_dataInputMode);
    setReturnType(_keyboardReturnType);
}

void UIEditBoxImplIOS_objc::setInputMode(int mode)
{
    // Mode 0 keeps or creates the multi-line view and sets keyboard type 0; any other mode needs
    // the one-line field.
    if (mode == 0)
    {
        if (!dynamic_cast<UITextView*>(_textInput.get()))
            createMultiLineTextField();
        setKeyboardType(0);
        return;
    }
    if (!dynamic_cast<UITextField*>(_textInput.get()))
        createSingleLineTextField();
    // Modes outside 1 to 6 get keyboard type 0 instead of reading past the table.
    setKeyboardType(mode > 0 && mode <= 6 ? kKeyboardTypes[mode] : 0);
}

void UIEditBoxImplIOS_objc::setInputFlag(int flag)
{
    // Stored first so a later view swap can replay it; flags other than 0 to 5 are only stored.
    _dataInputMode = flag;
    switch (flag)
    {
    case 0:
        CCUITextInput(_textInput.get()).ccui_setSecureTextEntry(true);
        break;
    case 1:
        _textInput->setAutocorrectionType(1);
        break;
    case 2:
        _textInput->setAutocapitalizationType(1);
        break;
    case 3:
        _textInput->setAutocapitalizationType(2);
        break;
    case 4:
        _textInput->setAutocapitalizationType(3);
        break;
    case 5:
        _textInput->setAutocapitalizationType(0);
        break;
    default:
        break;
    }
}

void UIEditBoxImplIOS_objc::setReturnType(int type)
{
    // Stored for view swaps and getEndAction; types outside 0 to 5 give return key type 0.
    _keyboardReturnType = type;
    _textInput->setReturnKeyType(type >= 0 && type <= 5 ? kReturnKeyTypes[type] : 0);
}

void UIEditBoxImplIOS_objc::setFont(const UIFontPtr& font) { CCUITextInput(_textInput.get()).ccui_setFont(font); }

void UIEditBoxImplIOS_objc::setTextColor(const UIColor& color)
{
    CCUITextInput(_textInput.get()).ccui_setTextColor(color);
}

void UIEditBoxImplIOS_objc::setPlaceholderFont(const UIFontPtr& font)
{
    CCUITextInput(_textInput.get()).ccui_setPlaceholderFont(font);
}

void UIEditBoxImplIOS_objc::setPlaceholderTextColor(const UIColor& color)
{
    CCUITextInput(_textInput.get()).ccui_setPlaceholderTextColor(color);
}

void UIEditBoxImplIOS_objc::setText(const std::string& text) { CCUITextInput(_textInput.get()).ccui_setText(text); }

void UIEditBoxImplIOS_objc::setPlaceHolder(const std::string& placeholder)
{
    CCUITextInput(_textInput.get()).ccui_setPlaceholder(placeholder);
}

void UIEditBoxImplIOS_objc::setTextHorizontalAlignment(int alignment)
{
    CCUITextInput(_textInput.get()).ccui_setTextHorizontalAlignment(alignment);
}

void UIEditBoxImplIOS_objc::setKeyboardType(int type) { _textInput->setKeyboardType(type); }

std::string UIEditBoxImplIOS_objc::text() const { return CCUITextInput(_textInput.get()).ccui_text(); }

std::string UIEditBoxImplIOS_objc::getDefaultFontName() const
{
    const UIFontPtr font = CCUITextInput(_textInput.get()).ccui_font();
    // Empty when the view has no font.
    return font ? font->fontName() : std::string();
}

void UIEditBoxImplIOS_objc::setVisible(bool visible) { _textInput->setHidden(!visible); }

void UIEditBoxImplIOS_objc::updateFrame(const Rect& rect) { _textInput->setFrame(rect); }

void UIEditBoxImplIOS_objc::openKeyboard()
{
    // Without a GL view the native view is not attached, but it is still asked to become first
    // responder.
    if (CCEAGLView* view = glView())
        view->addSubview(_textInput.get());
    _textInput->becomeFirstResponder();
}

void UIEditBoxImplIOS_objc::closeKeyboard()
{
    // Taken off the GL view again, so the native view is only on it while editing.
    _textInput->resignFirstResponder();
    _textInput->removeFromSuperview();
}

void UIEditBoxImplIOS_objc::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance)
{
    if (CCEAGLView* view = glView())
        view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void UIEditBoxImplIOS_objc::animationSelector()
{
    if (CCEAGLView* view = glView())
        view->doAnimationWhenAnotherEditBeClicked();
}

int UIEditBoxImplIOS_objc::getEndAction() const
{
    // Only a return key press reports an action; editing ended any other way gives 0.
    if (!_returnPressed)
        return 0;
    switch (_keyboardReturnType)
    {
    case 5: // NEXT
        return 1;
    case 2: // SEND
    case 3: // SEARCH
    case 4: // GO
        return 3;
    default:
        return 0;
    }
}

// Runs when either view is about to begin editing: it marks the edit state, forgets an earlier
// return press so getEndAction reflects only this session, and tells the box.
bool UIEditBoxImplIOS_objc::shouldBeginEditing()
{
    log("textFieldShouldBeginEditing...");
    _editState = true;
    _returnPressed = false;
    CCEAGLView* view = glView();
    if (view && view->isKeyboardShown())
    {
        // On the next turn of the loop; the object may be gone by then, the GL view is looked up again.
        Director::getInstance()->getScheduler()->performFunctionInMainThread([] {
            if (CCEAGLView* later = glView())
                later->doAnimationWhenAnotherEditBeClicked();
        });
    }
    if (_editBox)
        _editBox->editBoxEditingDidBegin();
    return true;
}

bool UIEditBoxImplIOS_objc::shouldEndEditing(UITextEditingView* view)
{
    log("textFieldShouldEndEditing...");
    _editState = false;
    // The text and end action are read before the view leaves the GL view.
    if (_editBox)
        _editBox->editBoxEditingDidEnd(view->getText(), getEndAction());
    // On the GL view only while editing.
    if (view == _textInput.get())
        view->removeFromSuperview();
    return true;
}

// Checks that a proposed edit keeps the text within the maximum, counting UTF-16 units; no box or
// a negative maximum allows any edit. Example: max 10, text of 8 units, replacing 2 units with 3
// gives 8 - 2 + 3 = 9 and is allowed; inserting 3 units instead gives 11 and is refused.
bool UIEditBoxImplIOS_objc::shouldChange(UITextEditingView* view, const NSRange& range, const std::string& replacement)
{
    const int max = _editBox ? _editBox->getMaxLength() : -1;
    if (max < 0)
        return true;
    const size_t length = view->getText16().size();
    // A range that starts past the end, or runs past it, is refused; the length test subtracts, so
    // location plus length cannot overflow.
    if (range.location > length || range.length > length - range.location)
        return false;
    const size_t added = platform::utf8ToUtf16(replacement).size();
    return length - range.length + added <= size_t(max);
}

// Runs after a change is applied; while an input method still holds marked text the composition is
// left alone.
void UIEditBoxImplIOS_objc::textChanged(UITextEditingView* sender)
{
    if (!sender || sender->hasMarkedText())
        return;
    const int max = _editBox ? _editBox->getMaxLength() : -1;
    // Text over the maximum is cut at a whole character before the box hears of it. Example: max 3
    // and "ab" followed by an emoji, 4 units; unit 3 would be a high surrogate, so only "ab" is
    // kept.
    if (max >= 0 && sender->getText16().size() > size_t(max))
        sender->setText(platform::utf16ToUtf8(cutAtWholeCharacter(sender->getText16(), size_t(max))));
    if (_editBox)
        _editBox->editBoxEditingChanged(sender->getText());
}

bool UIEditBoxImplIOS_objc::textFieldShouldBeginEditing(UITextField*) { return shouldBeginEditing(); }

bool UIEditBoxImplIOS_objc::textViewShouldBeginEditing(UITextView*) { return shouldBeginEditing(); }

bool UIEditBoxImplIOS_objc::textFieldShouldEndEditing(UITextField* field) { return shouldEndEditing(field); }

bool UIEditBoxImplIOS_objc::textViewShouldEndEditing(UITextView* view) { return shouldEndEditing(view); }

bool UIEditBoxImplIOS_objc::textFieldShouldChangeCharactersInRange(UITextField* field, const NSRange& range,
                                                                   const std::string& replacement)
{
    return shouldChange(field, range, replacement);
}

bool UIEditBoxImplIOS_objc::textViewShouldChangeTextInRange(UITextView* view, const NSRange& range,
                                                            const std::string& text)
{
    return shouldChange(view, range, text);
}

void UIEditBoxImplIOS_objc::textViewDidChange(UITextView* view) { textChanged(view); }

bool UIEditBoxImplIOS_objc::textFieldShouldReturn(UITextField* field)
{
    // A press on the current field is recorded before resigning, so shouldEndEditing, reached when
    // the resignation ends editing, reports the action; the result is false in every case.
    if (field == _textInput.get())
    {
        _returnPressed = true;
        field->resignFirstResponder();
    }
    return false;
}

// ---- the implementation --------------------------------------------------------------------------

EditBoxImpl* __createSystemEditBox(EditBox* editBox) { return new EditBoxImplIOS(editBox); }

EditBoxImplIOS::~EditBoxImplIOS() = default;

// The native frame is the box size times the GL scale, divided by the content scale, at origin
// 0,0; for example 200 by 40 at scale 1.5 on a 2x screen gives 150 by 30. updateNativeFrame sets
// the real position later.
void EditBoxImplIOS::createNativeControl(const Rect& frame)
{
    const float scale = contentScale();
    const Rect rect(0.0f, 0.0f, frame.size.width * glScaleX() / scale, frame.size.height * glScaleY() / scale);
    _systemControl.reset(new UIEditBoxImplIOS_objc(rect, this));
}

// False while the native control does not exist yet.
bool EditBoxImplIOS::isEditing() { return _systemControl && _systemControl->isEditState(); }

// Size -1 takes two thirds of the native frame height; other sizes are scaled like the frame and
// truncated, so 30 at scale 1.5 on a 2x screen gives 22. No name, or one that yields no font,
// gives the system font of that size.
UIFontPtr EditBoxImplIOS::constructFont(const char* fontName, int fontSize)
{
    const std::string name = fontName ? fontName : "";
    const float retina = contentScale();
    const float pointSize = fontSize == -1 ? float(int(_systemControl->getFrameRect().size.height * 2.0f / 3.0f))
                                           : float(int(float(fontSize) * glScaleX() / retina));
    UIFontPtr font;
    if (!name.empty())
        font = UIFont::fontWithName(platform::TextRenderer::fontStem(name), pointSize);
    return font ? font : UIFont::systemFontOfSize(pointSize);
}

void EditBoxImplIOS::setNativeFont(const char* fontName, int fontSize)
{
    _systemControl->setFont(constructFont(fontName, fontSize));
}

void EditBoxImplIOS::setNativeFontColor(const Color4B& color) { _systemControl->setTextColor(toUIColor(color)); }

void EditBoxImplIOS::setNativePlaceholderFont(const char* fontName, int fontSize)
{
    _systemControl->setPlaceholderFont(constructFont(fontName, fontSize));
}

void EditBoxImplIOS::setNativePlaceholderFontColor(const Color4B& color)
{
    _systemControl->setPlaceholderTextColor(toUIColor(color));
}

void EditBoxImplIOS::setNativeInputMode(EditBox::InputMode inputMode)
{
    _systemControl->setInputMode(int(inputMode));
    // A changed transform at the next draw places the (possibly new) view.
    const Vec2 position = _editBox->getPosition();
    _editBox->setPosition(position + Vec2(10.0f, 10.0f));
    _editBox->setPosition(position);
}

void EditBoxImplIOS::setNativeInputFlag(EditBox::InputFlag inputFlag) { _systemControl->setInputFlag(int(inputFlag)); }

void EditBoxImplIOS::setNativeReturnType(EditBox::KeyboardReturnType returnType)
{
    _systemControl->setReturnType(int(returnType));
}

void EditBoxImplIOS::setNativeTextHorizontalAlignment(TextHAlignment alignment)
{
    _systemControl->setTextHorizontalAlignment(int(alignment));
}

void EditBoxImplIOS::setNativeText(const char* text)
{
    // Null is ignored, and text equal to the current text is not set again.
    if (text && _systemControl->text() != text)
        _systemControl->setText(text);
}

void EditBoxImplIOS::setNativePlaceHolder(const char* placeholder)
{
    if (placeholder)
        _systemControl->setPlaceHolder(placeholder);
}

void EditBoxImplIOS::setNativeVisible(bool visible) { _systemControl->setVisible(visible); }

void EditBoxImplIOS::updateNativeFrame(const Rect& rect)
{
    // Each field of the rectangle is divided by the content scale; an x of 300 on a 2x screen
    // becomes 150.
    const float scale = contentScale();
    _systemControl->updateFrame(
        Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale));
}

std::string EditBoxImplIOS::getNativeDefaultFontName() { return _systemControl->getDefaultFontName(); }

void EditBoxImplIOS::nativeOpenKeyboard()
{
    // Shown before opening, because setTextInput leaves every new view hidden.
    _systemControl->setVisible(true);
    _systemControl->openKeyboard();
}

void EditBoxImplIOS::nativeCloseKeyboard() { _systemControl->closeKeyboard(); }

std::string EditBoxImplIOS::getText() const
{
    std::string text = _systemControl ? _systemControl->text() : std::string();
    // U+FFFC, the object replacement character.
    static const std::string kReplacement = "\xef\xbf\xbc";
    // The search resumes at the same offset, since the erase moves the following bytes there.
    for (size_t at = text.find(kReplacement); at != std::string::npos; at = text.find(kReplacement, at))
        text.erase(at, kReplacement.size());
    return text;
}

void EditBoxImplIOS::doAnimationWhenKeyboardMove(float duration, float distance)
{
    // The GL view moves only for the box being edited, except that a negative distance is always
    // passed on.
    if (isEditing() || distance < 0.0f)
        _systemControl->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

} // namespace ui
} // namespace tessera
