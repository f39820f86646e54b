/*
 * Defines the deprecated constants declared in Deprecated.h, along with four matrix wrappers that
 * forward to the Director singleton's stack calls on whichever stack currentActiveStackType names.
 * Each wrapper calls Director::getInstance(), so the first use builds and initializes the Director
 * if none exists yet.
 */
#include "core/Deprecated.h"

#include "platform/GLHeaders.h"

namespace tessera {

// Literal values: other translation units' statics may not be set up yet.
const Vec2 CCPointZero(0.0f, 0.0f);
const Size CCSizeZero(0.0f, 0.0f);
const Rect CCRectZero(0.0f, 0.0f, 0.0f, 0.0f);

const Color3B ccWHITE(255, 255, 255);
const Color3B ccYELLOW(255, 255, 0);
const Color3B ccGREEN(0, 255, 0);
const Color3B ccBLUE(0, 0, 255);
const Color3B ccRED(255, 0, 0);
const Color3B ccMAGENTA(255, 0, 255);
const Color3B ccBLACK(0, 0, 0);
const Color3B ccORANGE(255, 127, 0);
const Color3B ccGRAY(166, 166, 166);

// Source factor one and destination zero: drawn colors replace what lies below, the same pair that
// Director::setAlphaBlending(false) sets.
const BlendFunc kCCBlendFuncDisable = {GL_ONE, GL_ZERO};

const char* kCCShader_PositionTextureColor = "ShaderPositionTextureColor";
const char* kCCShader_PositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
const char* kCCShader_PositionColor = "ShaderPositionColor";
const char* kCCShader_PositionTexture = "ShaderPositionTexture";
const char* kCCShader_PositionTexture_uColor = "ShaderPositionTexture_uColor";
const char* kCCShader_PositionTextureA8Color = "ShaderPositionTextureA8Color";
const char* kCCShader_Position_uColor = "ShaderPosition_uColor";
const char* kCCShader_PositionLengthTexureColor = "ShaderPositionLengthTextureColor";

const char* kCCUniformPMatrix_s = "CC_PMatrix";
const char* kCCUniformMVMatrix_s = "CC_MVMatrix";
const char* kCCUniformMVPMatrix_s = "CC_MVPMatrix";
const char* kCCUniformTime_s = "CC_Time";
const char* kCCUniformSinTime_s = "CC_SinTime";
const char* kCCUniformCosTime_s = "CC_CosTime";
const char* kCCUniformRandom01_s = "CC_Random01";
const char* kCCUniformSampler_s = "CC_Texture0";
const char* kCCUniformAlphaTestValue = "CC_alpha_value";

const char* kCCAttributeNameColor = "a_color";
const char* kCCAttributeNamePosition = "a_position";
const char* kCCAttributeNameTexCoord = "a_texCoord";

const Vec3 KM_VEC3_NEG_Z(0, 0, -1);
const Vec3 KM_VEC3_POS_Z(0, 0, 1);
const Vec3 KM_VEC3_POS_Y(0, 1, 0);
const Vec3 KM_VEC3_NEG_Y(0, -1, 0);
const Vec3 KM_VEC3_NEG_X(-1, 0, 0);
const Vec3 KM_VEC3_POS_X(1, 0, 0);
const Vec3 KM_VEC3_ZERO(0, 0, 0);

const Vec2 KM_VEC2_POS_Y(0, 1);
const Vec2 KM_VEC2_NEG_Y(0, -1);
const Vec2 KM_VEC2_NEG_X(-1, 0);
const Vec2 KM_VEC2_POS_X(1, 0);
const Vec2 KM_VEC2_ZERO(0, 0);

// Read on every wrapper call; its initial value routes them all to the modelview stack.
MATRIX_STACK_TYPE currentActiveStackType = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;

void kmGLPushMatrix() { Director::getInstance()->pushMatrix(currentActiveStackType); }

// The Director keeps the bottom entry, so popping a stack with one entry does nothing.
void kmGLPopMatrix() { Director::getInstance()->popMatrix(currentActiveStackType); }

void kmGLLoadMatrix(const Mat4* pIn)
{
    // A null matrix is ignored.
    if (pIn)
        Director::getInstance()->loadMatrix(currentActiveStackType, *pIn);
}

void kmGLTranslatef(float x, float y, float z)
{
    Mat4 mat;
    Mat4::createTranslation(Vec3(x, y, z), &mat);
    // Right-multiplies the top by the translation, so the move happens in the top's own frame:
    // with top T, the new top is T times the translation.
    Director::getInstance()->multiplyMatrix(currentActiveStackType, mat);
}

} // namespace tessera
