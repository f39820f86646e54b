/*
 * Keeps, for one GL program, the values its user uniforms and vertex attributes are fed, and sends
 * them before a draw. UniformValue and VertexAttribValue each hold a tagged union of plain
 * numbers, a caller-owned pointer, a texture, or a heap copy of a callback; copying duplicates
 * callbacks and retains textures, so every copy owns what it holds. GLProgramState builds these
 * values from the program's records in init: uniform values keyed by location with a
 * name-to-location index, and attribute values keyed by name. Getters and apply calls first run
 * updateUniformsAndAttributes, which, only while the dirty flag is set, points the values at the
 * current program's records and rebuilds the enabled-attribute bitmask. Automatic bindings are
 * handed to resolvers that register themselves in a process-wide list.
 */
#include "renderer/GLProgramState.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/Log.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"

namespace tessera {

namespace {

// Constructed on first registration, so that it outlives every resolver.
std::vector<GLProgramState::AutoBindingResolver*>& autoBindingResolvers()
{
    // Holds raw pointers only; a resolver adds itself in its constructor and removes itself in its
    // destructor, and applyAutoBinding asks them in registration order.
    static std::vector<GLProgramState::AutoBindingResolver*> resolvers;
    return resolvers;
}

} // namespace

// ---- UniformValue --------------------------------------------------------

UniformValue::UniformValue() { std::memset(&_value, 0, sizeof(_value)); }

// The union is zeroed and the type stays VALUE, so a value that is never set applies zeros: an
// unset float sends 0 and an unset matrix sends sixteen zeros.
UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram) : _uniform(uniform), _glprogram(glprogram)
{
    std::memset(&_value, 0, sizeof(_value));
}

// The union is zeroed and the flags keep their defaults (VALUE, no texture), so copyFrom starts
// from a value that owns nothing and needs no release.
UniformValue::UniformValue(const UniformValue& other)
{
    std::memset(&_value, 0, sizeof(_value));
    copyFrom(other);
}

// Without the self check, releaseOwned would delete the callback or drop the texture reference
// that copyFrom is about to read from the same object.
UniformValue& UniformValue::operator=(const UniformValue& other)
{
    if (this != &other)
    {
        releaseOwned();
        copyFrom(other);
    }
    return *this;
}

UniformValue::~UniformValue() { releaseOwned(); }

// Only a callback or a retained texture is owned; plain numbers and caller pointers need no
// release. The type is reset to VALUE after a callback so the dangling pointer is never read as a
// callback again.
void UniformValue::releaseOwned()
{
    if (_type == Type::CALLBACK_FN)
    {
        delete _value.callback;
        _value.callback = nullptr;
        _type = Type::VALUE;
    }
    else if (_holdsTexture)
    {
        if (_value.tex.texture)
            _value.tex.texture->release();
        _value.tex.texture = nullptr;
    }
    _holdsTexture = false;
}

// A callback is copied into a new heap object, so two values never share or double-delete it; if
// that allocation fails, the copy holds a null callback, which apply skips. A held texture gets
// one more retain, so each copy later releases its own reference.
void UniformValue::copyFrom(const UniformValue& other)
{
    _uniform = other._uniform;
    _glprogram = other._glprogram;
    _type = other._type;
    _holdsTexture = other._holdsTexture;
    if (_type == Type::CALLBACK_FN)
    {
        _value.callback = other._value.callback ? new (std::nothrow) Callback(*other._value.callback) : nullptr;
        return;
    }
    _value = other._value;
    if (_holdsTexture && _value.tex.texture)
        _value.tex.texture->retain();
}

// Releases first because the floats overwrite the bytes that held a texture or callback pointer.
// The count must fit in the 16-float matrix slot; callers here pass 1 to 16. Example: setVec3
// writes 3 floats, which v3Value then reads back from the same bytes.
void UniformValue::setFloats(const float* floats, size_t count)
{
    releaseOwned();
    std::memcpy(_value.matrixValue, floats, count * sizeof(float));
    _type = Type::VALUE;
}

