#pragma once

#include <string>

#include "platform/linux/UITextEditing.h"

namespace tessera {

class UITextView;

// Posted with the text view as object after each edit the user makes.
extern const char* const UITextViewTextDidChangeNotification;

class UITextViewDelegate
{
public:
    virtual ~UITextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(UITextView* /*view*/) { return true; }
    virtual bool textViewShouldEndEditing(UITextView* /*view*/) { return true; }
    virtual bool textViewShouldChangeTextInRange(UITextView* /*view*/, const NSRange& /*range*/,
                                                 const std::string& /*text*/)
    {
        return true;
    }
    virtual void textViewDidChange(UITextView* /*view*/) {}
};

// Stand-in for the several-line text view: the text wrapped at word
// boundaries from the top, Return starting a new line. It has no placeholder.
class UITextView : public UITextEditingView
{
public:
    explicit UITextView(const Rect& frame) : UITextEditingView(frame) {}
    ~UITextView() override = default;

    UITextViewDelegate* getDelegate() const { return _delegate; }
    void setDelegate(UITextViewDelegate* delegate) { _delegate = delegate; }
    // Space between the bounds and the text, on every side (points).
    float getTextContainerInset() const { return _inset; }
    void setTextContainerInset(float inset);

    void setFrame(const Rect& frame) override;
    // Lays out what the view holds; called after a change of frame.
    virtual void layoutSubviews() {}

protected:
    bool shouldBeginEditing() override;
    bool shouldEndEditing() override;
    bool shouldChangeText(const NSRange& range, const std::string& replacement) override;
    void didChangeText() override;
    void insertReturn() override { insertText("\n"); }
    bool isSingleLine() const override { return false; }
    Rect textRectForBounds(const Rect& bounds) const override;

private:
    UITextViewDelegate* _delegate = nullptr;
    float _inset = 0.0f;
};

} // namespace tessera
