#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/Ref.h"
#include "platform/GLHeaders.h"

namespace tessera {

class GLProgram;
class Mat4;
class Node;
class Texture2D;
class Vec2;
class Vec3;
class Vec4;
struct Uniform;
struct VertexAttrib;

// The value one user uniform of a program is fed before a draw: a plain value
// (numbers, a matrix, or a texture and its unit), a pointer to caller-owned
// floats, or a callback. A value holding a texture owns one reference to it.
class UniformValue
{
public:
    enum class Type : uint32_t
    {
        VALUE = 0,
        POINTER = 1,
        CALLBACK_FN = 2,
    };

    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* glprogram);
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    void setFloat(float value);
    void setInt(int value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    // The floats stay the caller's and must live while the value is applied.
    void setFloatv(ssize_t size, const float* pointer);
    void setVec2v(ssize_t size, const Vec2* pointer);
    void setVec3v(ssize_t size, const Vec3* pointer);
    void setVec4v(ssize_t size, const Vec4* pointer);
    void setCallback(const Callback& callback);
    // Nothing when the texture is the one already held (whatever the unit).
    void setTexture(Texture2D* texture, GLuint textureUnit);

    // Sends the value through the program's uniform setters.
    void apply();

    const Uniform* getUniform() const { return _uniform; }
    Type getType() const { return _type; }

protected:
    friend class GLProgramState;

    // Drops what the value owns (texture reference, callback) before it is overwritten.
    void releaseOwned();
    void copyFrom(const UniformValue& other);
    void setFloats(const float* floats, size_t count);
    void setPointer(const float* pointer, ssize_t size);

    Uniform* _uniform = nullptr;
    GLProgram* _glprogram = nullptr;
    Type _type = Type::VALUE;

    union U
    {
        float floatValue;
        int intValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct
        {
            GLuint textureId;
            GLuint textureUnit;
            Texture2D* texture;
        } tex;
        struct
        {
            const float* pointer;
            GLsizei size;
        } floatv;
        Callback* callback;
    } _value{};

    // The union holds a retained texture.
    bool _holdsTexture = false;
};

// The pointer set-up one vertex attribute of a program is fed before a draw,
// or a callback that sets it up.
class VertexAttribValue
{
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue();
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);
    VertexAttribValue(const VertexAttribValue& other);
    VertexAttribValue& operator=(const VertexAttribValue& other);
    ~VertexAttribValue();

    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer);
    void setCallback(const Callback& callback);
    // Nothing unless enabled.
    void apply();

    const VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    bool isEnabled() const { return _enabled; }

protected:
    friend class GLProgramState;

    void releaseOwned();
    void copyFrom(const VertexAttribValue& other);

    VertexAttrib* _vertexAttrib = nullptr;
    bool _useCallback = false;
    bool _enabled = false;

    union U
    {
        struct
        {
            GLint size;
            GLenum type;
            GLboolean normalized;
            GLsizei stride;
            GLvoid* pointer;
        } pointer;
        Callback* callback;
    } _value{};
};

// A program together with what it is fed: one value per user uniform, one
// pointer set-up per attribute, the texture units handed to samplers and named
// automatic bindings. Render commands and material passes apply it right before
// they draw. Main (GL) thread only.
class GLProgramState : public Ref
{
public:
    // Extension point: resolves automatic bindings ("a uniform takes a value
    // the bound node knows"). A resolver registers itself while it lives; the
    // engine registers none.
    class AutoBindingResolver
    {
    public:
        virtual ~AutoBindingResolver();
        // True when the binding was handled.
        virtual bool resolve(GLProgramState* state, Node* node, const std::string& uniformName,
                             const std::string& autoBinding) = 0;

    protected:
        AutoBindingResolver();
    };

    // A new state of its own (autoreleased); null for a null program.
    static GLProgramState* create(GLProgram* glprogram);
    // The state shared by everything drawn with the program.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
    // The shared state of a program of the program cache; null when absent.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);
    // As above; a texture with an ETC1 alpha texture selects the program's
    // alpha variant.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName, Texture2D* texture);
    // A new state over a program compiled once per file pair and defines.
    static GLProgramState* getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                  const std::string& compileTimeDefines);

    // A new state with the same program and copies of all values; no node binding.
    GLProgramState* clone() const;

    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    // With `applyAttribFlags` the enabled attribute arrays are set as well.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    void setGLProgram(GLProgram* glprogram);
    GLProgram* getGLProgram() const { return _glprogram; }

    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    void setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback);
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                GLvoid* pointer);
    VertexAttribValue* getVertexAttribValue(const std::string& attributeName);

    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }
    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec2v(const std::string& uniformName, ssize_t size, const Vec2* pointer);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformVec4v(const std::string& uniformName, ssize_t size, const Vec4* pointer);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);

    void setUniformInt(GLint uniformLocation, int value);
    void setUniformFloat(GLint uniformLocation, float value);
    void setUniformFloatv(GLint uniformLocation, ssize_t size, const float* pointer);
    void setUniformVec2(GLint uniformLocation, const Vec2& value);
    void setUniformVec2v(GLint uniformLocation, ssize_t size, const Vec2* pointer);
    void setUniformVec3(GLint uniformLocation, const Vec3& value);
    void setUniformVec3v(GLint uniformLocation, ssize_t size, const Vec3* pointer);
    void setUniformVec4(GLint uniformLocation, const Vec4& value);
    void setUniformVec4v(GLint uniformLocation, ssize_t size, const Vec4* pointer);
    void setUniformMat4(GLint uniformLocation, const Mat4& value);
    void setUniformCallback(GLint uniformLocation, const UniformValue::Callback& callback);
    void setUniformTexture(GLint uniformLocation, Texture2D* texture);

    // The stored value of a user uniform of the program, or null.
    UniformValue* getUniformValue(const std::string& uniformName);

    // The node whose values automatic bindings read. A node that uses this state
    // is not retained (it drops the binding when it goes or changes state); any
    // other node is retained while bound, so the binding never outlives its node.
    void setNodeBinding(Node* node);
    // Drops the binding when it is the node's own (not retained) one.
    void forgetNodeBinding(const Node* node);
    Node* getNodeBinding() const { return _nodeBinding; }
    void setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    void applyAutoBinding(const std::string& uniformName, const std::string& autoBinding);

protected:
    friend class GLProgramStateCache;

    GLProgramState();
    ~GLProgramState() override;

    bool init(GLProgram* glprogram);
    void resetGLProgram();
    void updateUniformsAndAttributes();
    UniformValue* getUniformValue(GLint uniformLocation);
    // The value to set by name or location, or null after logging the miss.
    UniformValue* uniformValueForSetter(const std::string& uniformName);
    UniformValue* uniformValueForSetter(GLint uniformLocation);
    void setTextureOnValue(UniformValue* value, const std::string& uniformName, Texture2D* texture);

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    int _textureUnitIndex = 4;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
    Node* _nodeBinding = nullptr;
    bool _nodeBindingRetained = false;
    std::unordered_map<std::string, std::string> _autoBindings;
};

} // namespace tessera
