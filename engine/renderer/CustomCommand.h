#pragma once

#include <functional>

#include "renderer/RenderCommand.h"

namespace tessera {

// Runs a function of the issuing node when the renderer reaches it.
class CustomCommand : public RenderCommand
{
public:
    CustomCommand();
    ~CustomCommand() override;

    // Sets the order only; 3D flag and depth stay as they were.
    void init(float globalZOrder);
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    void execute();

    std::function<void()> func;
};

} // namespace tessera
