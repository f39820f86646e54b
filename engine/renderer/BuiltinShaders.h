#pragma once

// Source texts of the built-in programs (GLSL ES 1.00). Each is compiled behind
// the precision line, the built-in uniform block (CC_PMatrix, CC_MVPMatrix,
// CC_Texture0 ...) and the defines that GLProgram puts in front of it. The lit
// 3D texts expect the light defines (MAX_DIRECTIONAL_LIGHT_NUM and the others)
// and optionally USE_NORMAL_MAPPING in front of them.
namespace tessera {

extern const char* const ccPositionTextureColor_vert;
extern const char* const ccPositionTextureColor_frag;
extern const char* const ccPositionTextureColor_noMVP_vert;
extern const char* const ccPositionTextureColor_noMVP_frag;
extern const char* const ccPositionTextureColorAlphaTest_frag;
extern const char* const ccPositionColor_vert;
extern const char* const ccPositionColor_frag;
extern const char* const ccPositionColorTextureAsPointsize_vert;
extern const char* const ccPositionTexture_vert;
extern const char* const ccPositionTexture_frag;
extern const char* const ccPositionTexture_uColor_vert;
extern const char* const ccPositionTexture_uColor_frag;
extern const char* const ccPositionTextureA8Color_vert;
extern const char* const ccPositionTextureA8Color_frag;
extern const char* const ccPosition_uColor_vert;
extern const char* const ccPosition_uColor_frag;
extern const char* const ccPositionColorLengthTexture_vert;
extern const char* const ccPositionColorLengthTexture_frag;
extern const char* const ccLabel_vert;
extern const char* const ccLabelDistanceFieldNormal_frag;
extern const char* const ccLabelDistanceFieldGlow_frag;
extern const char* const ccLabelNormal_frag;
extern const char* const ccLabelOutline_frag;
extern const char* const ccPositionTexture_GrayScale_frag;
extern const char* const cc3D_PositionTex_vert;
extern const char* const cc3D_SkinPositionTex_vert;
extern const char* const cc3D_Color_frag;
extern const char* const cc3D_ColorTex_frag;
extern const char* const cc3D_PositionNormalTex_vert;
extern const char* const cc3D_SkinPositionNormalTex_vert;
extern const char* const cc3D_ColorNormal_frag;
extern const char* const cc3D_ColorNormalTex_frag;
extern const char* const cc3D_Particle_vert;
extern const char* const cc3D_Particle_tex_frag;
extern const char* const cc3D_Particle_color_frag;
extern const char* const cc3D_Skybox_vert;
extern const char* const cc3D_Skybox_frag;
extern const char* const cc3D_Terrain_vert;
extern const char* const cc3D_Terrain_frag;
extern const char* const ccCameraClearVert;
extern const char* const ccCameraClearFrag;
extern const char* const ccETC1ASPositionTextureColor_frag;
extern const char* const ccETC1ASPositionTextureGray_frag;
extern const char* const ccPosition_vert;
extern const char* const ccShader_LayerRadialGradient_frag;

} // namespace tessera
