/*
 * Keeps a list of ColliderBody objects for a bone's display. Each body wraps a retained
 * ContourData and a vertex list transformed by the last matrix passed to updateTransform. Bodies
 * are created from contour data, held by the detector's reference-counted vector, and removed by
 * contour identity. Nothing is computed while the detector is inactive, which is its default.
 */
#include "editor-support/studio/armature/ColliderDetector.h"

#include <new>

#include "core/math/AffineTransform.h"
#include "core/math/Mat4.h"
#include "editor-support/studio/armature/Datas.h"

using namespace tessera;

namespace studio {

ColliderBody::ColliderBody(ContourData* contourData) : _contourData(contourData)
{
    if (_contourData)
    {
        _contourData->retain();
        // Sized to the contour and filled with zero points until the first active updateTransform.
        _calculatedVertexList.assign(_contourData->vertexList.size(), Vec2::ZERO);
    }
}

ColliderBody::~ColliderBody()
{
    if (_contourData)
        _contourData->release();
}

ColliderDetector* ColliderDetector::create() { return createWith(new (std::nothrow) ColliderDetector()); }

ColliderDetector* ColliderDetector::create(Bone* bone)
{
    return createWith(new (std::nothrow) ColliderDetector(),
                      [bone](ColliderDetector* detector) { return detector->init(bone); });
}

bool ColliderDetector::init()
{
    _colliderBodyList.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone)
{
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContourData(ContourData* contourData)
{
    auto* body = new (std::nothrow) ColliderBody(contourData);
    if (!body)
        return;
    _colliderBodyList.pushBack(body);
    // Drops the reference from new, leaving the list as the body's holder.
    body->release();
}

void ColliderDetector::addContourDataList(const Vector<ContourData*>& contourDataList)
{
    for (ContourData* contourData : contourDataList)
        addContourData(contourData);
}

void ColliderDetector::removeContourData(ContourData* contourData)
{
    for (ColliderBody* body : _colliderBodyList)
        if (body->getContourData() == contourData)
        {
            // Only the first body with that contour is removed, and returning at once keeps the
            // loop from running on after the erase.
            _colliderBodyList.eraseObject(body);
            return;
        }
}

void ColliderDetector::removeAll() { _colliderBodyList.clear(); }

void ColliderDetector::updateTransform(const Mat4& t)
{
    if (!_active)
        return;
    for (ColliderBody* body : _colliderBodyList)
    {
        const std::vector<Vec2>& vertexes = body->_contourData->vertexList;
        // Resized on each pass in case the contour's vertex count changed.
        body->_calculatedVertexList.resize(vertexes.size());
        for (size_t i = 0; i < vertexes.size(); ++i)
            body->_calculatedVertexList[i] = PointApplyTransform(vertexes[i], t);
    }
}

} // namespace studio
