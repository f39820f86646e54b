/*
 * Declares the edit box widget, its keyboard option enums and its creation paths, from image files
 * or from ready nine-slice sprites. The box keeps no text or font state of its own. Its fields are
 * the three per-state background records, the implementation pointer, a keyboard adjust height and
 * a script handler id, so the text and font getters have no field of the box to read. The private
 * Background struct lets the loaders and cap-inset setters for all three press states share one
 * helper each, loadBackground and setBackgroundCapInsets, which take the state's record by
 * reference.
 */
#pragma once

#include <string>

#include "core/Color.h"
#include "core/FontDefinition.h"
#include "core/IMEDelegate.h"
#include "ui/Widget.h"

namespace tessera {
namespace ui {

// Only pointers to these types are held here, so forward declarations are enough.
class EditBoxImpl;
class Scale9Sprite;

// Text entry in the platform's own text view and keyboard. The box draws its
// background (one nine-slice image per press state) and, while not editing,
// a label with its text or placeholder; editing happens in a native view laid
// over it. Settings live in the platform implementation, which the box owns.
// The box is an IME delegate only to hear the keyboard notifications, by which
// the box being edited slides the GL view out of the keyboard's way.
class EditBox : public Widget, public IMEDelegate
{
public:
    // Passed on to the implementation. In the common implementation ANY is the one mode whose
    // inactive labels sit at the top and wrap; every other value centres them vertically on one
    // line.
    enum class InputMode
    {
        ANY = 0,
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6,
    };
    // In the common implementation only PASSWORD changes what the inactive label shows, replacing
    // the text with marks; the other flags are just stored and sent to the native view.
    enum class InputFlag
    {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INITIAL_CAPS_ALL_CHARACTERS = 4,
        LOWERCASE_ALL_CHARACTERS = 5,
    };
    // Stored and forwarded to the native view by the common implementation, which does nothing
    // else with it.
    enum class KeyboardReturnType
    {
        DEFAULT = 0,
        DONE = 1,
        SEND = 2,
        SEARCH = 3,
        GO = 4,
        NEXT = 5,
    };

    static EditBox* create(const Size& size, const std::string& normalImage,
                           TextureResType texType = TextureResType::LOCAL);
    static EditBox* create(const Size& size, const std::string& normalImage, const std::string& pressedImage,
                           const std::string& disabledImage = "", TextureResType texType = TextureResType::LOCAL);
    // Pressed and disabled sprites default to null, so a call may pass just the normal sprite.
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite = nullptr,
                           Scale9Sprite* disabledSprite = nullptr);

    EditBox();
    ~EditBox() override;

    bool initWithSizeAndTexture(const Size& size, const std::string& normalImage, const std::string& pressedImage,
                                const std::string& disabledImage, TextureResType texType);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                                         Scale9Sprite* disabledSprite);

    // Backgrounds.
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& pressed, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _normal.capInsets; }
    const Rect& getCapInsetsPressedRenderer() const { return _pressed.capInsets; }
    const Rect& getCapInsetsDisabledRenderer() const { return _disabled.capInsets; }
    Scale9Sprite* getNormalRenderer() const { return _normal.renderer; }
    Scale9Sprite* getPressedRenderer() const { return _pressed.renderer; }
    Scale9Sprite* getDisabledRenderer() const { return _disabled.renderer; }
    ResourceData getNormalFile() const;
    ResourceData getPressedFile() const;
    ResourceData getDisabledFile() const;

    // Text and appearance, kept by the implementation.
    void setText(const char* text);
    std::string getText() const;
    void setPlaceHolder(const char* placeholder);
    std::string getPlaceHolder() const;
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    std::string getFontName() const;
    void setFontSize(int fontSize);
    int getFontSize() const;
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    Color4B getFontColor() const;
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    std::string getPlaceholderFontName() const;
    void setPlaceholderFontSize(int fontSize);
    int getPlaceholderFontSize() const;
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);
    Color4B getPlaceholderFontColor() const;
    void setInputMode(InputMode inputMode);
    InputMode getInputMode() const;
    void setInputFlag(InputFlag inputFlag);
    InputFlag getInputFlag() const;
    void setReturnType(KeyboardReturnType returnType);
    KeyboardReturnType getReturnType() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setMaxLength(int maxLength);
    int getMaxLength() const;
    void openKeyboard() const;
    // Starts as null, so a caller can get null back from a box that has no implementation yet.
    EditBoxImpl* getImpl() const { return _editBoxImpl; }

    // Script events "began", "changed", "ended" and "return".
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    // Zero means no handler; raiseScriptEvent in the common implementation sends nothing in that
    // case.
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    // Node and widget hooks.
    std::string getDescription() const override;
    using Widget::setPosition;
    // Brings Widget's other setPosition overloads back into scope, since declaring this override
    // would hide them.
    void setPosition(const Vec2& position) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Keyboard notifications.
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override;
    float getAdjustHeight() const { return _adjustHeight; }

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void releaseUpEvent() override;
    void adaptRenderers() override;

private:
    // One state's background: what loadTexture* and the cap-inset setters act on.
    struct Background
    {
        Scale9Sprite* renderer = nullptr;
        // Kept per state, so each cap-inset getter above returns a reference into the matching
        // record.
        Rect capInsets;
        Size textureSize;
        bool loaded = false;
        // Starts true, so a freshly made record counts as needing adaptation.
        bool adaptDirty = true;
        std::string fileName;
        TextureResType texType = TextureResType::LOCAL;
    };
    void replaceImpl();
    // False for a box made without init.
    bool hasRenderers() const { return _normal.renderer && _pressed.renderer && _disabled.renderer; }
    // Takes the state's record by reference so one helper serves normal, pressed and disabled
    // alike.
    void loadBackground(Background& background, const std::string& name, TextureResType texType);
    void setBackgroundCapInsets(Background& background, const Rect& capInsets);
    void updatePosition(float dt);

    Background _normal;
    Background _pressed;
    Background _disabled;
    // Starts null; getImpl hands this pointer out as it is.
    EditBoxImpl* _editBoxImpl = nullptr;
    // 0 on a new box; getAdjustHeight returns it as stored.
    float _adjustHeight = 0.0f;
    // 0 means none is registered, and that is the value the common implementation checks before
    // sending events.
    int _scriptEditBoxHandler = 0;
};

} // namespace ui
} // namespace tessera
