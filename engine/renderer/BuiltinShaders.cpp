/*
 * Holds the GLSL source of the built-in shader programs as constant C strings, assembled at
 * compile time by joining adjacent string literals from shared macros and raw strings. Each vertex
 * string is paired with fragment strings that read the same varying names, which must agree in
 * name and type for a program to link. The strings use CC_-prefixed uniforms, and the lit 3D
 * sources also use the MAX_*_LIGHT_NUM limits and USE_NORMAL_MAPPING, without declaring any of
 * them, so they compile only once those are defined ahead of this text. Because macros are pasted
 * textually, editing a shared macro changes every program that expands it.
 */
#include "renderer/BuiltinShaders.h"

namespace tessera {

// ---- 2D: position, colour, texture --------------------------------------

#define TEXT_POSITION_TEXTURE_COLOR_VERT(matrix)                                                                       \
    "attribute vec4 a_position;\n"                                                                                     \
    "attribute vec2 a_texCoord;\n"                                                                                     \
    "attribute vec4 a_color;\n"                                                                                        \
    "varying lowp vec4 v_fragmentColor;\n"                                                                             \
    "varying mediump vec2 v_texCoord;\n"                                                                               \
    "void main()\n"                                                                                                    \
    "{\n"                                                                                                              \
    "    gl_Position = " matrix " * a_position;\n"                                                                     \
    "    v_fragmentColor = a_color;\n"                                                                                 \
    "    v_texCoord = a_texCoord;\n"                                                                                   \
    "}\n"

// Declares the pair of varyings that the position-texture-colour vertex stage writes; fragment
// strings start with it so their names and types stay identical to the vertex side, which linking
// requires.
#define TEXT_COLOR_TEXTURE_VARYINGS                                                                                    \
    "varying lowp vec4 v_fragmentColor;\n"                                                                             \
    "varying mediump vec2 v_texCoord;\n"

// Multiplies the interpolated vertex colour by the sampled texel channel by channel, so an opaque
// white vertex colour (1, 1, 1, 1) shows the texture unchanged and a vertex alpha of 0.5 halves
// the texel's alpha.
#define TEXT_POSITION_TEXTURE_COLOR_FRAG                                                                               \
    TEXT_COLOR_TEXTURE_VARYINGS                                                                                        \
    "void main()\n"                                                                                                    \
    "{\n"                                                                                                              \
    "    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);\n"                                       \
    "}\n"

// Outputs the interpolated vertex colour with no texture; its single varying must be written by
// whatever vertex stage it is paired with, as the colour-only, uniform-colour and camera-clear
// stages do.
#define TEXT_POSITION_COLOR_FRAG                                                                                       \
    "varying lowp vec4 v_fragmentColor;\n"                                                                             \
    "void main()\n"                                                                                                    \
    "{\n"                                                                                                              \
    "    gl_FragColor = v_fragmentColor;\n"                                                                            \
    "}\n"

// Vertex stage for programs without a per-vertex colour: only position and texture coordinate are
// read, so a fragment stage linked with it must take its colour from a uniform or from the texture
// alone.
#define TEXT_POSITION_TEXTURE_VERT                                                                                     \
    "attribute vec4 a_position;\n"                                                                                     \
    "attribute vec2 a_texCoord;\n"                                                                                     \
    "varying mediump vec2 v_texCoord;\n"                                                                               \
    "void main()\n"                                                                                                    \
    "{\n"                                                                                                              \
    "    gl_Position = CC_MVPMatrix * a_position;\n"                                                                   \
    "    v_texCoord = a_texCoord;\n"                                                                                   \
    "}\n"

// The grey of the UI grey-scale programs (Rec. 709 luma weights).
#define TEXT_GRAY_WEIGHTS "vec3(0.2126, 0.7152, 0.0722)"

// TEXT_POSITION_TEXTURE_COLOR_VERT pastes its argument between two literals, so the matrix must be
// passed as a string literal naming a uniform; here it yields the default sprite stage, which
// transforms each vertex by the full model-view-projection matrix and forwards colour and texture
// coordinate unchanged.
const char* const ccPositionTextureColor_vert = TEXT_POSITION_TEXTURE_COLOR_VERT("CC_MVPMatrix");
// Samples the texture bound to CC_Texture0 and tints it by the vertex colour, so per-sprite colour
// and opacity need no extra uniform.
const char* const ccPositionTextureColor_frag = TEXT_POSITION_TEXTURE_COLOR_FRAG;

// Vertices already in world space (the renderer's merged triangles): projection only.
const char* const ccPositionTextureColor_noMVP_vert = TEXT_POSITION_TEXTURE_COLOR_VERT("CC_PMatrix");
// Same text as the default fragment stage; only the vertex side differs, so merged world-space
// quads are coloured exactly like ordinary sprites.
const char* const ccPositionTextureColor_noMVP_frag = TEXT_POSITION_TEXTURE_COLOR_FRAG;

// Texels whose own alpha is at or below CC_alpha_value are dropped before the vertex colour is
// applied, so vertex alpha plays no part in the test. With CC_alpha_value 0.5, a texel of alpha
// 0.5 is discarded and one of 0.51 is drawn; a value below 0 keeps every texel.
const char* const ccPositionTextureColorAlphaTest_frag = TEXT_COLOR_TEXTURE_VARYINGS
    R"(uniform float CC_alpha_value;
void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    if (texColor.a <= CC_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Colour-only vertex stage: the position goes through the model-view-projection matrix and the
// vertex colour is passed through unchanged, for ccPositionColor_frag to output as is.
const char* const ccPositionColor_vert = R"(attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Shares the colour-only fragment macro, so editing that macro also changes the uniform-colour and
// camera-clear programs. The point-sprite stage below writes only v_fragmentColor and so can link
// with it too; its colour arrives premultiplied, e.g. a_color (1, 0.5, 0, 0.5) with u_alpha 1
// becomes (0.5, 0.25, 0, 0.5), and u_alpha 0.5 halves all four again.
const char* const ccPositionColor_frag = TEXT_POSITION_COLOR_FRAG;

// Point sprites of the draw node: the size rides in the texture coordinate,
// the colour arrives straight and leaves premultiplied.
const char* const ccPositionColorTextureAsPointsize_vert = R"(attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform float u_alpha;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
}
)";