// Only the pointer and count are stored, never the floats. The count goes unchanged to the
// program's fv setter chosen by the uniform's GL type at apply, so for a GL_FLOAT_VEC3 uniform it
// counts vec3 elements, not floats.
void UniformValue::setPointer(const float* pointer, ssize_t size)
{
    releaseOwned();
    _value.floatv.pointer = pointer;
    _value.floatv.size = static_cast<GLsizei>(size);
    _type = Type::POINTER;
}

void UniformValue::setFloat(float value) { setFloats(&value, 1); }

// The int shares its bytes with floatValue; apply reads those bytes by the uniform's declared GL
// type, not by which setter wrote them.
void UniformValue::setInt(int value)
{
    releaseOwned();
    _value.intValue = value;
    _type = Type::VALUE;
}

void UniformValue::setVec2(const Vec2& value)
{
    const float floats[2] = {value.x, value.y};
    setFloats(floats, 2);
}

void UniformValue::setVec3(const Vec3& value)
{
    const float floats[3] = {value.x, value.y, value.z};
    setFloats(floats, 3);
}

void UniformValue::setVec4(const Vec4& value)
{
    const float floats[4] = {value.x, value.y, value.z, value.w};
    setFloats(floats, 4);
}

void UniformValue::setMat4(const Mat4& value) { setFloats(value.m, 16); }

void UniformValue::setFloatv(ssize_t size, const float* pointer) { setPointer(pointer, size); }

void UniformValue::setVec2v(ssize_t size, const Vec2* pointer)
{
    setPointer(reinterpret_cast<const float*>(pointer), size);
}

void UniformValue::setVec3v(ssize_t size, const Vec3* pointer)
{
    setPointer(reinterpret_cast<const float*>(pointer), size);
}

void UniformValue::setVec4v(ssize_t size, const Vec4* pointer)
{
    setPointer(reinterpret_cast<const float*>(pointer), size);
}

// The copy is made before releaseOwned so that passing the callback this value already holds still
// works; releasing first would delete the argument before it is copied.
void UniformValue::setCallback(const Callback& callback)
{
    auto* copy = new (std::nothrow) Callback(callback);
    releaseOwned();
    _value.callback = copy;
    _type = Type::CALLBACK_FN;
}

// A null texture leaves no reference and texture name 0, which apply still binds to the given
// unit. When the held texture is passed again the call returns early, so the stored unit is not
// changed.
void UniformValue::setTexture(Texture2D* texture, GLuint textureUnit)
{
    if (_type == Type::VALUE && _holdsTexture && _value.tex.texture == texture)
        return;
    if (texture)
        texture->retain();
    releaseOwned();
    _value.tex.texture = texture;
    _value.tex.textureId = texture ? texture->getName() : 0;
    _value.tex.textureUnit = textureUnit;
    _holdsTexture = texture != nullptr;
    _type = Type::VALUE;
}

