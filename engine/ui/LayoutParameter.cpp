/*
 * Layout parameters carry a widget's margin and, in the linear and relative kinds, a gravity or an
 * alignment with relative names. clone asks the virtual createCloneInstance for an empty object of
 * the same kind, then copyProperties fills it, with each level copying its own fields after
 * calling its base.
 */
#include "ui/LayoutParameter.h"

#include <new>

namespace tessera {
namespace ui {

const Margin Margin::ZERO = Margin(0, 0, 0, 0);

LayoutParameter* LayoutParameter::create()
{
    return createWith(new (std::nothrow) LayoutParameter(), [](LayoutParameter*) { return true; });
}

// A failed creation returns null without copying anything.
LayoutParameter* LayoutParameter::clone()
{
    LayoutParameter* copy = createCloneInstance();
    if (copy)
        copy->copyProperties(this);
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() { return LayoutParameter::create(); }

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    // A null model leaves the margin unchanged.
    if (model)
        _margin = model->_margin;
}

LinearLayoutParameter* LinearLayoutParameter::create()
{
    return createWith(new (std::nothrow) LinearLayoutParameter(), [](LinearLayoutParameter*) { return true; });
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() { return LinearLayoutParameter::create(); }

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // A model of another kind gives only its margin; the gravity keeps its default.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
        _linearGravity = linear->_linearGravity;
}

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    return createWith(new (std::nothrow) RelativeLayoutParameter(), [](RelativeLayoutParameter*) { return true; });
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() { return RelativeLayoutParameter::create(); }

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // The relative names are copied together with the alignment, so a clone placed in another
    // layout looks for siblings of the same names.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model))
    {
        _relativeAlign = relative->_relativeAlign;
        _relativeLayoutName = relative->_relativeLayoutName;
        _relativeWidgetName = relative->_relativeWidgetName;
    }
}

} // namespace ui
} // namespace tessera
