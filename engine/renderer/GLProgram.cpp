/*
 * Builds a GL shader program from two shader sources, given as text or read from files, and feeds
 * it uniform values. Each stage is compiled with a prelude in front of its source: a precision or
 * caller header, the built-in uniform declarations and the converted defines. The program is then
 * linked with fixed attribute locations, and its active attributes and user uniforms are recorded
 * by name. The create functions run init, link and updateUniforms in that order; every uniform
 * setter then passes through a per-location cache of the last bytes sent, so only changed values
 * reach glUniform*.
 */
#include "renderer/GLProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/math/Mat4.h"
#include "platform/FileUtils.h"
#include "renderer/GLStateCache.h"
#include "renderer/ShaderEnvironment.h"

namespace tessera {

namespace {

// Used as the first prelude piece only when the caller gives no compile-time headers; a non-empty
// header string replaces it entirely.
const char* const kVertexPrecision = "precision highp float;\n precision highp int;\n";
const char* const kFragmentPrecision = "precision mediump float;\n precision mediump int;\n";

// Second piece of every shader's prelude, so shaders can use the CC_ uniforms without declaring
// them; the multiview arrays hold kMultiViewCount matrices each.
const char* const kBuiltinUniformBlock = "uniform mat4 CC_PMatrix;\n"
                                         "uniform mat4 CC_MultiViewPMatrix[4];\n"
                                         "uniform mat4 CC_MVMatrix;\n"
                                         "uniform mat4 CC_MVPMatrix;\n"
                                         "uniform mat4 CC_MultiViewMVPMatrix[4];\n"
                                         "uniform mat3 CC_NormalMatrix;\n"
                                         "uniform vec4 CC_Time;\n"
                                         "uniform vec4 CC_SinTime;\n"
                                         "uniform vec4 CC_CosTime;\n"
                                         "uniform vec4 CC_Random01;\n"
                                         "uniform sampler2D CC_Texture0;\n"
                                         "uniform sampler2D CC_Texture1;\n"
                                         "uniform sampler2D CC_Texture2;\n"
                                         "uniform sampler2D CC_Texture3;\n"
                                         "//CC INCLUDES END\n\n";

// Indexed by the UNIFORM_* constants: updateUniforms looks each name up and stores its location in
// _builtInUniforms at the same index, so the order here must match those constants.
const char* const kBuiltinUniformNames[GLProgram::UNIFORM_MAX] = {
    GLProgram::UNIFORM_NAME_AMBIENT_COLOR,      GLProgram::UNIFORM_NAME_P_MATRIX,
    GLProgram::UNIFORM_NAME_MULTIVIEW_P_MATRIX, GLProgram::UNIFORM_NAME_MV_MATRIX,
    GLProgram::UNIFORM_NAME_MVP_MATRIX,         GLProgram::UNIFORM_NAME_MULTIVIEW_MVP_MATRIX,
    GLProgram::UNIFORM_NAME_NORMAL_MATRIX,      GLProgram::UNIFORM_NAME_TIME,
    GLProgram::UNIFORM_NAME_SIN_TIME,           GLProgram::UNIFORM_NAME_COS_TIME,
    GLProgram::UNIFORM_NAME_RANDOM01,           GLProgram::UNIFORM_NAME_SAMPLER0,
    GLProgram::UNIFORM_NAME_SAMPLER1,           GLProgram::UNIFORM_NAME_SAMPLER2,
    GLProgram::UNIFORM_NAME_SAMPLER3,
};

// Matches the array length declared for CC_MultiViewPMatrix and CC_MultiViewMVPMatrix in the
// prelude; setUniformsForBuiltins always sends this many matrices.
constexpr int kMultiViewCount = 4;

// "A;B 2" -> "\n#define A\n#define B 2\n"; empty pieces are skipped.
std::string convertDefines(const std::string& compileTimeDefines)
{
    std::string result;
    if (compileTimeDefines.empty())
        return result;
    // A trailing ';' is added so the last piece is closed like the others: "A;;B 2" becomes "A;;B
    // 2;", whose pieces are "A", "" (skipped) and "B 2".
    std::string defines = compileTimeDefines;
    if (defines.back() != ';')
        defines.push_back(';');
    size_t start = 0;
    for (size_t end = defines.find(';'); end != std::string::npos; end = defines.find(';', start))
    {
        if (end > start)
        {
            result += "\n#define ";
            result.append(defines, start, end - start);
        }
        start = end + 1;
    }
    // The closing newline keeps the last define off the line of the source piece that follows it
    // in compileShader.
    result += "\n";
    return result;
}

using GetObjectParameter = void (*)(GLuint, GLenum, GLint*);
using GetObjectLog = void (*)(GLuint, GLsizei, GLsizei*, GLchar*);

// Reads the info log of a shader or program through the given getters, so one routine serves both
// kinds. The reported length counts the terminator; `written` is clamped to [0, length] and
// strnlen stops at the first NUL, so a short or over-reported write cannot run past the buffer.
std::string objectLog(GLuint object, GetObjectParameter getParameter, GetObjectLog getLog)
{
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    // A length of 0 means there is no log, which gives an empty string instead of a zero-byte
    // allocation.
    if (length < 1)
        return std::string();
    auto* buffer = static_cast<GLchar*>(ccMalloc(static_cast<size_t>(length)));
    if (!buffer)
        return std::string();
    GLsizei written = 0;
    getLog(object, length, &written, buffer);
    written = std::max<GLsizei>(0, std::min<GLsizei>(written, length));
    std::string result(buffer, strnlen(buffer, static_cast<size_t>(written)));
    ccFree(buffer);
    return result;
}

void shaderParameter(GLuint object, GLenum name, GLint* value) { glGetShaderiv(object, name, value); }
void shaderInfoLog(GLuint object, GLsizei size, GLsizei* length, GLchar* log)
{
    glGetShaderInfoLog(object, size, length, log);
}
void programParameter(GLuint object, GLenum name, GLint* value) { glGetProgramiv(object, name, value); }
void programInfoLog(GLuint object, GLsizei size, GLsizei* length, GLchar* log)
{
    glGetProgramInfoLog(object, size, length, log);
}

// rand() / 2^31 rounds to 1.0f for the largest draws; keep the result below 1.
float random01()
{
    // Dividing by 2^31 maps rand() into [0, 1] only if RAND_MAX is at most 2^31 - 1; the min below
    // then pulls any result that rounded up to 1.0f back to the largest float under 1.
    const float value = static_cast<float>(static_cast<double>(std::rand()) / 2147483648.0);
    return std::min(value, std::nextafter(1.0f, 0.0f));
}

} // namespace

GLProgram::GLProgram() = default;

// Shaders still exist here only if link() never succeeded, because a successful link deletes them.
// The program goes through GL::deleteProgram rather than glDeleteProgram, and the uniform cache's
// allocations are freed last.
GLProgram::~GLProgram()
{
    if (_vertShader)
        glDeleteShader(_vertShader);
    if (_fragShader)
        glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (_program)
        GL::deleteProgram(_program);
    clearHashUniforms();
}

// ---- Creation ------------------------------------------------------------

GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    return createWithByteArrays(vShaderByteArray, fShaderByteArray, EMPTY_DEFINE, EMPTY_DEFINE);
}

GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                           const std::string& compileTimeDefines)
{
    return createWithByteArrays(vShaderByteArray, fShaderByteArray, EMPTY_DEFINE, compileTimeDefines);
}

// The other create overloads funnel into this one with EMPTY_DEFINE for the headers and/or the
// defines.
GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                           const std::string& compileTimeHeaders, const std::string& compileTimeDefines)
{
    // A program that did not link would draw nothing: it is refused like one
    // whose shaders did not compile (link() has logged the driver's log).
    return createWith(new (std::nothrow) GLProgram(), [&](GLProgram* program) {
        // The order matters: init compiles and attaches, link needs the attached shaders, and
        // updateUniforms needs a linked program to look up locations and to bind sampler units.
        if (!program->initWithByteArrays(vShaderByteArray, fShaderByteArray, compileTimeHeaders, compileTimeDefines) ||
            !program->link())
            return false;
        // Fills _builtInUniforms and _flags, which setUniformsForBuiltins reads on every draw.
        program->updateUniforms();
        return true;
    });
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename)
{
    return createWithFilenames(vShaderFilename, fShaderFilename, EMPTY_DEFINE, EMPTY_DEFINE);
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines)
{
    return createWithFilenames(vShaderFilename, fShaderFilename, EMPTY_DEFINE, compileTimeDefines);
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeHeaders, const std::string& compileTimeDefines)
{
    return createWith(new (std::nothrow) GLProgram(), [&](GLProgram* program) {
        if (!program->initWithFilenames(vShaderFilename, fShaderFilename, compileTimeHeaders, compileTimeDefines) ||
            !program->link())
            return false;
        program->updateUniforms();
        return true;
    });
}

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    return initWithByteArrays(vShaderByteArray, fShaderByteArray, EMPTY_DEFINE, EMPTY_DEFINE);
}

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                   const std::string& compileTimeDefines)
{
    return initWithByteArrays(vShaderByteArray, fShaderByteArray, EMPTY_DEFINE, compileTimeDefines);
}

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                   const std::string& compileTimeHeaders, const std::string& compileTimeDefines)
{
    // The program object is created before any compile, so a compile failure below returns false
    // with _program already set; the destructor deletes it.
    _program = glCreateProgram();

    const std::string convertedDefines = convertDefines(compileTimeDefines);

    // Cleared first, so a stage whose source pointer is null stays at 0 and is neither attached
    // nor deleted.
    _vertShader = _fragShader = 0;

    // A null source skips that stage without failing; only a stage that is given and fails to
    // compile makes init fail.
    if (vShaderByteArray &&
        !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray, compileTimeHeaders, convertedDefines))
    {
        tessera::log("tessera: ERROR: Failed to compile vertex shader");
        return false;
    }
    if (fShaderByteArray &&
        !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray, compileTimeHeaders, convertedDefines))
    {
        tessera::log("tessera: ERROR: Failed to compile fragment shader");
        return false;
    }

    if (_vertShader)
        glAttachShader(_program, _vertShader);
    if (_fragShader)
        glAttachShader(_program, _fragShader);

    // Uniform locations belong to the program, so any values cached for an earlier program are
    // dropped before new ones are recorded.
    clearHashUniforms();
    return true;
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename)
{
    return initWithFilenames(vShaderFilename, fShaderFilename, EMPTY_DEFINE, EMPTY_DEFINE);
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                  const std::string& compileTimeDefines)
{
    return initWithFilenames(vShaderFilename, fShaderFilename, EMPTY_DEFINE, compileTimeDefines);
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                  const std::string& compileTimeHeaders, const std::string& compileTimeDefines)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    // Both strings are passed to initWithByteArrays as non-null pointers, so this path always
    // compiles both stages, even when a file yields empty text.
    const std::string vertexSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(vShaderFilename));
    const std::string fragmentSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(fShaderFilename));
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str(), compileTimeHeaders, compileTimeDefines);
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source, const std::string& compileTimeHeaders,
                              const std::string& convertedDefines)
{
    if (!source)
        return false;

    // The first piece is the caller's headers when given, otherwise the precision line of the
    // stage: highp for vertex, mediump for fragment.
    const GLchar* firstText = compileTimeHeaders.empty()
                                  ? (type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision)
                                  : compileTimeHeaders.c_str();
    // GL joins the four pieces in this order into one source; the user source comes last so it can
    // use the built-in uniforms and defines declared before it.
    const GLchar* sources[] = {firstText, kBuiltinUniformBlock, convertedDefines.c_str(), source};

    *shader = glCreateShader(type);
    // A null length array makes GL read each piece up to its terminating NUL.
    glShaderSource(*shader, 4, sources, nullptr);
    glCompileShader(*shader);

    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (!status)
    {
        GLint length = 0;
        // On failure the joined source is fetched back and logged whole, so reported error
        // positions can be matched against the text GL actually compiled, prelude included.
        glGetShaderiv(*shader, GL_SHADER_SOURCE_LENGTH, &length);
        // One extra byte is allocated so the buffer is terminated even when the length is 0 or GL
        // writes nothing.
        auto* combined = static_cast<GLchar*>(ccMalloc(static_cast<size_t>(std::max(length, 0)) + 1));
        if (combined)
        {
            combined[0] = '\0';
            if (length > 0)
                glGetShaderSource(*shader, length, nullptr, combined);
            combined[std::max(length, 0)] = '\0';
            tessera::log("tessera: ERROR: Failed to compile shader:\n%s", combined);
        }
        // Reads the log of *shader, because `shader` always points at _vertShader or _fragShader
        // when initWithByteArrays calls this.
        tessera::log("tessera: %s", (type == GL_VERTEX_SHADER ? getVertexShaderLog() : getFragmentShaderLog()).c_str());
        ccFree(combined);
        return false;
    }
    return status == GL_TRUE;
}

