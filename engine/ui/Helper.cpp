/*
 * Static helpers used across the widget code: depth-first searches of a widget tree, a
 * character-based substring of UTF-8 text, a layout pass over a node's children that a global
 * switch can turn off, clamping of nine-slice cap insets to a texture, and conversion of a node's
 * box to screen coordinates. The three searches share one recursive routine that takes the
 * matching test as a lambda.
 */
#include "ui/Helper.h"

#include <algorithm>
#include <cmath>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/GLView.h"
#include "ui/LayoutComponent.h"
#include "ui/Widget.h"

namespace tessera {
namespace ui {

// Read by doLayout and set by changeLayoutSystemActiveState; while false, layout requests do
// nothing.
bool _activeLayout = true;

namespace {

// Tests the root, then each child in order, returning the first match; a child that is not a
// Widget turns into null and ends that branch, so widgets below a plain node are not found.
template <typename Match> Widget* seekWidget(Widget* root, const Match& matches)
{
    if (!root)
        return nullptr;
    if (matches(root))
        return root;
    for (Node* child : root->getChildren())
    {
        if (Widget* found = seekWidget(dynamic_cast<Widget*>(child), matches))
            return found;
    }
    return nullptr;
}

} // namespace

Widget* Helper::seekWidgetByTag(Widget* root, int tag)
{
    return seekWidget(root, [tag](Widget* widget) { return widget->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name)
{
    return seekWidget(root, [&name](Widget* widget) { return widget->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag)
{
    return seekWidget(root, [tag](Widget* widget) { return widget->getActionTag() == tag; });
}

std::string Helper::getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                             std::string::size_type length)
{
    // Works in UTF-32 so that start and length count characters, not bytes; "héllo" with start 1
    // and length 2 gives "él".
    std::u32string utf32;
    if (!StringUtils::UTF8ToUTF32(str, utf32))
    {
        log("Can't convert string to UTF-32: %s", str.c_str());
        return "";
    }
    // A start equal to the character count passes and yields an empty result.
    if (start > utf32.size())
    {
        log("'start' is out of range: %ld, %s", static_cast<long>(start), str.c_str());
        return "";
    }
    // Compared with what is left, never added to start: a length up to the
    // largest value takes the rest.
    const std::u32string part = utf32.substr(start, std::min(length, utf32.size() - start));
    std::string result;
    if (!StringUtils::UTF32ToUTF8(part, result))
    {
        log("Can't convert internal UTF-32 string to UTF-8: %s", str.c_str());
        return "";
    }
    return result;
}

void Helper::changeLayoutSystemActiveState(bool active) { _activeLayout = active; }

void Helper::doLayout(Node* rootNode)
{
    if (!_activeLayout || !rootNode)
        return;
    // Indexed with a bounds check: a refresh may change the children it walks.
    auto& children = rootNode->getChildren();
    // Only direct children are visited; a child without a LayoutComponent, or one detached during
    // the pass, is skipped.
    for (ssize_t i = 0; i < children.size(); ++i)
    {
        Node* child = children.at(i);
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::COMPONENT_NAME));
        if (component && child->getParent())
            component->refreshLayout();
    }
}

Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize)
{
    // Fields that are no finite number (from scripts) read as 0.
    auto finite = [](float value) { return std::isfinite(value) ? value : 0.0f; };
    float x = finite(capInsets.origin.x);
    float y = finite(capInsets.origin.y);
    float width = finite(capInsets.size.width);
    float height = finite(capInsets.size.height);
    // An inset wider than the texture becomes a one-unit band at its centre: width 300 against a
    // 200-wide texture gives x 100, width 1. A zero-width texture gives width 0. Heights work the
    // same way.
    if (textureSize.width < width)
    {
        x = textureSize.width / 2.0f;
        width = textureSize.width > 0.0f ? 1.0f : 0.0f;
    }
    if (textureSize.height < height)
    {
        y = textureSize.height / 2.0f;
        height = textureSize.height > 0.0f ? 1.0f : 0.0f;
    }
    return Rect(x, y, width, height);
}

// Scales world coordinates around the centres of the design size and the frame, and flips y so top
// is measured down from the frame's top. Example: frame 1000 by 500, design 500 by 250, scale 2,
// box from (250,125) to (300,150) gives left 500, top 200, size 100 by 50.
Rect Helper::convertBoundingBoxToScreen(Node* node)
{
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!node || !view)
        return Rect::ZERO;
    const Size& frame = view->getFrameSize();
    const Size& win = director->getWinSize();
    const float scaleX = view->getScaleX();
    const float scaleY = view->getScaleY();
    const Size& size = node->getContentSize();
    const Vec2 leftBottom = node->convertToWorldSpace(Vec2::ZERO);
    const Vec2 rightTop = node->convertToWorldSpace(Vec2(size.width, size.height));
    const float left = frame.width / 2.0f + (leftBottom.x - win.width / 2.0f) * scaleX;
    const float top = frame.height / 2.0f - (rightTop.y - win.height / 2.0f) * scaleY;
    return Rect(left, top, (rightTop.x - leftBottom.x) * scaleX, (rightTop.y - leftBottom.y) * scaleY);
}

} // namespace ui
} // namespace tessera
