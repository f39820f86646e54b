/*
 * Defines the contract between an edit box and its platform implementation, and a shared base that
 * implements most of that contract on top of a narrower set of native hooks. The box drives the
 * public methods. EditBoxImplCommon keeps a copy of every setting and pushes each to the native
 * view through a protected setNative* hook; where a setting affects display, it also updates two
 * labels that show while no editing is going on. In the other direction, the native side calls the
 * editBoxEditing* methods, which store the typed text and raise script events on the box. A
 * platform subclass fills in createNativeControl, the other pure hooks and isEditing, and the free
 * factory returns such an object for a given box.
 */
#pragma once

#include <string>

#include "core/Color.h"
#include "core/FontDefinition.h"
#include "core/math/Geometry.h"
#include "ui/EditBox.h"

namespace tessera {

class Label;
class Renderer;

namespace ui {

// What an edit box asks of its platform implementation.
class EditBoxImpl
{
public:
    // Stores the box as a plain pointer with no retain; the implementation later reaches back
    // through it for the box's size, children, bright style and script handler.
    explicit EditBoxImpl(EditBox* editBox) : _editBox(editBox) {}
    virtual ~EditBoxImpl() = default;

    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color4B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color4B& color) = 0;
    virtual void setInputMode(EditBox::InputMode inputMode) = 0;
    virtual void setInputFlag(EditBox::InputFlag inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setTextHorizontalAlignment(TextHAlignment alignment) = 0;
    virtual void setReturnType(EditBox::KeyboardReturnType returnType) = 0;
    // EditBoxImplCommon does not implement this, so each platform subclass must.
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    virtual std::string getText() const = 0;
    virtual void setPlaceHolder(const char* placeholder) = 0;
    virtual std::string getPlaceHolder() const = 0;
    virtual std::string getFontName() const = 0;
    virtual int getFontSize() const = 0;
    virtual Color4B getFontColor() const = 0;
    virtual std::string getPlaceholderFontName() const = 0;
    virtual int getPlaceholderFontSize() const = 0;
    virtual Color4B getPlaceholderFontColor() const = 0;
    virtual EditBox::InputMode getInputMode() const = 0;
    virtual EditBox::InputFlag getInputFlag() const = 0;
    virtual EditBox::KeyboardReturnType getReturnType() const = 0;
    virtual TextHAlignment getTextHorizontalAlignment() const = 0;
    // The common class overrides this with an empty body, so any slide of the view is up to a
    // subclass.
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& position) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    // Has an empty default, unlike its pure neighbours, so a platform may leave it out.
    virtual void updatePosition(float /*dt*/) {}
    // The common draw tests transformDirty only as zero or nonzero and refreshes the native frame
    // just when it is nonzero.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t transformDirty) = 0;
    virtual void onEnter() = 0;

    EditBox* getEditBox() const { return _editBox; }

protected:
    // Non-owning back-pointer, set once by the constructor and never reassigned here.
    EditBox* _editBox;
};

// The platform-independent half: keeps the settings, shows the text (or its
// mask, or the placeholder) in two labels while not editing, keeps the native
// view over the box, and turns the native view's callbacks into the box's
// script events.
class EditBoxImplCommon : public EditBoxImpl
{
public:
    explicit EditBoxImplCommon(EditBox* editBox);
    ~EditBoxImplCommon() override;

