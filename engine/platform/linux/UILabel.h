#pragma once

#include <optional>
#include <string>

#include "platform/linux/UITextEditing.h"

namespace tessera {

// Stand-in for a label: text in a font and colour, wrapped at words within
// its width. A label is drawn by the view that holds it (`container`), whose
// contents are redrawn when the label changes or fades.
class UILabel : public UIView
{
public:
    explicit UILabel(const Rect& frame) : UIView(frame) {}

    const std::optional<std::string>& getText() const { return _text; }
    void setText(const std::optional<std::string>& text);
    const UIFontPtr& getFont() const { return _font; }
    void setFont(const UIFontPtr& font);
    const std::optional<UIColor>& getTextColor() const { return _textColor; }
    void setTextColor(const std::optional<UIColor>& color);
    // 0 word wrapping (the only one drawn).
    void setLineBreakMode(int mode) { _lineBreakMode = mode; }
    int getLineBreakMode() const { return _lineBreakMode; }
    // 0: as many as the text needs.
    void setNumberOfLines(int lines) { _numberOfLines = lines; }
    int getNumberOfLines() const { return _numberOfLines; }
    // Keeps the width and takes the height of the wrapped text.
    void sizeToFit();

    void setContainer(UIView* container) { _container = container; }
    // Draws the label at its frame into the container's canvas.
    void drawInContainer(platform::TextRenderer::Canvas& canvas, float scale) const;

protected:
    void presentationChanged() override;

private:
    void changed();

    std::optional<std::string> _text;
    UIFontPtr _font;
    std::optional<UIColor> _textColor;
    int _lineBreakMode = 4;
    int _numberOfLines = 1;
    UIView* _container = nullptr;
};

} // namespace tessera
