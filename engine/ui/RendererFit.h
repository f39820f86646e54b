#pragma once

#include "core/math/Geometry.h"
#include "scene/Node.h"

namespace tessera {
namespace ui {

// Scales a widget's single renderer to the widget's content size (natural
// size when the widget ignores its content size) and centres it. A renderer
// with no area keeps scale 1 and its place.
inline void fitRendererToSize(Node* renderer, const Size& contentSize, bool ignoreSize)
{
    if (ignoreSize)
    {
        renderer->setScale(1.0f);
    }
    else
    {
        const Size textureSize = renderer->getContentSize();
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f)
        {
            renderer->setScale(1.0f);
            return;
        }
        renderer->setScaleX(contentSize.width / textureSize.width);
        renderer->setScaleY(contentSize.height / textureSize.height);
    }
    renderer->setPosition(contentSize.width / 2.0f, contentSize.height / 2.0f);
}

} // namespace ui
} // namespace tessera
