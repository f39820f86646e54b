#pragma once

#include <cstdint>

namespace tessera {

class Mat4;

// One unit of drawing a node hands to the renderer during its visit. Nodes own
// their commands and re-initialise them every frame; the renderer keeps the
// pointer until the end of the frame and never frees it.
class RenderCommand
{
public:
    enum class Type : int32_t
    {
        UNKNOWN = 0,
        CUSTOM = 2,
        BATCH = 3,
        GROUP = 4,
        MESH = 5,
        PRIMITIVE = 6,
        TRIANGLES = 7,
    };

    // Visit flag of nodes drawn as 3D.
    static constexpr uint32_t FLAGS_RENDER_AS_3D = 1u << 3;

    // Stores the order; with the 3D flag the depth comes from the visiting
    // camera (kept as it was when none visits), else the command is 2D at depth 0.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    float getGlobalOrder() const { return _globalOrder; }
    Type getType() const { return _type; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool value) { _skipBatching = value; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }

    virtual ~RenderCommand();

protected:
    RenderCommand();

    Type _type = Type::UNKNOWN;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

} // namespace tessera
