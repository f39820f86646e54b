/*
 * Tests GLProgramCache and the built-in programs it keys by name, against real GL contexts. The
 * table of expected programs serves several roles: its order is the type numbering of
 * loadDefaultGLProgram, its entries list the attributes and uniforms each built-in must expose,
 * and entries 20 to 24 are the lit programs whose light arrays follow the environment's limits.
 * One suite shares a cache that is filled once and then read for links, exact keys, type numbers
 * and drawn pixels. The other tests each build their own caches or contexts to check replacement
 * and reference counts, compile at first lookup, rebuilds for new light limits or a new context,
 * and the shared instance.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "support/GLTestContext.h"
#include "support/TempDir.h"

using namespace tessera;
using program_test::captureLog;
using program_test::TestEnvironment;
using program_test::TestTexture;
using tessera_test::GLTestContext;

namespace {

// Uniforms that every lit program must expose. Each one names a light array whose size comes from
// the light limits.
const std::vector<std::string> kLightUniforms = {
    "u_AmbientLightSourceColor",      "u_DirLightSourceColor",          "u_DirLightSourceDirection",
    "u_PointLightSourceColor",        "u_PointLightSourcePosition",     "u_PointLightSourceRangeInverse",
    "u_SpotLightSourceColor",         "u_SpotLightSourceDirection",     "u_SpotLightSourcePosition",
    "u_SpotLightSourceInnerAngleCos", "u_SpotLightSourceOuterAngleCos", "u_SpotLightSourceRangeInverse",
};

// a is taken by value, so join returns a new list and leaves both arguments as they were; it lets
// entries add to the shared lists inline.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What each built-in exposes: attributes and user uniforms by record, built-ins
// (names starting "CC_") by location.
struct Expected
{
    // Exact lookup key, case included, and for the ETC1 programs the leading '#' too.
    const char* key;
    std::vector<std::string> attributes;
    std::vector<std::string> uniforms;
    std::vector<std::string> builtins;
};

// Entry order is part of the contract: index N must be the program that loadDefaultGLProgram
// builds for type N, so inserting or moving an entry breaks the type-number and light tests that
// index into this list.
std::vector<Expected> expectedPrograms()
{
    const std::vector<std::string> ptc = {"a_position", "a_color", "a_texCoord"};
    const std::vector<std::string> skin = {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord"};
    const std::vector<std::string> litBuiltins = {"CC_MVMatrix", "CC_NormalMatrix", "CC_PMatrix"};
    return {
        {"ShaderPositionTextureColor", ptc, {}, {"CC_MVPMatrix", "CC_Texture0"}},
        {"ShaderPositionTextureColor_noMVP", ptc, {}, {"CC_PMatrix", "CC_Texture0"}},
        {"ShaderPositionTextureColorAlphaTest", ptc, {}, {"CC_MVPMatrix", "CC_Texture0", "CC_alpha_value"}},
        {"ShaderPositionTextureColorAlphaTest_NoMV", ptc, {}, {"CC_PMatrix", "CC_Texture0", "CC_alpha_value"}},
        {"ShaderPositionColor", {"a_position", "a_color"}, {}, {"CC_MVPMatrix"}},
        {"ShaderPositionColorTexAsPointsize", ptc, {"u_alpha"}, {"CC_MVPMatrix"}},
        {"ShaderPositionColor_noMVP", {"a_position", "a_color"}, {}, {"CC_PMatrix"}},
        {"ShaderPositionTexture", {"a_position", "a_texCoord"}, {}, {"CC_MVPMatrix", "CC_Texture0"}},
        {"ShaderPositionTexture_uColor", {"a_position", "a_texCoord"}, {"u_color"}, {"CC_MVPMatrix", "CC_Texture0"}},
        {"ShaderPositionTextureA8Color", ptc, {}, {"CC_MVPMatrix", "CC_Texture0"}},
        {"ShaderPosition_uColor", {"a_position"}, {"u_color", "u_pointSize"}, {"CC_MVPMatrix"}},
        {"ShaderPositionLengthTextureColor", {"a_position", "a_color", "a_texcoord"}, {"u_alpha"}, {"CC_MVPMatrix"}},
        {"ShaderLabelDFNormal", ptc, {"u_textColor"}, {"CC_MVPMatrix", "CC_Texture0"}},
        {"ShaderLabelDFGlow", ptc, {"u_textColor", "u_effectColor"}, {"CC_MVPMatrix", "CC_Texture0"}},
        {"ShaderUIGrayScale", ptc, {}, {"CC_PMatrix", "CC_Texture0"}},
        {"ShaderLabelNormal", ptc, {"u_textColor"}, {"CC_MVPMatrix", "CC_Texture0"}},
        {"ShaderLabelOutline", ptc, {"u_textColor", "u_effectColor", "u_effectType"}, {"CC_MVPMatrix", "CC_Texture0"}},
        {"Shader3DPosition", {"a_position"}, {"u_color"}, {"CC_MVPMatrix"}},
        {"Shader3DPositionTexture", {"a_position", "a_texCoord"}, {"u_color"}, {"CC_MVPMatrix", "CC_Texture0"}},
        {"Shader3DSkinPositionTexture", skin, {"u_color", "u_matrixPalette"}, {"CC_MVPMatrix", "CC_Texture0"}},
        {"Shader3DPositionNormal", {"a_position", "a_normal"}, join({"u_color"}, kLightUniforms), litBuiltins},
        {"Shader3DPositionNormalTexture",
         {"a_position", "a_normal", "a_texCoord"},
         join({"u_color"}, kLightUniforms),
         join(litBuiltins, {"CC_Texture0"})},
        {"Shader3DSkinPositionNormalTexture", join(skin, {"a_normal"}),
         join({"u_color", "u_matrixPalette"}, kLightUniforms), join(litBuiltins, {"CC_Texture0"})},
        {"Shader3DPositionBumpedNormalTexture",
         {"a_position", "a_normal", "a_texCoord", "a_tangent", "a_binormal"},
         join({"u_color", "u_normalTex"}, kLightUniforms),
         join(litBuiltins, {"CC_Texture0"})},
        {"Shader3DSkinPositionBumpedNormalTexture", join(skin, {"a_normal", "a_tangent", "a_binormal"}),
         join({"u_color", "u_matrixPalette", "u_normalTex"}, kLightUniforms), join(litBuiltins, {"CC_Texture0"})},
        {"Shader3DParticleTexture", ptc, {"u_color"}, {"CC_PMatrix", "CC_Texture0"}},
        {"Shader3DParticleColor", {"a_position", "a_color"}, {"u_color"}, {"CC_PMatrix"}},
        {"Shader3DSkybox", {"a_position"}, {"u_cameraRot", "u_Env", "u_color"}, {}},
        {"Shader3DTerrain",
         {"a_position", "a_texCoord", "a_normal"},
         {"u_has_alpha", "u_has_light_map", "u_alphaMap", "u_texture0", "u_texture1", "u_texture2", "u_texture3",
          "u_lightMap", "u_detailSize", "u_lightDir"},
         {"CC_MVPMatrix"}},
        {"ShaderCameraClear", {"a_position", "a_color"}, {"depth"}, {}},
        {"#ShaderETC1ASPositionTextureColor", ptc, {}, {"CC_MVPMatrix", "CC_Texture0", "CC_Texture1"}},
        {"#ShaderETC1ASPositionTextureColor_noMVP", ptc, {}, {"CC_PMatrix", "CC_Texture0", "CC_Texture1"}},
        {"#ShaderETC1ASPositionTextureGray", ptc, {}, {"CC_MVPMatrix", "CC_Texture0", "CC_Texture1"}},
        {"#ShaderETC1ASPositionTextureGray_noMVP", ptc, {}, {"CC_PMatrix", "CC_Texture0", "CC_Texture1"}},
        {"ShaderLayerRadialGradient",
         {"a_position"},
         {"u_startColor", "u_endColor", "u_center", "u_radius", "u_expand"},
         {"CC_MVPMatrix"}},
    };
}

// One context and one fully loaded cache for the read-only checks.
class BuiltinProgramsTest : public ::testing::Test
{
protected:
    // Static so that one context and one cache serve every test of the suite; SetUpTestSuite makes
    // them and TearDownTestSuite frees them.
    static GLTestContext* context;
    static GLProgramCache* cache;
    static std::string loadLog;

    static void SetUpTestSuite()
    {
        context = new GLTestContext(8, 8);
        // On a failed context the cache stays null; each test's SetUp then asserts the context and
        // stops before touching it.
        if (!context->ok())
            return;
        cache = new GLProgramCache();
        // Built-ins are compiled at their first lookup: make them all here so the
        // log of their compiles and links is the one checked.
        loadLog = captureLog([] {
            // Looking up every key is what forces each built-in to compile, so loadLog holds the
            // whole compile and link output.
            cache->init();
            for (const Expected& e : expectedPrograms())
                cache->getGLProgram(e.key);
        });
    }
    static void TearDownTestSuite()
    {
        // The cache is released while the context still exists, and only after that is the context
        // deleted.
        if (cache)
            cache->release();
        cache = nullptr;
        delete context;
        context = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(context->ok()); }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

GLTestContext* BuiltinProgramsTest::context = nullptr;
GLProgramCache* BuiltinProgramsTest::cache = nullptr;
std::string BuiltinProgramsTest::loadLog;

TEST_F(BuiltinProgramsTest, AllBuiltinsLinkAndExposeTheirInputs)
{
    // Any compile or link failure among all 35 programs shows up as "ERROR" in the captured log,
    // which is printed on failure.
    EXPECT_EQ(loadLog.find("ERROR"), std::string::npos) << loadLog;
    const std::vector<Expected> programs = expectedPrograms();
    // Other tests loop over types 0 to 34, so the table must stay at 35 entries.
    ASSERT_EQ(programs.size(), 35u);
    for (const Expected& e : programs)
    {
        SCOPED_TRACE(e.key);
        GLProgram* program = cache->getGLProgram(e.key);
        ASSERT_NE(program, nullptr);
        // A program name of 0 means there is no GL program; glIsProgram also confirms the name is
        // live in this context.
        EXPECT_NE(program->getProgram(), 0u);
        EXPECT_EQ(glIsProgram(program->getProgram()), GL_TRUE);
        for (const std::string& name : e.attributes)
            EXPECT_NE(program->getVertexAttrib(name), nullptr) << "attribute " << name;
        for (const std::string& name : e.uniforms)
            EXPECT_NE(program->getUniform(name), nullptr) << "uniform " << name;
        for (const std::string& name : e.builtins)
            EXPECT_GE(program->getUniformLocation(name), 0) << "built-in " << name;
    }

    // Fixed locations hold for the built-ins too; the odd "a_texcoord" is placed by the linker.
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTextureColor")->getVertexAttrib("a_texCoord")->index, 2u);
    // Index 6 is the same slot that drawAndRead fills with the constant normal.
    EXPECT_EQ(cache->getGLProgram("Shader3DPositionNormal")->getVertexAttrib("a_normal")->index, 6u);
    EXPECT_EQ(cache->getGLProgram("Shader3DSkinPositionTexture")->getUniform("u_matrixPalette")->size, 180);
    // The effect selector is an integer uniform, so it has to be set with
    // setUniformLocationWith1i, as the outline draw cases do.
    EXPECT_EQ(cache->getGLProgram("ShaderLabelOutline")->getUniform("u_effectType")->type, GLenum(GL_INT));
    EXPECT_EQ(cache->getGLProgram("Shader3DSkybox")->getUniform("u_Env")->type, GLenum(GL_SAMPLER_CUBE));
}

TEST_F(BuiltinProgramsTest, KeysAreExact)
{
    // The leading '#' belongs to the key: the name without it finds nothing, and so does a
    // lower-case spelling.
    EXPECT_NE(cache->getGLProgram("#ShaderETC1ASPositionTextureGray"), nullptr);
    EXPECT_EQ(cache->getGLProgram("ShaderETC1ASPositionTextureGray"), nullptr);
    EXPECT_EQ(cache->getGLProgram("shaderpositioncolor"), nullptr);
    // The named constant resolves to the same stored object as the literal key.
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_GRAYSCALE), cache->getGLProgram("ShaderUIGrayScale"));
}

// loadDefaultGLProgram's type numbers follow the table: the program it builds
// for each type has the inputs of the program stored under that type's key.
TEST_F(BuiltinProgramsTest, TypeNumbersFollowTheTable)
{
    const std::vector<Expected> programs = expectedPrograms();
    // Type numbers run from 0 to 34, the same range the table covers.
    for (int type = 0; type < 35; ++type)
    {
        const Expected& e = programs[size_t(type)];
        SCOPED_TRACE(std::to_string(type) + " " + e.key);
        // A separate program object, so loading into it leaves the cached program alone; the test
        // releases its one reference at the end of each pass.
        auto* program = new GLProgram();
        cache->loadDefaultGLProgram(program, type);
        ASSERT_NE(program->getProgram(), 0u);
        GLProgram* stored = cache->getGLProgram(e.key);
        // Equal active uniform and attribute counts, plus the named inputs, tie each type number
        // to the table entry at that index.
        GLint activeUniforms = 0, storedUniforms = 0, activeAttributes = 0, storedAttributes = 0;
        glGetProgramiv(program->getProgram(), GL_ACTIVE_UNIFORMS, &activeUniforms);
        glGetProgramiv(stored->getProgram(), GL_ACTIVE_UNIFORMS, &storedUniforms);
        glGetProgramiv(program->getProgram(), GL_ACTIVE_ATTRIBUTES, &activeAttributes);
        glGetProgramiv(stored->getProgram(), GL_ACTIVE_ATTRIBUTES, &storedAttributes);
        EXPECT_EQ(activeUniforms, storedUniforms);
        EXPECT_EQ(activeAttributes, storedAttributes);
        for (const std::string& name : e.uniforms)
            EXPECT_NE(program->getUniform(name), nullptr) << name;
        for (const std::string& name : e.builtins)
            EXPECT_GE(program->getUniformLocation(name), 0) << name;
        program->release();
    }
}

TEST_F(BuiltinProgramsTest, UnknownTypeIsLoggedAndLeavesTheProgramAlone)
{
    // 35 is one past the last type; -1 and 1000 are well outside the range.
    for (int type : {35, -1, 1000})
    {
        SCOPED_TRACE(type);
        // On the stack, since a failed load must leave the object without a GL program and nothing
        // is ever compiled into it.
        GLProgram program;
        const std::string log = captureLog([&] { cache->loadDefaultGLProgram(&program, type); });
        // The full log line must match exactly, newline included.
        EXPECT_EQ(log, "tessera: loadDefaultGLProgram:643, error shader type\n");
        EXPECT_EQ(program.getProgram(), 0u);
    }
}

// ---- Pictures ------------------------------------------------------------
// Each draws the whole view with one built-in (identity matrices, constant
// vertex inputs) and reads the middle pixel back.

struct Inputs
{
    // Defaults: opaque white vertex colour, a texture coordinate in the middle of the texture, and
    // a normal along +z.
    std::array<float, 4> color{1, 1, 1, 1};
    std::array<float, 2> texCoord{0.5f, 0.5f};
    std::array<float, 3> normal{0, 0, 1};
};

// Clears to transparent black so that a discarded or fully transparent fragment reads back as
// zeros, and sets blending to GL_ONE, GL_ZERO so the fragment colour is written as it is.
std::array<int, 4> drawAndRead(GLProgram* program, const Inputs& inputs, const std::function<void(GLProgram*)>& setUp)
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    GL::blendFunc(GL_ONE, GL_ZERO);
    program->use();
    // Identity matrices, so positions pass straight through to clip space.
    program->setUniformsForBuiltins(Mat4());
    // Runs after use() so the case's uniforms go to this program.
    if (setUp)
        setUp(program);
    // Four corners spanning -1..1 in clip space; the triangle fan covers the whole view.
    const GLfloat corners[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    // With no array buffer bound, the attribute pointer reads straight from the local corners
    // array.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Only the position array is enabled; the other inputs stay disabled, so each vertex reads the
    // constant values set below.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    // Slots 1, 2 and 6 are the fixed locations of colour, texture coordinate and normal; the
    // earlier checks confirm 2 and 6 for the built-ins.
    glVertexAttrib4f(1, inputs.color[0], inputs.color[1], inputs.color[2], inputs.color[3]);
    glVertexAttrib2f(2, inputs.texCoord[0], inputs.texCoord[1]);
    glVertexAttrib3f(6, inputs.normal[0], inputs.normal[1], inputs.normal[2]);
    // The lower-case "a_texcoord" has no fixed slot, so it is found by name and gets the same
    // coordinate when present.
    const GLint lowerCase = program->getAttribLocation("a_texcoord");
    if (lowerCase >= 0)
        glVertexAttrib2f(GLuint(lowerCase), inputs.texCoord[0], inputs.texCoord[1]);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    std::array<uint8_t, 4> pixel{};
    // Pixel (4,4) of the 8x8 view has its centre at (0.125, 0.125) in clip space.
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    // Widened to int so EXPECT_NEAR reports readable numbers.
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

void set4f(GLProgram* program, const char* name, float x, float y, float z, float w)
{
    // The location is looked up by name on each call; the uniform-setting call receives whatever
    // that lookup returns.
    program->setUniformLocationWith4f(program->getUniformLocation(name), x, y, z, w);
}

void set3f(GLProgram* program, const char* name, float x, float y, float z)
{
    program->setUniformLocationWith3f(program->getUniformLocation(name), x, y, z);
}

void set1f(GLProgram* program, const char* name, float x)
{
    program->setUniformLocationWith1f(program->getUniformLocation(name), x);
}

TEST_F(BuiltinProgramsTest, BuiltinsDrawWhatTheyAreFor)
{
    TestEnvironment environment;
    // With the default inputs, most expected results are this texel scaled. Texture times colour
    // (1, 0.5, 1, 1) gives (200, 50, 50, 100); an alpha of 100/255 ≈ 0.39 passes a 0.3 threshold
    // and fails a 0.5 one.
    const unsigned char texel[4] = {200, 100, 50, 100};
    // For the ETC1 programs the first channel, 128, becomes alpha: 200, 100, 50 times 128/255
    // gives the expected 100, 50, 25, 128.
    const unsigned char mask[4] = {128, 0, 0, 255};
    auto* texture = new TestTexture(texel);
    auto* alphaTexture = new TestTexture(mask);
    // Unit 0 holds the colour texture and unit 1 the alpha texture that the ETC1 programs read as
    // their second texture.
    GL::bindTexture2DN(0, texture->getName());
    GL::bindTexture2DN(1, alphaTexture->getName());

    struct Case
    {
        const char* what;
        const char* key;
        Inputs inputs;
        std::function<void(GLProgram*)> setUp;
        // Expected RGBA bytes, each compared within 3 to absorb rounding; for example the vertex
        // colour (0.2, 0.4, 0.6, 0.8) times 255 gives 51, 102, 153, 204.
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {"texture times colour", "ShaderPositionTextureColor", {{1, 0.5f, 1, 1}}, nullptr, {200, 50, 50, 100}},
        {"projection-only variant", "ShaderPositionTextureColor_noMVP", {}, nullptr, {200, 100, 50, 100}},
        {"alpha above the threshold is kept",
         "ShaderPositionTextureColorAlphaTest",
         {},
         [](GLProgram* p) { set1f(p, "CC_alpha_value", 0.3f); },
         {200, 100, 50, 100}},
        {"alpha at or below the threshold is discarded",
         "ShaderPositionTextureColorAlphaTest_NoMV",
         {},
         [](GLProgram* p) { set1f(p, "CC_alpha_value", 0.5f); },
         {0, 0, 0, 0}},
        {"vertex colour", "ShaderPositionColor", {{0.2f, 0.4f, 0.6f, 0.8f}}, nullptr, {51, 102, 153, 204}},
        {"uniform colour",
         "ShaderPosition_uColor",
         {},
         [](GLProgram* p) {
             set4f(p, "u_color", 0, 1, 0, 1);
             set1f(p, "u_pointSize", 1);
         },
         {0, 255, 0, 255}},
        {"texture times uniform colour",
         "ShaderPositionTexture_uColor",
         {},
         [](GLProgram* p) { set4f(p, "u_color", 0.5f, 1, 1, 1); },
         {100, 100, 50, 100}},
        {"A8: colour with texture alpha", "ShaderPositionTextureA8Color", {{1, 0, 0, 1}}, nullptr, {255, 0, 0, 100}},
        {"length at most 1 keeps the premultiplied colour",
         "ShaderPositionLengthTextureColor",
         {{1, 0.5f, 0, 0.5f}, {0.6f, 0.0f}},
         [](GLProgram* p) { set1f(p, "u_alpha", 1); },
         {128, 64, 0, 128}},
        {"length over 1 is transparent",
         "ShaderPositionLengthTextureColor",
         {{1, 1, 1, 1}, {0.9f, 0.9f}},
         [](GLProgram* p) { set1f(p, "u_alpha", 1); },
         {0, 0, 0, 0}},
        {"grey scale", "ShaderUIGrayScale", {}, nullptr, {118, 118, 118, 100}},
        {"label text",
         "ShaderLabelNormal",
         {},
         [](GLProgram* p) { set4f(p, "u_textColor", 0, 0, 1, 1); },
         {0, 0, 255, 100}},
        {"outline effect 0 is the text",
         "ShaderLabelOutline",
         {},
         [](GLProgram* p) {
             set4f(p, "u_textColor", 0, 1, 0, 1);
             p->setUniformLocationWith1i(p->getUniformLocation("u_effectType"), 0);
         },
         {0, 255, 0, 100}},
        {"outline effect 1 is red times one minus alpha",
         "ShaderLabelOutline",
         {},
         [](GLProgram* p) {
             set4f(p, "u_effectColor", 1, 0, 0, 1);
             p->setUniformLocationWith1i(p->getUniformLocation("u_effectType"), 1);
         },
         {255, 0, 0, 122}},
        {"outline effect 2 is the shadow",
         "ShaderLabelOutline",
         {},
         [](GLProgram* p) {
             set4f(p, "u_effectColor", 1, 0, 0, 1);
             p->setUniformLocationWith1i(p->getUniformLocation("u_effectType"), 2);
         },
         {255, 0, 0, 200}},
        {"ETC1 alpha from the second texture, premultiplied",
         "#ShaderETC1ASPositionTextureColor",
         {},
         nullptr,
         {100, 50, 25, 128}},
        {"ETC1 grey", "#ShaderETC1ASPositionTextureGray_noMVP", {}, nullptr, {59, 59, 59, 128}},
        {"radial gradient inside the expanded part",
         "ShaderLayerRadialGradient",
         {},
         [](GLProgram* p) {
             set4f(p, "u_startColor", 1, 0, 0, 1);
             set4f(p, "u_endColor", 0, 0, 1, 1);
             p->setUniformLocationWith2f(p->getUniformLocation("u_center"), 0, 0);
             set1f(p, "u_radius", 1);
             set1f(p, "u_expand", 0.5f);
         },
         {255, 0, 0, 255}},
        {"radial gradient mixes towards the end colour",
         "ShaderLayerRadialGradient",
         {},
         [](GLProgram* p) {
             set4f(p, "u_startColor", 1, 0, 0, 1);
             set4f(p, "u_endColor", 0, 0, 1, 1);
             // The middle pixel sits at (0.125, 0.125): 1.879 from the centre, d = 0.75.
             p->setUniformLocationWith2f(p->getUniformLocation("u_center"), 2, 0);
             set1f(p, "u_radius", 2.5f);
             set1f(p, "u_expand", 0.5f);
         },
         {128, 0, 128, 255}},
        {"camera clear colour",
         "ShaderCameraClear",
         {{0, 0, 1, 1}},
         [](GLProgram* p) { set1f(p, "depth", 0); },
         {0, 0, 255, 255}},
        {"3D uniform colour",
         "Shader3DPosition",
         {},
         [](GLProgram* p) { set4f(p, "u_color", 1, 1, 0, 1); },
         {255, 255, 0, 255}},
        {"3D particle colour",
         "Shader3DParticleColor",
         {{1, 0.5f, 1, 1}},
         [](GLProgram* p) { set4f(p, "u_color", 1, 1, 0, 1); },
         {255, 128, 0, 255}},
        {"ambient and a directional light",
         "Shader3DPositionNormal",
         {},
         [](GLProgram* p) {
             set4f(p, "u_color", 1, 1, 1, 1);
             set3f(p, "u_AmbientLightSourceColor", 0.25f, 0.25f, 0.25f);
             // The normal (0,0,1) faces the light direction (0,0,-1) head on, so ambient 0.25 plus
             // the directional (0.5, 0.25, 0) gives 0.75, 0.5, 0.25, read back as 191, 128, 64.
             set3f(p, "u_DirLightSourceColor", 0.5f, 0.25f, 0);
             set3f(p, "u_DirLightSourceDirection", 0, 0, -1);
         },
         {191, 128, 64, 255}},
        {"a point light fading with range",
         "Shader3DPositionNormal",
         {},
         [](GLProgram* p) {
             set4f(p, "u_color", 1, 1, 1, 1);
             set3f(p, "u_PointLightSourceColor", 1, 1, 1);
             set3f(p, "u_PointLightSourcePosition", 0, 0, 2);
             set1f(p, "u_PointLightSourceRangeInverse", 0.25f);
         },
         {191, 191, 191, 255}},
        {"a spot light inside its inner cone",
         "Shader3DPositionNormalTexture",
         {},
         [](GLProgram* p) {
             set4f(p, "u_color", 1, 1, 1, 1);
             set3f(p, "u_SpotLightSourceColor", 1, 1, 1);
             set3f(p, "u_SpotLightSourcePosition", 0, 0, 1);
             set3f(p, "u_SpotLightSourceDirection", 0, 0, -1);
             set1f(p, "u_SpotLightSourceInnerAngleCos", 0.9f);
             set1f(p, "u_SpotLightSourceOuterAngleCos", 0.8f);
             set1f(p, "u_SpotLightSourceRangeInverse", 0);
         },
         {197, 98, 49, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + ": " + c.what);
        GLProgram* program = cache->getGLProgram(c.key);
        // A null program here would mean the key is missing from the shared cache.
        ASSERT_NE(program, nullptr);
        const std::array<int, 4> pixel = drawAndRead(program, c.inputs, c.setUp);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[size_t(i)], c.expected[size_t(i)], 3) << "channel " << i;
        // Leave every light of the shared program dark for the next case.
        for (const char* name : {"u_AmbientLightSourceColor", "u_DirLightSourceColor", "u_PointLightSourceColor",
                                 "u_SpotLightSourceColor"})
        {
            // Only programs that have the light uniform are touched; for the others the location
            // is -1.
            if (program->getUniformLocation(name) >= 0)
                set3f(program, name, 0, 0, 0);
        }
    }
    // One check after all cases catches a GL error raised by any of the draws or uniform calls.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Released after the loop, since every case samples from these textures.
    texture->release();
    alphaTexture->release();
}

// ---- Table management ----------------------------------------------------

TEST_F(BuiltinProgramsTest, AddingReplacesAndReleasesTheOldProgram)
{
    // A cache of its own, so replacing and emptying keys never touches the suite's shared cache.
    auto* own = new GLProgramCache();
    // Each new program starts with a count of 1, owned by the test.
    auto* first = new GLProgram();
    auto* second = new GLProgram();

    own->addGLProgram(first, "ShaderPositionColor");
    // Storing retains, so the count goes to 2.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    own->addGLProgram(first, "ShaderPositionColor");
    // Adding the object already stored under the key must not retain it a second time.
    EXPECT_EQ(first->getReferenceCount(), 2u) << "re-adding the stored program changed its count";

    own->addGLProgram(second, "ShaderPositionColor");
    EXPECT_EQ(own->getGLProgram("ShaderPositionColor"), second);
    // Replacing releases the old program and retains the new one.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);

    // A null program empties the key and releases what it held.
    own->addGLProgram(nullptr, "ShaderPositionColor");
    EXPECT_EQ(own->getGLProgram("ShaderPositionColor"), nullptr);
    EXPECT_EQ(second->getReferenceCount(), 1u);
    // A null program under a key that was never used leaves nothing there.
    own->addGLProgram(nullptr, "nothing here");
    EXPECT_EQ(own->getGLProgram("nothing here"), nullptr);

    // A key emptied by a null program is skipped by the reloads.
    own->reloadDefaultGLPrograms();
    EXPECT_EQ(own->getGLProgram("ShaderPositionColor"), nullptr);

    own->addGLProgram(second, "mine");
    // Releasing the cache must give back the reference it held on every stored program.
    own->release();
    EXPECT_EQ(second->getReferenceCount(), 1u) << "the cache did not give its reference back";
    // Drops the test's own references.
    first->release();
    second->release();
}

TEST_F(BuiltinProgramsTest, LoadingKeepsProgramsAlreadyStoredUnderABuiltinKey)
{
    auto* own = new GLProgramCache();
    auto* mine = new GLProgram();
    own->addGLProgram(mine, "ShaderPositionColor");
    // Loading the built-ins fills only keys that are still free; the program already under
    // "ShaderPositionColor" stays.
    own->loadDefaultGLPrograms();
    EXPECT_EQ(own->getGLProgram("ShaderPositionColor"), mine);
    EXPECT_NE(own->getGLProgram("ShaderPositionTexture"), nullptr);
    own->release();
    // Once the cache is gone, only the test's reference remains.
    EXPECT_EQ(mine->getReferenceCount(), 1u);
    mine->release();
}

// Start-up compiles only what the first frames use: a built-in is made at its
// first lookup, once, with the light limits of that moment; one replaced or
// emptied before that is never made; a failure is logged when it happens and the
// program stays under its key.
TEST(GLProgramCacheLazy, BuiltinsAreMadeAtTheirFirstLookup)
{
    GLTestContext context(8, 8);
    ASSERT_TRUE(context.ok());
    TestEnvironment environment;
    auto* cache = new GLProgramCache();
    // Counts live GL program names by probing 1 to 511, which shows whether a call compiled
    // anything without going through the cache.
    auto liveProgramNames = [] {
        int live = 0;
        for (GLuint name = 1; name < 512; ++name)
            live += glIsProgram(name) == GL_TRUE ? 1 : 0;
        return live;
    };
    const int before = liveProgramNames();
    // init prints nothing and, by the count below, compiles nothing.
    EXPECT_EQ(captureLog([&] { cache->init(); }), "");
    EXPECT_EQ(liveProgramNames(), before) << "init compiled programs";

    GLProgram* colour = nullptr;
    EXPECT_EQ(captureLog([&] { colour = cache->getGLProgram("ShaderPositionColor"); }), "");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(glIsProgram(colour->getProgram()), GL_TRUE);
    // The first lookup creates the program and hands its only reference to the table; the caller
    // does not own it.
    EXPECT_EQ(colour->getReferenceCount(), 1u) << "the table holds the one reference";
    EXPECT_EQ(liveProgramNames(), before + 1);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), colour);
    // The second lookup returns the stored object and adds no GL program.
    EXPECT_EQ(liveProgramNames(), before + 1) << "a second lookup compiled again";
    // A misspelled key returns nullptr and compiles nothing.
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColour"), nullptr);

    // Entering the built-ins again keeps what was made.
    cache->loadDefaultGLPrograms();
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), colour);

    // Replaced or emptied before its first lookup: never made.
    auto* mine = new GLProgram();
    cache->addGLProgram(mine, "ShaderPositionTexture");
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTexture"), mine);
    // Emptying a built-in key before its first lookup means later lookups return nullptr instead
    // of building it.
    cache->addGLProgram(nullptr, "ShaderUIGrayScale");
    EXPECT_EQ(cache->getGLProgram("ShaderUIGrayScale"), nullptr);
    EXPECT_EQ(liveProgramNames(), before + 1);

    // Reloads rebuild what was made and leave the rest to its first lookup.
    const GLuint colourName = colour->getProgram();
    captureLog([&] { cache->reloadDefaultGLPrograms(); });
    // A reload rebuilds a made program in place: same object, new GL name.
    EXPECT_NE(colour->getProgram(), colourName);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTexture"), mine);

    // A lit program takes the limits current at its first lookup.
    environment.pointLights = 3;
    captureLog([&] { cache->reloadDefaultGLProgramsRelativeToLights(); });
    GLProgram* lit = cache->getGLProgram("Shader3DPositionNormal");
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(lit->getUniform("u_PointLightSourceColor"), nullptr);
    EXPECT_EQ(lit->getUniform("u_PointLightSourceColor")->size, 3);

    // Limits no shader can hold: the failure is logged at the lookup and the
    // program stays under its key without a GL program.
    environment.pointLights = 64;
    GLProgram* failed = nullptr;
    const std::string log = captureLog([&] { failed = cache->getGLProgram("Shader3DPositionNormalTexture"); });
    EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->getProgram(), 0u);
    EXPECT_EQ(cache->getGLProgram("Shader3DPositionNormalTexture"), failed);

    cache->release();
    // Releasing the cache leaves the replaced program with only the test's reference.
    EXPECT_EQ(mine->getReferenceCount(), 1u);
    mine->release();
}

TEST(GLProgramCacheLights, LightDefinesCarryTheEnvironmentsLimits)
{
    TestEnvironment environment;
    environment.dirLights = 2;
    environment.pointLights = 3;
    environment.spotLights = 4;
    GLProgramCache cache;
    // Each define sits between newlines, with a space after the number, in directional, point,
    // spot order.
    EXPECT_EQ(cache.getShaderMacrosForLight(), "\n#define MAX_DIRECTIONAL_LIGHT_NUM 2 \n"
                                               "\n#define MAX_POINT_LIGHT_NUM 3 \n"
                                               "\n#define MAX_SPOT_LIGHT_NUM 4 \n");
}

TEST(GLProgramCacheLights, LitProgramsAreRebuiltInPlaceForNewLimits)
{
    GLTestContext context(8, 8);
    ASSERT_TRUE(context.ok());
    TestEnvironment environment;
    auto* cache = new GLProgramCache();
    captureLog([&] { cache->init(); });

    const std::vector<Expected> programs = expectedPrograms();
    std::map<std::string, std::pair<GLProgram*, GLuint>> before;
    for (const Expected& e : programs)
        before[e.key] = {cache->getGLProgram(e.key), cache->getGLProgram(e.key)->getProgram()};

    struct Limits
    {
        int dir, point, spot;
    };
    // The set with zeros checks that the lit programs still link when every light array is empty.
    for (const Limits& limits : {Limits{1, 2, 1}, Limits{0, 0, 0}, Limits{4, 3, 2}})
    {
        SCOPED_TRACE(std::to_string(limits.dir) + " " + std::to_string(limits.point) + " " +
                     std::to_string(limits.spot));
        environment.dirLights = limits.dir;
        environment.pointLights = limits.point;
        environment.spotLights = limits.spot;
        const std::string log = captureLog([&] { cache->reloadDefaultGLProgramsRelativeToLights(); });
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

        for (int type = 0; type < 35; ++type)
        {
            const std::string key = programs[size_t(type)].key;
            SCOPED_TRACE(key);
            GLProgram* program = cache->getGLProgram(key);
            EXPECT_EQ(program, before[key].first) << "the object was replaced";
            // Types 20 to 24 are the table's lit entries, the ones built with the light uniforms.
            const bool lit = type >= 20 && type <= 24;
            if (!lit)
            {
                // Unlit programs keep their GL name, so the reload did not rebuild them.
                EXPECT_EQ(program->getProgram(), before[key].second) << "an unlit program was rebuilt";
                continue;
            }
            EXPECT_NE(program->getProgram(), 0u);
            EXPECT_NE(program->getProgram(), before[key].second);
            const Uniform* point = program->getUniform("u_PointLightSourceColor");
            // With a point limit of 0 there is no point-light array to measure, so the size check
            // only runs for positive limits.
            if (limits.point > 0)
            {
                ASSERT_NE(point, nullptr);
                EXPECT_EQ(point->size, limits.point);
            }
            GLint spotColor = program->getUniformLocation("u_SpotLightSourceColor");
            // The spot colour has a location exactly when the spot limit is above zero.
            EXPECT_EQ(spotColor >= 0, limits.spot > 0);
        }
    }
    cache->release();
}

// The shared cache listens for configuration files: new light limits rebuild
// the lit programs and nothing else.
TEST(GLProgramCacheLights, ConfigFileLoadedRebuildsTheLitProgramsOfTheSharedCache)
{
    GLTestContext context(8, 8);
    ASSERT_TRUE(context.ok());
    tessera_test::TempDir bundle;
    // FileUtils and Configuration are destroyed so that the new bundle and writable paths, and a
    // fresh configuration, apply when they are next made.
    FileUtils::destroyInstance();
    platform::setBundlePath(bundle.path());
    platform::setWritablePath(bundle.path());
    Configuration::destroyInstance();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    // Dispatch is switched on so the configuration-file event reaches the shared cache; the old
    // state is put back at the end.
    dispatcher->setEnabled(true);

    GLProgramCache* cache = nullptr;
    // Making the shared instance may print compile output, which is captured and thrown away.
    captureLog([&] { cache = GLProgramCache::getInstance(); });
    ASSERT_NE(cache, nullptr);
    GLProgram* lit = cache->getGLProgram("Shader3DPositionBumpedNormalTexture");
    GLProgram* unlit = cache->getGLProgram("ShaderPositionTextureColor");
    const GLuint unlitName = unlit->getProgram();
    // Before the file is loaded, the point-light array has 1 slot.
    ASSERT_EQ(lit->getUniform("u_PointLightSourceColor")->size, 1);

    // The file raises the point-light limit to 2 and sets nothing else.
    bundle.write("config.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>metadata</key><dict><key>format</key><integer>1</integer></dict>"
                 "<key>data</key><dict><key>tessera.3d.max_point_light_in_shader</key><integer>2</integer></dict>"
                 "</dict></plist>\n");
    const std::string log = captureLog([] { Configuration::getInstance()->loadConfigFile("config.plist"); });
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(cache->getGLProgram("Shader3DPositionBumpedNormalTexture"), lit);
    EXPECT_EQ(lit->getUniform("u_PointLightSourceColor")->size, 2);
    // A lit program not looked up before the file also comes out with the new size 2.
    EXPECT_EQ(cache->getGLProgram("Shader3DSkinPositionNormalTexture")->getUniform("u_PointLightSourceColor")->size, 2);
    // The unlit program keeps its GL name.
    EXPECT_EQ(unlit->getProgram(), unlitName);

    // A destroyed cache is not reloaded by later files.
    GLProgramCache::destroyInstance();
    // Loading the file after destroyInstance must not reach the destroyed cache.
    captureLog([] { Configuration::getInstance()->loadConfigFile("config.plist"); });

    dispatcher->setEnabled(wasEnabled);
    Configuration::destroyInstance();
    FileUtils::destroyInstance();
    // Restores the singletons and drains the pool so later tests start fresh.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(GLProgramCacheContextLoss, ReloadRebuildsEveryBuiltinInANewContext)
{
    // The cache is made before any context and outlives the first one.
    auto* cache = new GLProgramCache();
    std::map<std::string, GLProgram*> objects;
    {
        GLTestContext lost(8, 8);
        ASSERT_TRUE(lost.ok());
        captureLog([&] { cache->init(); });
        for (const Expected& e : expectedPrograms())
            objects[e.key] = cache->getGLProgram(e.key);
    }

    GLTestContext context(8, 8);
    ASSERT_TRUE(context.ok());
    TestEnvironment environment;
    // In the new context, a reload has to rebuild every built-in; no compile or link errors may
    // appear in its log.
    const std::string log = captureLog([&] { cache->reloadDefaultGLPrograms(); });
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    for (const auto& entry : objects)
    {
        SCOPED_TRACE(entry.first);
        GLProgram* program = cache->getGLProgram(entry.first);
        // Same object as before the loss, now with a GL name that is live in the new context.
        EXPECT_EQ(program, entry.second);
        EXPECT_EQ(glIsProgram(program->getProgram()), GL_TRUE);
    }

    GLProgram* colour = cache->getGLProgram("ShaderPositionColor");
    Inputs inputs;
    inputs.color = {0, 1, 0, 1};
    // A green vertex colour must come through as pure green, proving the rebuilt program draws in
    // the new context.
    const std::array<int, 4> pixel = drawAndRead(colour, inputs, nullptr);
    EXPECT_EQ(pixel, (std::array<int, 4>{0, 255, 0, 255}));
    cache->release();
}

TEST(GLProgramCacheSingleton, SharedInstanceIsMadeOnceAndDestroyedOnRequest)
{
    GLTestContext context(8, 8);
    ASSERT_TRUE(context.ok());
    GLProgramCache* shared = nullptr;
    captureLog([&] { shared = GLProgramCache::getInstance(); });
    ASSERT_NE(shared, nullptr);
    // Later calls return the same pointer instead of a new cache.
    EXPECT_EQ(GLProgramCache::getInstance(), shared);
    // The shared instance comes ready to serve built-ins by key.
    EXPECT_NE(shared->getGLProgram("ShaderLayerRadialGradient"), nullptr);
    GLProgramCache::destroyInstance();
    // Drains the pool after destroyInstance so nothing from the shared instance lingers into later
    // tests.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
