#pragma once

#include <cstddef>
#include <sys/types.h>

#include "platform/GLHeaders.h"

namespace tessera {

// What the renderer's merged draws, texture atlases and quad commands share
// about V3F_C4B_T2F vertices in GL buffers.

// Indices of quads [0, quadCount): 4i, 4i+1, 4i+2, 4i+3, 4i+2, 4i+1 each.
void fillQuadIndices(GLushort* indices, ssize_t quadCount);

// Position, colour and texture coordinates of the bound interleaved
// V3F_C4B_T2F buffer, from the byte offset on, at attribute locations 0, 1 and 2.
void setV3F_C4B_T2FAttribPointers(size_t base = 0);
// The same for V2F_C4B_T2F vertices: the GL gives the position z = 0 and w = 1.
void setV2F_C4B_T2FAttribPointers(size_t base = 0);

// Copies the bytes into the buffer bound to `target` through a write-only
// mapping. False, with the GL errors of the attempt cleared, when the buffer
// cannot be mapped or its contents were lost: the caller uploads plainly.
bool copyThroughMapping(GLenum target, const void* data, size_t bytes);

} // namespace tessera
