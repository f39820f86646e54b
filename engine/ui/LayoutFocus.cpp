// How the pad focus moves into, through and out of a layout.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <utility>
#include <vector>

#include "ui/Layout.h"

namespace tessera {
namespace ui {

namespace {

// True only for a Widget whose focus is enabled; plain nodes never count.
bool isFocusable(Node* node)
{
    auto* widget = dynamic_cast<Widget*>(node);
    return widget && widget->isFocusEnabled();
}

// Distances inside nested layouts are compared as whole numbers.
float asWholeNumber(float value)
{
    // NaN and values at or above 2^31 become INT_MAX, and values at or below −2^31 become INT_MIN.
    // The rest truncate toward zero, e.g. 12.9 → 12 and −3.7 → −3.
    if (!(value < 2147483648.0f))
        return static_cast<float>(INT_MAX);
    if (value <= -2147483648.0f)
        return static_cast<float>(INT_MIN);
    return static_cast<float>(static_cast<int>(value));
}

// The layouts on the current search's call stack with the widget each was
// asked about. The rules can hand a search back and forth between a layout
// and its parent (an empty child layout returns itself, and its parent
// passes the focus to it again); a repeat ends the search where it is.
std::vector<std::pair<const Layout*, const Widget*>>& searchStack()
{
    static std::vector<std::pair<const Layout*, const Widget*>> stack;
    return stack;
}

// Pushes the (layout, widget) pair for one findNextFocusedWidget call and pops it on every exit,
// early returns included. A repeated pair is not pushed, so its destructor pops nothing. Copying
// is deleted so each push is matched by exactly one pop.
class SearchFrame
{
public:
    SearchFrame(const Layout* layout, const Widget* current)
    {
        auto& stack = searchStack();
        _repeated = std::find(stack.begin(), stack.end(), std::make_pair(layout, current)) != stack.end();
        if (!_repeated)
            stack.emplace_back(layout, current);
    }
    ~SearchFrame()
    {
        if (!_repeated)
            searchStack().pop_back();
    }
    SearchFrame(const SearchFrame&) = delete;
    SearchFrame& operator=(const SearchFrame&) = delete;

    bool repeated() const { return _repeated; }

private:
    bool _repeated;
};

} // namespace

// Three cases, in order. A repeated search stops. A layout that is focused or has been handed the
// focus passes it to a child or up to its parent. Otherwise current is a child, and the layout's
// axis decides whether to step among children or leave.
Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    SearchFrame frame(this, current);
    if (frame.repeated())
    {
        // Clearing the flag keeps a later call from treating this layout as still passing.
        _isFocusPassing = false;
        return _focusedWidget ? _focusedWidget : current;
    }

