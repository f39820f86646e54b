#pragma once

#include <cstddef>
#include <string>

#include "core/IMEDelegate.h"
#include "scene/Label.h"

namespace tessera {

class Camera;
class TextFieldTTF;

// Vetoes or observes the steps of a text field: each returns true to veto.
class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool onTextFieldAttachWithIME(TextFieldTTF* /*sender*/) { return false; }
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* /*sender*/) { return false; }
    virtual bool onTextFieldInsertText(TextFieldTTF* /*sender*/, const char* /*text*/, size_t /*nLen*/)
    {
        return false;
    }
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* /*sender*/, const char* /*delText*/, size_t /*nLen*/)
    {
        return false;
    }
    virtual bool onVisit(TextFieldTTF* /*sender*/, Renderer* /*renderer*/, const Mat4& /*transform*/,
                         uint32_t /*flags*/)
    {
        return false;
    }
};

// A label edited through the input method: it shows a placeholder while
// empty, can hide its text behind a bullet string, and can show a blinking
// cursor moved by the arrow, home and end keys or by a touch. Texts from the
// input method are outside input: counted and cut by UTF-8 lead bytes, never
// read past their ends.
class TextFieldTTF : public Label, public IMEDelegate
{
public:
    // With a font file that exists the outline font, else the system font of that name.
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                  TextHAlignment alignment, const std::string& fontName,
                                                  float fontSize);
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                             const std::string& fontName, float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    // --- Own virtual operations, in slot order ---
    // Also shows (hides) the keyboard when the dispatcher agrees.
    bool attachWithIME() override;
    bool detachWithIME() override;
    virtual const Color4B& getColorSpaceHolder() { return _colorSpaceHolder; }
    virtual void setColorSpaceHolder(const Color3B& color);
    virtual void setColorSpaceHolder(const Color4B& color);
    virtual void appendString(const std::string& text);
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    virtual void setSecureTextEntry(bool value);
    virtual void setPasswordTextStyle(const std::string& text);
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void didAttachWithIME() override;
    void didDetachWithIME() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _inputText; }
    void controlKey(EventKeyboard::KeyCode keyCode) override;

    // --- Overrides of Label and Node ---
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _inputText; }
    void setTextColor(const Color4B& textColor) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void update(float delta) override;

    const std::string& getPasswordTextStyle() const { return _passwordStyleText; }
    TextFieldDelegate* getDelegate() const { return _delegate; }
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    int getCharCount() const { return _charCount; }
    bool isAttachedWithIME() const { return _isAttachWithIME; }

    void setCursorEnabled(bool enabled);
    bool isCursorEnabled() const { return _cursorEnabled; }
    // Only with the cursor on and an index within the text.
    void setCursorPosition(std::size_t cursorPosition);
    std::size_t getCursorPosition() const { return _cursorPosition; }
    // The letter under a screen point seen through the camera, or the end.
    void setCursorFromPoint(const Vec2& point, const Camera* camera);
    void setCursorChar(char cursor);
    char getCursorChar() const { return _cursorChar; }
    float getCursorShowingTime() const { return _cursorShowingTime; }

protected:
    TextFieldTTF();
    ~TextFieldTTF() override;

    void makeStringSupportCursor(std::string& displayText);
    void setTextColorInternally(const Color4B& color);
    // The input with the character at the cursor taken out.
    std::string withoutCharacterAt(std::size_t index) const;

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    Color4B _colorSpaceHolder = Color4B(127, 127, 127, 255);
    Color4B _colorText = Color4B::WHITE;
    bool _secureTextEntry = false;
    std::string _passwordStyleText = "\xe2\x80\xa2";
    bool _cursorEnabled = false;
    std::size_t _cursorPosition = 0;
    char _cursorChar = '|';
    float _cursorShowingTime = 0.0f;
    bool _isAttachWithIME = false;
};

} // namespace tessera