// ---- Linking -------------------------------------------------------------

void GLProgram::bindPredefinedVertexAttribs()
{
    // Binding names to the VERTEX_ATTRIB_* slots lets every program share the same attribute
    // layout; a name the shader does not declare is ignored by GL.
    static const struct
    {
        const char* name;
        GLuint location;
    } attributeLocations[] = {
        {ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},     {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
        {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD},   {ATTRIBUTE_NAME_TEX_COORD1, VERTEX_ATTRIB_TEX_COORD1},
        {ATTRIBUTE_NAME_TEX_COORD2, VERTEX_ATTRIB_TEX_COORD2}, {ATTRIBUTE_NAME_TEX_COORD3, VERTEX_ATTRIB_TEX_COORD3},
        {ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL},
    };
    for (const auto& attribute : attributeLocations)
        glBindAttribLocation(_program, attribute.location, attribute.name);
}

bool GLProgram::link()
{
    // Attribute bindings take effect only at link time, so they must be set before glLinkProgram.
    bindPredefinedVertexAttribs();

    glLinkProgram(_program);
    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    if (status == GL_FALSE)
    {
        tessera::log("tessera: ERROR: Failed to link program: %i", _program);
        tessera::log("tessera: %s", getProgramLog().c_str());
        // On failure the program is deleted and _program is zeroed, so the destructor does not
        // delete it again; the shaders are left for the destructor.
        GL::deleteProgram(_program);
        _program = 0;
        return false;
    }

    // Both parses read the active lists of the linked program, so they must come after a
    // successful link.
    parseVertexAttribs();
    parseUniforms();

    // Once linked, the program no longer needs the shader objects; deleting them here leaves the
    // destructor nothing to delete for them.
    if (_vertShader)
        glDeleteShader(_vertShader);
    if (_fragShader)
        glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    return true;
}

void GLProgram::parseVertexAttribs()
{
    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    // No active attribute is treated as an error and the link log is printed; _vertexAttribs then
    // stays empty.
    if (activeAttributes < 1)
    {
        GLchar errorLog[1024] = {};
        glGetProgramInfoLog(_program, sizeof(errorLog), nullptr, errorLog);
        tessera::log("Error linking shader program: '%s'\n", errorLog);
        return;
    }

    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (maxLength < 1)
        return;
    // One byte beyond GL's maximum name length keeps the buffer terminated; strnlen below bounds
    // each name at maxLength.
    std::string nameBuffer(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < activeAttributes; ++i)
    {
        VertexAttrib attribute{};
        GLsizei length = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), maxLength, &length, &attribute.size, &attribute.type,
                          &nameBuffer[0]);
        attribute.name.assign(nameBuffer.c_str(), strnlen(nameBuffer.c_str(), static_cast<size_t>(maxLength)));
        // The location is queried again by name, not taken from the loop index, because the active
        // index and the bound location can differ.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, attribute.name.c_str()));
        // Keyed by name: a repeated name replaces the earlier entry.
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::parseUniforms()
{
    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms < 1)
    {
        GLchar errorLog[1024] = {};
        glGetProgramInfoLog(_program, sizeof(errorLog), nullptr, errorLog);
        tessera::log("Error linking shader program: '%s'\n", errorLog);
        return;
    }

    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength < 1)
        return;
    // Same buffer sizing as in parseVertexAttribs: maxLength plus a terminator, names cut at
    // maxLength by strnlen.
    std::string nameBuffer(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < activeUniforms; ++i)
    {
        Uniform uniform{};
        GLsizei length = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), maxLength, &length, &uniform.size, &uniform.type,
                           &nameBuffer[0]);
        uniform.name.assign(nameBuffer.c_str(), strnlen(nameBuffer.c_str(), static_cast<size_t>(maxLength)));

        // Built-in CC_ uniforms are left out of _userUniforms; updateUniforms tracks them by index
        // in _builtInUniforms instead.
        if (uniform.name.compare(0, 3, "CC_") == 0)
            continue;

        // An array is reported by its first element ("name[0]"): keep the bare name.
        if (maxLength > 3)
        {
            // Everything from the last '[' on is cut, so "weights[0]" is stored and looked up as
            // "weights".
            const size_t bracket = uniform.name.rfind('[');
            if (bracket != std::string::npos)
                uniform.name.resize(bracket);
        }

        uniform.location = glGetUniformLocation(_program, uniform.name.c_str());
        // Any GL error left after the lookup is logged with the uniform's name and cleared by the
        // glGetError call itself.
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
            tessera::log("error: 0x%x  uniformName: %s", static_cast<unsigned>(error), uniform.name.c_str());
        _userUniforms[uniform.name] = uniform;
    }
}

