/*
 * Boxes a bool, int, float or double as a Ref. create goes through createBox, clone makes a new
 * box holding the same value, and acceptVisitor calls the visitor overload for the box's own type.
 */
#include "core/LegacyBoxes.h"

#include <new>

#include "core/DataVisitor.h"

namespace tessera {

namespace {

template <typename Box, typename T> Box* createBox(T v)
{
    // On allocation failure null comes back; otherwise the box is autoreleased before it is
    // returned.
    Box* box = new (std::nothrow) Box(v);
    if (box)
        box->autorelease();
    return box;
}

} // namespace

__Bool* __Bool::create(bool v) { return createBox<__Bool>(v); }

void __Bool::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

__Bool* __Bool::clone() const { return create(_value); }

__Integer* __Integer::create(int v) { return createBox<__Integer>(v); }

void __Integer::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

__Integer* __Integer::clone() const { return create(_value); }

__Float* __Float::create(float v) { return createBox<__Float>(v); }

void __Float::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

__Float* __Float::clone() const { return create(_value); }

__Double* __Double::create(double v) { return createBox<__Double>(v); }

void __Double::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

__Double* __Double::clone() const { return create(_value); }

} // namespace tessera
