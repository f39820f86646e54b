#pragma once

#include <string>

#include "effects/MenuItem.h"

namespace tessera {

// An item shown by a label (any node; the text operations need one that also
// implements LabelProtocol). It zooms to 1.2 times its resting scale while
// pressed and turns grey while disabled.
class MenuItemLabel : public MenuItem
{
public:
    // Tag of the zoom action run while pressed and released.
    static const int ZOOM_ACTION_TAG;

    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, const ccMenuCallback& callback);

    bool initWithLabel(Node* label, const ccMenuCallback& callback);

    // Stops the zoom and restores the resting scale before the callback.
    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    void setString(const std::string& text);
    // Empty when the label has no text.
    std::string getString() const;

    Node* getLabel() const { return _label; }
    // Replaces the label child; the node's own anchor becomes (0, 0). Setting
    // the current label again, or a node that has another parent, changes nothing.
    void setLabel(Node* label);
    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }

    // The label taken out of the item, however, leaves the item without one.
    using MenuItem::removeChild;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Public for scripts' new.
    MenuItemLabel() = default;

protected:
    // A child of this item, not retained otherwise.
    Node* _label = nullptr;
    Color3B _colorBackup = Color3B(255, 255, 255);
    Color3B _disabledColor = Color3B(126, 126, 126);
    // The scale the item returns to after a zoom.
    float _originalScale = 1.0f;
};

// A label item over a character map.
class MenuItemAtlasFont : public MenuItemLabel
{
public:
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap);
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap, const ccMenuCallback& callback);

    bool initWithString(const std::string& value, const std::string& charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, const ccMenuCallback& callback);

    // Public for scripts' new.
    MenuItemAtlasFont() = default;

protected:
};

// A label item with a system-font label. New items take the process-wide
// default font name and size; each item can change its own afterwards.
class MenuItemFont : public MenuItemLabel
{
public:
    static MenuItemFont* create();
    static MenuItemFont* create(const std::string& value);
    static MenuItemFont* create(const std::string& value, const ccMenuCallback& callback);

    // The defaults for items made from now on: 32 and "Marker Felt" at start.
    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    bool initWithString(const std::string& value, const ccMenuCallback& callback);

    // This item's own font; the content size follows the label.
    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

    // Public for scripts' new.
    MenuItemFont() = default;

protected:
    int _fontSize = 0;
    std::string _fontName;
};

} // namespace tessera
