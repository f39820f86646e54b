/*
 * Reference-counted holder for one display of a bone. The three setters swap a held object through
 * replace, which retains the new object before releasing the old one. The destructor lets go of
 * all three by replacing each with null.
 */
#include "editor-support/studio/armature/DecorativeDisplay.h"

#include <new>

#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Datas.h"
#include "scene/Node.h"

namespace studio {

namespace {
template <typename T> void replace(T*& slot, T* value)
{
    // Setting the held object again returns here, so its count is not dropped while it is still
    // held.
    if (slot == value)
        return;
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}
} // namespace

DecorativeDisplay* DecorativeDisplay::create() { return tessera::createWith(new (std::nothrow) DecorativeDisplay()); }

DecorativeDisplay::~DecorativeDisplay()
{
    replace<tessera::Node>(_display, nullptr);
    replace<DisplayData>(_displayData, nullptr);
    replace<ColliderDetector>(_colliderDetector, nullptr);
}

void DecorativeDisplay::setDisplay(tessera::Node* display) { replace(_display, display); }

void DecorativeDisplay::setDisplayData(DisplayData* data) { replace(_displayData, data); }

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) { replace(_colliderDetector, detector); }

} // namespace studio
