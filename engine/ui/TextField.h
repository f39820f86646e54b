#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "scene/TextFieldTTF.h"
#include "ui/Widget.h"

namespace tessera {
namespace ui {

// The text field's label: its own delegate, it limits what is typed to a
// number of characters and raises pending-event flags that the widget turns
// into events once a frame.
class UICCTextField : public TextFieldTTF, public TextFieldDelegate
{
public:
    static UICCTextField* create();
    static UICCTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    void onEnter() override;
    void insertText(const char* text, size_t len) override;
    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen) override;

    void openIME() { attachWithIME(); }
    void closeIME() { detachWithIME(); }

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    // A negative limit counts as 0.
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    // The limit in force: 0 for a negative one.
    int getEffectiveMaxLength() const { return _maxLength < 0 ? 0 : _maxLength; }
    void setPasswordEnabled(bool enable) { setSecureTextEntry(enable); }
    bool isPasswordEnabled() const { return isSecureTextEntry(); }
    void setPasswordStyleText(const std::string& styleText) { setPasswordTextStyle(styleText); }
    // Shows one mask per character of the text (up to the limit while it is on).
    void setPasswordText(const std::string& text);

    void setAttachWithIME(bool attach) { _attachWithIME = attach; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool detach) { _detachWithIME = detach; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool insert) { _insertText = insert; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool deleteBackward) { _deleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return _deleteBackward; }

    UICCTextField();

protected:
    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
};

// A widget for typing text drawn by the engine: it shows the text or a
// placeholder, opens the keyboard when touched and closes it when a touch
// misses it, and can limit and mask the text.
class TextField : public Widget
{
public:
    enum class EventType
    {
        ATTACH_WITH_IME,
        DETACH_WITH_IME,
        INSERT_TEXT,
        DELETE_BACKWARD,
    };
    typedef std::function<void(Ref*, EventType)> ccTextFieldCallback;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    static Ref* createInstance();

    ~TextField() override;
    std::string getDescription() const override;
    void onEnter() override;
    void update(float dt) override;
    bool init() override;
    bool hitTest(const Vec2& point, const Camera* camera, Vec3* nodePoint) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    // Own virtual operations.
    virtual void didNotSelectSelf();
    virtual Size getAutoRenderSize();

    void setTouchSize(const Size& size);
    Size getTouchSize() const;
    void setTouchAreaEnabled(bool enable);

    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    const Color4B& getPlaceHolderColor() const;
    void setPlaceHolderColor(const Color3B& color);
    void setPlaceHolderColor(const Color4B& color);
    // The colour the label draws with: the placeholder's while it is shown.
    const Color4B& getTextColor() const;
    void setTextColor(const Color4B& textColor);
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    // An existing file ending in ".fnt" (any case) is a bitmap font, another
    // existing file an outline font, anything else a system font name.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }

    void setString(const std::string& text);
    // The typed text, never the mask or the placeholder.
    const std::string& getString() const;
    // Characters shown, the placeholder's while it is shown.
    int getStringLength() const;

    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    // An empty (or null) style keeps the current one.
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const;

    bool getAttachWithIME() const;
    void setAttachWithIME(bool attach);
    bool getDetachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getInsertText() const;
    void setInsertText(bool insertText);
    bool getDeleteBackward() const;
    void setDeleteBackward(bool deleteBackward);

    void addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }

    void setTextAreaSize(const Size& size);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;

    void attachWithIME();

    void setCursorEnabled(bool enabled);
    void setCursorChar(char cursor);
    void setCursorPosition(std::size_t cursorPosition);
    void setCursorFromPoint(const Vec2& point, const Camera* camera);

    TextField();

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void textfieldRendererAdaptToSize();
    // The renderer's size changed: the widget follows and refits on the next visit.
    void rendererSizeChanged();
    void raiseEvent(EventType type);

    enum class FontType
    {
        SYSTEM,
        TTF,
        BMFONT
    };

    UICCTextField* _textFieldRenderer = nullptr;
    float _touchWidth = 0.0f;
    float _touchHeight = 0.0f;
    bool _useTouchArea = false;
    ccTextFieldCallback _eventCallback;
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "monospace";
    int _fontSize = 10;
    FontType _fontType = FontType::SYSTEM;
};

} // namespace ui
} // namespace tessera
