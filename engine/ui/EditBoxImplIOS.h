#pragma once

#include <memory>
#include <string>

#include "platform/linux/UITextField.h"
#include "platform/linux/UITextView.h"
#include "ui/EditBoxImpl.h"

namespace tessera {

class CCEAGLView;

namespace ui {

class EditBoxImplIOS;

// Owns the native text view of one edit box and is its delegate: a
// several-line view for input mode ANY, a one-line field otherwise, swapped
// when the mode changes. The view is on the GL view only while editing.
// Destroying it clears the view's delegate, resigns it and takes it off the
// GL view, so that nothing calls back into a box that is going away.
class UIEditBoxImplIOS_objc : public UITextFieldDelegate, public UITextViewDelegate
{
public:
    UIEditBoxImplIOS_objc(const Rect& frameRect, EditBoxImplCommon* editBox);
    ~UIEditBoxImplIOS_objc() override;

    UITextEditingView* getTextInput() const { return _textInput.get(); }
    void setTextInput(std::unique_ptr<UITextEditingView> view);
    void createMultiLineTextField();
    void createSingleLineTextField();

    void setInputMode(int mode);
    void setInputFlag(int flag);
    void setReturnType(int type);
    void setFont(const UIFontPtr& font);
    void setTextColor(const UIColor& color);
    void setPlaceholderFont(const UIFontPtr& font);
    void setPlaceholderTextColor(const UIColor& color);
    void setText(const std::string& text);
    void setPlaceHolder(const std::string& placeholder);
    void setTextHorizontalAlignment(int alignment);
    void setKeyboardType(int type);
    std::string text() const;
    std::string getDefaultFontName() const;
    void setVisible(bool visible);
    void updateFrame(const Rect& rect);
    void openKeyboard();
    void closeKeyboard();
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void animationSelector();

    bool isEditState() const { return _editState; }
    bool isReturnPressed() const { return _returnPressed; }
    const Rect& getFrameRect() const { return _frameRect; }
    int getDataInputMode() const { return _dataInputMode; }
    int getKeyboardReturnType() const { return _keyboardReturnType; }
    // The end action passed with the end of editing: 1 next field, 3 return, 0 otherwise.
    int getEndAction() const;

    // Text field delegate.
    bool textFieldShouldBeginEditing(UITextField* field) override;
    bool textFieldShouldEndEditing(UITextField* field) override;
    bool textFieldShouldChangeCharactersInRange(UITextField* field, const NSRange& range,
                                                const std::string& replacement) override;
    bool textFieldShouldReturn(UITextField* field) override;
    // Text view delegate.
    bool textViewShouldBeginEditing(UITextView* view) override;
    bool textViewShouldEndEditing(UITextView* view) override;
    bool textViewShouldChangeTextInRange(UITextView* view, const NSRange& range, const std::string& text) override;
    void textViewDidChange(UITextView* view) override;
    // Editing-changed target of the one-line field.
    void textChanged(UITextEditingView* sender);

private:
    bool shouldBeginEditing();
    bool shouldEndEditing(UITextEditingView* view);
    bool shouldChange(UITextEditingView* view, const NSRange& range, const std::string& replacement);
    static CCEAGLView* glView();

    std::unique_ptr<UITextEditingView> _textInput;
    EditBoxImplCommon* _editBox;
    Rect _frameRect;
    int _dataInputMode = 5;
    int _keyboardReturnType = 0;
    bool _editState = false;
    bool _returnPressed = false;
};

class EditBoxImplIOS : public EditBoxImplCommon
{
public:
    explicit EditBoxImplIOS(EditBox* editBox) : EditBoxImplCommon(editBox) {}
    ~EditBoxImplIOS() override;

    bool isEditing() override;
    std::string getText() const override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    UIEditBoxImplIOS_objc* getSystemControl() const { return _systemControl.get(); }

protected:
    void createNativeControl(const Rect& frame) override;
    void setNativeFont(const char* fontName, int fontSize) override;
    void setNativeFontColor(const Color4B& color) override;
    void setNativePlaceholderFont(const char* fontName, int fontSize) override;
    void setNativePlaceholderFontColor(const Color4B& color) override;
    void setNativeInputMode(EditBox::InputMode inputMode) override;
    void setNativeInputFlag(EditBox::InputFlag inputFlag) override;
    void setNativeReturnType(EditBox::KeyboardReturnType returnType) override;
    void setNativeTextHorizontalAlignment(TextHAlignment alignment) override;
    void setNativeText(const char* text) override;
    void setNativePlaceHolder(const char* placeholder) override;
    void setNativeVisible(bool visible) override;
    void updateNativeFrame(const Rect& rect) override;
    std::string getNativeDefaultFontName() override;
    void nativeOpenKeyboard() override;
    void nativeCloseKeyboard() override;

private:
    UIFontPtr constructFont(const char* fontName, int fontSize);

    std::unique_ptr<UIEditBoxImplIOS_objc> _systemControl;
};

} // namespace ui
} // namespace tessera