// Chooses the path by what was stored (callback, pointer, plain value), then by the uniform's GL
// type; a GL type not handled in a branch sends nothing.
void UniformValue::apply()
{
    // A value never pointed at a uniform of the program has nothing to feed.
    if (!_uniform || !_glprogram)
        return;
    // Read on each apply because updateUniformsAndAttributes may have pointed _uniform at another
    // program's record.
    const GLint location = _uniform->location;

    switch (_type)
    {
    // The callback sends the value itself; it is given the program and the uniform record.
    case Type::CALLBACK_FN:
        if (_value.callback)
            (*_value.callback)(_glprogram, _uniform);
        break;

    case Type::POINTER:
    {
        // A negative size is clamped to a count of 0 rather than being cast to a huge unsigned
        // number.
        const auto count = static_cast<unsigned int>(std::max<GLsizei>(_value.floatv.size, 0));
        switch (_uniform->type)
        {
        case GL_FLOAT:
            _glprogram->setUniformLocationWith1fv(location, _value.floatv.pointer, count);
            break;
        case GL_FLOAT_VEC2:
            _glprogram->setUniformLocationWith2fv(location, _value.floatv.pointer, count);
            break;
        case GL_FLOAT_VEC3:
            _glprogram->setUniformLocationWith3fv(location, _value.floatv.pointer, count);
            break;
        case GL_FLOAT_VEC4:
            _glprogram->setUniformLocationWith4fv(location, _value.floatv.pointer, count);
            break;
        default:
            break;
        }
        break;
    }

    case Type::VALUE:
        switch (_uniform->type)
        {
        case GL_INT:
            _glprogram->setUniformLocationWith1i(location, _value.intValue);
            break;
        case GL_FLOAT:
            _glprogram->setUniformLocationWith1f(location, _value.floatValue);
            break;
        case GL_FLOAT_VEC2:
            _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                                 _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
            break;
        // A sampler uniform gets the unit number, and the texture name is bound to that unit
        // through the GL state cache. An unset sampler sends unit 0 and binds texture name 0.
        case GL_SAMPLER_2D:
            _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
            GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
            break;
        case GL_SAMPLER_CUBE:
            _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
            GL::bindTextureN(_value.tex.textureUnit, _value.tex.textureId, GL_TEXTURE_CUBE_MAP);
            break;
        default:
            break;
        }
        break;
    }
}

// ---- VertexAttribValue ---------------------------------------------------

VertexAttribValue::VertexAttribValue() { std::memset(&_value, 0, sizeof(_value)); }

// Starts disabled, so apply does nothing until setPointer or setCallback has been called.
VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib) : _vertexAttrib(vertexAttrib)
{
    std::memset(&_value, 0, sizeof(_value));
}

VertexAttribValue::VertexAttribValue(const VertexAttribValue& other)
{
    std::memset(&_value, 0, sizeof(_value));
    copyFrom(other);
}

VertexAttribValue& VertexAttribValue::operator=(const VertexAttribValue& other)
{
    if (this != &other)
    {
        releaseOwned();
        copyFrom(other);
    }
    return *this;
}

VertexAttribValue::~VertexAttribValue() { releaseOwned(); }

// Only a callback is owned; the pointer in a pointer set-up belongs to the caller.
void VertexAttribValue::releaseOwned()
{
    if (_useCallback)
    {
        delete _value.callback;
        _value.callback = nullptr;
        _useCallback = false;
    }
}

// The enabled flag is copied with the data, so a copy of an enabled value applies as well. A
// callback is copied into a new heap object, as in UniformValue.
void VertexAttribValue::copyFrom(const VertexAttribValue& other)
{
    _vertexAttrib = other._vertexAttrib;
    _useCallback = other._useCallback;
    _enabled = other._enabled;
    if (_useCallback)
        _value.callback = other._value.callback ? new (std::nothrow) Callback(*other._value.callback) : nullptr;
    else
        _value = other._value;
}

// The arguments are stored as they are and passed to glVertexAttribPointer at apply. The pointer
// is not copied and must stay valid until then.
void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer)
{
    releaseOwned();
    _value.pointer.size = size;
    _value.pointer.type = type;
    _value.pointer.normalized = normalized;
    _value.pointer.stride = stride;
    _value.pointer.pointer = pointer;
    _enabled = true;
}

// The copy is made before the release for the same reason as in UniformValue::setCallback.
void VertexAttribValue::setCallback(const Callback& callback)
{
    auto* copy = new (std::nothrow) Callback(callback);
    releaseOwned();
    _value.callback = copy;
    _useCallback = true;
    _enabled = true;
}

// The callback replaces the glVertexAttribPointer call. Enabling the attribute arrays is left to
// GLProgramState::applyAttributes through its bitmask.
void VertexAttribValue::apply()
{
    if (!_enabled || !_vertexAttrib)
        return;
    if (_useCallback)
    {
        if (_value.callback)
            (*_value.callback)(_vertexAttrib);
        return;
    }
    glVertexAttribPointer(_vertexAttrib->index, _value.pointer.size, _value.pointer.type, _value.pointer.normalized,
                          _value.pointer.stride, _value.pointer.pointer);
}