// Same macro as ccPositionTexture_uColor_vert, so the two stages are textually identical; paired
// with ccPositionTexture_frag, the texel is drawn with no tint at all.
const char* const ccPositionTexture_vert = TEXT_POSITION_TEXTURE_VERT;

// Outputs the raw texel, alpha included, with no colour multiply; it reads only v_texCoord, which
// is all the texture-only vertex stage writes.
const char* const ccPositionTexture_frag = R"(varying mediump vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord);
}
)";

// Reuses the texture-only vertex macro; the tint is supplied once per draw through u_color in the
// fragment stage rather than per vertex.
const char* const ccPositionTexture_uColor_vert = TEXT_POSITION_TEXTURE_VERT;

// Tints every texel by one uniform colour: a texel (0.8, 0.6, 0.4, 1) with u_color (1, 0.5, 0.5,
// 0.5) gives (0.8, 0.3, 0.2, 0.5).
const char* const ccPositionTexture_uColor_frag = R"(uniform vec4 u_color;
varying mediump vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
}
)";

// Textually the same vertex stage as ccPositionTextureColor_vert; the two programs differ only in
// their fragment stages.
const char* const ccPositionTextureA8Color_vert = TEXT_POSITION_TEXTURE_COLOR_VERT("CC_MVPMatrix");

// Ignores the texel's colour and uses only its alpha: colour comes entirely from the vertex, and
// alpha is vertex alpha times texel alpha, so a vertex colour (1, 0, 0, 0.8) over a texel alpha of
// 0.5 gives (1, 0, 0, 0.4).
const char* const ccPositionTextureA8Color_frag = TEXT_COLOR_TEXTURE_VARYINGS R"(void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// Every vertex gets the same colour and point size from uniforms, so no per-vertex colour
// attribute is read; gl_PointSize only takes effect when the draw uses points.
const char* const ccPosition_uColor_vert = R"(attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Reuses the colour-only fragment macro, reading the v_fragmentColor that ccPosition_uColor_vert
// fills from u_color.
const char* const ccPosition_uColor_frag = TEXT_POSITION_COLOR_FRAG;

// Draw-node triangles: the texture coordinate is a direction vector, and only
// fragments within unit length of it are kept (round dots and line caps).
const char* const ccPositionColorLengthTexture_vert = R"(attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;
uniform float u_alpha;
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;
void main()
{
    v_color = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
    v_texcoord = a_texcoord;
    gl_Position = CC_MVPMatrix * a_position;
}
)";