    // Builds the native control, then the labels, then sizes them; the common version always
    // returns true.
    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color4B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color4B& color) override;
    void setInputMode(EditBox::InputMode inputMode) override;
    void setInputFlag(EditBox::InputFlag inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return _maxLength; }
    void setTextHorizontalAlignment(TextHAlignment alignment) override;
    void setReturnType(EditBox::KeyboardReturnType returnType) override;
    void setText(const char* text) override;
    std::string getText() const override { return _text; }
    void setPlaceHolder(const char* placeholder) override;
    std::string getPlaceHolder() const override { return _placeHolder; }
    std::string getFontName() const override { return _fontName; }
    int getFontSize() const override { return _fontSize; }
    Color4B getFontColor() const override { return _colText; }
    std::string getPlaceholderFontName() const override { return _placeholderFontName; }
    int getPlaceholderFontSize() const override { return _placeholderFontSize; }
    Color4B getPlaceholderFontColor() const override { return _colPlaceHolder; }
    EditBox::InputMode getInputMode() const override { return _editBoxInputMode; }
    EditBox::InputFlag getInputFlag() const override { return _editBoxInputFlag; }
    EditBox::KeyboardReturnType getReturnType() const override { return _keyboardReturnType; }
    TextHAlignment getTextHorizontalAlignment() const override { return _alignment; }
    void doAnimationWhenKeyboardMove(float /*duration*/, float /*distance*/) override {}
    void openKeyboard() override;
    void closeKeyboard() override;
    // Position and anchor are not forwarded one by one: draw instead pushes the box's whole screen
    // rectangle when the transform changes.
    void setPosition(const Vec2& /*position*/) override {}
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& /*anchorPoint*/) override {}
    void draw(Renderer* renderer, const Mat4& transform, uint32_t transformDirty) override;
    void onEnter() override;

    virtual void refreshInactiveText();
    virtual void onEndEditing(const std::string& text);

    // Callbacks of the native view.
    void editBoxEditingDidBegin();
    void editBoxEditingChanged(const std::string& text);
    // The common version ignores endAction, so every end raises the same events.
    void editBoxEditingDidEnd(const std::string& text, int endAction);

    Label* getTextLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }
    // Returns the inner size kept by setContentSize, with both margins already taken off the
    // width, not the box's own size.
    const Size& getContentSize() const { return _contentSize; }

protected:
    // The native side, supplied by the platform.
    virtual void createNativeControl(const Rect& frame) = 0;
    virtual void setNativeFont(const char* fontName, int fontSize) = 0;
    virtual void setNativeFontColor(const Color4B& color) = 0;
    virtual void setNativePlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setNativePlaceholderFontColor(const Color4B& color) = 0;
    virtual void setNativeInputMode(EditBox::InputMode inputMode) = 0;
    virtual void setNativeInputFlag(EditBox::InputFlag inputFlag) = 0;
    virtual void setNativeReturnType(EditBox::KeyboardReturnType returnType) = 0;
    virtual void setNativeTextHorizontalAlignment(TextHAlignment alignment) = 0;
    virtual void setNativeText(const char* text) = 0;
    virtual void setNativePlaceHolder(const char* placeholder) = 0;
    virtual void setNativeVisible(bool visible) = 0;
    virtual void updateNativeFrame(const Rect& rect) = 0;
    virtual std::string getNativeDefaultFontName() = 0;
    virtual void nativeOpenKeyboard() = 0;
    virtual void nativeCloseKeyboard() = 0;
    // Empty by default, so the limit is only stored unless a platform overrides this.
    virtual void setNativeMaxLength(int /*maxLength*/) {}

    void setInactiveText(const std::string& text);
    void placeInactiveLabels(const Size& size);
    void initInactiveLabels(const Size& size);
    // Sends one script event to the box's handler.
    void raiseScriptEvent(const char* name);
    // The box's content size less the two margins, never negative.
    Size innerSize() const;

    Label* _label = nullptr;
    Label* _labelPlaceHolder = nullptr;
    // These defaults hold until a setter changes them, and the native view hears of a value only
    // through such a setter call.
    EditBox::InputMode _editBoxInputMode = EditBox::InputMode::SINGLE_LINE;
    EditBox::InputFlag _editBoxInputFlag = EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    EditBox::KeyboardReturnType _keyboardReturnType = EditBox::KeyboardReturnType::DEFAULT;
    TextHAlignment _alignment = TextHAlignment::LEFT;
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    // -1 until a font is set; initInactiveLabels sets both sizes to two thirds of the box height.
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    Color4B _colText = Color4B(255, 255, 255, 255);
    Color4B _colPlaceHolder = Color4B(166, 166, 166, 255);
    // -1 until setMaxLength; the common code stores it but never trims text by it.
    int _maxLength = -1;
    Size _contentSize;
    // True from openKeyboard until closeKeyboard or onEndEditing. While it is set,
    // refreshInactiveText leaves label visibility alone, so neither label reappears under the
    // native view.
    bool _editingMode = false;
};

// The platform's factory: a new implementation for the box.
EditBoxImpl* __createSystemEditBox(EditBox* editBox);

} // namespace ui
} // namespace tessera
