/*
 * Three layout managers place a layout's widget children by their layout parameters. The linear
 * ones walk the children once and stack each child after the previous child's box along one axis.
 * The relative one places each widget against the layout's edges or centre, or against the box
 * where a named sibling was put. Each pass takes the child list from the layout protocol, reads
 * each widget's anchor point and bounding box, and sets its position with the margin applied. The
 * relative pass resolves names through a NameTable, then repeats passes over the waiting widgets
 * until none is left or a pass places nothing.
 */
#include "ui/LayoutManager.h"

#include <new>
#include <string_view>
#include <functional>

#include "ui/Layout.h"

namespace tessera {
namespace ui {

namespace {

using Align = RelativeLayoutParameter::RelativeAlign;

// The layout's children, held for the pass: a child's setPosition may run
// user code that changes the list.
class HeldChildren
{
public:
    // The list is copied before the children are retained, so a child removed from the layout
    // mid-pass stays alive and is still iterated. Each retain here is matched by one release in
    // the destructor.
    explicit HeldChildren(const Vector<Node*>& children) : _children(children.begin(), children.end())
    {
        for (Node* child : _children)
            child->retain();
    }
    ~HeldChildren()
    {
        for (Node* child : _children)
            child->release();
    }
    // Copying is deleted because a copy would release every child a second time.
    HeldChildren(const HeldChildren&) = delete;
    HeldChildren& operator=(const HeldChildren&) = delete;