// step(0.0, x) is 1 when x >= 0, so the colour is kept where length(v_texcoord) <= 1 and becomes
// transparent black outside, with no discard. For v_texcoord (0.6, 0.8) the length is exactly 1
// and the fragment keeps its colour; for (0.8, 0.8) it is about 1.13 and the output is 0. The
// vertex stage above reads a_texcoord in lower case, unlike the a_texCoord of the other stages,
// and premultiplies colour by a_color.a and u_alpha before interpolation.
const char* const ccPositionColorLengthTexture_frag = R"(varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;
void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// Tints first, then collapses the tinted colour to one grey value with the weights, keeping alpha:
// pure red (1, 0, 0, 1) becomes (0.2126, 0.2126, 0.2126, 1), and white stays white because the
// weights sum to 1.
const char* const ccPositionTexture_GrayScale_frag = TEXT_COLOR_TEXTURE_VARYINGS R"(void main()
{
    vec4 c = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
    float gray = dot(c.rgb, )" TEXT_GRAY_WEIGHTS R"();
    gl_FragColor = vec4(gray, gray, gray, c.a);
}
)";

// ---- Labels --------------------------------------------------------------

const char* const ccLabel_vert = TEXT_POSITION_TEXTURE_COLOR_VERT("CC_MVPMatrix");

// Reads texture alpha as a distance value: smoothstep makes alpha 0 at or below 0.46, full at or
// above 0.54 and a smooth ramp between, with 0.5 giving exactly half. The ramp is then scaled by
// u_textColor.a, and the result is multiplied by the vertex colour.
const char* const ccLabelDistanceFieldNormal_frag = TEXT_COLOR_TEXTURE_VARYINGS R"(uniform vec4 u_textColor;
void main()
{
    float dist = texture2D(CC_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// edge blends from the effect colour outside the ramp to the text colour inside it, while glow is
// a second, wider ramp on sqrt(dist): it stays 0 until dist reaches 0.25, where sqrt gives 0.5,
// and is full only at dist 1. Alpha takes the larger of the two, so at dist 0.3, edge is 0 and the
// faint glow alone sets alpha, drawn in pure effect colour.
const char* const ccLabelDistanceFieldGlow_frag = TEXT_COLOR_TEXTURE_VARYINGS R"(uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main()
{
    float dist = texture2D(CC_Texture0, v_texCoord).a;
    float edge = smoothstep(0.46, 0.54, dist);
    float glow = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - edge) + u_textColor * edge;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(edge, glow) * color.a);
}
)";

// Like the A8 stage, but the colour comes from u_textColor: alpha is u_textColor.a times texel
// alpha, and the whole is then multiplied by the vertex colour. The outline stage below uses this
// same formula when u_effectType is 0. For 1 it keeps only outline texels by multiplying red by (1
// - alpha), so a texel with red 1 and alpha 1 inside the glyph gives 0 there. Any other type draws
// glyph and outline together in the effect colour.
const char* const ccLabelNormal_frag = TEXT_COLOR_TEXTURE_VARYINGS R"(uniform vec4 u_textColor;
void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// Outline glyph sheets keep the glyph in alpha and glyph plus outline in red.
const char* const ccLabelOutline_frag = TEXT_COLOR_TEXTURE_VARYINGS R"(uniform vec4 u_effectColor;
uniform vec4 u_textColor;
uniform int u_effectType;
void main()
{
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    if (u_effectType == 0)
        gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texel.a);
    else if (u_effectType == 1)
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * texel.r * (1.0 - texel.a));
    else
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * texel.r);
}
)";

// ---- 3D: plain and skinned -------------------------------------------------

#define TEXT_FLIPPED_TEX_COORD "    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);\n"

// TEXT_FLIPPED_TEX_COORD mirrors the vertical texture coordinate, so a_texCoord (0.3, 0.25)
// reaches the fragment stage as (0.3, 0.75); each 3D stage that includes it samples with y
// flipped, while the 2D stages pass coordinates through unchanged.
const char* const cc3D_PositionTex_vert = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 TextureCoordOut;
void main()
{
    gl_Position = CC_MVPMatrix * a_position;
)" TEXT_FLIPPED_TEX_COORD "}\n";

