#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/Ref.h"
#include "platform/GLHeaders.h"

namespace tessera {

class Mat4;

// An active vertex attribute of a linked program.
struct VertexAttrib
{
    GLuint index;
    GLint size;
    GLenum type;
    std::string name;
};

// An active user uniform of a linked program (array uniforms under their bare name).
struct Uniform
{
    GLint location;
    GLint size;
    GLenum type;
    std::string name;
};

// One GL ES 2 program: compiled from source text with a precision line (or the
// caller's header), the built-in uniform block and optional #define lines put in
// front of each shader; the fixed attribute locations are bound before every
// link. Built-in uniforms are set from the shader environment before each draw,
// and every uniform value sent is remembered per location so that resending an
// equal value costs a comparison instead of a GL call. Main (GL) thread only.
class GLProgram : public Ref
{
public:
    enum
    {
        VERTEX_ATTRIB_POSITION,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_MAX,
        VERTEX_ATTRIB_TEX_COORDS = VERTEX_ATTRIB_TEX_COORD,
    };

    // Indices of the built-in uniform locations.
    enum
    {
        UNIFORM_AMBIENT_COLOR,
        UNIFORM_P_MATRIX,
        UNIFORM_MULTIVIEW_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_MULTIVIEW_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Keys of the built-in programs in the program cache.
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
        "ShaderPositionTextureColorAlphaTest_NoMV";
    static constexpr const char* SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
    static constexpr const char* SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
    static constexpr const char* SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
    static constexpr const char* SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
    static constexpr const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
    static constexpr const char* SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
    static constexpr const char* SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
    static constexpr const char* SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
    static constexpr const char* SHADER_3D_POSITION = "Shader3DPosition";
    static constexpr const char* SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
    static constexpr const char* SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
    static constexpr const char* SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
    static constexpr const char* SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE = "Shader3DPositionBumpedNormalTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE =
        "Shader3DSkinPositionBumpedNormalTexture";
    static constexpr const char* SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
    static constexpr const char* SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
    static constexpr const char* SHADER_3D_SKYBOX = "Shader3DSkybox";
    static constexpr const char* SHADER_3D_TERRAIN = "Shader3DTerrain";
    static constexpr const char* SHADER_CAMERA_CLEAR = "ShaderCameraClear";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR = "#ShaderETC1ASPositionTextureColor";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP =
        "#ShaderETC1ASPositionTextureColor_noMVP";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY = "#ShaderETC1ASPositionTextureGray";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP =
        "#ShaderETC1ASPositionTextureGray_noMVP";
    static constexpr const char* SHADER_LAYER_RADIAL_GRADIENT = "ShaderLayerRadialGradient";

    // Built-in uniform names, in the order of the UNIFORM_ indices.
    static constexpr const char* UNIFORM_NAME_AMBIENT_COLOR = "CC_AmbientColor";
    static constexpr const char* UNIFORM_NAME_P_MATRIX = "CC_PMatrix";
    static constexpr const char* UNIFORM_NAME_MULTIVIEW_P_MATRIX = "CC_MultiViewPMatrix";
    static constexpr const char* UNIFORM_NAME_MV_MATRIX = "CC_MVMatrix";
    static constexpr const char* UNIFORM_NAME_MVP_MATRIX = "CC_MVPMatrix";
    static constexpr const char* UNIFORM_NAME_MULTIVIEW_MVP_MATRIX = "CC_MultiViewMVPMatrix";
    static constexpr const char* UNIFORM_NAME_NORMAL_MATRIX = "CC_NormalMatrix";
    static constexpr const char* UNIFORM_NAME_TIME = "CC_Time";
    static constexpr const char* UNIFORM_NAME_SIN_TIME = "CC_SinTime";
    static constexpr const char* UNIFORM_NAME_COS_TIME = "CC_CosTime";
    static constexpr const char* UNIFORM_NAME_RANDOM01 = "CC_Random01";
    static constexpr const char* UNIFORM_NAME_SAMPLER0 = "CC_Texture0";
    static constexpr const char* UNIFORM_NAME_SAMPLER1 = "CC_Texture1";
    static constexpr const char* UNIFORM_NAME_SAMPLER2 = "CC_Texture2";
    static constexpr const char* UNIFORM_NAME_SAMPLER3 = "CC_Texture3";
    // Declared by the alpha-test programs; not a built-in.
    static constexpr const char* UNIFORM_NAME_ALPHA_TEST_VALUE = "CC_alpha_value";