    if (_isFocusPassing || isFocused())
    {
        auto* parent = dynamic_cast<Layout*>(_parent);
        _isFocusPassing = false;
        if (_passFocusToChild)
        {
            Widget* widget = passFocusToChild(direction, current);
            // A layout coming back means no plain widget took the focus (an empty layout returns
            // itself), so the parent searches on from this layout.
            if (dynamic_cast<Layout*>(widget) && parent)
            {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return widget;
        }
        // With no Layout parent there is nowhere to hand the focus, so the layout keeps it.
        if (!parent)
            return this;
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }

    // Only a focused widget or a layout can be searched from; anything else is returned unchanged.
    if (!current || !(current->isFocused() || dynamic_cast<Layout*>(current)))
        return current;

    // Across the layout's axis the search leaves the layout, unless nothing
    // encloses it in that direction and no ancestor loops that way.
    auto across = [&]() -> Widget* {
        if (!isLastWidgetInContainer(this, direction) || isWidgetAncestorSupportLoopFocus(current, direction))
            return Widget::findNextFocusedWidget(direction, this);
        return current;
    };
    switch (_layoutType)
    {
    case Type::HORIZONTAL:
        switch (direction)
        {
        case FocusDirection::LEFT:
            return getPreviousFocusedWidget(direction, current);
        case FocusDirection::RIGHT:
            return getNextFocusedWidget(direction, current);
        default:
            return across();
        }
    case Type::VERTICAL:
        switch (direction)
        {
        case FocusDirection::UP:
            return getPreviousFocusedWidget(direction, current);
        case FocusDirection::DOWN:
            return getNextFocusedWidget(direction, current);
        default:
            return across();
        }
    // Other layout types have no focus order, so the focus stays.
    default:
        return current;
    }
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current)
{
    // Returning this tells findNextFocusedWidget to hand the search to the parent.
    if (!checkFocusEnabledChild())
        return this;
    Widget* previous = _focusedWidget;
    findProperSearchingFunctor(direction, previous);
    // The last focused child selects nearest or farthest search; with no stored functor, index 0
    // is used.
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, previous) : 0;
    Widget* widget = getChildWidgetByIndex(index);
    // A nested layout is made to pass the focus on into its own children.
    if (auto* layout = dynamic_cast<Layout*>(widget))
    {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, widget);
    return widget;
}

// Chooses how the layout is re-entered: p is the previously focused widget's centre, q the centre
// of the first plain widget inside. Moving RIGHT with p.x 50 and q.x 100 picks nearest, so the
// child closest to the old focus wins; with p.x 150 it picks farthest. With no base widget the
// stored functor is kept.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget)
{
    if (!baseWidget)
        return;
    const Vec2 p = getWorldCenterPoint(baseWidget);
    // With no plain widget inside, the layout's own centre stands in.
    Widget* reference = findFirstNonLayoutWidget();
    const Vec2 q = getWorldCenterPoint(reference ? reference : this);
    bool nearest = false;
    switch (direction)
    {
    case FocusDirection::LEFT:
        nearest = p.x > q.x;
        break;
    case FocusDirection::RIGHT:
        nearest = !(p.x > q.x);
        break;
    case FocusDirection::UP:
        nearest = p.y < q.y;
        break;
    case FocusDirection::DOWN:
        nearest = p.y > q.y;
        break;
    }
    if (nearest)
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findNearestChildWidgetIndex(d, base); };
    else
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findFarthestChildWidgetIndex(d, base); };
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    // With no base, or the layout itself as base, there is no point to measure from, so the first
    // focusable child is taken.
    if (!baseWidget || baseWidget == this)
        return findFirstFocusEnabledWidgetIndex();
    // Only the four directions are handled; anything else, and an empty layout, gives index 0.
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3 || _children.empty())
        return 0;
    const Vec2 p = getWorldCenterPoint(baseWidget);
    float best = FLT_MAX;
    int found = 0;
    // Skips non-widgets and widgets with focus off. A nested layout counts as close as its closest
    // focusable descendant, and one with nothing focusable gives FLT_MAX, which never wins. Ties
    // keep the earlier child, and with no candidate the result is 0.
    for (ssize_t i = 0; i < _children.size(); ++i)
    {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (!widget || !widget->isFocusEnabled())
            continue;
        float distance;
        if (auto* layout = dynamic_cast<Layout*>(widget))
            distance = layout->calculateNearestDistance(baseWidget);
        else
            distance = (getWorldCenterPoint(widget) - p).length();
        if (distance < best)
        {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Mirror of findNearestChildWidgetIndex keeping the largest distance. Nested layouts report their
// farthest descendant, and one with nothing focusable gives −FLT_MAX, which never wins.
int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    if (!baseWidget || baseWidget == this)
        return findFirstFocusEnabledWidgetIndex();
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3 || _children.empty())
        return 0;
    const Vec2 p = getWorldCenterPoint(baseWidget);
    float best = -FLT_MAX;
    int found = 0;
    for (ssize_t i = 0; i < _children.size(); ++i)
    {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (!widget || !widget->isFocusEnabled())
            continue;
        float distance;
        if (auto* layout = dynamic_cast<Layout*>(widget))
            distance = layout->calculateFarthestDistance(baseWidget);
        else
            distance = (getWorldCenterPoint(widget) - p).length();
        if (distance > best)
        {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Recurses through nested layouts at any depth, entering them whatever their own focus setting.
// Each distance, including those from deeper layouts, is truncated by asWholeNumber before
// comparing.
float Layout::calculateNearestDistance(Widget* baseWidget)
{
    const Vec2 p = getWorldCenterPoint(baseWidget);
    float best = FLT_MAX;
    for (Node* node : _children)
    {
        float distance;
        if (auto* layout = dynamic_cast<Layout*>(node))
            distance = layout->calculateNearestDistance(baseWidget);
        else if (isFocusable(node))
            distance = (getWorldCenterPoint(static_cast<Widget*>(node)) - p).length();
        else
            continue;
        distance = asWholeNumber(distance);
        if (distance < best)
            best = distance;
    }
    return best;
}

float Layout::calculateFarthestDistance(Widget* baseWidget)
{
    const Vec2 p = getWorldCenterPoint(baseWidget);
    float best = -FLT_MAX;
    for (Node* node : _children)
    {
        float distance;
        if (auto* layout = dynamic_cast<Layout*>(node))
            distance = layout->calculateFarthestDistance(baseWidget);
        else if (isFocusable(node))
            distance = (getWorldCenterPoint(static_cast<Widget*>(node)) - p).length();
        else
            continue;
        distance = asWholeNumber(distance);
        if (distance > best)
            best = distance;
    }
    return best;
}

// A layout's centre comes from getLayoutAccumulatedSize rather than its content size. E.g. a size
// of 100 × 40 gives the local point (50, 20), which is then converted to world space.
Vec2 Layout::getWorldCenterPoint(Widget* widget) const
{
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

// Sums the accumulated sizes of nested layouts and each widget's size plus half its margins on
// each axis.
Size Layout::getLayoutAccumulatedSize() const
{
    Size size;
    int widgets = 0;
    for (Node* node : _children)
    {
        if (auto* layout = dynamic_cast<Layout*>(node))
        {
            size = size + layout->getLayoutAccumulatedSize();
        }
        else if (auto* widget = dynamic_cast<Widget*>(node))
        {
            ++widgets;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter())
                margin = parameter->getMargin();
            const Size& own = widget->getContentSize();
            size = size + Size(own.width + (margin.left + margin.right) * 0.5f,
                               own.height + (margin.top + margin.bottom) * 0.5f);
        }
    }
    // A linear layout keeps one child's extent across its axis.
    if (widgets > 0)
    {
        // A vertical layout with widgets 100 × 20 and 80 × 30 sums to 180 × 50. With n = 2 the
        // width loses 180 / 2 × 1 = 90, leaving 90 × 50, the average width. Only direct widgets
        // count in n, not nested layouts.
        const float n = static_cast<float>(widgets);
        if (_layoutType == Type::VERTICAL)
            size = size - Size(size.width / n * (n - 1.0f), 0.0f);
        else if (_layoutType == Type::HORIZONTAL)
            size = size - Size(0.0f, size.height / n * (n - 1.0f));
    }
    return size;
}

// Returns index 0 both for a first focusable child and for none at all; callers cannot tell the
// two apart.
int Layout::findFirstFocusEnabledWidgetIndex()
{
    for (ssize_t i = 0; i < _children.size(); ++i)
    {
        if (isFocusable(_children.at(i)))
            return static_cast<int>(i);
    }
    return 0;
}

// Searches depth-first in child order, descending into nested layouts; focus settings are not
// checked.
Widget* Layout::findFirstNonLayoutWidget()
{
    for (Node* node : _children)
    {
        if (auto* layout = dynamic_cast<Layout*>(node))
        {
            if (Widget* widget = layout->findFirstNonLayoutWidget())
                return widget;
        }
        else if (auto* widget = dynamic_cast<Widget*>(node))
        {
            return widget;
        }
    }
    return nullptr;
}

// Looks at direct children only; a nested layout counts by its own focus setting, not by its
// contents.
bool Layout::checkFocusEnabledChild() const
{
    for (Node* node : _children)
    {
        if (isFocusable(node))
            return true;
    }
    return false;
}

// Searches forward from the index clamped at 0, then backward. With children [node, A, node, B],
// index 2 gives B, index 4 gives B through the second loop starting at 3, and index 0 gives A.
// Null only when no child is a Widget.
Widget* Layout::getChildWidgetByIndex(ssize_t index) const
{
    const ssize_t count = _children.size();
    for (ssize_t i = std::max<ssize_t>(index, 0); i < count; ++i)
    {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            return widget;
    }
    // None from the index on: the nearest one before it.
    for (ssize_t i = std::min(index, count) - 1; i >= 0; --i)
    {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            return widget;
    }
    return nullptr;
}

// Shared step of both child walks: a layout child is told to pass the focus into itself, and any
// other child gets the focus event and is returned.
Widget* Layout::takeChild(FocusDirection direction, Widget* current, Widget* child)
{
    if (auto* layout = dynamic_cast<Layout*>(child))
    {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, child);
    return child;
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // Each child is looked at once at most: a widget that cannot take the
    // focus hands the turn on, and the fallback of getChildWidgetByIndex can
    // hand it back to a child already seen.
    std::vector<Widget*> seen;
    bool wrapped = false;
    // The walk starts at the child after current.
    ssize_t index = _children.getIndex(current) + 1;
    while (true)
    {
        Widget* widget = nullptr;
        if (index < _children.size())
        {
            // Null here means no child is a Widget, so the focus stays.
            widget = getChildWidgetByIndex(index);
            if (!widget)
                return current;
        }
        else if (_loopFocus && !wrapped && checkFocusEnabledChild())
        {
            widget = getChildWidgetByIndex(0);
            wrapped = true;
        }
        if (widget && std::find(seen.begin(), seen.end(), widget) == seen.end())
        {
            if (widget->isFocusEnabled())
                return takeChild(direction, current, widget);
            // A child with focus off is skipped by continuing from its own index.
            seen.push_back(widget);
            current = widget;
            index = _children.getIndex(current) + 1;
            continue;
        }
        // Past the end (or every child seen).
        if (_loopFocus)
            return dynamic_cast<Layout*>(current) ? current : _focusedWidget;
        // The focus leaves through the base Widget search unless current sits at the far end of
        // every enclosing linear layout and no ancestor of this layout loops in this direction.
        if (!isLastWidgetInContainer(current, direction) || isWidgetAncestorSupportLoopFocus(this, direction))
            return Widget::findNextFocusedWidget(direction, this);
        return dynamic_cast<Layout*>(current) ? current : _focusedWidget;
    }
}

// Mirror of getNextFocusedWidget walking toward index 0. Wrapping starts from the last child,
// where getChildWidgetByIndex falls back backward to the last Widget.
Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current)
{
    std::vector<Widget*> seen;
    bool wrapped = false;
    ssize_t index = _children.getIndex(current) - 1;
    while (true)
    {
        Widget* widget = nullptr;
        if (index >= 0)
        {
            widget = getChildWidgetByIndex(index);
            if (!widget)
                return current;
        }
        else if (_loopFocus && !wrapped && checkFocusEnabledChild())
        {
            widget = getChildWidgetByIndex(_children.size() - 1);
            wrapped = true;
        }
        if (widget && std::find(seen.begin(), seen.end(), widget) == seen.end())
        {
            if (widget->isFocusEnabled())
                return takeChild(direction, current, widget);
            seen.push_back(widget);
            current = widget;
            index = _children.getIndex(current) - 1;
            continue;
        }
        if (_loopFocus)
            return dynamic_cast<Layout*>(current) ? current : _focusedWidget;
        if (!isLastWidgetInContainer(current, direction) || isWidgetAncestorSupportLoopFocus(this, direction))
            return Widget::findNextFocusedWidget(direction, this);
        return dynamic_cast<Layout*>(current) ? current : _focusedWidget;
    }
}

// Climbs through Layout parents. At each level the node must be the last child for RIGHT or DOWN,
// or the first for LEFT or UP, along that parent's axis. E.g. index 1 of 3 in a horizontal parent
// with RIGHT gives false, while a direction across a parent's axis does not stop the climb.
// Reaching a non-Layout parent, or none, gives true; a non-linear layout gives false.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const
{
    Node* node = widget;
    while (node)
    {
        auto* parent = dynamic_cast<Layout*>(node->getParent());
        if (!parent)
            return true;
        const ssize_t index = parent->getChildren().getIndex(node);
        const ssize_t last = parent->getChildren().size() - 1;
        switch (parent->getLayoutType())
        {
        case Type::HORIZONTAL:
            if (direction == FocusDirection::RIGHT && index != last)
                return false;
            if (direction == FocusDirection::LEFT && index != 0)
                return false;
            break;
        case Type::VERTICAL:
            if (direction == FocusDirection::DOWN && index != last)
                return false;
            if (direction == FocusDirection::UP && index != 0)
                return false;
            break;
        default:
            return false;
        }
        node = parent;
    }
    return true;
}

// Only the nearest looping Layout ancestor decides, returning true when its axis matches the
// direction, e.g. a looping vertical layout with UP. A non-Layout ancestor reached first gives
// false, and so does a non-linear looping one.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const
{
    for (Node* node = widget ? widget->getParent() : nullptr; node; node = node->getParent())
    {
        auto* parent = dynamic_cast<Layout*>(node);
        if (!parent)
            return false;
        if (!parent->isLoopFocus())
            continue;
        const bool sideways = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
        switch (parent->getLayoutType())
        {
        case Type::HORIZONTAL:
            return sideways;
        case Type::VERTICAL:
            return !sideways;
        default:
            return false;
        }
    }
    return false;
}

} // namespace ui
} // namespace tessera