void GLProgram::updateUniforms()
{
    // A location of -1 means the linked program does not use that built-in; the flags below record
    // which ones it does use.
    for (int i = 0; i < UNIFORM_MAX; ++i)
        _builtInUniforms[i] = glGetUniformLocation(_program, kBuiltinUniformNames[i]);

    _flags = 0;
    if (_builtInUniforms[UNIFORM_P_MATRIX] != -1)
        _flags |= FLAG_USES_P;
    if (_builtInUniforms[UNIFORM_MULTIVIEW_P_MATRIX] != -1)
        _flags |= FLAG_USES_MULTIVIEW_P;
    if (_builtInUniforms[UNIFORM_MV_MATRIX] != -1)
        _flags |= FLAG_USES_MV;
    if (_builtInUniforms[UNIFORM_MVP_MATRIX] != -1)
        _flags |= FLAG_USES_MVP;
    if (_builtInUniforms[UNIFORM_MULTIVIEW_MVP_MATRIX] != -1)
        _flags |= FLAG_USES_MULTIVIEW_MVP;
    if (_builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1)
        _flags |= FLAG_USES_NORMAL;
    // One flag covers the three time uniforms, since setUniformsForBuiltins computes all three
    // from the same time value.
    if (_builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
        _builtInUniforms[UNIFORM_COS_TIME] != -1)
        _flags |= FLAG_USES_TIME;
    if (_builtInUniforms[UNIFORM_RANDOM01] != -1)
        _flags |= FLAG_USES_RANDOM;

    // glUniform* affects the program in use, so the program must be current before the sampler
    // units are set.
    use();
    // Binds CC_Texture0 to unit 0 through CC_Texture3 to unit 3; the values pass through the
    // cache, so later sets of the same unit are skipped.
    for (int unit = 0; unit < 4; ++unit)
    {
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1)
            setUniformLocationWith1i(location, unit);
    }

    // Looking up absent names may leave an error behind; it is not the caller's.
    glGetError();
}

