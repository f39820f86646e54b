/*
 * Creates, sets and adjusts spColor tints: spColor_addFloats adds to each channel and then calls
 * spColor_clamp, which pins every channel into [0, 1] through clamp01.
 */
#include "editor-support/skeleton/SkeletonColor.h"

#include "editor-support/skeleton/SkeletonInternal.h"

spColor* spColor_create() { return SP_MALLOC(spColor, 1); }

void spColor_dispose(spColor* self) { SP_FREE(self); }

void spColor_setFromFloats(spColor* self, float r, float g, float b, float a)
{
    self->r = r;
    self->g = g;
    self->b = b;
    self->a = a;
}

void spColor_setFromColor(spColor* self, const spColor* other)
{
    self->r = other->r;
    self->g = other->g;
    self->b = other->b;
    self->a = other->a;
}

void spColor_addFloats(spColor* self, float r, float g, float b, float a)
{
    self->r += r;
    self->g += g;
    self->b += b;
    self->a += a;
    spColor_clamp(self);
}

namespace {
// Pins a value to [0, 1]: -0.2 gives 0, 1.5 gives 1 and 0.4 stays 0.4. A NaN fails both
// comparisons and comes back unchanged.
float clamp01(float value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }
} // namespace

void spColor_clamp(spColor* self)
{
    self->r = clamp01(self->r);
    self->g = clamp01(self->g);
    self->b = clamp01(self->b);
    self->a = clamp01(self->a);
}
