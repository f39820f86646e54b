#pragma once

#include <string>

#include "core/math/Geometry.h"

namespace tessera {

class Node;

namespace ui {

class Widget;

// Whether Helper::doLayout does anything (true at start).
extern bool _activeLayout;

// Widget-tree searches, UTF-8 cutting, the layout-component pass, cap-inset
// clamping and screen rectangles, for widgets, editor readers and scripts.
class Helper
{
public:
    // Depth first, the root first; only widget children are searched below.
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);

    // Up to `length` characters from character `start`; empty (and a log line)
    // when the text is not UTF-8 or `start` is past its end.
    static std::string getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                                std::string::size_type length);

    static void changeLayoutSystemActiveState(bool active);
    // Refreshes the layout components of the node's children, and below.
    static void doLayout(Node* rootNode);

    // Insets larger than the texture become a one-pixel band in its middle.
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);

    // The node's rectangle in screen pixels, origin top left.
    static Rect convertBoundingBoxToScreen(Node* node);
};

} // namespace ui
} // namespace tessera