void GLProgram::use() { GL::useProgram(_program); }

// ---- Queries -------------------------------------------------------------

Uniform* GLProgram::getUniform(const std::string& name)
{
    // Null when the name is not an active user uniform; array uniforms are found by their bare
    // name, as stored by parseUniforms.
    auto it = _userUniforms.find(name);
    return it != _userUniforms.end() ? &it->second : nullptr;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name)
{
    auto it = _vertexAttribs.find(name);
    return it != _vertexAttribs.end() ? &it->second : nullptr;
}

// GL applies this binding only at the program's next link.
void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const
{
    glBindAttribLocation(_program, index, attributeName.c_str());
}

GLint GLProgram::getAttribLocation(const std::string& attributeName) const
{
    return glGetAttribLocation(_program, attributeName.c_str());
}

GLint GLProgram::getUniformLocation(const std::string& attributeName) const
{
    return glGetUniformLocation(_program, attributeName.c_str());
}

std::string GLProgram::getVertexShaderLog() const { return objectLog(_vertShader, shaderParameter, shaderInfoLog); }

std::string GLProgram::getFragmentShaderLog() const { return objectLog(_fragShader, shaderParameter, shaderInfoLog); }

std::string GLProgram::getProgramLog() const { return objectLog(_program, programParameter, programInfoLog); }