// ---- GLProgramState: creation --------------------------------------------

GLProgramState::AutoBindingResolver::AutoBindingResolver() { autoBindingResolvers().push_back(this); }

// Removes every entry for this resolver, so applyAutoBinding never calls a destroyed resolver.
GLProgramState::AutoBindingResolver::~AutoBindingResolver()
{
    auto& resolvers = autoBindingResolvers();
    resolvers.erase(std::remove(resolvers.begin(), resolvers.end(), this), resolvers.end());
}

GLProgramState::GLProgramState() = default;

// Clearing the maps releases the texture references held by uniform values. The node is released
// only when setNodeBinding retained it; a node bound without a retain is not released.
GLProgramState::~GLProgramState()
{
    _uniforms.clear();
    _attributes.clear();
    if (_glprogram)
        _glprogram->release();
    if (_nodeBindingRetained && _nodeBinding)
        _nodeBinding->release();
}

// The program is checked here because init dereferences it. The state is autoreleased, so a caller
// that keeps it must retain it.
GLProgramState* GLProgramState::create(GLProgram* glprogram)
{
    if (!glprogram)
    {
        tessera::log("tessera: warning: GLProgramState without a GLProgram");
        return nullptr;
    }
    auto* state = new (std::nothrow) GLProgramState();
    if (!state)
        return nullptr;
    state->init(glprogram);
    state->autorelease();
    return state;
}

// Unlike create, this returns the one state the cache keeps for the program, so changes made
// through it reach everything else that shares it.
GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram)
{
    return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* glprogram = cache ? cache->getGLProgram(glProgramName) : nullptr;
    if (!glprogram)
    {
        tessera::log("tessera: warning: GLProgram '%s' not found", glProgramName.c_str());
        return nullptr;
    }
    return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

// Only these three names have an alpha variant; any other name, or a texture without an alpha
// texture, takes the plain lookup.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName, Texture2D* texture)
{
    // An ETC1 texture keeps its alpha in a second texture; its programs read both.
    if (texture && texture->getAlphaTextureName() != 0)
    {
        if (glProgramName == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR)
            return getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR);
        if (glProgramName == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)
            return getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP);
        if (glProgramName == GLProgram::SHADER_NAME_POSITION_GRAYSCALE)
            return getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP);
    }
    return getOrCreateWithGLProgramName(glProgramName);
}

// The cache key joins the three strings with '+'; for example "a.vsh", "b.fsh" and empty defines
// give "a.vsh+b.fsh+". The program is shared through the cache, but each call returns a new state
// from create.
GLProgramState* GLProgramState::getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                       const std::string& compileTimeDefines)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    if (!cache)
        return nullptr;
    const std::string key = vertexShader + "+" + fragShader + "+" + compileTimeDefines;
    GLProgram* glprogram = cache->getGLProgram(key);
    if (!glprogram)
    {
        // A program that fails to build is not cached, so a fixed file is
        // picked up by the next request.
        glprogram = GLProgram::createWithFilenames(vertexShader, fragShader, compileTimeDefines);
        if (!glprogram)
            return nullptr;
        cache->addGLProgram(glprogram, key);
    }
    return create(glprogram);
}

// Copying the maps copies each value, so textures are retained again and callbacks duplicated. The
// values still point at the same program's uniform and attribute records. The sampler unit map and
// counter are copied too, so a new sampler in the clone takes the same next unit the original
// would.
GLProgramState* GLProgramState::clone() const
{
    auto* state = new (std::nothrow) GLProgramState();
    if (!state)
        return nullptr;
    state->_glprogram = _glprogram;
    if (_glprogram)
        _glprogram->retain();
    state->_uniformsByName = _uniformsByName;
    state->_uniforms = _uniforms;
    state->_attributes = _attributes;
    state->_boundTextureUnits = _boundTextureUnits;
    state->_autoBindings = _autoBindings;
    state->_textureUnitIndex = _textureUnitIndex;
    state->_vertexAttribsFlags = _vertexAttribsFlags;
    state->_uniformAttributeValueDirty = _uniformAttributeValueDirty;
    state->autorelease();
    return state;
}

