/*
 * Draws and runs a modal alert panel on the GL view through the platform text renderer. The root
 * UIViewController keeps each presented alert alive in a stack of shared pointers;
 * presentViewController pushes the alert and calls show, which builds a PanelView, centres it on
 * the GL view and adds it as a subview. The panel measures the title and message to get its
 * height, then paints the background, the text and one row of equal-width buttons. A touch that
 * begins and ends on the same button calls pressActionAtIndex. That removes the panel and drops
 * the alert from the root's stack before the button's handler runs.
 */
#include "platform/linux/UIAlertController.h"

#include <algorithm>

#include "core/Director.h"
#include "platform/GLView.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/TextRenderer.h"

namespace tessera {

namespace {

using platform::TextRenderer;

// Sizes are in points and are multiplied by the canvas scale only when drawing; for example, text
// wraps at 270 - 2 * 16 = 238 points.
constexpr float kPanelWidth = 270.0f;
constexpr float kTitleSize = 17.0f;
constexpr float kMessageSize = 13.0f;
constexpr float kButtonHeight = 44.0f;
constexpr float kMargin = 16.0f;

// Null when the Director has no GL view; show then builds the panel but attaches it nowhere.
CCEAGLView* glView()
{
    GLView* view = Director::getInstance()->getOpenGLView();
    return view ? static_cast<CCEAGLView*>(view->getEAGLView()) : nullptr;
}

// Decodes UTF-8 by the lead byte: below 0x80 is one byte, below 0xE0 two, below 0xF0 three,
// otherwise four. It keeps the lead's payload bits and shifts in 6 bits per continuation byte, so
// C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9. A sequence cut off at the end of the string
// yields the bits read so far.
std::u32string toUtf32(const std::string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        size_t j = i + 1;
        for (; j < text.size() && j <= i + size_t(extra); ++j)
            code = (code << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        out.push_back(code);
        i = j;
    }
    return out;
}

// Height in points of the text wrapped at `width`, with unbounded height and no extra spacing;
// empty text or failed shaping gives 0, which layout uses to leave out the message gap.
float textHeight(const std::string& text, float size, float width)
{
    if (text.empty())
        return 0.0f;
    TextRenderer* renderer = TextRenderer::getInstance();
    auto shaped = renderer->shape(renderer->systemFont(), toUtf32(text));
    return shaped ? renderer->layout(*shaped, size, width, 0.0f, 0.0f).size.height : 0.0f;
}

// Converts the rect and font size to pixels, then lays the text out in that box. Lines that do not
// fit the box height are not drawn, and the rest are centred and filled, never stroked.
void drawText(const std::string& text, float size, const Rect& rect, const TextRenderer::Paint& paint,
              TextRenderer::Canvas& canvas, float scale)
{
    if (text.empty())
        return;
    TextRenderer* renderer = TextRenderer::getInstance();
    auto shaped = renderer->shape(renderer->systemFont(), toUtf32(text));
    if (!shaped)
        return;
    const Rect pixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);
    const auto layout = renderer->layout(*shaped, size * scale, pixels.size.width, pixels.size.height, 0.0f);
    renderer->draw(*shaped, layout, pixels, TextRenderer::Alignment::CENTER, paint, 0.0f, canvas);
}

// Truncates the scaled rect to whole pixels and clamps it to the canvas, then overwrites those
// pixels with `rgba` without blending.
void fill(TextRenderer::Canvas& canvas, const Rect& rect, float scale, const unsigned char rgba[4])
{
    const int x0 = std::max(0, int(rect.getMinX() * scale));
    const int x1 = std::min(canvas.width, int(rect.getMaxX() * scale));
    const int y0 = std::max(0, int(rect.getMinY() * scale));
    const int y1 = std::min(canvas.height, int(rect.getMaxY() * scale));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            std::copy(rgba, rgba + 4, canvas.pixels + (size_t(y) * size_t(canvas.width) + size_t(x)) * 4);
}

} // namespace

// The alert's panel: title and message on top, the buttons in a row below.
class UIAlertController::PanelView : public UIView
{
public:
    explicit PanelView(UIAlertController* owner) : _owner(owner) {}

    // Height is margin + title + (4 + message, if any) + margin + one button row when there are
    // actions; for example, a 20-point title with no message and two actions gives 16 + 20 + 16 +
    // 44 = 96. The panel is centred in `within`.
    void layout(const Size& within)
    {
        const float textWidth = kPanelWidth - 2 * kMargin;
        _titleHeight = textHeight(_owner->_title, kTitleSize, textWidth);
        _messageHeight = textHeight(_owner->_message, kMessageSize, textWidth);
        const float height = kMargin + _titleHeight + (_messageHeight > 0 ? 4 + _messageHeight : 0) + kMargin +
                             (_owner->_actions.empty() ? 0 : kButtonHeight);
        setFrame(Rect((within.width - kPanelWidth) / 2, (within.height - height) / 2, kPanelWidth, height));
        setNeedsDisplay();
    }

    Rect buttonRect(size_t index) const
    {
        // The actions share the panel width equally; the max with 1 keeps an empty list from
        // dividing by zero. With 3 actions each button is 90 wide, and index 2 starts at x = 180.
        const float width = kPanelWidth / float(std::max<size_t>(1, _owner->_actions.size()));
        return Rect(width * float(index), getFrame().size.height - kButtonHeight, width, kButtonHeight);
    }

    // The pressed button is recorded so that touchesEnded can require the touch to end on that
    // same button.
    void touchesBegan(const std::vector<UITouch>& touches) override { _pressed = buttonAt(touches); }