// Each joint is the three rows of an affine matrix; the weighted rows of up
// to four joints are summed into one skin matrix.
#define TEXT_SKINNING                                                                                                  \
    "attribute vec4 a_blendWeight;\n"                                                                                  \
    "attribute vec4 a_blendIndex;\n"                                                                                   \
    "const int SKINNING_JOINT_COUNT = 60;\n"                                                                           \
    "uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];\n"                                                        \
    "vec4 skinRow0;\n"                                                                                                 \
    "vec4 skinRow1;\n"                                                                                                 \
    "vec4 skinRow2;\n"                                                                                                 \
    "void computeSkin()\n"                                                                                             \
    "{\n"                                                                                                              \
    "    skinRow0 = vec4(0.0);\n"                                                                                      \
    "    skinRow1 = vec4(0.0);\n"                                                                                      \
    "    skinRow2 = vec4(0.0);\n"                                                                                      \
    "    for (int i = 0; i < 4; ++i)\n"                                                                                \
    "    {\n"                                                                                                          \
    "        float weight = a_blendWeight[i];\n"                                                                       \
    "        int row = int(a_blendIndex[i]) * 3;\n"                                                                    \
    "        skinRow0 += u_matrixPalette[row] * weight;\n"                                                             \
    "        skinRow1 += u_matrixPalette[row + 1] * weight;\n"                                                         \
    "        skinRow2 += u_matrixPalette[row + 2] * weight;\n"                                                         \
    "    }\n"                                                                                                          \
    "}\n"                                                                                                              \
    "vec4 skinPoint(vec3 p)\n"                                                                                         \
    "{\n"                                                                                                              \
    "    vec4 p4 = vec4(p, 1.0);\n"                                                                                    \
    "    return vec4(dot(p4, skinRow0), dot(p4, skinRow1), dot(p4, skinRow2), 1.0);\n"                                 \
    "}\n"                                                                                                              \
    "vec3 skinVector(vec3 v)\n"                                                                                        \
    "{\n"                                                                                                              \
    "    vec4 v4 = vec4(v, 0.0);\n"                                                                                    \
    "    return vec3(dot(v4, skinRow0), dot(v4, skinRow1), dot(v4, skinRow2));\n"                                      \
    "}\n"

// a_position is a vec3 here because skinPoint appends w = 1 itself, and computeSkin must run first
// since it fills the global rows that skinPoint reads. Each blend index selects three consecutive
// palette rows: index 2 with weight 0.25 adds 0.25 times rows 6, 7 and 8. All four slots are
// always summed, so unused slots need weight 0, and indices must stay below SKINNING_JOINT_COUNT
// (60) to remain inside the 180-row palette. skinPoint keeps each row's fourth column, the
// translation; skinVector multiplies it by 0.
const char* const cc3D_SkinPositionTex_vert = "attribute vec3 a_position;\n"
                                              "attribute vec2 a_texCoord;\n"
                                              "varying mediump vec2 TextureCoordOut;\n" TEXT_SKINNING
                                              R"(void main()
{
    computeSkin();
    gl_Position = CC_MVPMatrix * skinPoint(a_position);
)" TEXT_FLIPPED_TEX_COORD "}\n";

// Flat uniform colour with no varyings, so it links with any of the vertex stages here, whatever
// they output.
const char* const cc3D_Color_frag = R"(uniform vec4 u_color;
void main()
{
    gl_FragColor = u_color;
}
)";

// Reads TextureCoordOut, the flipped coordinate that the 3D vertex stages write, and tints the
// texel by u_color.
const char* const cc3D_ColorTex_frag = R"(uniform vec4 u_color;
varying mediump vec2 TextureCoordOut;
void main()
{
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color;
}
)";

// ---- 3D: lit -------------------------------------------------------------
// The vertex stage hands the fragment stage the vectors from the vertex to each
// point and spot light in eye space; with normal mapping every light vector is
// turned into tangent space, where the normal map's normals live. Light
// kinds whose limit is 0 are compiled out.

#define TEXT_LIGHT_VARYINGS                                                                                            \
    "varying mediump vec2 TextureCoordOut;\n"                                                                          \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                                      \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                            \
    "varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                                   \
    "#endif\n"                                                                                                         \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                                   \
    "varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                                                         \
    "#endif\n"                                                                                                         \
    "#else\n"                                                                                                          \
    "varying vec3 v_normal;\n"                                                                                         \
    "#endif\n"                                                                                                         \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                                  \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n"                                               \
    "#endif\n"                                                                                                         \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                                   \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                                                 \
    "#endif\n"

