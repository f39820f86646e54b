/*
 * Tests GLProgram against a live GL context: how shader source is assembled from a precision line
 * or header, the built-in uniform block and converted defines; how compile and link failures are
 * logged; which attributes and uniforms link records; the per-location uniform value cache;
 * built-in uniform values taken from a test environment; and reset, description and file loading.
 * The fixture checks the context in SetUp and clears the current autorelease pool in TearDown.
 * Cache behaviour is observed by writing a different value straight to GL between setter calls and
 * reading it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "core/AutoreleasePool.h"
#include "core/math/Mat4.h"
#include "renderer/GLProgram.h"
#include "support/GLTestContext.h"
#include "support/TempDir.h"

using namespace tessera;
using program_test::captureLog;
using program_test::TestEnvironment;
using program_test::uniformFloats;
using program_test::uniformInts;
using tessera_test::GLTestContext;

namespace {

const char* kPlainVertex = "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n";
const char* kPlainFragment = "void main() { gl_FragColor = vec4(1.0); }\n";

// Exact text the program puts after the precision line or header. The source tests compare whole
// strings, so any change to the inserted block must be made here too.
const char* kBuiltinBlock = "uniform mat4 CC_PMatrix;\n"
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

// Reaches the shader names a program holds between init and link.
class ProgramProbe : public GLProgram
{
public:
    // Reads back the source text GL stores for one stage. This is only meaningful while the shader
    // names are still held.
    std::string shaderSource(bool vertex) const
    {
        const GLuint shader = vertex ? _vertShader : _fragShader;
        GLint length = 0;
        // GL_SHADER_SOURCE_LENGTH counts the terminating null, so the buffer has room for it. A
        // length of 0 leaves an empty string and skips the read.
        glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
        std::string source(static_cast<size_t>(length), '\0');
        if (length > 0)
            glGetShaderSource(shader, length, nullptr, &source[0]);
        // Cuts the string at the first null so the returned text ends where the stored source
        // ends.
        source.resize(source.find('\0') == std::string::npos ? source.size() : source.find('\0'));
        return source;
    }
};

// Reaches the uniform value cache itself.
class CacheProbe : public GLProgram
{
public:
    using GLProgram::updateUniformLocation;
};

class GLProgramTest : public ::testing::Test
{
protected:
    GLTestContext context;
    void SetUp() override { ASSERT_TRUE(context.ok()); }
    // TearDown runs before the context member is destroyed, so programs autoreleased by the create
    // functions are freed while GL is still current.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(GLProgramTest, ShadersAreCompiledBehindPrecisionBuiltinBlockAndDefines)
{
    struct Case
    {
        const char* defines;
        const char* converted;
    };
    // Defines are split on ';' and each non-empty item becomes "#define " plus the item. Any
    // non-empty defines string adds a leading newline. For example "A;B 2;" gives "\n#define
    // A\n#define B 2\n", because the trailing empty item adds nothing, and ";;" gives just "\n".
    const Case cases[] = {
        {"", ""},
        {"A;B 2", "\n#define A\n#define B 2\n"},
        {"A;B 2;", "\n#define A\n#define B 2\n"},
        {";;", "\n"},
        {"ONE", "\n#define ONE\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("defines \"") + c.defines + "\"");
        ProgramProbe program;
        ASSERT_TRUE(program.initWithByteArrays(kPlainVertex, kPlainFragment, c.defines));
        // The vertex stage gets highp and the fragment stage mediump. The block and converted
        // defines then come before the caller's source.
        EXPECT_EQ(program.shaderSource(true), std::string("precision highp float;\n precision highp int;\n") +
                                                  kBuiltinBlock + c.converted + kPlainVertex);
        EXPECT_EQ(program.shaderSource(false), std::string("precision mediump float;\n precision mediump int;\n") +
                                                   kBuiltinBlock + c.converted + kPlainFragment);
        // Linking confirms that the assembled text is valid GLSL, not just the expected string.
        EXPECT_TRUE(program.link());
    }
}

TEST_F(GLProgramTest, AHeaderTakesThePlaceOfThePrecisionLine)
{
    const std::string header = "precision lowp float;\n";
    ProgramProbe program;
    // With a header given, both stages begin with it instead of their precision lines, and the
    // defines still follow the built-in block.
    ASSERT_TRUE(program.initWithByteArrays(kPlainVertex, kPlainFragment, header, "X"));
    EXPECT_EQ(program.shaderSource(true), header + kBuiltinBlock + "\n#define X\n" + kPlainVertex);
    EXPECT_EQ(program.shaderSource(false), header + kBuiltinBlock + "\n#define X\n" + kPlainFragment);
}

TEST_F(GLProgramTest, ShaderThatDoesNotCompileIsReportedWithSourceAndDriverLog)
{
    struct Case
    {
        const char* vertex;
        const char* fragment;
        const char* stageMessage;
    };
    const Case cases[] = {
        {"void main() { this is not glsl; }\n", kPlainFragment, "tessera: ERROR: Failed to compile vertex shader\n"},
        {kPlainVertex, "void main() { gl_FragColor = undeclared_thing; }\n",
         "tessera: ERROR: Failed to compile fragment shader\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stageMessage);
        GLProgram* program = nullptr;
        // captureLog returns whatever the library logs while the lambda runs. A failed compile
        // makes createWithByteArrays return null.
        const std::string log = captureLog([&] { program = GLProgram::createWithByteArrays(c.vertex, c.fragment); });
        EXPECT_EQ(program, nullptr);
        // The combined source, then the driver's log, then the stage.
        const size_t source = log.find("tessera: ERROR: Failed to compile shader:\nprecision");
        ASSERT_NE(source, std::string::npos) << log;
        EXPECT_NE(log.find("//CC INCLUDES END", source), std::string::npos);
        // The driver's log starts at the first library log line after the one that carries the
        // combined source.
        const size_t driverLog = log.find("\ntessera: ", source + 1);
        ASSERT_NE(driverLog, std::string::npos) << log;
        // The check for "error" depends on the driver's own wording in its compile log.
        EXPECT_NE(log.find("error", driverLog), std::string::npos) << log;
        EXPECT_NE(log.find(c.stageMessage, driverLog), std::string::npos) << log;
    }
}

TEST_F(GLProgramTest, ProgramThatDoesNotLinkIsRefusedWithTheDriverLog)
{
    // v_missing is read here but never written by the vertex shader. Each stage compiles on its
    // own, so only link fails.
    const char* fragment = "varying vec4 v_missing;\nvoid main() { gl_FragColor = v_missing; }\n";
    GLProgram* program = nullptr;
    const std::string log = captureLog([&] { program = GLProgram::createWithByteArrays(kPlainVertex, fragment); });
    EXPECT_EQ(program, nullptr);
    const size_t failed = log.find("tessera: ERROR: Failed to link program: ");
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_NE(log.find("v_missing", failed), std::string::npos) << "the driver's reason is missing:\n" << log;

    // The plain init and link report the failure the same way and leave program 0.
    GLProgram direct;
    // init compiles the stages separately, so it succeeds, and the failure only shows at link.
    ASSERT_TRUE(direct.initWithByteArrays(kPlainVertex, fragment));
    captureLog([&] { EXPECT_FALSE(direct.link()); });
    // After a failed link, the program name reads 0.
    EXPECT_EQ(direct.getProgram(), 0u);
}

TEST_F(GLProgramTest, LinkBindsFixedLocationsAndRecordsAttributesAndUserUniforms)
{
    const char* vertex = "attribute vec4 a_position;\n"
                         "attribute vec4 a_color;\n"
                         "attribute vec2 a_texCoord;\n"
                         "attribute vec2 a_texCoord1;\n"
                         "attribute vec2 a_texCoord2;\n"
                         "attribute vec2 a_texCoord3;\n"
                         "attribute vec3 a_normal;\n"
                         "attribute vec4 a_blendWeight;\n"
                         "uniform vec4 u_list[3];\n"
                         "uniform float u_scale;\n"
                         "varying vec4 v_color;\n"
                         "void main()\n"
                         "{\n"
                         "    v_color = a_color + vec4(a_texCoord, a_texCoord1) + vec4(a_texCoord2, a_texCoord3)\n"
                         "            + vec4(a_normal, 0.0) + a_blendWeight + u_list[0] + u_list[2];\n"
                         "    gl_Position = CC_MVPMatrix * a_position * u_scale;\n"
                         "}\n";
    const char* fragment = "varying vec4 v_color;\nvoid main() { gl_FragColor = v_color * texture2D(CC_Texture0, "
                           "vec2(0.5)); }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);

    const struct
    {
        const char* name;
        GLuint location;
    } fixed[] = {{"a_position", 0},  {"a_color", 1},     {"a_texCoord", 2}, {"a_texCoord1", 3},
                 {"a_texCoord2", 4}, {"a_texCoord3", 5}, {"a_normal", 6}};
    for (const auto& f : fixed)
    {
        SCOPED_TRACE(f.name);
        const VertexAttrib* attribute = program->getVertexAttrib(f.name);
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->index, f.location);
        EXPECT_EQ(attribute->name, f.name);
        EXPECT_EQ(program->getAttribLocation(f.name), GLint(f.location));
    }
    const VertexAttrib* placed = program->getVertexAttrib("a_blendWeight");
    ASSERT_NE(placed, nullptr);
    // a_blendWeight has no fixed slot in this table, so the driver places it at 7 or above. Its
    // type is recorded from the linked program.
    EXPECT_GE(placed->index, 7u);
    EXPECT_EQ(placed->type, GLenum(GL_FLOAT_VEC4));

    // An array is recorded under its bare name; built-ins are not recorded.
    const Uniform* list = program->getUniform("u_list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size, 3);
    EXPECT_EQ(list->type, GLenum(GL_FLOAT_VEC4));
    EXPECT_EQ(list->location, program->getUniformLocation("u_list"));
    // An element name such as "u_list[0]" has no record of its own, only the bare array name.
    EXPECT_EQ(program->getUniform("u_list[0]"), nullptr);
    ASSERT_NE(program->getUniform("u_scale"), nullptr);
    // The CC_ built-ins come from the inserted block and are left out of the user uniform records,
    // even when the shader uses them.
    EXPECT_EQ(program->getUniform("CC_MVPMatrix"), nullptr);
    EXPECT_EQ(program->getUniform("CC_Texture0"), nullptr);
    EXPECT_EQ(program->getVertexAttrib("a_missing"), nullptr);
}

// Each setter's second call with equal bytes must not reach GL: the value is
// changed behind the cache's back in between, and must survive.
TEST_F(GLProgramTest, UniformSettersSkipValuesEqualToTheLastOneSent)
{
    const char* vertex = "attribute vec4 a_position;\n"
                         "uniform int u_i;\n"
                         "uniform ivec2 u_i2;\n"
                         "uniform ivec3 u_i3;\n"
                         "uniform ivec4 u_i4;\n"
                         "uniform float u_f;\n"
                         "uniform vec2 u_f2;\n"
                         "uniform vec3 u_f3;\n"
                         "uniform vec4 u_f4;\n"
                         "uniform mat2 u_m2;\n"
                         "uniform mat3 u_m3;\n"
                         "uniform mat4 u_m4;\n"
                         "void main()\n"
                         "{\n"
                         "    float s = float(u_i + u_i2.x + u_i3.x + u_i4.x) + u_f + u_f2.x + u_f3.x + u_f4.x\n"
                         "            + u_m2[0][0] + u_m3[0][0] + u_m4[0][0];\n"
                         "    gl_Position = a_position * s;\n"
                         "}\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFragment);
    ASSERT_NE(program, nullptr);
    // glUniform calls apply to the current program, so the program must be in use before any
    // setter or tamper call.
    program->use();

    using Set = std::function<void(GLProgram*, GLint, const std::vector<float>&)>;
    // Converts float test values to GLint for the integer setters; values such as 1.0f become 1.
    auto ints = [](const std::vector<float>& v) { return std::vector<GLint>(v.begin(), v.end()); };
    struct Case
    {
        const char* setter;
        const char* uniform;
        int components;
        bool integer;
        Set set;
    };
    // components is the number of scalars each setter writes: mat2 has 4, mat3 has 9 and mat4 has
    // 16. The fv cases reuse the uniforms of the f cases.
    const Case cases[] = {
        {"1i", "u_i", 1, true,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith1i(l, GLint(v[0])); }},
        {"2iv", "u_i2", 2, true,
         [&](GLProgram* p, GLint l, const std::vector<float>& v) {
             p->setUniformLocationWith2iv(l, ints(v).data(), 1);
         }},
        {"3iv", "u_i3", 3, true,
         [&](GLProgram* p, GLint l, const std::vector<float>& v) {
             p->setUniformLocationWith3iv(l, ints(v).data(), 1);
         }},
        {"4iv", "u_i4", 4, true,
         [&](GLProgram* p, GLint l, const std::vector<float>& v) {
             p->setUniformLocationWith4iv(l, ints(v).data(), 1);
         }},
        {"1f", "u_f", 1, false,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith1f(l, v[0]); }},
        {"2f", "u_f2", 2, false,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith2f(l, v[0], v[1]); }},
        {"3f", "u_f3", 3, false,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith3f(l, v[0], v[1], v[2]); }},
        {"4f", "u_f4", 4, false,
         [](GLProgram* p, GLint l, const std::vector<float>& v) {
             p->setUniformLocationWith4f(l, v[0], v[1], v[2], v[3]);
         }},
        {"1fv", "u_f", 1, false,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith1fv(l, v.data(), 1); }},
        {"2fv", "u_f2", 2, false,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith2fv(l, v.data(), 1); }},
        {"3fv", "u_f3", 3, false,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith3fv(l, v.data(), 1); }},
        {"4fv", "u_f4", 4, false,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith4fv(l, v.data(), 1); }},
        {"Matrix2fv", "u_m2", 4, false,
         [](GLProgram* p, GLint l, const std::vector<float>& v) {
             p->setUniformLocationWithMatrix2fv(l, v.data(), 1);
         }},
        {"Matrix3fv", "u_m3", 9, false,
         [](GLProgram* p, GLint l, const std::vector<float>& v) {
             p->setUniformLocationWithMatrix3fv(l, v.data(), 1);
         }},
        {"Matrix4fv", "u_m4", 16, false,
         [](GLProgram* p, GLint l, const std::vector<float>& v) {
             p->setUniformLocationWithMatrix4fv(l, v.data(), 1);
         }},
    };

    // Sends values straight to GL, bypassing the cache.
    auto tamper = [](const Case& c, GLint location, const std::vector<float>& v) {
        const std::vector<GLint> i(v.begin(), v.end());
        if (c.integer)
        {
            const decltype(&glUniform1iv) calls[] = {glUniform1iv, glUniform2iv, glUniform3iv, glUniform4iv};
            // Index components - 1 maps a count of 1 to 4 onto glUniform1iv through glUniform4iv.
            calls[c.components - 1](location, 1, i.data());
        }
        else if (std::string(c.uniform) == "u_m2")
            glUniformMatrix2fv(location, 1, GL_FALSE, v.data());
        else if (c.components == 9)
            glUniformMatrix3fv(location, 1, GL_FALSE, v.data());
        else if (c.components == 16)
            glUniformMatrix4fv(location, 1, GL_FALSE, v.data());
        else
        {
            const decltype(&glUniform1fv) calls[] = {glUniform1fv, glUniform2fv, glUniform3fv, glUniform4fv};
            calls[c.components - 1](location, 1, v.data());
        }
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("setUniformLocationWith") + c.setter);
        const GLint location = program->getUniformLocation(c.uniform);
        ASSERT_GE(location, 0);
        // Builds consecutive values from base: with 3 components and base 7 it gives {7, 8, 9}.
        auto values = [&](float base) {
            std::vector<float> v;
            for (int i = 0; i < c.components; ++i)
                v.push_back(base + float(i));
            return v;
        };
        auto read = [&] {
            if (c.integer)
            {
                const std::vector<int> i = uniformInts(program->getProgram(), location, c.components);
                return std::vector<float>(i.begin(), i.end());
            }
            return uniformFloats(program->getProgram(), location, c.components);
        };
        // Sequence: send 1s, tamper with 100s, resend the 1s (they must be skipped, so the 100s
        // stay), then send 7s (they must reach GL).
        c.set(program, location, values(1.0f));
        EXPECT_EQ(read(), values(1.0f));
        tamper(c, location, values(100.0f));
        ASSERT_EQ(read(), values(100.0f));
        c.set(program, location, values(1.0f));
        EXPECT_EQ(read(), values(100.0f)) << "an equal value was sent again";
        c.set(program, location, values(7.0f));
        EXPECT_EQ(read(), values(7.0f)) << "a changed value was not sent";
        // A wrong call variant for the uniform's type would leave a GL error here.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(GLProgramTest, ShorterValueIsComparedOnlyOverItsOwnBytes)
{
    const char* vertex = "attribute vec4 a_position;\n"
                         "uniform vec2 u_pair[2];\n"
                         "void main() { gl_Position = a_position * (u_pair[0].x + u_pair[1].x); }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFragment);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint location = program->getUniformLocation("u_pair");
    const GLfloat both[4] = {1, 2, 3, 4};
    // Fills the cache for this location with 16 bytes: two vec2 values.
    program->setUniformLocationWith2fv(location, both, 2);

    const GLfloat tampered[2] = {50, 60};
    // Only element 0 is overwritten behind the cache, and its stored bytes are still {1, 2}.
    glUniform2fv(location, 1, tampered);
    // An 8-byte value equal to the first 8 cached bytes is skipped, although the cached value is
    // longer, so the tampered {50, 60} stays.
    program->setUniformLocationWith2f(location, 1, 2);
    EXPECT_EQ(uniformFloats(program->getProgram(), location, 2), (std::vector<float>{50, 60}));
    program->setUniformLocationWith2f(location, 5, 6);
    EXPECT_EQ(uniformFloats(program->getProgram(), location, 2), (std::vector<float>{5, 6}));
}

// The cache's answers (send or skip) for one step sequence, at a location of the
// dense range the setters see and at one far beyond it, with values that start
// small, outgrow a matrix and shrink again.
TEST(GLProgramValueCache, AnswersAlikeForEveryLocationAndSize)
{
    struct Step
    {
        const char* what;
        unsigned int bytes;
        unsigned char fill;
        bool send;
    };
    // Trace: the 16-byte step is sent although its first 4 bytes equal the stored value, because
    // it is longer. The following 8-byte step compares only against the first 8 stored bytes and
    // is skipped. After the 100-byte value, a 64-byte value of equal bytes is skipped. An empty
    // value is never sent.
    const Step steps[] = {
        {"first value", 4, 1, true},
        {"equal", 4, 1, false},
        {"changed", 4, 2, true},
        {"larger: kept without comparing", 16, 2, true},
        {"equal 16", 16, 2, false},
        {"shorter compares its own bytes only", 8, 2, false},
        {"shorter changed", 8, 3, true},
        {"matrix", 64, 3, true},
        {"equal matrix", 64, 3, false},
        {"changed matrix", 64, 4, true},
        {"beyond a matrix", 100, 4, true},
        {"equal beyond a matrix", 100, 4, false},
        {"back to a matrix, equal bytes", 64, 4, false},
        {"back to a matrix, changed", 64, 5, true},
        {"nothing", 0, 0, false},
    };
    // From small dense locations to 1 << 20, the same answers are expected. No GL context is used,
    // because only the cache is exercised.
    for (GLint location : {0, 3, 200, 5000, 1 << 20})
    {
        SCOPED_TRACE(location);
        // A fresh object for each location, so every sequence starts with an empty cache.
        CacheProbe program;
        for (const Step& step : steps)
        {
            std::vector<unsigned char> bytes(step.bytes, step.fill);
            EXPECT_EQ(program.updateUniformLocation(location, bytes.data(), step.bytes), step.send) << step.what;
        }
        // A value differing only past byte 64 is sent in full, not in its first 64.
        std::vector<unsigned char> tail(100, 5);
        // The stored value is 64 bytes of 5. This 100-byte value differs only at byte 70 and is
        // longer, so it is sent.
        tail[70] = 9;
        EXPECT_TRUE(program.updateUniformLocation(location, tail.data(), 100)) << "bytes past 64 not compared";
        // The first 64 bytes of tail all equal the stored value, so this shorter value is skipped.
        EXPECT_FALSE(program.updateUniformLocation(location, tail.data(), 64)) << "bytes past 64 compared";
        EXPECT_FALSE(program.updateUniformLocation(-1, tail.data(), 4)) << "a negative location is never sent";
    }

    // Locations keep their own copies, also when the table grows under them.
    CacheProbe program;
    const float one = 1.0f, two = 2.0f;
    for (GLint location = 0; location < 300; ++location)
        EXPECT_TRUE(program.updateUniformLocation(location, location % 2 ? &one : &two, 4));
    for (GLint location = 0; location < 300; ++location)
    {
        EXPECT_FALSE(program.updateUniformLocation(location, location % 2 ? &one : &two, 4)) << location;
        // The swapped value differs from that location's own copy, so it is sent and becomes the
        // new copy.
        EXPECT_TRUE(program.updateUniformLocation(location, location % 2 ? &two : &one, 4)) << location;
    }
}

TEST_F(GLProgramTest, UpdateUniformsPointsTheSamplersAtUnitsZeroToThree)
{
    const char* fragment = "varying mediump vec2 v;\n"
                           "void main() { gl_FragColor = texture2D(CC_Texture0, v) + texture2D(CC_Texture1, v)\n"
                           "    + texture2D(CC_Texture2, v) + texture2D(CC_Texture3, v); }\n";
    const char* vertex = "attribute vec4 a_position;\nvarying vec2 v;\n"
                         "void main() { v = a_position.xy; gl_Position = a_position; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    for (int unit = 0; unit < 4; ++unit)
    {
        // Sampler slots are consecutive from UNIFORM_SAMPLER0, and the value read back must equal
        // the unit number.
        const GLint location = program->getBuiltInUniformLocation(GLProgram::UNIFORM_SAMPLER0 + unit);
        ASSERT_GE(location, 0);
        EXPECT_EQ(uniformInts(program->getProgram(), location, 1)[0], unit);
    }
    // The MVP matrix is declared by the inserted block but unused here, so its location is -1.
    EXPECT_EQ(program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);
}

// Uses every non-sampler built-in, so each one stays active and has a location to read back.
const char* kAllBuiltinsVertex =
    "attribute vec4 a_position;\n"
    "void main()\n"
    "{\n"
    "    vec4 p = CC_PMatrix * a_position + CC_MVMatrix * a_position\n"
    "           + CC_MVPMatrix * a_position;\n"
    "    p += CC_MultiViewPMatrix[0] * a_position + CC_MultiViewPMatrix[1] * a_position\n"
    "       + CC_MultiViewPMatrix[2] * a_position + CC_MultiViewPMatrix[3] * a_position;\n"
    "    p += CC_MultiViewMVPMatrix[0] * a_position + CC_MultiViewMVPMatrix[1] * a_position\n"
    "       + CC_MultiViewMVPMatrix[2] * a_position\n"
    "       + CC_MultiViewMVPMatrix[3] * a_position;\n"
    "    p += vec4(CC_NormalMatrix * a_position.xyz, 0.0);\n"
    "    p += CC_Time + CC_SinTime + CC_CosTime + CC_Random01;\n"
    "    gl_Position = p;\n"
    "}\n";

// Copies the 16 floats in Mat4's own storage order, which is also the order GL reads back a mat4.
std::vector<float> matrixFloats(const Mat4& m) { return std::vector<float>(m.m, m.m + 16); }

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " [" << i << "]";
}

TEST_F(GLProgramTest, BuiltinUniformsComeFromTheEnvironment)
{
    // The environment supplies the model-view matrix, the projection stacks, the frame interval
    // and the frame count that setUniformsForBuiltins reads.
    TestEnvironment environment;
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 320, 0, 240, -10, 10, &projection);
    Mat4 secondProjection;
    Mat4::createPerspective(60, 1.5f, 1, 100, &secondProjection);
    Mat4 modelView;
    Mat4::createTranslation(10, 20, 30, &modelView);
    modelView.rotateZ(0.5f);
    modelView.scale(2, 3, 4);
    environment.modelView = modelView;
    environment.interval = 0.5f;
    environment.frames = 3;

    GLProgram* program = GLProgram::createWithByteArrays(kAllBuiltinsVertex, kPlainFragment);
    ASSERT_NE(program, nullptr);
    const GLuint name = program->getProgram();
    auto read = [&](const char* uniform, int count) {
        return uniformFloats(name, glGetUniformLocation(name, uniform), count);
    };

    struct Case
    {
        const char* what;
        std::vector<Mat4> projections;
    };
    const Case cases[] = {
        {"one projection stack", {projection}},
        {"two projection stacks", {projection, secondProjection}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        environment.projections = c.projections;
        program->use();
        // Values are taken from the environment at the time of this call, so each case sets its
        // projections first.
        program->setUniformsForBuiltins();

        // CC_PMatrix comes from the first projection in both cases.
        expectNear(read("CC_PMatrix", 16), matrixFloats(projection), "CC_PMatrix");
        expectNear(read("CC_MVMatrix", 16), matrixFloats(modelView), "CC_MVMatrix");
        expectNear(read("CC_MVPMatrix", 16), matrixFloats(projection * modelView), "CC_MVPMatrix");
        for (int i = 0; i < 4; ++i)
        {
            // MultiView slots past the number of projections read as identity for both the P and
            // MVP arrays.
            const bool present = size_t(i) < c.projections.size();
            const Mat4 p = present ? c.projections[size_t(i)] : Mat4::IDENTITY;
            const Mat4 mvp = present ? c.projections[size_t(i)] * modelView : Mat4::IDENTITY;
            const std::string index = "[" + std::to_string(i) + "]";
            expectNear(read(("CC_MultiViewPMatrix" + index).c_str(), 16), matrixFloats(p), "CC_MultiViewPMatrix");
            expectNear(read(("CC_MultiViewMVPMatrix" + index).c_str(), 16), matrixFloats(mvp), "CC_MultiViewMVPMatrix");
        }

        Mat4 normal = modelView;
        // Clears the translation before inverse-transpose. The upper-left 3x3 of the result is the
        // expected normal matrix, taken as columns m[0..2], m[4..6] and m[8..10].
        normal.m[12] = normal.m[13] = normal.m[14] = 0;
        normal.inverse();
        normal.transpose();
        expectNear(read("CC_NormalMatrix", 9),
                   {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5], normal.m[6], normal.m[8],
                    normal.m[9], normal.m[10]},
                   "CC_NormalMatrix");

        // t is interval times frames: 0.5 times 3 gives 1.5.
        const float t = 1.5f;
        // CC_Time is {t/10, t, 2t, 4t}, so here it is {0.15, 1.5, 3, 6}.
        expectNear(read("CC_Time", 4), {t / 10, t, t * 2, t * 4}, "CC_Time");
        expectNear(read("CC_SinTime", 4), {t / 8, t / 4, t / 2, std::sin(t)}, "CC_SinTime");
        expectNear(read("CC_CosTime", 4), {t / 8, t / 4, t / 2, std::cos(t)}, "CC_CosTime");
        // Random values can only be range-checked: each must lie in [0, 1).
        for (float r : read("CC_Random01", 4))
        {
            EXPECT_GE(r, 0.0f);
            EXPECT_LT(r, 1.0f);
        }
    }

    // Explicit model-view form.
    Mat4 other;
    Mat4::createTranslation(-5, 0, 0, &other);
    // The explicit form uses the given model-view instead of the environment's.
    program->setUniformsForBuiltins(other);
    expectNear(read("CC_MVMatrix", 16), matrixFloats(other), "CC_MVMatrix given");
}

TEST_F(GLProgramTest, AnyTimeUniformGetsTheThreeTimeVectors)
{
    TestEnvironment environment;
    environment.interval = 0.25f;
    // t = 0.25 × 8 = 2, so CC_SinTime should be {2/8, 2/4, 2/2, sin 2} = {0.25, 0.5, 1, sin 2}.
    environment.frames = 8;
    const char* vertex = "attribute vec4 a_position;\nvoid main() { gl_Position = a_position + CC_SinTime; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFragment);
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformsForBuiltins(Mat4());
    const GLuint name = program->getProgram();
    expectNear(uniformFloats(name, glGetUniformLocation(name, "CC_SinTime"), 4), {0.25f, 0.5f, 1.0f, std::sin(2.0f)},
               "CC_SinTime");
    // Only CC_SinTime is active here, so setting the time uniforms must raise no GL error for the
    // absent ones.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLProgramTest, ResetLetsTheObjectBeBuiltAgainWithAFreshValueCache)
{
    const char* vertex = "attribute vec4 a_position;\nuniform float u_f;\n"
                         "void main() { gl_Position = CC_MVPMatrix * a_position * u_f; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFragment);
    ASSERT_NE(program, nullptr);
    // Retained so the object survives reset and rebuilding; it is released at the end.
    program->retain();
    const GLuint first = program->getProgram();
    program->use();
    program->setUniformLocationWith1f(program->getUniformLocation("u_f"), 3.0f);

    // After reset the program name is 0 and built-in locations read 0, not -1. Recorded user
    // uniforms remain.
    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);
    EXPECT_EQ(program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), 0);
    // The abandoned program object is not deleted by reset.
    EXPECT_EQ(glIsProgram(first), GL_TRUE);
    EXPECT_NE(program->getUniform("u_f"), nullptr);

    ASSERT_TRUE(program->initWithByteArrays(vertex, kPlainFragment));
    ASSERT_TRUE(program->link());
    // updateUniforms refreshes the built-in locations for the new link.
    program->updateUniforms();
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_NE(program->getProgram(), first);
    EXPECT_GE(program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), 0);
    program->use();
    const GLint location = program->getUniformLocation("u_f");
    // 3.0 equals the value sent before reset, so a cache kept from the old program would skip it.
    program->setUniformLocationWith1f(location, 3.0f);
    EXPECT_EQ(uniformFloats(program->getProgram(), location, 1)[0], 3.0f) << "the old cache swallowed the value";
    program->release();
    // reset leaves the first program object alive, so the test deletes it.
    glDeleteProgram(first);
}

TEST_F(GLProgramTest, DescriptionNamesTheObjectAndItsGLNames)
{
    GLProgram program;
    char expected[128];
    // The object address is printed as at least 8 uppercase hex digits. An object that was never
    // built shows 0 for all three GL names.
    std::snprintf(expected, sizeof(expected), "<GLProgram = %08zX | Program = 0, VertexShader = 0, FragmentShader = 0>",
                  reinterpret_cast<size_t>(&program));
    EXPECT_EQ(program.getDescription(), expected);
}

TEST_F(GLProgramTest, FileFormsReadTheSourcesAndPassDefinesAndHeader)
{
    tessera_test::TempDir dir;
    dir.write("needs.vsh", "#ifndef NEEDED\n#error NEEDED is missing\n#endif\n"
                           "attribute vec4 a_position;\nvoid main() { gl_Position = a_position * float(NEEDED); }\n");
    dir.write("plain.fsh", kPlainFragment);
    const std::string vertex = dir.file("needs.vsh");
    const std::string fragment = dir.file("plain.fsh");

    // With no defines the program is not created, and the driver log holding the #error text is
    // logged.
    std::string log = captureLog([&] { EXPECT_EQ(GLProgram::createWithFilenames(vertex, fragment), nullptr); });
    EXPECT_NE(log.find("NEEDED is missing"), std::string::npos) << log;
    EXPECT_NE(GLProgram::createWithFilenames(vertex, fragment, "NEEDED 2"), nullptr);
    // Here the header itself defines NEEDED, and the defines string is empty.
    EXPECT_NE(GLProgram::createWithFilenames(vertex, fragment, "precision mediump float;\n#define NEEDED 3\n", ""),
              nullptr);

    GLProgram direct;
    EXPECT_TRUE(direct.initWithFilenames(vertex, fragment, "NEEDED 1"));
    EXPECT_TRUE(direct.link());
}

} // namespace
