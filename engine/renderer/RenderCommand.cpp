/*
 * Stores the command's global order and chooses 2D or 3D from the flags, taking a 3D command's
 * depth from the visiting camera.
 */
#include "renderer/RenderCommand.h"

#include "core/math/Mat4.h"
#include "scene/Camera.h"

namespace tessera {

RenderCommand::RenderCommand() = default;

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    _globalOrder = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D)
    {
        // When no camera is visiting, _depth keeps its value from an earlier frame.
        if (const Camera* camera = Camera::getVisitingCamera())
            _depth = camera->getDepthInView(modelViewTransform);
        _is3D = true;
    }
    else
    {
        _is3D = false;
        _depth = 0.0f;
    }
}

} // namespace tessera
