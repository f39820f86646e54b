/*
 * Builds region attachments, textured quads. updateOffset computes the four corners in bone space
 * from the attachment's size, scale, rotation and the region's stripped-pixel offsets. setUVs
 * assigns texture coordinates. computeWorldVertices transforms the corners by a bone's world
 * matrix; it only reads offset, so updateOffset has to run first.
 */
#include "editor-support/skeleton/RegionAttachment.h"

#include <cmath>

#include "editor-support/skeleton/Bone.h"
#include "editor-support/skeleton/SkeletonInternal.h"

namespace {

void disposeRegion(spAttachment* attachment)
{
    spRegionAttachment* self = reinterpret_cast<spRegionAttachment*>(attachment);
    // The base is deinitialized before the region's own path string and the struct are freed.
    _spAttachment_deinit(attachment);
    SP_FREE(self->path);
    SP_FREE(self);
}

// Indices of each corner's x and y within offset.
enum
{
    BLX = 0,
    BLY,
    ULX,
    ULY,
    URX,
    URY,
    BRX,
    BRY
};

} // namespace

spRegionAttachment* spRegionAttachment_create(const char* name)
{
    spRegionAttachment* self = SP_NEW(spRegionAttachment);
    if (!self)
        return nullptr;
    self->scaleX = 1;
    self->scaleY = 1;
    spColor_setFromFloats(&self->color, 1, 1, 1, 1);
    if (!_spAttachment_init(&self->super, name, SP_ATTACHMENT_REGION, disposeRegion))
    {
        SP_FREE(self);
        return nullptr;
    }
    return self;
}

void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate)
{
    float* uvs = self->uvs;
    // For a region stored a quarter turn in the texture, each output corner takes the coordinates
    // the unrotated layout gives the corner before it in output order, cyclically: bottom-right
    // gets (u2, v), top-right's unrotated pair.
    if (rotate)
    {
        uvs[0] = u2;
        uvs[1] = v;
        uvs[2] = u2;
        uvs[3] = v2;
        uvs[4] = u;
        uvs[5] = v2;
        uvs[6] = u;
        uvs[7] = v;
    }
    else
    {
        uvs[0] = u2;
        uvs[1] = v2;
        uvs[2] = u;
        uvs[3] = v2;
        uvs[4] = u;
        uvs[5] = v;
        uvs[6] = u2;
        uvs[7] = v;
    }
}

void spRegionAttachment_updateOffset(spRegionAttachment* self)
{
    // regionScale maps stripped pixels to attachment units: width 100, regionOriginalWidth 50 and
    // scaleX 1 give 2, so a 10 pixel offset moves the left edge from -50 to -30.
    const float regionScaleX = self->width / self->regionOriginalWidth * self->scaleX;
    const float regionScaleY = self->height / self->regionOriginalHeight * self->scaleY;
    const float localX = -self->width * 0.5f * self->scaleX + self->regionOffsetX * regionScaleX;
    const float localY = -self->height * 0.5f * self->scaleY + self->regionOffsetY * regionScaleY;
    const float localX2 = localX + self->regionWidth * regionScaleX;
    const float localY2 = localY + self->regionHeight * regionScaleY;
    const float radians = self->rotation * SP_DEG_RAD;
    const float cs = std::cos(radians), sn = std::sin(radians);
    float* offset = self->offset;
    // Each corner is rotated by rotation about the attachment origin, then moved by x, y.
    const auto place = [&](int corner, float lx, float ly) {
        offset[corner] = lx * cs - ly * sn + self->x;
        offset[corner + 1] = ly * cs + lx * sn + self->y;
    };
    place(BLX, localX, localY);
    place(ULX, localX, localY2);
    place(URX, localX2, localY2);
    place(BRX, localX2, localY);
}

void spRegionAttachment_computeWorldVertices(spRegionAttachment* self, spBone* bone, float* out, int offset, int stride)
{
    const float* corners = self->offset;
    const float x = bone->worldX, y = bone->worldY;
    const float a = bone->a, b = bone->b, c = bone->c, d = bone->d;
    // Vertex order: corners 3, 0, 1, 2.
    static const int order[4] = {BRX, BLX, ULX, URX};
    for (int i = 0; i < 4; ++i, offset += stride)
    {
        const float ox = corners[order[i]], oy = corners[order[i] + 1];
        // Applies the bone's world affine transform, with a, b on the x row, c, d on the y row and
        // the bone's world position added; offset advances by stride per vertex.
        out[offset] = ox * a + oy * b + x;
        out[offset + 1] = ox * c + oy * d + y;
    }
}