    // Attributes bound to the fixed locations of the VERTEX_ATTRIB_ enumeration.
    static constexpr const char* ATTRIBUTE_NAME_POSITION = "a_position";
    static constexpr const char* ATTRIBUTE_NAME_COLOR = "a_color";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
    static constexpr const char* ATTRIBUTE_NAME_NORMAL = "a_normal";
    // Attributes the linker places.
    static constexpr const char* ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
    static constexpr const char* ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";
    static constexpr const char* ATTRIBUTE_NAME_TANGENT = "a_tangent";
    static constexpr const char* ATTRIBUTE_NAME_BINORMAL = "a_binormal";

    static constexpr const char* EMPTY_DEFINE = "";

    GLProgram();
    ~GLProgram() override;
    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

    // Compile, link and look up the built-ins; null when a shader does not
    // compile or the program does not link (the driver's log is logged).
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                           const std::string& compileTimeDefines);
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                           const std::string& compileTimeHeaders,
                                           const std::string& compileTimeDefines);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeHeaders, const std::string& compileTimeDefines);

    // Creates the program object and compiles and attaches the shaders; a null
    // source leaves that shader out. Defines are pieces separated by ';'.
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                            const std::string& compileTimeDefines);
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                            const std::string& compileTimeHeaders, const std::string& compileTimeDefines);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                           const std::string& compileTimeDefines);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                           const std::string& compileTimeHeaders, const std::string& compileTimeDefines);

    // The recorded record of an active user uniform or attribute, or null.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);

    // Takes effect at the next link.
    void bindAttribLocation(const std::string& attributeName, GLuint index) const;
    // Asked of GL directly.
    GLint getAttribLocation(const std::string& attributeName) const;
    GLint getUniformLocation(const std::string& attributeName) const;

    // Binds the fixed attribute locations and links; on success records the
    // active attributes and user uniforms and deletes the shaders.
    bool link();
    void use();
    // Looks up the built-in uniforms and points the samplers at units 0 to 3.
    void updateUniforms();
    void bindPredefinedVertexAttribs();

    // Uniform setters: each sends its GL call only when the bytes differ from
    // the last ones sent to that location; negative locations are ignored.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);

    // Sets the built-in uniforms the program declares, for the environment's
    // current model-view matrix or the given one. The program must be in use.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    std::string getVertexShaderLog() const;
    std::string getFragmentShaderLog() const;
    std::string getProgramLog() const;

    // Forgets the GL names, the built-in locations and the uniform value cache
    // (the GL program is abandoned, not deleted) so that the object can be
    // initialised and linked again in place, e.g. in a new GL context.
    void reset();

    GLuint getProgram() const { return _program; }
    // Location of built-in uniform `index` (UNIFORM_ enumeration); -1 when the
    // program lacks it.
    GLint getBuiltInUniformLocation(int index) const
    {
        return index >= 0 && index < UNIFORM_MAX ? _builtInUniforms[index] : -1;
    }

    virtual std::string getDescription() const;

protected:
    friend class GLProgramState;

    // Built-in flag bits.
    enum : uint8_t
    {
        FLAG_USES_TIME = 1 << 0,
        FLAG_USES_NORMAL = 1 << 1,
        FLAG_USES_MVP = 1 << 2,
        FLAG_USES_MULTIVIEW_MVP = 1 << 3,
        FLAG_USES_MV = 1 << 4,
        FLAG_USES_P = 1 << 5,
        FLAG_USES_MULTIVIEW_P = 1 << 6,
        FLAG_USES_RANDOM = 1 << 7,
    };

    // False when the bytes equal the ones last sent to the location (or the
    // location is negative); otherwise remembers them and returns true.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);
    // The same, for the setters of this file to inline.
    inline bool updateUniformLocationInline(GLint location, const GLvoid* data, unsigned int bytes);
    bool growUniformTable(GLint location);
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source, const std::string& compileTimeHeaders,
                       const std::string& convertedDefines);
    void parseVertexAttribs();
    void parseUniforms();
    void clearHashUniforms();

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX] = {};
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    // The uniform value cache: per location the copy of the last value sent and
    // its size. Locations are small dense numbers, so most live in a table indexed
    // by location (taken from the engine allocator), each with room for a value of
    // up to a 4x4 matrix in place, so that checking one costs no lookup and no
    // pointer chase; larger values get their own copy. The map keeps any other
    // location.
    struct CachedUniform
    {
        unsigned int bytes;
        bool used;
        void* heap;
        alignas(16) unsigned char local[64];
    };
    static constexpr GLint kUniformTableLocations = 4096;
    CachedUniform* _uniformTable = nullptr;
    GLint _uniformTableSize = 0;
    std::unordered_map<GLint, std::pair<void*, unsigned int>> _hashForUniforms;
    uint8_t _flags = 0;
};

} // namespace tessera