    void touchesEnded(const std::vector<UITouch>& touches) override
    {
        const int index = buttonAt(touches);
        if (index >= 0 && index == _pressed)
            _owner->pressActionAtIndex(size_t(index));
    }

protected:
    // The text boxes are 2 points taller than the measured heights, because draw keeps only lines
    // that fit within the box height.
    void drawRect(TextRenderer::Canvas& canvas, float scale) override
    {
        static const unsigned char kPanel[4] = {242, 242, 242, 255};
        static const unsigned char kLine[4] = {200, 200, 200, 255};
        const Size size = getFrame().size;
        fill(canvas, Rect(0, 0, size.width, size.height), scale, kPanel);
        const TextRenderer::Paint black{0.0f, 0.0f, 0.0f, 1.0f};
        drawText(_owner->_title, kTitleSize, Rect(kMargin, kMargin, size.width - 2 * kMargin, _titleHeight + 2), black,
                 canvas, scale);
        drawText(_owner->_message, kMessageSize,
                 Rect(kMargin, kMargin + _titleHeight + 4, size.width - 2 * kMargin, _messageHeight + 2), black, canvas,
                 scale);
        if (_owner->_actions.empty())
            return;
        // A one-point separator sits above the button row.
        fill(canvas, Rect(0, size.height - kButtonHeight, size.width, 1), scale, kLine);
        const TextRenderer::Paint blue{0.0f, 0.48f, 1.0f, 1.0f};
        for (size_t i = 0; i < _owner->_actions.size(); ++i)
        {
            const Rect button = buttonRect(i);
            // Each title is given a box 1.3 × 17 = 22.1 points tall, offset (44 - 22.1) / 2 =
            // 10.95 points into the row so it is vertically centred.
            drawText(_owner->_actions[i].title(), kTitleSize,
                     Rect(button.origin.x, button.origin.y + (kButtonHeight - kTitleSize * 1.3f) / 2, button.size.width,
                          kTitleSize * 1.3f),
                     blue, canvas, scale);
        }
    }

private:
    // Only the first touch is tested against the button rects; -1 means no button.
    int buttonAt(const std::vector<UITouch>& touches) const
    {
        if (touches.empty())
            return -1;
        for (size_t i = 0; i < _owner->_actions.size(); ++i)
            if (buttonRect(i).containsPoint(Vec2(touches.front().x, touches.front().y)))
                return int(i);
        return -1;
    }

    // The alert owns this panel through _panel, so the panel never outlives its owner.
    UIAlertController* _owner;
    float _titleHeight = 0.0f;
    float _messageHeight = 0.0f;
    int _pressed = -1;
};

// The constructor is private, so alerts exist only behind a shared_ptr, which the root's stack and
// dismiss's `keep` hold.
std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle(const std::string& title,
                                                                               const std::string& message, Style style)
{
    std::shared_ptr<UIAlertController> alert(new UIAlertController());
    alert->_title = title;
    alert->_message = message;
    alert->_style = style;
    return alert;
}

UIAlertController::~UIAlertController() = default;

void UIAlertController::addAction(UIAlertAction action) { _actions.push_back(std::move(action)); }

bool UIAlertController::isPresented() const { return _panel != nullptr; }

UIView* UIAlertController::view() const { return _panel.get(); }

void UIAlertController::show()
{
    // A new panel is built on each show. Without a GL view it stays unattached and unlaid-out, yet
    // isPresented reports true.
    _panel = std::make_unique<PanelView>(this);
    _panel->setBackgroundColor(UIColor::colorWithRed(0.95f, 0.95f, 0.95f, 1.0f));
    if (CCEAGLView* view = glView())
    {
        _panel->layout(view->getFrame().size);
        view->addSubview(_panel.get());
    }
    // Marks native view frames dirty so that the added panel gets composited.
    UIView::markFrameDirty();
}

void UIAlertController::pressActionAtIndex(size_t index)
{
    // Indices outside the actions are ignored.
    if (index >= _actions.size())
        return;
    // The handler may let go of the alert: it runs on a copy, after the dismissal.
    auto handler = _actions[index]._handler;
    // Once dismissal has happened, presentedViewController no longer returns this alert, so the
    // handler can present another one.
    dismissViewControllerAnimated(true);
    if (handler)
        handler();
}

void UIAlertController::dismissViewControllerAnimated(bool /*animated*/)
{
    // A second dismiss skips the panel work but still asks the root to drop the alert.
    if (_panel)
    {
        _panel->removeFromSuperview();
        _panel.reset();
        UIView::markFrameDirty();
    }
    UIViewController::rootViewController()->dismiss(this);
}

UIViewController* UIViewController::rootViewController()
{
    // A single function-local root serves the whole process.
    static UIViewController s_root;
    return &s_root;
}

void UIViewController::presentViewController(const std::shared_ptr<UIAlertController>& alert, bool /*animated*/)
{
    // Null alerts and alerts already showing are ignored, so an alert is in the stack at most
    // once.
    if (!alert || alert->isPresented())
        return;
    _presented.push_back(alert);
    alert->show();
}

UIAlertController* UIViewController::presentedViewController() const
{
    return _presented.empty() ? nullptr : _presented.back().get();
}

void UIViewController::dismiss(UIAlertController* alert)
{
    // Held until this returns: the caller may be the alert itself.
    std::shared_ptr<UIAlertController> keep;
    // Removes the first matching entry and does nothing for an unknown alert. `keep` releases the
    // reference at return, which may destroy the alert after the loop has finished.
    for (auto it = _presented.begin(); it != _presented.end(); ++it)
        if (it->get() == alert)
        {
            keep = *it;
            _presented.erase(it);
            break;
        }
}

} // namespace tessera
