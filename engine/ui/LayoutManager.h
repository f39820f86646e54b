#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Ref.h"
#include "core/math/Geometry.h"

namespace tessera {
namespace ui {

class LayoutProtocol;
class RelativeLayoutParameter;
class Widget;

// Places the children of a layout in one pass; a layout makes a new one for each pass.
class LayoutManager : public Ref
{
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

// Children side by side from the layout's top left downwards.
class LinearVerticalLayoutManager : public LayoutManager
{
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Children side by side from the layout's top left rightwards.
class LinearHorizontalLayoutManager : public LayoutManager
{
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Children placed against the layout or against a named sibling. A widget
// waits until the sibling it refers to is placed; a pass that places nothing
// ends the layout, so widgets in a reference cycle keep their positions.
class RelativeLayoutManager : public LayoutManager
{
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

protected:
    struct Entry
    {
        Widget* widget;
        RelativeLayoutParameter* parameter;
        // The index of the sibling it is placed against; -1 when none.
        ptrdiff_t relative;
        // Where it was put, for the widgets placed against it.
        Rect box;
    };

    // The position by the alignment; false while the relative widget waits to be placed.
    bool calculateFinalPosition(const Entry& entry, float width, float height, Rect* ownBox);
    void applyMargin(const Entry& entry);

    int64_t _unlayoutChildCount = 0;
    std::vector<Entry> _widgetChildren;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
};

} // namespace ui
} // namespace tessera
