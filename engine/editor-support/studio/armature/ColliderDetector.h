#pragma once

#include <vector>

#include "core/Ref.h"
#include "core/Vector.h"
#include "core/math/Vec2.h"
#include "editor-support/studio/armature/Datas.h"

namespace tessera {
class Mat4;
}

namespace studio {

class Bone;

// One contour of a display's texture with its vertices mapped into the armature's parent space.
class ColliderBody : public tessera::Ref
{
public:
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    ContourData* getContourData() const { return _contourData; }
    virtual const std::vector<tessera::Vec2>& getCalculatedVertexList() const { return _calculatedVertexList; }

private:
    friend class ColliderDetector;
    ContourData* _contourData;
    std::vector<tessera::Vec2> _calculatedVertexList;
};

// The contours of a bone's current display, re-mapped in every frame in which the bone or the
// armature moved. Geometry only: no physics engine is involved.
class ColliderDetector : public tessera::Ref
{
public:
    static ColliderDetector* create();
    static ColliderDetector* create(Bone* bone);

    ~ColliderDetector() override = default;

    virtual bool init();
    virtual bool init(Bone* bone);

    void addContourData(ContourData* contourData);
    void addContourDataList(const tessera::Vector<ContourData*>& contourDataList);
    void removeContourData(ContourData* contourData);
    void removeAll();

    void updateTransform(const tessera::Mat4& t);

    void setActive(bool active) { _active = active; }
    bool getActive() const { return _active; }

    const tessera::Vector<ColliderBody*>& getColliderBodyList() const { return _colliderBodyList; }

    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

protected:
    ColliderDetector() = default;

    tessera::Vector<ColliderBody*> _colliderBodyList;
    Bone* _bone = nullptr;
    bool _active = false;
};

} // namespace studio