std::string GLProgram::getDescription() const
{
    char buffer[128];
    // The object's address is printed in hex beside the three GL handles; snprintf cuts the text
    // to the 128-byte buffer.
    std::snprintf(buffer, sizeof(buffer), "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return buffer;
}

// Forgets all handles without deleting any GL object, so the destructor afterwards deletes nothing
// but the uniform cache.
void GLProgram::reset()
{
    _vertShader = _fragShader = 0;
    // Built-in locations are set to 0, not -1; _flags is left as it was.
    std::fill(std::begin(_builtInUniforms), std::end(_builtInUniforms), 0);
    _program = 0;
    clearHashUniforms();
}

// ---- Uniform value cache -------------------------------------------------

void GLProgram::clearHashUniforms()
{
    // Each table slot may own a heap copy of a large value; those are freed before the table
    // itself.
    for (GLint i = 0; i < _uniformTableSize; ++i)
        ccFree(_uniformTable[i].heap);
    ccFree(_uniformTable);
    _uniformTable = nullptr;
    _uniformTableSize = 0;
    // Values of locations beyond the table live in this map, each with its own allocation.
    for (auto& entry : _hashForUniforms)
        ccFree(entry.second.first);
    _hashForUniforms.clear();
}

namespace {

// Copies n bytes (a multiple of 16) over the stored copy when they differ from it
// and tells whether they did; 16 bytes at a time, without branches until the end.
template <unsigned int N> __attribute__((always_inline)) inline bool exchangeWords(void* stored, const void* data)
{
    // N must be a multiple of 16: the bytes are compared as N/16 blocks of 128 bits, and the new
    // data stays in `x` so it can be copied over the stored bytes without reading it again.
    typedef uint64_t Block __attribute__((vector_size(16)));
    Block x[N / 16];
    Block difference = {0, 0};
#pragma GCC unroll 4
    for (unsigned int i = 0; i < N / 16; ++i)
    {
        Block y;
        __builtin_memcpy(&x[i], static_cast<const char*>(data) + 16 * i, 16);
        __builtin_memcpy(&y, static_cast<const char*>(stored) + 16 * i, 16);
        difference |= x[i] ^ y;
    }
    // Any set bit in either half of the OR of all XORs means at least one byte differs.
    if ((difference[0] | difference[1]) == 0)
        return false;
    __builtin_memcpy(stored, x, N);
    return true;
}

// Stores the first n bytes of data over the stored copy when they differ; true
// when they did. The sizes the setters send most are spelled out to run inline.
__attribute__((always_inline)) inline bool exchangeBytes(void* stored, const void* data, unsigned int n)
{
    // 16 bytes is one vec4 or ivec4 and 64 is one 4x4 float matrix; a 12-byte vec3 or a 36-byte
    // mat3 take the memcmp path.
    switch (n)
    {
    case 16:
        return exchangeWords<16>(stored, data);
    case 64:
        return exchangeWords<64>(stored, data);
    default:
        // A zero-byte value always compares equal, so it is reported unchanged and not sent.
        if (n == 0 || std::memcmp(stored, data, n) == 0)
            return false;
        std::memcpy(stored, data, n);
        return true;
    }
}

// The uncommon steps for a location of the map: the first value sent to it, and a
// value larger than its copy (sent without comparing). True: send it.
bool storeNewValue(void*& stored, unsigned int& storedBytes, const void* data, unsigned int bytes)
{
    // At least one byte is allocated so that a zero-byte value still leaves a non-null copy.
    // Example: the first 0-byte set allocates 1 byte with storedBytes 0 and is sent; the next
    // 0-byte set finds a copy with 0 >= 0 and is skipped.
    void* copy = ccRealloc(stored, bytes ? bytes : 1);
    // Without memory for a copy the old one stays and the value is simply sent.
    if (!copy)
        return true;
    if (bytes)
        std::memcpy(copy, data, bytes);
    stored = copy;
    storedBytes = bytes;
    return true;
}

} // namespace

// Growth at least doubles the table, reaches the requested location, and stops at
// kUniformTableLocations. Example: size 0 and location 5 give max(6, 0) = 6 slots; location 7
// later gives max(8, 12) = 12.
bool GLProgram::growUniformTable(GLint location)
{
    const GLint size = std::min(kUniformTableLocations, std::max(location + 1, _uniformTableSize * 2));
    auto* table = static_cast<CachedUniform*>(ccRealloc(_uniformTable, sizeof(CachedUniform) * size_t(size)));
    if (!table)
        return false;
    // Only the new slots are zeroed; a zeroed slot reads as unused with no heap copy.
    std::memset(static_cast<void*>(table + _uniformTableSize), 0,
                sizeof(CachedUniform) * size_t(size - _uniformTableSize));
    _uniformTable = table;
    _uniformTableSize = size;
    return true;
}

// Returns true when the caller must send the value to GL, false when the location is negative or
// the bytes equal the cached copy. Locations below kUniformTableLocations live in a growable
// array; larger ones use the _hashForUniforms map.
__attribute__((always_inline)) inline bool GLProgram::updateUniformLocationInline(GLint location, const GLvoid* data,
                                                                                  unsigned int bytes)
{
    if (location < 0)
        return false;
    if (__builtin_expect(location >= _uniformTableSize, 0))
    {
        if (location >= kUniformTableLocations)
        {
            auto it = _hashForUniforms.find(location);
            // A stored copy at least as large as the new value is compared over the new value's
            // bytes only; a smaller or missing copy is replaced without comparing.
            if (it != _hashForUniforms.end() && it->second.first && it->second.second >= bytes)
                return exchangeBytes(it->second.first, data, bytes);
            auto& stored = _hashForUniforms[location];
            return storeNewValue(stored.first, stored.second, data, bytes);
        }
        // Without room for the table the value is simply sent.
        if (!growUniformTable(location))
            return true;
    }
    CachedUniform& slot = _uniformTable[location];
    // Expected case: the location was set before with a value at least this large. Comparing
    // against the heap copy when one exists keeps a value that once outgrew the inline buffer out
    // of `local`.
    if (__builtin_expect(slot.used && slot.bytes >= bytes, 1))
        return exchangeBytes(slot.heap ? slot.heap : slot.local, data, bytes);
    // The first value for the location, or a larger one than its copy: kept
    // without comparing.
    if (bytes <= sizeof(slot.local) && !slot.heap)
    {
        if (bytes)
            std::memcpy(slot.local, data, bytes);
    }
    else
    {
        // Used when the value does not fit `local` or a heap copy already exists; if realloc
        // fails, the old copy and byte count stay and the value is still sent.
        void* copy = ccRealloc(slot.heap, bytes);
        if (!copy)
            return true;
        std::memcpy(copy, data, bytes);
        slot.heap = copy;
    }
    // Recording `bytes` here lets a later, smaller value at this location be compared over its own
    // length only.
    slot.used = true;
    slot.bytes = bytes;
    return true;
}

bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes)
{
    return updateUniformLocationInline(location, data, bytes);
}