// toSurfaceSpace reads eTangent, eBinormal and eNormal as globals, so it is only meaningful after
// passLights has set them, which passLights does before converting any light vector. With normal
// mapping it projects a vector onto the eye-space tangent, binormal and normal, giving
// tangent-space coordinates; without it the vector stays in eye space. Light directions get no
// CC_NormalMatrix, and positions are compared with the eye-space vertex, so all light uniforms
// must already be in eye space. TEXT_LIGHT_VARYINGS is shared verbatim with the fragment stage so
// both varying lists agree under every set of limits.
#define TEXT_LIGHT_VERTEX_DECLARATIONS                                                                                 \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                                      \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                            \
    "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                             \
    "#endif\n"                                                                                                         \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                                   \
    "uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];\n"                                                   \
    "#endif\n"                                                                                                         \
    "attribute vec3 a_tangent;\n"                                                                                      \
    "attribute vec3 a_binormal;\n"                                                                                     \
    "#endif\n"                                                                                                         \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                                  \
    "uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];\n"                                                  \
    "#endif\n"                                                                                                         \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                                   \
    "uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];\n"                                                    \
    "#endif\n"                                                                                                         \
    "attribute vec2 a_texCoord;\n"                                                                                     \
    "attribute vec3 a_normal;\n" TEXT_LIGHT_VARYINGS "vec3 eTangent;\n"                                                \
    "vec3 eBinormal;\n"                                                                                                \
    "vec3 eNormal;\n"                                                                                                  \
    "vec3 toSurfaceSpace(vec3 v)\n"                                                                                    \
    "{\n"                                                                                                              \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                                      \
    "    return vec3(dot(eTangent, v), dot(eBinormal, v), dot(eNormal, v));\n"                                         \
    "#else\n"                                                                                                          \
    "    return v;\n"                                                                                                  \
    "#endif\n"                                                                                                         \
    "}\n"                                                                                                              \
    "void passLights(vec4 ePosition, vec3 normal, vec3 tangent, vec3 binormal)\n"                                      \
    "{\n"                                                                                                              \
    "    eNormal = normalize(CC_NormalMatrix * normal);\n"                                                             \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                                      \
    "    eTangent = normalize(CC_NormalMatrix * tangent);\n"                                                           \
    "    eBinormal = normalize(CC_NormalMatrix * binormal);\n"                                                         \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                            \
    "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i)\n"                                                        \
    "        v_dirLightDirection[i] = toSurfaceSpace(u_DirLightSourceDirection[i]);\n"                                 \
    "#endif\n"                                                                                                         \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                                   \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)\n"                                                               \
    "        v_spotLightDirection[i] = toSurfaceSpace(u_SpotLightSourceDirection[i]);\n"                               \
    "#endif\n"                                                                                                         \
    "#else\n"                                                                                                          \
    "    v_normal = eNormal;\n"                                                                                        \
    "#endif\n"                                                                                                         \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                                  \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)\n"                                                              \
    "        v_vertexToPointLightDirection[i] = toSurfaceSpace(u_PointLightSourcePosition[i] - ePosition.xyz);\n"      \
    "#endif\n"                                                                                                         \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                                   \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)\n"                                                               \
    "        v_vertexToSpotLightDirection[i] = toSurfaceSpace(u_SpotLightSourcePosition[i] - ePosition.xyz);\n"        \
    "#endif\n"                                                                                                         \
    "}\n"

// ePosition is the vertex in eye space; it feeds the light vectors and also gl_Position, which
// therefore equals CC_PMatrix * CC_MVMatrix * a_position. Without normal mapping the zero tangent
// and binormal are never read, because every line of passLights that uses them is compiled out.
const char* const cc3D_PositionNormalTex_vert = "attribute vec4 a_position;\n" TEXT_LIGHT_VERTEX_DECLARATIONS
                                                R"(void main()
{
    vec4 ePosition = CC_MVMatrix * a_position;
#ifdef USE_NORMAL_MAPPING
    passLights(ePosition, a_normal, a_tangent, a_binormal);
#else
    passLights(ePosition, a_normal, vec3(0.0), vec3(0.0));
#endif
)" TEXT_FLIPPED_TEX_COORD R"(    gl_Position = CC_PMatrix * ePosition;
}
)";

// computeSkin runs first because skinPoint and skinVector read the rows it fills. The position is
// skinned with translation, while normal, tangent and binormal go through skinVector, which drops
// it; their length is not restored here, but passLights normalises them after CC_NormalMatrix.
const char* const cc3D_SkinPositionNormalTex_vert =
    "attribute vec3 a_position;\n" TEXT_SKINNING TEXT_LIGHT_VERTEX_DECLARATIONS R"(void main()
{
    computeSkin();
    vec4 ePosition = CC_MVMatrix * skinPoint(a_position);
#ifdef USE_NORMAL_MAPPING
    passLights(ePosition, skinVector(a_normal), skinVector(a_tangent), skinVector(a_binormal));
#else
    passLights(ePosition, skinVector(a_normal), vec3(0.0), vec3(0.0));
#endif
)" TEXT_FLIPPED_TEX_COORD R"(    gl_Position = CC_PMatrix * ePosition;
}
)";

