#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/UITextEditing.h"

namespace tessera {

class UITextField;

// What a field asks and tells the object that drives it.
class UITextFieldDelegate
{
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField* /*field*/) { return true; }
    virtual bool textFieldShouldEndEditing(UITextField* /*field*/) { return true; }
    // Before an edit replaces `range` (UTF-16 units) with `replacement`.
    virtual bool textFieldShouldChangeCharactersInRange(UITextField* /*field*/, const NSRange& /*range*/,
                                                        const std::string& /*replacement*/)
    {
        return true;
    }
    virtual bool textFieldShouldReturn(UITextField* /*field*/) { return true; }
};

enum : unsigned long
{
    UIControlEventEditingChanged = 0x20000,
};

// Stand-in for the one-line text field: the text on one line, centred
// vertically, scrolled to keep the caret in sight; the placeholder in light
// grey while the text is empty. Edits are reported to the targets of the
// editing-changed event.
class UITextField : public UITextEditingView
{
public:
    explicit UITextField(const Rect& frame) : UITextEditingView(frame) {}
    ~UITextField() override = default;

    const std::optional<std::string>& getPlaceholder() const { return _placeholder; }
    void setPlaceholder(const std::optional<std::string>& placeholder);
    UITextFieldDelegate* getDelegate() const { return _delegate; }
    void setDelegate(UITextFieldDelegate* delegate) { _delegate = delegate; }
    int getBorderStyle() const { return _borderStyle; }
    void setBorderStyle(int style) { _borderStyle = style; }
    // 0 centre (the only one drawn), 1 top, 2 bottom, 3 fill.
    int getContentVerticalAlignment() const { return _contentVerticalAlignment; }
    void setContentVerticalAlignment(int alignment) { _contentVerticalAlignment = alignment; }

    using Action = std::function<void(UITextField*)>;
    void addTarget(const Action& action, unsigned long controlEvents);
    void clearTargets() { _targets.clear(); }

    virtual Rect textRectForBounds(const Rect& bounds) const override { return bounds; }
    virtual Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    // Draws the placeholder in `rect` (points).
    virtual void drawPlaceholderInRect(const Rect& rect, platform::TextRenderer::Canvas& canvas, float scale);

protected:
    bool shouldBeginEditing() override;
    bool shouldEndEditing() override;
    bool shouldChangeText(const NSRange& range, const std::string& replacement) override;
    void didChangeText() override;
    void insertReturn() override;
    bool isSingleLine() const override { return true; }
    void drawPlaceholder(platform::TextRenderer::Canvas& canvas, float scale) override;

private:
    std::optional<std::string> _placeholder;
    UITextFieldDelegate* _delegate = nullptr;
    int _borderStyle = 0;
    int _contentVerticalAlignment = 0;
    std::vector<std::pair<Action, unsigned long>> _targets;
};

} // namespace tessera