// Every setter follows the same pattern: the cache decides, and glUniform* runs only on a changed,
// first or uncached value.
void GLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    if (updateUniformLocationInline(location, &i1, sizeof(i1)))
        glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays)
{
    // The byte count is components times count: one ivec2 is 8 bytes, three are 24, both compared
    // by memcmp.
    if (updateUniformLocationInline(location, ints, sizeof(GLint) * 2 * numberOfArrays))
        glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocationInline(location, ints, sizeof(GLint) * 3 * numberOfArrays))
        glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocationInline(location, ints, sizeof(GLint) * 4 * numberOfArrays))
        glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

// 4 bytes, so always the memcmp path; the same float sent again reaches GL only once.
void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (updateUniformLocationInline(location, &f1, sizeof(f1)))
        glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2)
{
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocationInline(location, floats, sizeof(floats)))
        glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3)
{
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocationInline(location, floats, sizeof(floats)))
        glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocationInline(location, floats, sizeof(floats)))
        glUniform4f(location, f1, f2, f3, f4);
}

// With numberOfArrays of 4 this is 16 bytes and takes the block compare used for a vec4.
void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocationInline(location, floats, sizeof(GLfloat) * numberOfArrays))
        glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocationInline(location, floats, sizeof(GLfloat) * 2 * numberOfArrays))
        glUniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocationInline(location, floats, sizeof(GLfloat) * 3 * numberOfArrays))
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocationInline(location, floats, sizeof(GLfloat) * 4 * numberOfArrays))
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