// Diffuse light reaching the fragment: ambient plus every light of the limits,
// point and spot lights fading to 0 at their range, spot lights also between
// their inner and outer cone. Unused light slots hold zeros, which must add
// nothing rather than NaN: hence the guarded normalisation and cone.
#define TEXT_LIGHT_FRAGMENT                                                                                            \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                            \
    "uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                                 \
    "#ifndef USE_NORMAL_MAPPING\n"                                                                                     \
    "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                             \
    "#endif\n"                                                                                                         \
    "#endif\n"                                                                                                         \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                                  \
    "uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];\n"                                                     \
    "uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];\n"                                             \
    "#endif\n"                                                                                                         \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                                   \
    "uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];\n"                                                       \
    "#ifndef USE_NORMAL_MAPPING\n"                                                                                     \
    "uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];\n"                                                   \
    "#endif\n"                                                                                                         \
    "uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                              \
    "uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                              \
    "uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];\n"                                               \
    "#endif\n"                                                                                                         \
    "uniform vec3 u_AmbientLightSourceColor;\n"                                                                        \
    "uniform vec4 u_color;\n"                                                                                          \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                                      \
    "uniform sampler2D u_normalTex;\n"                                                                                 \
    "#endif\n" TEXT_LIGHT_VARYINGS "vec3 diffuse(vec3 normal, vec3 toLight, vec3 lightColor, float attenuation)\n"     \
    "{\n"                                                                                                              \
    "    return lightColor * (max(dot(normal, toLight), 0.0) * attenuation);\n"                                        \
    "}\n"                                                                                                              \
    "vec3 rangeAttenuationVector(vec3 toLight, float rangeInverse)\n"                                                  \
    "{\n"                                                                                                              \
    "    return toLight * rangeInverse;\n"                                                                             \
    "}\n"                                                                                                              \
    "vec3 safeNormalize(vec3 v)\n"                                                                                     \
    "{\n"                                                                                                              \
    "    float len = length(v);\n"                                                                                     \
    "    return len > 0.0 ? v / len : vec3(0.0);\n"                                                                    \
    "}\n"                                                                                                              \
    "vec3 combinedLight()\n"                                                                                           \
    "{\n"                                                                                                              \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                                      \
    "    vec3 normal = normalize(2.0 * texture2D(u_normalTex, TextureCoordOut).xyz - 1.0);\n"                          \
    "#else\n"                                                                                                          \
    "    vec3 normal = normalize(v_normal);\n"                                                                         \
    "#endif\n"                                                                                                         \
    "    vec3 light = u_AmbientLightSourceColor;\n"                                                                    \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                            \
    "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i)\n"                                                        \
    "    {\n"                                                                                                          \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                                      \
    "        vec3 toLight = safeNormalize(-v_dirLightDirection[i]);\n"                                                 \
    "#else\n"                                                                                                          \
    "        vec3 toLight = safeNormalize(-u_DirLightSourceDirection[i]);\n"                                           \
    "#endif\n"                                                                                                         \
    "        light += diffuse(normal, toLight, u_DirLightSourceColor[i], 1.0);\n"                                      \
    "    }\n"                                                                                                          \
    "#endif\n"                                                                                                         \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                                  \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)\n"                                                              \
    "    {\n"                                                                                                          \
    "        vec3 d = rangeAttenuationVector(v_vertexToPointLightDirection[i], u_PointLightSourceRangeInverse[i]);\n"  \
    "        float attenuation = clamp(1.0 - dot(d, d), 0.0, 1.0);\n"                                                  \
    "        vec3 toLight = safeNormalize(v_vertexToPointLightDirection[i]);\n"                                        \
    "        light += diffuse(normal, toLight, u_PointLightSourceColor[i], attenuation);\n"                            \
    "    }\n"                                                                                                          \
    "#endif\n"                                                                                                         \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                                   \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)\n"                                                               \
    "    {\n"                                                                                                          \
    "        vec3 d = rangeAttenuationVector(v_vertexToSpotLightDirection[i], u_SpotLightSourceRangeInverse[i]);\n"    \
    "        float attenuation = clamp(1.0 - dot(d, d), 0.0, 1.0);\n"                                                  \
    "        vec3 toLight = safeNormalize(v_vertexToSpotLightDirection[i]);\n"                                         \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                                      \
    "        vec3 spotDirection = safeNormalize(v_spotLightDirection[i]);\n"                                           \
    "#else\n"                                                                                                          \
    "        vec3 spotDirection = safeNormalize(u_SpotLightSourceDirection[i]);\n"                                     \
    "#endif\n"                                                                                                         \
    "        float cosAngle = dot(spotDirection, -toLight);\n"                                                         \
    "        float innerCos = u_SpotLightSourceInnerAngleCos[i];\n"                                                    \
    "        float outerCos = u_SpotLightSourceOuterAngleCos[i];\n"                                                    \
    "        attenuation *= innerCos > outerCos ? smoothstep(outerCos, innerCos, cosAngle)\n"                          \
    "                                           : step(outerCos, cosAngle);\n"                                         \
    "        light += diffuse(normal, toLight, u_SpotLightSourceColor[i], attenuation);\n"                             \
    "    }\n"                                                                                                          \
    "#endif\n"                                                                                                         \
    "    return light;\n"                                                                                              \
    "}\n"