// Does not check for null; create and setGLProgram reject a null program before calling it. Reads
// the program's attribute and user-uniform maps directly (friend access), and every value points
// at a record in those maps, so the program is retained for as long as the state uses it.
bool GLProgramState::init(GLProgram* glprogram)
{
    _glprogram = glprogram;
    _glprogram->retain();

    // emplace does not replace an existing entry; the map is empty here because it starts empty or
    // was cleared by resetGLProgram.
    for (auto& attribute : glprogram->_vertexAttribs)
        _attributes.emplace(attribute.first, VertexAttribValue(&attribute.second));

    for (auto& uniform : glprogram->_userUniforms)
    {
        // A name already present from an earlier program is overwritten with the new location;
        // names the new program lacks remain in the index.
        _uniforms[uniform.second.location] = UniformValue(&uniform.second, glprogram);
        _uniformsByName[uniform.first] = uniform.second.location;
    }

    // The attribute flags are recomputed for this program at the next use.
    _uniformAttributeValueDirty = true;
    return true;
}

// Drops the values, the program and the node binding. The name index, the sampler unit assignments
// and the automatic bindings are kept. The unit counter restarts at 1.
void GLProgramState::resetGLProgram()
{
    _uniforms.clear();
    _attributes.clear();
    if (_glprogram)
        _glprogram->release();
    _glprogram = nullptr;
    if (_nodeBindingRetained && _nodeBinding)
        _nodeBinding->release();
    _nodeBinding = nullptr;
    _nodeBindingRetained = false;
    _textureUnitIndex = 1;
}

// Values set for the old program are lost; callers must set them again after the switch. The node
// binding is dropped as well.
void GLProgramState::setGLProgram(GLProgram* glprogram)
{
    if (_glprogram == glprogram || !glprogram)
        return;
    resetGLProgram();
    init(glprogram);
}

// Runs only while the dirty flag is set. Only init sets it, so after the first pass following
// init, later calls return at once.
void GLProgramState::updateUniformsAndAttributes()
{
    if (!_uniformAttributeValueDirty || !_glprogram)
        return;

    // Matches by name against the current program and repoints the value stored under the recorded
    // location.
    for (const auto& entry : _uniformsByName)
    {
        // Names kept from an earlier program that this one lacks stay unbound.
        Uniform* uniform = _glprogram->getUniform(entry.first);
        if (!uniform)
            continue;
        UniformValue& value = _uniforms[entry.second];
        value._uniform = uniform;
        value._glprogram = _glprogram;
    }

    // Each enabled attribute sets bit (index % 32); for example enabled attributes with indices 0
    // and 2 give flags 0x5.
    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes)
    {
        entry.second._vertexAttrib = _glprogram->getVertexAttrib(entry.first);
        if (entry.second._enabled && entry.second._vertexAttrib)
            _vertexAttribsFlags |= 1u << (entry.second._vertexAttrib->index % 32);
    }

    _uniformAttributeValueDirty = false;
}

// ---- Applying ------------------------------------------------------------

void GLProgramState::apply(const Mat4& modelView)
{
    // The program is made current first, so the builtins and the user uniforms that follow are
    // sent to it.
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView)
{
    updateUniformsAndAttributes();
    if (!_glprogram)
        return;
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

// Returns before any pointer set-up when no attribute is enabled. Passing false leaves enabling
// the arrays to the caller, which can read the mask from getVertexAttribsFlags.
void GLProgramState::applyAttributes(bool applyAttribFlags)
{
    updateUniformsAndAttributes();
    if (_vertexAttribsFlags == 0)
        return;
    if (applyAttribFlags)
        GL::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& attribute : _attributes)
        attribute.second.apply();
}

// Every value is sent, including ones never set, which send their zeroed defaults.
void GLProgramState::applyUniforms()
{
    updateUniformsAndAttributes();
    for (auto& uniform : _uniforms)
        uniform.second.apply();
}

