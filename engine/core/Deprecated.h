/*
 * Declares as extern the constants and wrapper functions that Deprecated.cpp defines; its includes
 * bring in the Director, color, blend and math types, so code that uses these names needs no other
 * header.
 */
#pragma once

#include "core/BlendFunc.h"
#include "core/Color.h"
#include "core/Director.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

// The deprecated interface older scripts and code still use: constant globals
// and the matrix wrappers, which act on the Director's stack named by
// currentActiveStackType.
namespace tessera {

// The zero point, zero size and zero rectangle.
extern const Vec2 CCPointZero;
extern const Size CCSizeZero;
extern const Rect CCRectZero;

extern const Color3B ccWHITE;
extern const Color3B ccYELLOW;
extern const Color3B ccGREEN;
extern const Color3B ccBLUE;
extern const Color3B ccRED;
extern const Color3B ccMAGENTA;
extern const Color3B ccBLACK;
extern const Color3B ccORANGE;
extern const Color3B ccGRAY;

// Source one and destination zero: blending that overwrites.
extern const BlendFunc kCCBlendFuncDisable;

extern const char* kCCShader_PositionTextureColor;
extern const char* kCCShader_PositionTextureColorAlphaTest;
extern const char* kCCShader_PositionColor;
extern const char* kCCShader_PositionTexture;
extern const char* kCCShader_PositionTexture_uColor;
extern const char* kCCShader_PositionTextureA8Color;
extern const char* kCCShader_Position_uColor;
extern const char* kCCShader_PositionLengthTexureColor;

extern const char* kCCUniformPMatrix_s;
extern const char* kCCUniformMVMatrix_s;
extern const char* kCCUniformMVPMatrix_s;
extern const char* kCCUniformTime_s;
extern const char* kCCUniformSinTime_s;
extern const char* kCCUniformCosTime_s;
extern const char* kCCUniformRandom01_s;
extern const char* kCCUniformSampler_s;
extern const char* kCCUniformAlphaTestValue;

extern const char* kCCAttributeNameColor;
extern const char* kCCAttributeNamePosition;
extern const char* kCCAttributeNameTexCoord;

// Unit axis vectors and zero vectors, with the arguments given in x, y, z order.
extern const Vec3 KM_VEC3_NEG_Z;
extern const Vec3 KM_VEC3_POS_Z;
extern const Vec3 KM_VEC3_POS_Y;
extern const Vec3 KM_VEC3_NEG_Y;
extern const Vec3 KM_VEC3_NEG_X;
extern const Vec3 KM_VEC3_POS_X;
extern const Vec3 KM_VEC3_ZERO;

extern const Vec2 KM_VEC2_POS_Y;
extern const Vec2 KM_VEC2_NEG_Y;
extern const Vec2 KM_VEC2_NEG_X;
extern const Vec2 KM_VEC2_POS_X;
extern const Vec2 KM_VEC2_ZERO;

// The stack the wrappers below act on; nothing changes it.
extern MATRIX_STACK_TYPE currentActiveStackType;

// Pushes a copy of the top entry onto the current stack.
void kmGLPushMatrix();
// Drops the top entry; the last entry stays.
void kmGLPopMatrix();
// Replaces the top with *pIn; a null pointer changes nothing.
void kmGLLoadMatrix(const Mat4* pIn);
// Multiplies the top by a translation.
void kmGLTranslatef(float x, float y, float z);

} // namespace tessera