    std::vector<Node*>::const_iterator begin() const { return _children.begin(); }
    std::vector<Node*>::const_iterator end() const { return _children.end(); }

private:
    std::vector<Node*> _children;
};

// Relative names to the index of the first widget carrying each: open
// addressing over one array, so a pass allocates once however many names.
class NameTable
{
public:
    // The table size is a power of two, at least 16 and at least twice the count, so at most half
    // the slots fill and the probe loop in find always reaches an empty slot. For 20 names, 16 and
    // 32 both fall short of 40, so the table gets 64 slots.
    explicit NameTable(size_t count)
    {
        size_t size = 16;
        while (size < count * 2)
            size *= 2;
        _slots.assign(size, Slot{});
    }
    // Keeps the first index given for a name.
    void add(std::string_view name, ptrdiff_t index)
    {
        Slot& slot = find(name);
        if (slot.index < 0)
            slot = Slot{name, index};
    }
    // An absent name stops on an empty slot, so lookUp returns that slot's index of -1. find
    // writes nothing, so the const_cast only reaches a lookup.
    ptrdiff_t lookUp(std::string_view name) const { return const_cast<NameTable*>(this)->find(name).index; }

private:
    // A slot is empty while its index is negative. Its name is only compared once the index is
    // set, through the short-circuit in find.
    struct Slot
    {
        std::string_view name;
        ptrdiff_t index = -1;
    };
    // find probes linearly from the hash, masked to the power-of-two size. It returns the slot
    // holding the name, or else the first empty slot met, which add fills and lookUp reads as
    // absent.
    Slot& find(std::string_view name)
    {
        const size_t mask = _slots.size() - 1;
        for (size_t i = std::hash<std::string_view>()(name) & mask;; i = (i + 1) & mask)
        {
            Slot& slot = _slots[i];
            if (slot.index < 0 || slot.name == name)
                return slot;
        }
    }
    std::vector<Slot> _slots;
};

// The cast yields null when the widget has no parameter or has one of another kind, so each
// manager skips widgets whose parameter doesn't match its layout.
template <typename Parameter> Parameter* parameterOf(Widget* widget)
{
    return dynamic_cast<Parameter*>(widget->getLayoutParameter());
}

} // namespace

// The init step passed to createWith always reports success, here and in the other two create
// functions.
LinearVerticalLayoutManager* LinearVerticalLayoutManager::create()
{
    return createWith(new (std::nothrow) LinearVerticalLayoutManager(),
                      [](LinearVerticalLayoutManager*) { return true; });
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create()
{
    return createWith(new (std::nothrow) LinearHorizontalLayoutManager(),
                      [](LinearHorizontalLayoutManager*) { return true; });
}

RelativeLayoutManager* RelativeLayoutManager::create()
{
    return createWith(new (std::nothrow) RelativeLayoutManager(), [](RelativeLayoutManager*) { return true; });
}

// The children are walked left to right, and leftBoundary is where the next child's left edge
// goes, starting at the layout's left edge. A child that isn't a widget or lacks a linear
// parameter is skipped and takes no room.
void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    float leftBoundary = 0.0f;
    const HeldChildren children(layout->getLayoutElements());
    for (Node* node : children)
    {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child)
            continue;
        auto* parameter = parameterOf<LinearLayoutParameter>(child);
        if (!parameter)
            continue;
        const Vec2& anchor = child->getAnchorPoint();
        const Rect box = child->getBoundingBox();
        const Size& size = box.size;
        // The anchor lies anchor.x of the width from the left edge. A 100-wide child anchored at
        // 0.5 with leftBoundary 0 gets x 50, and with margin.left 10 it ends at 60.
        float x = leftBoundary + anchor.x * size.width;
        // By default the child's top edge sits on the layout's top; only BOTTOM and
        // CENTER_VERTICAL change y.
        float y = layoutSize.height - (1.0f - anchor.y) * size.height;
        switch (parameter->getGravity())
        {
        case LinearLayoutParameter::LinearGravity::BOTTOM:
            y = anchor.y * size.height;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
            // This centres the box: in a layout of height 400, a 50-high child anchored at 0.5
            // gets y 200.
            y = layoutSize.height / 2.0f - size.height * (0.5f - anchor.y);
            break;
        default:
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        // The top margin pushes the child down, because y grows upwards.
        y -= margin.top;
        // The box was measured before the move, so the position is read before setPosition in
        // order to shift the box afterwards.
        const Vec2 from = child->getPosition();
        child->setPosition(Vec2(x, y));
        // A move shifts the box by as much as the node moved.
        leftBoundary = box.getMaxX() + (child->getPosition().x - from.x) + margin.right;
    }
}

// topBoundary starts at the layout's top edge and drops below each placed child by that child's
// height and bottom margin.
void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    float topBoundary = layoutSize.height;
    const HeldChildren children(layout->getLayoutElements());
    for (Node* node : children)
    {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child)
            continue;
        auto* parameter = parameterOf<LinearLayoutParameter>(child);
        if (!parameter)
            continue;
        const Vec2& anchor = child->getAnchorPoint();
        const Size size = child->getBoundingBox().size;
        float x = anchor.x * size.width;
        // For layout height 400 and a 50-high child anchored at 0.5, y0 is 375, which puts the
        // child's top edge on topBoundary. A margin.top of 5 then lowers it to 370.
        const float y0 = topBoundary - (1.0f - anchor.y) * size.height;
        switch (parameter->getGravity())
        {
        case LinearLayoutParameter::LinearGravity::RIGHT:
            x = layoutSize.width - (1.0f - anchor.x) * size.width;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
            x = layoutSize.width / 2.0f - size.width * (0.5f - anchor.x);
            break;
        default:
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        const float y = y0 - margin.top;
        // The node's own setter: a vertical pass leaves the position percent alone.
        child->setPosition(x, y);
        // A move keeps the box's size.
        topBoundary = child->getPositionY() - anchor.y * size.height - margin.bottom;
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout)
{
    // Collect the widget children, and the first of them carrying each relative name.
    const Vector<Node*>& elements = layout->getLayoutElements();
    _widgetChildren.clear();
    _widgetChildren.reserve(static_cast<size_t>(elements.size()));
    for (Node* node : elements)
    {
        auto* widget = dynamic_cast<Widget*>(node);
        if (!widget)
            continue;
        // Each widget child is retained here and released at the end, so the entries stay valid
        // while setPosition runs.
        widget->retain();
        auto* parameter = parameterOf<RelativeLayoutParameter>(widget);
        // _put is reset because parameters outlive a pass; otherwise a widget placed in the
        // previous pass would count as placed before it is.
        if (parameter)
            parameter->_put = false;
        // Widgets with no relative parameter still get entries, though they are never placed, so
        // the indexes in the name table and in relative match positions in _widgetChildren.
        _widgetChildren.push_back(Entry{widget, parameter, -1, Rect()});
    }
    // The names stay put while the pass runs: the map views the parameters' strings.
    NameTable named(_widgetChildren.size());
    for (size_t i = 0; i < _widgetChildren.size(); ++i)
    {
        const RelativeLayoutParameter* parameter = _widgetChildren[i].parameter;
        // Only entries with a parameter are named, so any relative index found points at an entry
        // whose parameter calculateFinalPosition can read.
        if (parameter && !parameter->getRelativeName().empty())
            named.add(parameter->getRelativeName(), static_cast<ptrdiff_t>(i));
    }
    for (Entry& entry : _widgetChildren)
    {
        if (entry.parameter && !entry.parameter->getRelativeToWidgetName().empty())
            entry.relative = named.lookUp(entry.parameter->getRelativeToWidgetName());
    }

    // Widgets still to place, in list order; each pass places those whose
    // relative widget is placed. Placements depend only on what is placed, so
    // a pass that places nothing would be followed by more of the same.
    std::vector<size_t> waiting;
    waiting.reserve(_widgetChildren.size());
    for (size_t i = 0; i < _widgetChildren.size(); ++i)
    {
        if (_widgetChildren[i].parameter)
            waiting.push_back(i);
    }
    const Size layoutSize = layout->getLayoutContentSize();
    // _unlayoutChildCount caps the number of passes at the number of widget children, counting
    // widgets without a parameter too.
    _unlayoutChildCount = static_cast<int64_t>(_widgetChildren.size());
    while (_unlayoutChildCount > 0 && !waiting.empty())
    {
        size_t kept = 0;
        for (size_t index : waiting)
        {
            Entry& entry = _widgetChildren[index];
            Rect box;
            // On false the index is compacted to the front of waiting, which keeps list order for
            // the next pass.
            if (!calculateFinalPosition(entry, layoutSize.width, layoutSize.height, &box))
            {
                waiting[kept++] = index;
                continue;
            }
            // applyMargin adjusts the position that calculateFinalPosition left in the two fields,
            // so the two calls must stay together and in this order.
            applyMargin(entry);
            const Vec2 from = entry.widget->getPosition();
            entry.widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
            // A move shifts the box by as much as the node moved.
            box.origin += entry.widget->getPosition() - from;
            entry.box = box;
            // The widget is marked placed only after its box is stored, so widgets later in this
            // same pass that are placed against it can read the box at once.
            entry.parameter->_put = true;
        }
        // Suppose B is listed before A and placed against it. The first pass keeps B and places A,
        // and the second pass places B. Two widgets naming each other are both kept, and the loop
        // stops.
        const bool placedAny = kept < waiting.size();
        waiting.resize(kept);
        --_unlayoutChildCount;
        if (!placedAny)
            break;
    }

    for (Entry& entry : _widgetChildren)
        entry.widget->release();
    _widgetChildren.clear();
}

// The alignment's position goes into _finalPositionX/Y and the widget's current bounding box into
// ownBox. Neither is set when the method returns false.
bool RelativeLayoutManager::calculateFinalPosition(const Entry& entry, float width, float height, Rect* ownBox)
{
    const Align align = entry.parameter->getAlign();
    const int alignment = static_cast<int>(align);
    // The relative alignments are the enumerators from LOCATION_ABOVE_LEFTALIGN to
    // LOCATION_BELOW_RIGHTALIGN by value; any other alignment ignores relative.
    const bool againstRelative = alignment >= static_cast<int>(Align::LOCATION_ABOVE_LEFTALIGN) &&
                                 alignment <= static_cast<int>(Align::LOCATION_BELOW_RIGHTALIGN);
    const Entry* relative = entry.relative >= 0 ? &_widgetChildren[static_cast<size_t>(entry.relative)] : nullptr;
    // Waiting for the relative widget costs no geometry.
    if (againstRelative && relative && !relative->parameter->_put)
        return false;
    Widget* child = entry.widget;
    const Vec2& anchor = child->getAnchorPoint();
    *ownBox = child->getBoundingBox();
    const Size& size = ownBox->size;
    const float w = size.width;
    const float h = size.height;
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;

    // Parent-aligned positions put the anchor so that the box touches the edge. In a 200-wide
    // layout, a 50-wide child anchored at 0.5 gets left 25, centreX 100 and right 175.
    const float left = anchor.x * w;
    const float centreX = width * 0.5f - w * (0.5f - anchor.x);
    const float right = width - (1.0f - anchor.x) * w;
    const float top = height - (1.0f - anchor.y) * h;
    const float centreY = height * 0.5f - h * (0.5f - anchor.y);
    const float bottom = anchor.y * h;
    switch (align)
    {
    // NONE aligns like PARENT_TOP_LEFT.
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
        _finalPositionX = left;
        _finalPositionY = top;
        return true;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
        _finalPositionX = centreX;
        _finalPositionY = top;
        return true;
    case Align::PARENT_TOP_RIGHT:
        _finalPositionX = right;
        _finalPositionY = top;
        return true;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
        _finalPositionX = left;
        _finalPositionY = centreY;
        return true;
    case Align::CENTER_IN_PARENT:
        _finalPositionX = centreX;
        _finalPositionY = centreY;
        return true;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
        _finalPositionX = right;
        _finalPositionY = centreY;
        return true;
    case Align::PARENT_LEFT_BOTTOM:
        _finalPositionX = left;
        _finalPositionY = bottom;
        return true;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
        _finalPositionX = centreX;
        _finalPositionY = bottom;
        return true;
    case Align::PARENT_RIGHT_BOTTOM:
        _finalPositionX = right;
        _finalPositionY = bottom;
        return true;
    default:
        break;
    }
    // Above the last alignment, or no relative widget: (0, 0).
    if (!againstRelative || !relative)
        return true;
    // box is where the relative widget was put, so rl, rb, rr and rt are its left, bottom, right
    // and top edges.
    const Rect& box = relative->box;
    const float rl = box.origin.x;
    const float rb = box.origin.y;
    const float rr = box.origin.x + box.size.width;
    const float rt = box.origin.y + box.size.height;
    const float rw = box.size.width;
    const float rh = box.size.height;
    switch (align)
    {
    // Above, with left edges aligned: a relative box with left 10 and top 100, and a 40 by 20
    // child anchored at 0.5, give (30, 110), with the child's bottom edge on the relative's top.
    case Align::LOCATION_ABOVE_LEFTALIGN:
        _finalPositionX = rl + anchor.x * w;
        _finalPositionY = rt + anchor.y * h;
        break;
    case Align::LOCATION_ABOVE_CENTER:
        _finalPositionX = rl + rw * 0.5f + anchor.x * w - w * 0.5f;
        _finalPositionY = rt + anchor.y * h;
        break;
    case Align::LOCATION_ABOVE_RIGHTALIGN:
        _finalPositionX = rr - (1.0f - anchor.x) * w;
        _finalPositionY = rt + anchor.y * h;
        break;
    case Align::LOCATION_LEFT_OF_TOPALIGN:
        // The left-of alignments put the child's right edge on the relative's left edge, and the
        // right-of ones put its left edge on the relative's right edge.
        _finalPositionX = rl - (1.0f - anchor.x) * w;
        _finalPositionY = rt - (1.0f - anchor.y) * h;
        break;
    case Align::LOCATION_LEFT_OF_CENTER:
        _finalPositionX = rl - (1.0f - anchor.x) * w;
        _finalPositionY = rb + rh * 0.5f + anchor.y * h - h * 0.5f;
        break;
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        _finalPositionX = rl - (1.0f - anchor.x) * w;
        _finalPositionY = rb + anchor.y * h;
        break;
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
        _finalPositionX = rr + anchor.x * w;
        _finalPositionY = rt - (1.0f - anchor.y) * h;
        break;
    case Align::LOCATION_RIGHT_OF_CENTER:
        _finalPositionX = rr + anchor.x * w;
        _finalPositionY = rb + rh * 0.5f + anchor.y * h - h * 0.5f;
        break;
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        _finalPositionX = rr + anchor.x * w;
        _finalPositionY = rb + anchor.y * h;
        break;
    case Align::LOCATION_BELOW_LEFTALIGN:
        _finalPositionX = rl + anchor.x * w;
        _finalPositionY = rb - (1.0f - anchor.y) * h;
        break;
    case Align::LOCATION_BELOW_CENTER:
        _finalPositionX = rl + rw * 0.5f + anchor.x * w - w * 0.5f;
        _finalPositionY = rb - (1.0f - anchor.y) * h;
        break;
    case Align::LOCATION_BELOW_RIGHTALIGN:
        _finalPositionX = rr - (1.0f - anchor.x) * w;
        _finalPositionY = rb - (1.0f - anchor.y) * h;
        break;
    default:
        break;
    }
    return true;
}

// Only the margins on the sides the alignment presses against are applied. A left edge adds
// m.left, a right edge subtracts m.right, a top edge subtracts m.top and a bottom edge adds
// m.bottom; a centred axis takes no margin.
void RelativeLayoutManager::applyMargin(const Entry& entry)
{
    const Margin& m = entry.parameter->getMargin();
    switch (entry.parameter->getAlign())
    {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
    // LOCATION_RIGHT_OF_TOPALIGN sits against the relative's right side with top edges aligned, so
    // like a top-left placement it moves right by m.left and down by m.top.
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
    case Align::LOCATION_BELOW_LEFTALIGN:
        _finalPositionX += m.left;
        _finalPositionY -= m.top;
        break;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
    case Align::LOCATION_BELOW_CENTER:
        _finalPositionY -= m.top;
        break;
    case Align::PARENT_TOP_RIGHT:
    case Align::LOCATION_LEFT_OF_TOPALIGN:
    case Align::LOCATION_BELOW_RIGHTALIGN:
        _finalPositionX -= m.right;
        _finalPositionY -= m.top;
        break;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
    case Align::LOCATION_RIGHT_OF_CENTER:
        _finalPositionX += m.left;
        break;
    case Align::CENTER_IN_PARENT:
        break;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
    case Align::LOCATION_LEFT_OF_CENTER:
        _finalPositionX -= m.right;
        break;
    case Align::PARENT_LEFT_BOTTOM:
    case Align::LOCATION_ABOVE_LEFTALIGN:
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        _finalPositionX += m.left;
        _finalPositionY += m.bottom;
        break;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
    case Align::LOCATION_ABOVE_CENTER:
        _finalPositionY += m.bottom;
        break;
    case Align::PARENT_RIGHT_BOTTOM:
    case Align::LOCATION_ABOVE_RIGHTALIGN:
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        _finalPositionX -= m.right;
        _finalPositionY += m.bottom;
        break;
    default:
        break;
    }
}

} // namespace ui
} // namespace tessera
