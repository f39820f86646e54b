/*
 * Exercises GLProgramState against a live GL context. Each test builds states from the two
 * programs compiled in SetUp, stores uniform, texture and attribute values, applies them, and
 * reads back what the GL holds to confirm the values arrived. TearDown destroys the singleton
 * caches and drains the autorelease pool, so reference counts checked in one test start fresh in
 * the next. The tests cover the shared per-program state cache, cloning, sampler unit numbering,
 * ETC1 alpha-variant selection, file shader pairs cached by defines, warnings for unknown names,
 * and the order in which auto-binding resolvers are asked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "core/AutoreleasePool.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "support/GLTestContext.h"
#include "support/TempDir.h"

using namespace tessera;
using program_test::captureLog;
using program_test::TestEnvironment;
using program_test::TestTexture;
using program_test::uniformFloats;
using program_test::uniformInts;
using tessera_test::GLTestContext;

namespace {

// Every uniform feeds the sum s so that it stays active after linking, since an unused uniform may
// be dropped and would then be missing from the state. The ten vertex uniforms here and the three
// samplers of the fragment shader below make up the 13 uniforms the values test expects.
const char* kValuesVertex = "attribute vec4 a_position;\n"
                            "attribute vec4 a_color;\n"
                            "attribute vec2 a_texCoord;\n"
                            "uniform float u_f;\n"
                            "uniform vec2 u_v2;\n"
                            "uniform vec3 u_v3;\n"
                            "uniform vec4 u_v4;\n"
                            "uniform mat4 u_m4;\n"
                            "uniform int u_i;\n"
                            "uniform float u_farr[3];\n"
                            "uniform vec2 u_v2arr[2];\n"
                            "uniform vec3 u_v3arr[2];\n"
                            "uniform vec4 u_v4arr[2];\n"
                            "varying vec4 v_color;\n"
                            "varying vec2 v_tex;\n"
                            "void main()\n"
                            "{\n"
                            "    float s = u_f + u_v2.x + u_v3.x + u_v4.x + u_m4[0][0] + float(u_i)\n"
                            "            + u_farr[0] + u_farr[2] + u_v2arr[1].x + u_v3arr[1].x + u_v4arr[1].x;\n"
                            "    v_color = a_color * s;\n"
                            "    v_tex = a_texCoord;\n"
                            "    gl_Position = CC_MVPMatrix * a_position;\n"
                            "}\n";
// Declares two 2D samplers and one cube sampler, so the sampler test can check that units are
// numbered in first-use order and that a cube texture is bound on the cube-map target.
const char* kValuesFragment = "uniform sampler2D u_texA;\n"
                              "uniform sampler2D u_texB;\n"
                              "uniform samplerCube u_cube;\n"
                              "varying vec4 v_color;\n"
                              "varying vec2 v_tex;\n"
                              "void main()\n"
                              "{\n"
                              "    gl_FragColor = v_color * texture2D(u_texA, v_tex) * texture2D(u_texB, v_tex)\n"
                              "                 * textureCube(u_cube, vec3(v_tex, 1.0));\n"
                              "}\n";
// A second program: shares the sampler name u_texA, adds u_other, lacks u_f.
const char* kOtherVertex = "attribute vec4 a_position;\nvarying vec2 v_tex;\n"
                           "void main() { v_tex = a_position.xy; gl_Position = a_position; }\n";
// u_g is the uniform the program-switch test sets once u_f is no longer known.
const char* kOtherFragment =
    "uniform sampler2D u_texA;\n"
    "uniform sampler2D u_other;\n"
    "uniform float u_g;\n"
    "varying vec2 v_tex;\n"
    "void main() { gl_FragColor = texture2D(u_texA, v_tex) * texture2D(u_other, v_tex) * u_g; }\n";

// Switches to the requested unit only for the query and then restores the unit that was active, so
// the check leaves the GL active unit as it found it.
GLint textureOnUnit(GLuint unit, GLenum binding = GL_TEXTURE_BINDING_2D)
{
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint bound = 0;
    glGetIntegerv(binding, &bound);
    glActiveTexture(GLenum(active));
    return bound;
}

// Returns the array-enabled flag of the attribute index, 0 when disabled and nonzero when enabled.
GLint attributeEnabled(GLuint index)
{
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled;
}

// Returns the pointer last passed to glVertexAttribPointer for the index, so tests can compare it
// by identity with their own arrays.
const void* attributePointer(GLuint index)
{
    void* pointer = nullptr;
    glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    return pointer;
}

// A cube-map texture: the sampler kind decides the binding target.
class CubeTexture : public Texture2D
{
public:
    // Gives each of the six faces one white RGBA texel. The loop relies on the standard face enums
    // being consecutive from GL_TEXTURE_CUBE_MAP_POSITIVE_X.
    CubeTexture()
    {
        glGenTextures(1, &_name);
        GL::bindTextureN(0, _name, GL_TEXTURE_CUBE_MAP);
        const unsigned char texel[4] = {255, 255, 255, 255};
        for (GLenum face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        // Unbinds directly rather than through GL::, which leaves the state cache believing this
        // texture is still bound; invalidating it stops a later bind of the same name from being
        // skipped.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        GL::invalidateStateCache();
    }
};

class GLProgramStateTest : public ::testing::Test
{
protected:
    // Declared first, so it is constructed before environment and destroyed after it.
    GLTestContext context;
    TestEnvironment environment;
    GLProgram* program = nullptr;
    GLProgram* other = nullptr;

    // An ASSERT inside SetUp aborts the current test, so no test body runs without a context and
    // both programs.
    void SetUp() override
    {
        ASSERT_TRUE(context.ok());
        program = GLProgram::createWithByteArrays(kValuesVertex, kValuesFragment);
        other = GLProgram::createWithByteArrays(kOtherVertex, kOtherFragment);
        ASSERT_NE(program, nullptr);
        ASSERT_NE(other, nullptr);
    }
    // Destroys the state cache, then the program cache, then drains the pool, so objects
    // autoreleased during a test are freed before the next test starts.
    void TearDown() override
    {
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Reads count floats of a uniform of the fixture's program. An element name such as
    // "u_farr[2]" locates that single array element.
    std::vector<float> read(const char* name, int count) const
    {
        return uniformFloats(program->getProgram(), program->getUniformLocation(name), count);
    }
};

// States from getOrCreateWithGLProgram are shared per program, and the cache holds their only
// reference. create returns an independent state each time and returns null for a null program.
TEST_F(GLProgramStateTest, OneSharedStatePerProgram)
{
    GLProgramState* first = GLProgramState::getOrCreateWithGLProgram(program);
    GLProgramState* second = GLProgramState::getOrCreateWithGLProgram(program);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getReferenceCount(), 1u) << "the cache holds the only reference";
    EXPECT_NE(GLProgramState::getOrCreateWithGLProgram(other), first);
    EXPECT_EQ(GLProgramStateCache::getInstance()->getGLProgramState(program), first);

    GLProgramState* own = GLProgramState::create(program);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, first);
    EXPECT_EQ(own->getGLProgram(), program);
    EXPECT_EQ(GLProgramState::create(nullptr), nullptr);
}

TEST_F(GLProgramStateTest, StoredValuesReachTheProgramOnApply)
{
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    // 13 uniforms: ten from the vertex shader and three samplers. 3 attributes: a_position,
    // a_color and a_texCoord.
    EXPECT_EQ(state->getUniformCount(), 13);
    EXPECT_EQ(state->getVertexAttribCount(), 3);

    Mat4 matrix;
    Mat4::createTranslation(1, 2, 3, &matrix);
    float floats[3] = {1, 2, 3};
    Vec2 pairs[2] = {Vec2(1, 2), Vec2(3, 4)};
    Vec3 triples[2] = {Vec3(1, 2, 3), Vec3(4, 5, 6)};
    Vec4 quads[2] = {Vec4(1, 2, 3, 4), Vec4(5, 6, 7, 8)};

    state->setUniformFloat("u_f", 1.5f);
    state->setUniformVec2("u_v2", Vec2(2, 3));
    // Setters are given by name or by location, and both forms are checked after apply.
    state->setUniformVec3(program->getUniformLocation("u_v3"), Vec3(4, 5, 6));
    state->setUniformVec4("u_v4", Vec4(7, 8, 9, 10));
    state->setUniformMat4(program->getUniformLocation("u_m4"), matrix);
    state->setUniformInt("u_i", 42);
    state->setUniformFloatv("u_farr", 3, floats);
    state->setUniformVec2v(program->getUniformLocation("u_v2arr"), 2, pairs);
    state->setUniformVec3v("u_v3arr", 2, triples);
    state->setUniformVec4v("u_v4arr", 2, quads);

    // The array forms keep the caller's pointer: what it holds at apply time is sent.
    floats[2] = 30;
    // quads[1] is changed after setUniformVec4v, so the readback of u_v4arr[1] expects 50..80
    // rather than 5..8.
    quads[1] = Vec4(50, 60, 70, 80);
    // apply makes the program current, as checked through GL_CURRENT_PROGRAM below, and sends
    // every stored value.
    state->apply(Mat4());

    const GLuint name = program->getProgram();
    EXPECT_EQ(read("u_f", 1), (std::vector<float>{1.5f}));
    EXPECT_EQ(read("u_v2", 2), (std::vector<float>{2, 3}));
    EXPECT_EQ(read("u_v3", 3), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(read("u_v4", 4), (std::vector<float>{7, 8, 9, 10}));
    // Compares against matrix.m directly, so the 16 floats must reach GL in the order Mat4 stores
    // them.
    EXPECT_EQ(read("u_m4", 16), std::vector<float>(matrix.m, matrix.m + 16));
    EXPECT_EQ(uniformInts(name, program->getUniformLocation("u_i"), 1)[0], 42);
    // Expects 30, not the 3 that was in floats[2] when setUniformFloatv was called.
    EXPECT_EQ(read("u_farr[2]", 1), (std::vector<float>{30}));
    EXPECT_EQ(read("u_v2arr[1]", 2), (std::vector<float>{3, 4}));
    EXPECT_EQ(read("u_v3arr[1]", 3), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(read("u_v4arr[1]", 4), (std::vector<float>{50, 60, 70, 80}));

    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), name);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Looks up a stored value by uniform name. An unknown name yields null, not a warning or a new
    // entry.
    UniformValue* value = state->getUniformValue("u_v4");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getUniform()->name, "u_v4");
    EXPECT_EQ(state->getUniformValue("u_nothing"), nullptr);
}

TEST_F(GLProgramStateTest, CallbackValuesAreCalledWithProgramAndUniform)
{
    GLProgramState* state = GLProgramState::create(program);
    GLProgram* seenProgram = nullptr;
    std::string seenUniform;
    // The callback receives the program and the uniform, and it is responsible for sending a value
    // itself; here it writes 9.0.
    state->setUniformCallback("u_f", [&](GLProgram* p, Uniform* u) {
        seenProgram = p;
        seenUniform = u->name;
        p->setUniformLocationWith1f(u->location, 9.0f);
    });
    // Cloned while the callback is still set, so the copy carries it even after the original
    // replaces it below.
    GLProgramState* copy = state->clone();
    // Split form of apply: the program is made current first, because glUniform writes go to the
    // current program.
    state->applyGLProgram(Mat4());
    state->applyUniforms();
    EXPECT_EQ(seenProgram, program);
    EXPECT_EQ(seenUniform, "u_f");
    EXPECT_EQ(read("u_f", 1), (std::vector<float>{9.0f}));

    // A replaced callback is gone; the clone keeps a copy of its own.
    seenUniform.clear();
    // Setting a plain float on the same uniform replaces the callback, so the next applyUniforms
    // does not call it.
    state->setUniformFloat("u_f", 2.0f);
    state->applyUniforms();
    EXPECT_TRUE(seenUniform.empty());
    // The clone's copy of the callback still runs and records the name again.
    copy->applyUniforms();
    EXPECT_EQ(seenUniform, "u_f");
}

TEST_F(GLProgramStateTest, SamplersGetUnitsFromFourInFirstUseOrder)
{
    auto* a = new TestTexture();
    auto* b = new TestTexture();
    auto* c = new TestTexture();
    auto* cube = new CubeTexture();
    GLProgramState* state = GLProgramState::create(program);
    const GLuint name = program->getProgram();
    // The integer value of a sampler uniform is the texture unit it reads from.
    auto unitOf = [&](GLProgram* p, const char* sampler) {
        return uniformInts(p->getProgram(), p->getUniformLocation(sampler), 1)[0];
    };

    state->setUniformTexture("u_texA", a);
    state->setUniformTexture(program->getUniformLocation("u_texB"), b);
    state->setUniformTexture("u_cube", cube);
    state->apply(Mat4());
    // The three samplers set in order receive units 4, 5 and 6.
    EXPECT_EQ(unitOf(program, "u_texA"), 4);
    EXPECT_EQ(unitOf(program, "u_texB"), 5);
    EXPECT_EQ(unitOf(program, "u_cube"), 6);
    EXPECT_EQ(textureOnUnit(4), GLint(a->getName()));
    EXPECT_EQ(textureOnUnit(5), GLint(b->getName()));
    // The cube texture is checked on the cube-map binding of unit 6, not on the 2D binding.
    EXPECT_EQ(textureOnUnit(6, GL_TEXTURE_BINDING_CUBE_MAP), GLint(cube->getName()));

    // Another texture on a sampler keeps its unit; the same texture again is not retained twice.
    state->setUniformTexture("u_texA", c);
    state->setUniformTexture("u_texB", b);
    // 2 means the test's own reference plus one from the state, even though b was set twice.
    EXPECT_EQ(b->getReferenceCount(), 2u);
    // a is back to only the test's reference once c replaced it on u_texA.
    EXPECT_EQ(a->getReferenceCount(), 1u) << "the replaced texture was not given back";
    state->applyUniforms();
    EXPECT_EQ(unitOf(program, "u_texA"), 4);
    EXPECT_EQ(textureOnUnit(4), GLint(c->getName()));

    // A new program: known sampler names keep their units, new ones count from 1.
    state->setGLProgram(other);
    // After switching programs, c is held only by the test, so the values of the old program
    // released their textures.
    EXPECT_EQ(c->getReferenceCount(), 1u) << "values of the old program kept their textures";
    state->setUniformTexture("u_other", a);
    state->setUniformTexture("u_texA", c);
    state->apply(Mat4());
    // u_other is new to the state and gets unit 1, while u_texA keeps the unit 4 it had under the
    // old program.
    EXPECT_EQ(unitOf(other, "u_other"), 1);
    EXPECT_EQ(unitOf(other, "u_texA"), 4);
    EXPECT_EQ(textureOnUnit(1), GLint(a->getName()));
    EXPECT_NE(name, other->getProgram());

    // Once the pool is drained, each texture should be held only by the test's own reference,
    // which the loop then drops.
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (Texture2D* texture : std::vector<Texture2D*>{a, b, c, cube})
    {
        EXPECT_EQ(texture->getReferenceCount(), 1u);
        texture->release();
    }
}

TEST_F(GLProgramStateTest, CloneCopiesValuesAndTakesItsOwnTextureReferences)
{
    auto* texture = new TestTexture();
    GLProgramState* state = GLProgramState::create(program);
    state->setUniformFloat("u_f", 4.0f);
    state->setUniformTexture("u_texA", texture);
    int node = 0;
    // An int's address cast to Node* serves as a non-null binding that the test only compares.
    state->setNodeBinding(reinterpret_cast<Node*>(&node));

    GLProgramState* copy = state->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, state);
    EXPECT_EQ(copy->getGLProgram(), program);
    // The clone starts without a node binding.
    EXPECT_EQ(copy->getNodeBinding(), nullptr);
    EXPECT_EQ(copy->getUniformCount(), state->getUniformCount());
    // 3 means the test's reference plus one each from the state and its copy.
    EXPECT_EQ(texture->getReferenceCount(), 3u);

    copy->setUniformFloat("u_f", 5.0f);
    state->apply(Mat4());
    // The copy's 5.0 did not change the original: apply still writes 4.0.
    EXPECT_EQ(read("u_f", 1), (std::vector<float>{4.0f}));
    copy->setUniformTexture("u_texB", texture);
    copy->apply(Mat4());
    EXPECT_EQ(read("u_f", 1), (std::vector<float>{5.0f}));
    // The copy keeps numbering after the cloned u_texA at unit 4, so u_texB gets 5.
    EXPECT_EQ(uniformInts(program->getProgram(), program->getUniformLocation("u_texB"), 1)[0], 5);

    PoolManager::getInstance()->getCurrentPool()->clear();
    // Draining the pool frees both states, leaving only the test's reference.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    texture->release();
}

TEST_F(GLProgramStateTest, AttributesAreSentAndOptionallyEnabled)
{
    GLProgramState* state = GLProgramState::create(program);
    // Static arrays give stable, distinct addresses to compare with attributePointer.
    static const unsigned char colors[16] = {};
    static const float sentinel[4] = {};

    // No attribute set: nothing is sent.
    GL::enableVertexAttribs(0);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, sentinel);
    state->applyAttributes(true);
    EXPECT_EQ(attributePointer(1), sentinel);
    EXPECT_EQ(attributeEnabled(1), 0);

    state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, (GLvoid*)colors);
    // Flags hold one bit per attribute index; a_color is index 1 in this program.
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u << 1);

    // With false, the pointer is sent but the enabled arrays are left as they were.
    state->applyAttributes(false);
    EXPECT_EQ(attributePointer(1), colors);
    EXPECT_EQ(attributeEnabled(1), 0) << "the enabled arrays were touched";
    GLint normalized = 0;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    EXPECT_EQ(normalized, GL_TRUE);

    // With true, the attribute's array is also enabled.
    state->applyAttributes(true);
    EXPECT_EQ(attributeEnabled(1), 1);

    int calls = 0;
    // A callback attribute adds its index bit (a_texCoord at 2) and is called once per
    // applyAttributes with its VertexAttrib.
    state->setVertexAttribCallback("a_texCoord", [&](VertexAttrib* attribute) {
        ++calls;
        EXPECT_EQ(attribute->index, 2u);
    });
    EXPECT_EQ(state->getVertexAttribsFlags(), (1u << 1) | (1u << 2));
    state->applyAttributes();
    EXPECT_EQ(calls, 1);

    // Another program starts with no attribute set up, so enables nothing.
    state->setGLProgram(other);
    GL::enableVertexAttribs(0);
    state->applyAttributes(true);
    // Switching programs clears the attribute flags, so nothing is enabled for other.
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    EXPECT_EQ(attributeEnabled(1), 0);
}

TEST_F(GLProgramStateTest, NamesAPreviousProgramHadAreNotUniformsOfTheNewOne)
{
    GLProgramState* state = GLProgramState::create(program);
    state->setUniformFloat("u_f", 3.0f);
    state->setGLProgram(other);
    // u_f exists only in the first program; after setGLProgram it is reported as unknown.
    const std::string log = captureLog([&] { state->setUniformFloat("u_f", 8.0f); });
    EXPECT_EQ(log, "tessera: warning: Uniform not found: u_f\n");
    state->setUniformFloat("u_g", 0.5f);
    state->apply(Mat4());
    // u_g of the new program is stored and sent by apply.
    EXPECT_EQ(uniformFloats(other->getProgram(), other->getUniformLocation("u_g"), 1)[0], 0.5f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLProgramStateTest, UnknownNamesAreLogged)
{
    GLProgramState* state = GLProgramState::create(program);
    // Each case runs alone under captureLog, so its warning is compared on its own.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* log;
    };
    auto* texture = new TestTexture();
    const Case cases[] = {
        {"uniform by name", [&] { state->setUniformVec4("u_nope", Vec4()); },
         "tessera: warning: Uniform not found: u_nope\n"},
        {"texture by name", [&] { state->setUniformTexture("u_nope", texture); },
         "tessera: warning: Uniform not found: u_nope\n"},
        {"uniform by location", [&] { state->setUniformFloat(9999, 1.0f); },
         "tessera: warning: Uniform at location not found: 9999\n"},
        {"texture by location", [&] { state->setUniformTexture(-1, texture); },
         "tessera: warning: Uniform at location not found: -1\n"},
        {"attribute", [&] { state->setVertexAttribPointer("a_nope", 2, GL_FLOAT, GL_FALSE, 0, nullptr); },
         "tessera: warning: Attribute not found: a_nope\n"},
        {"program name", [&] { EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr); },
         "tessera: warning: GLProgram 'NoSuchProgram' not found\n"},
    };
    // Creates the program cache first with its output discarded, so any log from creating it does
    // not land in the program-name case.
    captureLog([] { GLProgramCache::getInstance(); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(captureLog(c.call), c.log);
    }
    // A texture set on an unknown sampler is not retained by the state.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    // A failed attribute set adds no flag bit.
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    texture->release();
}

TEST_F(GLProgramStateTest, ETC1TexturesSelectTheAlphaVariants)
{
    captureLog([] { GLProgramCache::getInstance(); });
    auto* plain = new TestTexture();
    auto* etc = new TestTexture();
    auto* alpha = new TestTexture();
    // Giving etc an alpha texture makes it report premultiplied alpha and makes the lookups below
    // choose the ETC1 alpha variants.
    etc->setAlphaTexture(alpha);
    EXPECT_TRUE(etc->hasPremultipliedAlpha());

    struct Case
    {
        const char* name;
        Texture2D* texture;
        const char* expected;
    };
    // With the ETC texture, three names map to "#ShaderETC1AS" variants, and ShaderUIGrayScale
    // maps to the gray noMVP one. ShaderPositionTexture has no variant, and a plain or null
    // texture keeps the requested program.
    const Case cases[] = {
        {"ShaderPositionTextureColor", etc, "#ShaderETC1ASPositionTextureColor"},
        {"ShaderPositionTextureColor_noMVP", etc, "#ShaderETC1ASPositionTextureColor_noMVP"},
        {"ShaderUIGrayScale", etc, "#ShaderETC1ASPositionTextureGray_noMVP"},
        {"ShaderPositionTexture", etc, "ShaderPositionTexture"},
        {"ShaderPositionTextureColor", plain, "ShaderPositionTextureColor"},
        {"ShaderUIGrayScale", nullptr, "ShaderUIGrayScale"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.expected);
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(c.name, c.texture);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->getGLProgram(), GLProgramCache::getInstance()->getGLProgram(c.expected));
        // The state chosen for a variant is the same shared state returned when the variant name
        // is asked for directly.
        EXPECT_EQ(state, GLProgramState::getOrCreateWithGLProgramName(c.expected));
    }
    etc->release();
    plain->release();
    // Releasing etc gave back its reference to the alpha texture.
    EXPECT_EQ(alpha->getReferenceCount(), 1u);
    alpha->release();
}

TEST_F(GLProgramStateTest, ShaderFilePairsAreCompiledOncePerDefines)
{
    tessera_test::TempDir dir;
    dir.write("a.vsh", "attribute vec4 a_position;\nvoid main() { gl_Position = a_position * float(SCALE); }\n");
    dir.write("a.fsh", "uniform vec4 u_tint;\nvoid main() { gl_FragColor = u_tint; }\n");
    const std::string vertex = dir.file("a.vsh");
    const std::string fragment = dir.file("a.fsh");
    GLProgramCache* cache = nullptr;
    captureLog([&] { cache = GLProgramCache::getInstance(); });

    // SCALE is needed for the vertex shader to compile, and the define string is part of the
    // program's cache key.
    GLProgramState* first = GLProgramState::getOrCreateWithShaders(vertex, fragment, "SCALE 2");
    GLProgramState* second = GLProgramState::getOrCreateWithShaders(vertex, fragment, "SCALE 2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The same defines reuse the cached program but still return distinct states.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getGLProgram(), second->getGLProgram());
    // The program is cached under vertex path, "+", fragment path, "+", and the define string.
    EXPECT_EQ(cache->getGLProgram(vertex + "+" + fragment + "+SCALE 2"), first->getGLProgram());

    // Different defines compile and cache a separate program.
    GLProgramState* third = GLProgramState::getOrCreateWithShaders(vertex, fragment, "SCALE 3");
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third->getGLProgram(), first->getGLProgram());

    // Without the define the vertex shader does not compile: nothing is cached.
    std::string log =
        captureLog([&] { EXPECT_EQ(GLProgramState::getOrCreateWithShaders(vertex, fragment, ""), nullptr); });
    EXPECT_NE(log.find("Failed to compile vertex shader"), std::string::npos) << log;
    // A failed compile stores nothing under the key with empty defines.
    EXPECT_EQ(cache->getGLProgram(vertex + "+" + fragment + "+"), nullptr);
}

TEST_F(GLProgramStateTest, CacheDropsOnlyStatesNobodyElseHolds)
{
    GLProgramStateCache* cache = GLProgramStateCache::getInstance();
    GLProgramState* used = cache->getGLProgramState(program);
    GLProgramState* unused = cache->getGLProgramState(other);
    // Each state is now held by the cache and by the test.
    used->retain();
    unused->retain();

    // Nothing is removed and nothing is logged while both states have an extra holder.
    EXPECT_EQ(captureLog([&] { cache->removeUnusedGLProgramState(); }), "");
    EXPECT_EQ(cache->getGLProgramState(program), used);

    unused->release();
    char expected[128];
    std::snprintf(expected, sizeof(expected), "tessera: GLProgramStateCache: removing unused GLProgramState %p\n",
                  static_cast<void*>(unused));
    // Only the state the cache alone held is removed, and the log line names its address.
    EXPECT_EQ(captureLog([&] { cache->removeUnusedGLProgramState(); }), expected);
    EXPECT_EQ(used->getReferenceCount(), 2u);
    // other ends with one reference once the dropped state is gone.
    EXPECT_EQ(other->getReferenceCount(), 1u) << "the dropped state kept its program";

    // Removing all states drops the cache's reference, leaving used with the test's.
    cache->removeAllGLProgramState();
    EXPECT_EQ(used->getReferenceCount(), 1u);
    EXPECT_EQ(used->getGLProgram(), program);
    used->release();
    // A null program yields no state.
    EXPECT_EQ(cache->getGLProgramState(nullptr), nullptr);
}

// Records each call as "tag:uniform=binding", with "@node" when a node is passed, and returns
// handles so a test controls whether resolution stops there.
struct RecordingResolver : GLProgramState::AutoBindingResolver
{
    std::vector<std::string>& calls;
    const char* tag;
    bool handles;
    RecordingResolver(std::vector<std::string>& c, const char* t, bool h) : calls(c), tag(t), handles(h) {}
    bool resolve(GLProgramState*, Node* node, const std::string& uniform, const std::string& binding) override
    {
        calls.push_back(std::string(tag) + ":" + uniform + "=" + binding + (node ? "@node" : ""));
        return handles;
    }
};

TEST_F(GLProgramStateTest, AutoBindingsAreResolvedInRegistrationOrderOnceANodeIsBound)
{
    std::vector<std::string> calls;
    GLProgramState* state = GLProgramState::create(program);
    {
        RecordingResolver passes(calls, "first", false);
        RecordingResolver handles(calls, "second", true);
        RecordingResolver never(calls, "third", true);

        state->setParameterAutoBinding("u_v4", "SCENE_COLOR");
        // Without a node binding, the auto binding is only stored and no resolver is asked.
        EXPECT_TRUE(calls.empty()) << "resolved without a node";

        int node = 0;
        state->setNodeBinding(reinterpret_cast<Node*>(&node));
        // Binding a node resolves the pending binding in registration order: first declines,
        // second handles it, and third is never asked.
        EXPECT_EQ(calls, (std::vector<std::string>{"first:u_v4=SCENE_COLOR@node", "second:u_v4=SCENE_COLOR@node"}));

        calls.clear();
        // With a node already bound, a new auto binding is resolved at once.
        state->setParameterAutoBinding("u_v4", "OTHER");
        EXPECT_EQ(calls, (std::vector<std::string>{"first:u_v4=OTHER@node", "second:u_v4=OTHER@node"}));
    }
    // Resolvers that are gone are not asked.
    calls.clear();
    // The resolvers went out of scope at the end of the block and are no longer asked.
    state->applyAutoBinding("u_v4", "OTHER");
    EXPECT_TRUE(calls.empty());
}

} // namespace