// combinedLight starts from the ambient colour and adds each light's colour times max(N·L, 0)
// times its attenuation. For point and spot lights, attenuation is 1 - (distance × rangeInverse)²
// clamped to [0, 1]: with rangeInverse 0.1, a light 5 away gives 0.75 and one 10 or more away
// gives 0. The cone uses smoothstep only when innerCos > outerCos, since GLSL leaves smoothstep
// undefined otherwise: inner 0.9, outer 0.8 and cosAngle 0.85 give 0.5, while equal cosines fall
// back to a hard step. The sum is not clamped, and alpha comes from u_color alone.
const char* const cc3D_ColorNormal_frag = TEXT_LIGHT_FRAGMENT R"(void main()
{
    gl_FragColor = u_color * vec4(combinedLight(), 1.0);
}
)";

// Same lighting, multiplied by the texel at the flipped coordinate. With normal mapping, the
// normal is decoded from u_normalTex as 2c - 1, so a stored (0.5, 0.5, 1) becomes (0, 0, 1),
// pointing straight out of the surface in the same tangent space the vertex stage turned the light
// vectors into.
const char* const cc3D_ColorNormalTex_frag = TEXT_LIGHT_FRAGMENT R"(void main()
{
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color * vec4(combinedLight(), 1.0);
}
)";

// ---- 3D: particles, sky box, terrain --------------------------------------

const char* const cc3D_Particle_vert = R"(attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying mediump vec2 TextureCoordOut;
varying mediump vec4 ColorOut;
void main()
{
    ColorOut = a_color;
)" TEXT_FLIPPED_TEX_COORD R"(    gl_Position = CC_PMatrix * a_position;
}
)";

// The particle vertex stage applies only CC_PMatrix, so particle positions must arrive already in
// eye space; here the texel is tinted by the per-vertex ColorOut and then by u_color.
const char* const cc3D_Particle_tex_frag = R"(uniform vec4 u_color;
varying mediump vec2 TextureCoordOut;
varying mediump vec4 ColorOut;
void main()
{
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * ColorOut * u_color;
}
)";

// Untextured particles: per-vertex colour times u_color, leaving the TextureCoordOut that the
// vertex stage writes unused.
const char* const cc3D_Particle_color_frag = R"(uniform vec4 u_color;
varying mediump vec4 ColorOut;
void main()
{
    gl_FragColor = ColorOut * u_color;
}
)";

// The box is drawn over the whole view at the far plane; the camera's rotation
// only turns the direction the cube map is looked up in.
const char* const cc3D_Skybox_vert = R"(uniform mat4 u_cameraRot;
attribute vec3 a_position;
varying vec3 v_reflect;
void main()
{
    vec4 direction = u_cameraRot * vec4(a_position, 1.0);
    v_reflect = direction.xyz;
    gl_Position = vec4(a_position.xy, 1.0, 1.0);
}
)";

// The vertex stage puts every vertex at z = w = 1, so after the divide the depth is 1 and the box
// lies on the far plane. It also uses a_position.xy directly as clip coordinates, so the mesh
// itself must span -1 to 1. textureCube uses only the direction of v_reflect, so its length after
// the rotation does not matter.
const char* const cc3D_Skybox_frag = R"(uniform samplerCube u_Env;
uniform vec4 u_color;
varying vec3 v_reflect;
void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// Unlike the other 3D stages, the texture coordinate is not flipped, and the normal is passed on
// as given, with no normal matrix applied.
const char* const cc3D_Terrain_vert = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;
void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// When u_has_light_map > 0 the result is multiplied by a light-map texel, otherwise by white.
// lightFactor is the diffuse term against -u_lightDir, so a normal equal to -u_lightDir gives 1
// and one facing away gives 0. With an alpha map, its four channels weight four detail textures,
// each sampled at v_texCoord times its u_detailSize: size 4 turns 0.3 into 1.2, so texture
// wrapping decides the repeat, and a blend of (0.5, 0.5, 0, 0) averages the first two. Without an
// alpha map, only u_texture0 at unscaled coordinates is used. Output alpha is always 1.
const char* const cc3D_Terrain_frag = R"(uniform int u_has_alpha;
uniform int u_has_light_map;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform sampler2D u_lightMap;
uniform float u_detailSize[4];
uniform vec3 u_lightDir;
varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;
void main()
{
    vec4 lightColor = vec4(1.0);
    if (u_has_light_map > 0)
        lightColor = texture2D(u_lightMap, v_texCoord);
    float lightFactor = max(dot(-u_lightDir, normalize(v_normal)), 0.0);
    vec4 color;
    if (u_has_alpha <= 0)
    {
        color = texture2D(u_texture0, v_texCoord);
    }
    else
    {
        vec4 blend = texture2D(u_alphaMap, v_texCoord);
        color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blend.r
              + texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blend.g
              + texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blend.b
              + texture2D(u_texture3, v_texCoord * u_detailSize[3]) * blend.a;
    }
    gl_FragColor = vec4(color.rgb * lightColor.rgb * lightFactor, 1.0);
}
)";

