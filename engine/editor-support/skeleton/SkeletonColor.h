#pragma once

// A tint of the skeleton runtime, channels normally 0..1.
struct spColor
{
    float r, g, b, a;
};

// Not set: the caller sets all four channels at once.
spColor* spColor_create();
void spColor_dispose(spColor* self);
void spColor_setFromFloats(spColor* self, float r, float g, float b, float a);
void spColor_setFromColor(spColor* self, const spColor* other);
// Adds the four values, then clamps every channel to [0, 1].
void spColor_addFloats(spColor* self, float r, float g, float b, float a);
void spColor_clamp(spColor* self);
