#pragma once

#include "core/Ref.h"

namespace tessera {
class Node;
}

namespace studio {

class ColliderDetector;
class DisplayData;

// One display of a bone: its node, its data and its optional collider detector (each retained).
class DecorativeDisplay : public tessera::Ref
{
public:
    static DecorativeDisplay* create();

    DecorativeDisplay() = default;
    ~DecorativeDisplay() override;

    virtual bool init() { return true; }

    virtual void setDisplay(tessera::Node* display);
    virtual tessera::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }

protected:
    tessera::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

} // namespace studio