// ---- Attributes ----------------------------------------------------------

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& attributeName)
{
    updateUniformsAndAttributes();
    auto it = _attributes.find(attributeName);
    return it != _attributes.end() ? &it->second : nullptr;
}

// Sets the bit directly because updateUniformsAndAttributes will not rebuild the mask once the
// dirty flag is cleared; for example attribute index 3 adds 0x8.
void GLProgramState::setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback)
{
    VertexAttribValue* value = getVertexAttribValue(name);
    if (!value || !value->_vertexAttrib)
    {
        tessera::log("tessera: warning: Attribute not found: %s", name.c_str());
        return;
    }
    value->setCallback(callback);
    _vertexAttribsFlags |= 1u << (value->_vertexAttrib->index % 32);
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                            GLsizei stride, GLvoid* pointer)
{
    // Same lookup and direct bit update as the callback setter.
    VertexAttribValue* value = getVertexAttribValue(name);
    if (!value || !value->_vertexAttrib)
    {
        tessera::log("tessera: warning: Attribute not found: %s", name.c_str());
        return;
    }
    value->setPointer(size, type, normalized, stride, pointer);
    _vertexAttribsFlags |= 1u << (value->_vertexAttrib->index % 32);
}

// ---- Uniforms ------------------------------------------------------------

UniformValue* GLProgramState::getUniformValue(GLint uniformLocation)
{
    updateUniformsAndAttributes();
    auto it = _uniforms.find(uniformLocation);
    return it != _uniforms.end() ? &it->second : nullptr;
}

// The name check also catches a location that the current program has given to a different
// uniform.
UniformValue* GLProgramState::getUniformValue(const std::string& uniformName)
{
    updateUniformsAndAttributes();
    auto it = _uniformsByName.find(uniformName);
    if (it == _uniformsByName.end())
        return nullptr;
    // A name recorded for an earlier program is not a uniform of this one.
    auto value = _uniforms.find(it->second);
    if (value == _uniforms.end() || !value->second._uniform || value->second._uniform->name != uniformName)
        return nullptr;
    return &value->second;
}

// Shared by every setter that takes a name, so a miss is logged once here and the setter does
// nothing.
UniformValue* GLProgramState::uniformValueForSetter(const std::string& uniformName)
{
    UniformValue* value = getUniformValue(uniformName);
    if (!value)
        tessera::log("tessera: warning: Uniform not found: %s", uniformName.c_str());
    return value;
}

// Also rejects a value with no uniform record, which setUniformTexture relies on when it reads the
// uniform's name.
UniformValue* GLProgramState::uniformValueForSetter(GLint uniformLocation)
{
    UniformValue* value = getUniformValue(uniformLocation);
    if (!value || !value->_uniform)
    {
        tessera::log("tessera: warning: Uniform at location not found: %i", uniformLocation);
        return nullptr;
    }
    return value;
}

void GLProgramState::setUniformInt(const std::string& uniformName, int value)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        v->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        v->setFloat(value);
}

void GLProgramState::setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        v->setFloatv(size, pointer);
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        v->setVec2(value);
}

void GLProgramState::setUniformVec2v(const std::string& uniformName, ssize_t size, const Vec2* pointer)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        v->setVec2v(size, pointer);
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        v->setVec3(value);
}

void GLProgramState::setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        v->setVec3v(size, pointer);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        v->setVec4(value);
}

void GLProgramState::setUniformVec4v(const std::string& uniformName, ssize_t size, const Vec4* pointer)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        v->setVec4v(size, pointer);
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        v->setMat4(value);
}

void GLProgramState::setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        v->setCallback(callback);
}

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture)
{
    if (UniformValue* v = uniformValueForSetter(uniformName))
        setTextureOnValue(v, uniformName, texture);
}

void GLProgramState::setUniformInt(GLint uniformLocation, int value)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        v->setInt(value);
}

void GLProgramState::setUniformFloat(GLint uniformLocation, float value)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        v->setFloat(value);
}

