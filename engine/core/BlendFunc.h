#pragma once

#include <cstdint>

namespace tessera {

// GL blend factors (GLenum values); ONE, ZERO means blending off.
struct BlendFunc
{
    uint32_t src;
    uint32_t dst;

    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;

    bool operator==(const BlendFunc& a) const { return src == a.src && dst == a.dst; }
    bool operator!=(const BlendFunc& a) const { return src != a.src || dst != a.dst; }
    bool operator<(const BlendFunc& a) const { return src < a.src || (src == a.src && dst < a.dst); }
};

} // namespace tessera