// Sized as 4 floats per 2x2 matrix; transpose is always GL_FALSE, so the matrices are taken in
// column-major order.
void GLProgram::setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices)
{
    if (updateUniformLocationInline(location, matrixArray, sizeof(GLfloat) * 4 * numberOfMatrices))
        glUniformMatrix2fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices)
{
    if (updateUniformLocationInline(location, matrixArray, sizeof(GLfloat) * 9 * numberOfMatrices))
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices)
{
    // A single matrix is 64 bytes and takes the unrolled compare; two or more fall back to memcmp.
    if (updateUniformLocationInline(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices))
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

// ---- Built-in uniforms ---------------------------------------------------

void GLProgram::setUniformsForBuiltins()
{
    // Uses the environment's current model-view matrix; the overload below takes an explicit one.
    setUniformsForBuiltins(ShaderEnvironment::getInstance()->getModelViewMatrix());
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelView)
{
    const ShaderEnvironment* environment = ShaderEnvironment::getInstance();
    // Projection 0 serves CC_PMatrix and CC_MVPMatrix; the multiview built-ins read further
    // projections by index.
    const Mat4& projection = environment->getProjectionMatrix(0);
    // Called for every draw: the matrices go through the cache inline.
    auto sendMatrices = [this](GLint location, const GLfloat* matrices, unsigned int count)
        __attribute__((always_inline))
    {
        if (updateUniformLocationInline(location, matrices, sizeof(GLfloat) * 16 * count))
            glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
    };

    if (_flags & FLAG_USES_P)
        sendMatrices(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);

    if (_flags & FLAG_USES_MULTIVIEW_P)
    {
        // At most kMultiViewCount projections are copied, but kMultiViewCount matrices are always
        // sent, filling the whole declared array.
        const size_t views = std::min<size_t>(kMultiViewCount, environment->getProjectionMatrixCount());
        Mat4 matrices[kMultiViewCount];
        for (size_t i = 0; i < views; ++i)
            matrices[i] = environment->getProjectionMatrix(i);
        sendMatrices(_builtInUniforms[UNIFORM_MULTIVIEW_P_MATRIX], matrices[0].m, kMultiViewCount);
    }

    if (_flags & FLAG_USES_MV)
        sendMatrices(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);

    if (_flags & FLAG_USES_MVP)
    {
        // Projection times model-view, so a vertex is moved by the model-view first.
        const Mat4 mvp = projection * modelView;
        sendMatrices(_builtInUniforms[UNIFORM_MVP_MATRIX], mvp.m, 1);
    }

    if (_flags & FLAG_USES_MULTIVIEW_MVP)
    {
        const size_t views = std::min<size_t>(kMultiViewCount, environment->getProjectionMatrixCount());
        Mat4 matrices[kMultiViewCount];
        for (size_t i = 0; i < views; ++i)
            matrices[i] = environment->getProjectionMatrix(i) * modelView;
        sendMatrices(_builtInUniforms[UNIFORM_MULTIVIEW_MVP_MATRIX], matrices[0].m, kMultiViewCount);
    }

    if (_flags & FLAG_USES_NORMAL)
    {
        Mat4 inverseTransposed = modelView;
        // Zeroing the translation column before inverting leaves only the linear part, which is
        // all a normal matrix needs.
        inverseTransposed.m[12] = inverseTransposed.m[13] = inverseTransposed.m[14] = 0.0f;
        inverseTransposed.inverse();
        inverseTransposed.transpose();
        const GLfloat* m = inverseTransposed.m;
        // Takes the upper-left 3x3 of the column-major 4x4: elements 0-2, 4-6 and 8-10 are its
        // first three columns without their fourth row.
        const GLfloat normalMatrix[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normalMatrix, 1);
    }

    if (_flags & FLAG_USES_TIME)
    {
        // Time in seconds is interval times frames drawn: at an interval of 1/60 and 120 frames,
        // time is 2.
        const float time = environment->getAnimationInterval() * static_cast<float>(environment->getTotalFrames());
        // With time 2 this sends CC_Time (0.2, 2, 4, 8), CC_SinTime (0.25, 0.5, 1, sin 2) and
        // CC_CosTime (0.25, 0.5, 1, cos 2); the first three SinTime and CosTime components are
        // scaled time, not sines or cosines.
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2.0f, time * 4.0f);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::cos(time));
    }

    // Four new draws per call make this value differ almost every time, so the cache seldom skips
    // its upload.
    if (_flags & FLAG_USES_RANDOM)
    {
        // Drawn one by one so that the components come in order.
        const float r0 = random01();
        const float r1 = random01();
        const float r2 = random01();
        const float r3 = random01();
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], r0, r1, r2, r3);
    }
}

} // namespace tessera