void GLProgramState::setUniformFloatv(GLint uniformLocation, ssize_t size, const float* pointer)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        v->setFloatv(size, pointer);
}

void GLProgramState::setUniformVec2(GLint uniformLocation, const Vec2& value)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        v->setVec2(value);
}

void GLProgramState::setUniformVec2v(GLint uniformLocation, ssize_t size, const Vec2* pointer)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        v->setVec2v(size, pointer);
}

void GLProgramState::setUniformVec3(GLint uniformLocation, const Vec3& value)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        v->setVec3(value);
}

void GLProgramState::setUniformVec3v(GLint uniformLocation, ssize_t size, const Vec3* pointer)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        v->setVec3v(size, pointer);
}

void GLProgramState::setUniformVec4(GLint uniformLocation, const Vec4& value)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        v->setVec4(value);
}

void GLProgramState::setUniformVec4v(GLint uniformLocation, ssize_t size, const Vec4* pointer)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        v->setVec4v(size, pointer);
}

void GLProgramState::setUniformMat4(GLint uniformLocation, const Mat4& value)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        v->setMat4(value);
}

void GLProgramState::setUniformCallback(GLint uniformLocation, const UniformValue::Callback& callback)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        v->setCallback(callback);
}

void GLProgramState::setUniformTexture(GLint uniformLocation, Texture2D* texture)
{
    if (UniformValue* v = uniformValueForSetter(uniformLocation))
        setTextureOnValue(v, v->_uniform->name, texture);
}

// Units are keyed by uniform name, not location. Example: with the counter at 4, a first texture
// on "u_tex" takes unit 4 and the counter becomes 5; a later texture on "u_tex" reuses 4, and a
// first texture on another sampler takes 5.
void GLProgramState::setTextureOnValue(UniformValue* value, const std::string& uniformName, Texture2D* texture)
{
    // A sampler keeps the unit it was first given; units are never handed back.
    auto it = _boundTextureUnits.find(uniformName);
    if (it != _boundTextureUnits.end())
    {
        value->setTexture(texture, static_cast<GLuint>(it->second));
        return;
    }
    value->setTexture(texture, static_cast<GLuint>(_textureUnitIndex));
    _boundTextureUnits[uniformName] = _textureUnitIndex++;
}

// ---- Automatic bindings --------------------------------------------------

void GLProgramState::setNodeBinding(Node* node)
{
    // A node whose own state is this one is not retained, so this state does not hold a reference
    // to its owner. Any other node is retained before the previous node is released, so rebinding
    // the same retained node does not drop its last reference.
    const bool retain = node && node->getGLProgramState() != this;
    if (retain)
        node->retain();
    Node* previous = _nodeBindingRetained ? _nodeBinding : nullptr;
    _nodeBinding = node;
    _nodeBindingRetained = retain;
    if (previous)
        previous->release();
    // Every stored automatic binding is resolved again against the new node, including a null one.
    for (const auto& binding : _autoBindings)
        applyAutoBinding(binding.first, binding.second);
}

void GLProgramState::forgetNodeBinding(const Node* node)
{
    // A retained binding is left alone; it is released by setNodeBinding or the destructor.
    if (_nodeBinding == node && !_nodeBindingRetained)
        _nodeBinding = nullptr;
}

void GLProgramState::setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding)
{
    // Stored even with no node bound; it is resolved when setNodeBinding is next called. A second
    // binding for the same uniform replaces the first.
    _autoBindings[uniformName] = autoBinding;
    if (_nodeBinding)
        applyAutoBinding(uniformName, autoBinding);
}

void GLProgramState::applyAutoBinding(const std::string& uniformName, const std::string& autoBinding)
{
    // The first resolver that returns true ends the search; with no resolver registered, nothing
    // happens.
    for (AutoBindingResolver* resolver : autoBindingResolvers())
    {
        if (resolver->resolve(this, _nodeBinding, uniformName, autoBinding))
            break;
    }
}

} // namespace tessera