// ---- Camera background, ETC1 with separate alpha, radial gradient ----------

const char* const ccCameraClearVert = R"(uniform float depth;
attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = vec4(a_position.xy, depth, 1.0);
    v_fragmentColor = a_color;
}
)";

// The camera-clear vertex stage writes a_position.xy straight to clip space and gives every vertex
// the depth uniform as z, so one full-view quad can fill the view with a colour at a chosen depth;
// this fragment stage then outputs the interpolated vertex colour.
const char* const ccCameraClearFrag = TEXT_POSITION_COLOR_FRAG;

// The alpha of an ETC1 texture lives in a second ETC1 texture; ETC1 has no
// alpha channel, so the mask is the alpha texture's red channel.
#define TEXT_ETC1_TEXEL                                                                                                \
    "    vec4 texColor = vec4(texture2D(CC_Texture0, v_texCoord).rgb, texture2D(CC_Texture1, v_texCoord).r);\n"        \
    "    texColor.rgb *= texColor.a;\n"

// The first texture supplies rgb and the second texture's red channel supplies alpha; rgb is then
// multiplied by that alpha, so a white texel with mask 0.5 becomes (0.5, 0.5, 0.5, 0.5) before the
// vertex colour is applied.
const char* const ccETC1ASPositionTextureColor_frag = TEXT_COLOR_TEXTURE_VARYINGS R"(void main()
{
)" TEXT_ETC1_TEXEL R"(    gl_FragColor = v_fragmentColor * texColor;
}
)";

// Builds the same premultiplied texel, tints it, then greys it with the shared weights while
// keeping alpha; because rgb was already multiplied by alpha, the grey stays premultiplied as
// well.
const char* const ccETC1ASPositionTextureGray_frag = TEXT_COLOR_TEXTURE_VARYINGS R"(void main()
{
)" TEXT_ETC1_TEXEL R"(    vec4 c = v_fragmentColor * texColor;
    float gray = dot(c.rgb, )" TEXT_GRAY_WEIGHTS R"();
    gl_FragColor = vec4(gray, gray, gray, c.a);
}
)";

// Untransformed positions go to the fragment stage, where the gradient is
// measured from the centre in node space.
const char* const ccPosition_vert = R"(attribute vec4 a_position;
varying vec2 v_position;
void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_position = a_position.xy;
}
)";

// d is the distance from u_center divided by u_radius: up to u_expand the colour is u_startColor,
// from there to 1 it mixes toward u_endColor, and beyond the radius it is transparent black. With
// u_expand 0.2, d 0.6 gives a mix factor of (0.6 - 0.2) / 0.8 = 0.5. When u_expand is 1 or more
// the mix branch is unreachable, so its divisor 1 - u_expand is never 0 or negative there.
// v_position is the untransformed position from ccPosition_vert, so u_center and u_radius must use
// the same units.
const char* const ccShader_LayerRadialGradient_frag = R"(#ifdef GL_FRAGMENT_PRECISION_HIGH
#define POSITION_PRECISION highp
#else
#define POSITION_PRECISION mediump
#endif
uniform vec4 u_startColor;
uniform vec4 u_endColor;
uniform POSITION_PRECISION vec2 u_center;
uniform POSITION_PRECISION float u_radius;
uniform float u_expand;
varying POSITION_PRECISION vec2 v_position;
void main()
{
    float d = distance(v_position, u_center) / u_radius;
    if (d <= u_expand)
        gl_FragColor = u_startColor;
    else if (d <= 1.0)
        gl_FragColor = mix(u_startColor, u_endColor, (d - u_expand) / (1.0 - u_expand));
    else
        gl_FragColor = vec4(0.0);
}
)";

} // namespace tessera
