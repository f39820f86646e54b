#pragma once

#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace tessera {

// One finger: its slot id and its start, current and previous points in view
// coordinates. Owned by the GL view's slot table.
class Touch : public Ref
{
public:
    enum class DispatchMode
    {
        ALL_AT_ONCE,
        ONE_BY_ONE,
    };

    Touch() = default;

    // GL (scene) coordinates.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;
    // View coordinates, as stored.
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    void setTouchInfo(int id, float x, float y);
    void setTouchInfo(int id, float x, float y, float force, float maxForce);

    int getId() const { return _id; }
    float getCurrentForce() const { return _curForce; }
    float getMaxForce() const { return _maxForce; }

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
    float _curForce = 0.0f;
    float _maxForce = 0.0f;
};

} // namespace tessera
