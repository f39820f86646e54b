/*
 * Exercises material loading and binding end to end against a live headless GL context. Each test
 * writes material, shader or image files into a temporary bundle directory and loads them through
 * Material::createWithFilename or createWithProperties. It then checks the technique and pass
 * tree, program state and uniforms, sampler texture parameters, and the GL state seen after
 * Pass::bind and unbind. The fixtures rebuild FileUtils so paths resolve to the fresh directories.
 * The sampler fixture also rebuilds the program caches and Configuration under each test's
 * context.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Properties.h"
#include "core/math/Mat4.h"
#include "renderer/GLProgram.h"
#include "platform/Image.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexAttribBinding.h"
#include "scene/Node.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "renderer/Material.h"
#include "renderer/Pass.h"
#include "renderer/Technique.h"
#include "support/TempDir.h"

using namespace tessera;
using Block = RenderState::StateBlock;

namespace {

// Runs fn with stdout captured and returns what it printed, so tests can match or silence the
// loader's log messages.
template <typename Fn> std::string captureLog(Fn&& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

// The first material inherits the second: techniques and render state of the
// parent come first, the child's own override and follow.
const char* kTwoTechniques = "// comment\n"
                             "material derived : base\n"
                             "{\n"
                             "    renderState\n"
                             "    {\n"
                             "        blend = true\n"
                             "        blendSrc = SRC_ALPHA\n"
                             "        blendDst = one_minus_src_alpha\n"
                             "    }\n"
                             "    technique outline\n"
                             "    {\n"
                             "        renderState { cullFace = true }\n"
                             "        pass\n"
                             "        {\n"
                             "            renderState\n"
                             "            {\n"
                             "                cullFaceSide = FRONT\n"
                             "                frontFace = CW\n"
                             "                depthFunc = LEQUAL\n"
                             "            }\n"
                             "        }\n"
                             "    }\n"
                             "}\n"
                             "\n"
                             "material base\n"
                             "{\n"
                             "    renderState\n"
                             "    {\n"
                             "        blend = false\n"
                             "        depthTest = false\n"
                             "    }\n"
                             "    technique normal\n"
                             "    {\n"
                             "        pass first\n"
                             "        {\n"
                             "            renderState\n"
                             "            {\n"
                             "                depthWrite = true\n"
                             "            }\n"
                             "        }\n"
                             "        pass second\n"
                             "        {\n"
                             "            renderState { cullFace = true }\n"
                             "            unknown { }\n"
                             "            renderState { depthWrite = true }\n"
                             "            shader\n"
                             "            {\n"
                             "                vertexShader = missing.vert\n"
                             "                fragmentShader = missing.frag\n"
                             "            }\n"
                             "        }\n"
                             "        pass third { }\n"
                             "    }\n"
                             "}\n";

// Adds two temporary directories on top of the GL fixture. bundle is where test files are written
// and resolved from, and writable is set as the writable path.
class MaterialTest : public renderer_test::GLStateTest
{
protected:
    void SetUp() override
    {
        GLStateTest::SetUp();
        // The FileUtils singleton is destroyed first, so the instance this test uses is created
        // after the new bundle and writable paths are set.
        FileUtils::destroyInstance();
        platform::setBundlePath(bundle.path());
        platform::setWritablePath(writable.path());
    }
    void TearDown() override
    {
        // Destroyed again so that no later test resolves files through an instance built for this
        // fixture's directories.
        FileUtils::destroyInstance();
        GLStateTest::TearDown();
    }

    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
};

} // namespace

TEST_F(MaterialTest, FileWithTwoTechniquesAndInheritanceBindsTheExpectedState)
{
    // derived names base as its parent, and base appears later in the same file, so the parent is
    // found even though it follows its child.
    bundle.write("materials/sprite.material", kTwoTechniques);
    Material* material = Material::createWithFilename("materials/sprite.material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "derived");
    // Two techniques: normal comes from base, then outline from derived. Index 2 is past the end
    // and yields null.
    ASSERT_EQ(material->getTechniqueCount(), 2);
    EXPECT_EQ(material->getTechniqueByIndex(0)->getName(), "normal") << "inherited techniques come first";
    EXPECT_EQ(material->getTechniqueByIndex(1)->getName(), "outline");
    EXPECT_EQ(material->getTechnique(), material->getTechniqueByIndex(0)) << "the first technique is current";
    EXPECT_EQ(material->getTechniqueByIndex(2), nullptr);

    Block* own = material->getStateBlock();
    EXPECT_TRUE(own->isBlend()) << "the child's value overrides the parent's";
    EXPECT_FALSE(own->isDepthTest()) << "the parent's other values stay";
    EXPECT_EQ(own->getBlendSrc(), RenderState::Blend::SRC_ALPHA);
    // Blend on with its source and destination shows up here as the blend-function bit alone, next
    // to the depth-test bit inherited from base.
    EXPECT_EQ(own->getModifiedBits(), Block::RS_BLEND_FUNC | Block::RS_DEPTH_TEST);

    Technique* normal = material->getTechnique();
    ASSERT_EQ(normal->getPassCount(), 3) << "passes after one cut short are still read";
    EXPECT_EQ(normal->getParent(), material);
    Pass* first = normal->getPassByIndex(0);
    Pass* second = normal->getPassByIndex(1);
    EXPECT_EQ(first->getTechnique(), normal);
    EXPECT_TRUE(second->getStateBlock()->isCullFace());
    // In the second pass, cullFace = true is read, then unknown { } stops the pass, so the later
    // depthWrite = true and the shader block are never applied.
    EXPECT_FALSE(second->getStateBlock()->isDepthWrite()) << "an unknown namespace ends the pass";
    EXPECT_EQ(second->getGLProgramState(), nullptr) << "so its shader is not read either";

    // Binding the first pass applies material, technique and pass state in turn. The blend
    // function comes from derived, depth test off comes from base, and depth write on comes from
    // the pass. Cull face stays off because only outline enables it.
    first->bind(Mat4());
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));
    EXPECT_TRUE(depthMask());
    EXPECT_FALSE(enabled(GL_CULL_FACE));

    // An unknown technique name leaves the current technique as it was.
    material->setTechnique("no such technique");
    EXPECT_EQ(material->getTechnique(), normal);
    material->setTechnique("outline");
    Technique* outline = material->getTechnique();
    ASSERT_EQ(outline->getName(), "outline");
    ASSERT_EQ(outline->getPassCount(), 1);
    Pass* pass = outline->getPassByIndex(0);
    // Outline's pass layers the technique's cullFace = true and its own side, winding and depth
    // function over the material block. Depth write was left on by the first pass and goes off
    // here because this pass does not set it.
    pass->bind(Mat4());
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA) << "the material's state applies to every technique";
    EXPECT_TRUE(enabled(GL_CULL_FACE)) << "from the technique";
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_FALSE(depthMask()) << "the previous pass's depth write is restored";
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));

    pass->unbind();
    EXPECT_FALSE(enabled(GL_BLEND)) << "the default function ONE, ZERO goes out as blending off";
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ZERO);
    EXPECT_FALSE(enabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LESS);
    // Depth test is back on, the value the fixture enabled before the test, although the material
    // had turned it off.
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    EXPECT_EQ(Block::_defaultState->getModifiedBits(), Block::RS_BLEND);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MaterialTest, MaterialSwitchesBlendingOffAndBackOn)
{
    // blend = false on the material, against GL that starts with blending on from the fixture, so
    // both directions of the switch can be seen.
    bundle.write("m.material", "material m\n{\n"
                               "  renderState { blend = false }\n"
                               "  technique t\n  {\n"
                               "    pass p\n    {\n      renderState { depthWrite = true }\n    }\n  }\n}\n");
    Material* material = Material::createWithFilename("m.material");
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    pass->bind(Mat4());
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_TRUE(depthMask());
    // Here unbind turns blending back on, its value before bind, and turns depth write back off.
    pass->unbind();
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_FALSE(depthMask());
}

TEST_F(MaterialTest, OnlyTheFirstMaterialOfAFileIsRead)
{
    // Two top-level materials in one file: createWithFilename keeps only the first, whose single
    // technique a has no passes.
    bundle.write("two.material", "material one\n{\n  technique a { }\n}\nmaterial two\n{\n  technique b { }\n}\n");
    Material* material = Material::createWithFilename("two.material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "one");
    EXPECT_EQ(material->getTechniqueCount(), 1);
    EXPECT_NE(material->getTechniqueByName("a"), nullptr) << "a one-line technique is kept";

    // A file that is itself one named namespace is the material.
    std::unique_ptr<Properties> props(Properties::createNonRefCounted(bundle.file("two.material") + "#two"));
    // The '#two' suffix selects the namespace named two within the file, and createWithProperties
    // builds a material from that namespace. The unique_ptr owns the Properties object.
    ASSERT_NE(props, nullptr);
    Material* second = Material::createWithProperties(props.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getName(), "two");
    EXPECT_NE(second->getTechniqueByName("b"), nullptr);
}

TEST_F(MaterialTest, LoadingFailuresGiveNull)
{
    struct Case
    {
        const char* label;
        const char* file; // written when not null
        const char* name;
    };
    // None of these inputs has a material namespace to read: the file is absent, empty, only
    // comments, or flat key/value pairs.
    const Case cases[] = {
        {"missing file", nullptr, "missing.material"},
        {"empty file", "", "empty.material"},
        {"only comments", "// nothing here\n", "comments.material"},
        {"no namespace", "a = 1\nb = 2\n", "flat.material"},
    };
    for (const auto& c : cases)
    {
        if (c.file)
            bundle.write(c.name, c.file);
        Material* material = nullptr;
        // Output is captured only to keep the expected error messages out of the run; its text is
        // not checked.
        captureLog([&] { material = Material::createWithFilename(c.name); });
        EXPECT_EQ(material, nullptr) << c.label;
    }
    // A null Properties pointer is refused with null as well.
    EXPECT_EQ(Material::createWithProperties(nullptr), nullptr);
}

TEST_F(MaterialTest, CloneCopiesTechniquesAndCurrentButNotTheName)
{
    bundle.write("c.material", kTwoTechniques);
    Material* material = Material::createWithFilename("c.material");
    ASSERT_NE(material, nullptr);
    // outline is made current before cloning, so the check below shows that the clone's current
    // technique is its own copy of outline.
    material->setTechnique("outline");

    Material* copy = material->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "");
    ASSERT_EQ(copy->getTechniqueCount(), 2);
    EXPECT_EQ(copy->getTechnique(), copy->getTechniqueByName("outline"));
    for (ssize_t i = 0; i < copy->getTechniqueCount(); ++i)
    {
        Technique* t = copy->getTechniqueByIndex(i);
        // Each technique is a new object parented to the copy, with the same name and pass count.
        // Each of its passes points back to the new technique.
        EXPECT_NE(t, material->getTechniqueByIndex(i));
        EXPECT_EQ(t->getParent(), copy);
        EXPECT_EQ(t->getName(), material->getTechniqueByIndex(i)->getName());
        EXPECT_EQ(t->getPassCount(), material->getTechniqueByIndex(i)->getPassCount());
        for (Pass* p : t->getPasses())
            EXPECT_EQ(p->getTechnique(), t);
    }
    // The material's state block is copied rather than shared, yet it carries the same modified
    // bits.
    EXPECT_NE(copy->getStateBlock(), material->getStateBlock());
    EXPECT_EQ(copy->getStateBlock()->getModifiedBits(), material->getStateBlock()->getModifiedBits());
    Pass* original = material->getTechniqueByName("outline")->getPassByIndex(0);
    Pass* cloned = copy->getTechniqueByName("outline")->getPassByIndex(0);
    EXPECT_EQ(cloned->getStateBlock()->getDepthFunction(), original->getStateBlock()->getDepthFunction());

    // Changing the clone leaves the source alone.
    cloned->getStateBlock()->setDepthFunction(RenderState::DepthFunction::ALWAYS);
    // Setting ALWAYS on the clone's pass leaves the source pass at the LEQUAL read from the file.
    EXPECT_EQ(original->getStateBlock()->getDepthFunction(), RenderState::DepthFunction::LEQUAL);
}

namespace {

// The source uses CC_MVPMatrix without declaring it, so the program build must supply that uniform
// for the shader to compile.
const char* kVertexShader = "attribute vec4 a_position;\n"
                            "void main() { gl_Position = CC_MVPMatrix * a_position; }\n";
// Holds one uniform of each size the material sets, from float through mat4, plus u_time for an
// automatic binding. All of them are used only under USE_TINT, so without the material's defines
// line GLSL would drop them and they would have no location.
const char* kFragmentShader = "uniform float u_alpha;\n"
                              "uniform vec2 u_offset;\n"
                              "uniform vec3 u_tint3;\n"
                              "uniform vec4 u_tint;\n"
                              "uniform mat4 u_matrix;\n"
                              "uniform float u_time;\n"
                              "void main()\n"
                              "{\n"
                              "#ifdef USE_TINT\n"
                              "    gl_FragColor = u_tint * u_alpha + vec4(u_offset, u_time, 0.0) + vec4(u_tint3, 0.0)"
                              " + u_matrix[3];\n"
                              "#endif\n"
                              "}\n";

// Comma lists become vec2, vec3, vec4 or a mat4 by their count, and CC_Time, which is not a
// number, becomes an automatic binding. renderState follows shader in the pass.
const char* kShaderMaterial = "material lit\n"
                              "{\n"
                              "    technique main\n"
                              "    {\n"
                              "        pass\n"
                              "        {\n"
                              "            shader\n"
                              "            {\n"
                              "                vertexShader = shaders/plain.vert\n"
                              "                fragmentShader = shaders/plain.frag\n"
                              "                defines = USE_TINT\n"
                              "                u_alpha = 0.5\n"
                              "                u_offset = 1,2\n"
                              "                u_tint3 = 0.1,0.2,0.3\n"
                              "                u_tint = 1,0,0,1\n"
                              "                u_matrix = 1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1\n"
                              "                u_time = CC_Time\n"
                              "            }\n"
                              "            renderState\n"
                              "            {\n"
                              "                blend = false\n"
                              "            }\n"
                              "        }\n"
                              "    }\n"
                              "}\n";

// Reads count floats of the named uniform back from the program. count must match the uniform's
// size, since glGetUniformfv writes that many. Entries still at -1 show that fewer were written.
std::vector<float> uniform(GLuint program, const char* name, int count)
{
    std::vector<float> values(static_cast<size_t>(count), -1.0f);
    glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
    return values;
}

// Records each automatic binding it is asked about as name=value and reports it handled.
// Constructing it is enough for the program state to consult it, as the test below shows.
struct RecordingResolver : GLProgramState::AutoBindingResolver
{
    std::vector<std::string> seen;
    bool resolve(GLProgramState*, Node*, const std::string& uniformName, const std::string& autoBinding) override
    {
        seen.push_back(uniformName + "=" + autoBinding);
        return true;
    }
};

// A texture over a 1x1 GL texture made here.
class TinyTexture : public Texture2D
{
public:
    // Fills the inherited _name with a new 1x1 white RGBA texture. It binds and unbinds through
    // the engine's unit-0 helper so the engine's record of bindings matches GL.
    TinyTexture()
    {
        const unsigned char white[4] = {255, 255, 255, 255};
        glGenTextures(1, &_name);
        GL::bindTexture2DN(0, _name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        GL::bindTexture2DN(0, 0);
    }
};

} // namespace

TEST_F(MaterialTest, ShaderNamespaceBuildsTheProgramAndItsUniforms)
{
    bundle.write("shaders/plain.vert", kVertexShader);
    bundle.write("shaders/plain.frag", kFragmentShader);
    bundle.write("lit.material", kShaderMaterial);
    Material* material = Material::createWithFilename("lit.material");
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    GLProgramState* state = pass->getGLProgramState();
    ASSERT_NE(state, nullptr);
    const GLuint program = state->getGLProgram()->getProgram();
    // A zero name would mean no GL program was linked.
    ASSERT_NE(program, 0u);

    // bind must make the program current and upload every value from the shader block.
    pass->bind(Mat4());
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(program));
    EXPECT_EQ(uniform(program, "u_alpha", 1), std::vector<float>({0.5f}));
    EXPECT_EQ(uniform(program, "u_offset", 2), std::vector<float>({1.0f, 2.0f}));
    EXPECT_EQ(uniform(program, "u_tint3", 3), std::vector<float>({0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(uniform(program, "u_tint", 4), std::vector<float>({1.0f, 0.0f, 0.0f, 1.0f}));
    const std::vector<float> matrix = uniform(program, "u_matrix", 16);
    EXPECT_EQ(std::vector<float>(matrix.begin() + 12, matrix.end()), std::vector<float>({5.0f, 6.0f, 7.0f, 1.0f}))
        << "sixteen values in storage order";
    EXPECT_FALSE(enabled(GL_BLEND)) << "the pass's render state is bound after the program";

    // A value that is no number or vector is an automatic binding.
    RecordingResolver resolver;
    Node* node = Node::create();
    state->setNodeBinding(node);
    // Attaching a node asks the resolver about each automatically bound uniform. Only u_time has
    // one.
    EXPECT_EQ(resolver.seen, std::vector<std::string>({"u_time=CC_Time"}));
    state->setNodeBinding(nullptr);

    const uint32_t stateHash = 0x12345678u;
    EXPECT_EQ(pass->getHash(), program ^ 0xFFFFFFFFu ^ stateHash);
    auto* texture = new TinyTexture();
    // The pass must hold the texture after the test's own reference is released, because the
    // texture is used again below.
    pass->setTexture(texture);
    texture->release();
    EXPECT_EQ(pass->getHash(), program ^ texture->getName() ^ stateHash);
    // Unit 0 is cleared first, so the check after bind shows that the pass itself bound the
    // texture.
    GL::bindTexture2DN(0, 0);
    pass->bind(Mat4());
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture->getName())) << "the texture on unit 0";

    // A clone draws with a copy of the program state.
    Material* copy = material->clone();
    Pass* copiedPass = copy->getTechnique()->getPassByIndex(0);
    ASSERT_NE(copiedPass->getGLProgramState(), nullptr);
    // The clone gets its own program state over the same GL program.
    EXPECT_NE(copiedPass->getGLProgramState(), state);
    EXPECT_EQ(copiedPass->getGLProgramState()->getGLProgram(), state->getGLProgram());
    EXPECT_EQ(copiedPass->getTexture(), texture) << "the texture is shared";
    // Unbinding the original pass last means the glGetError check covers every GL call made in the
    // test.
    pass->unbind();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MaterialTest, ATechniqueWhoseShadersDoNotBuildFailsTheMaterial)
{
    bundle.write("shaders/plain.vert", kVertexShader);
    bundle.write("shaders/broken.frag", "void main() { this is not GLSL }\n");
    struct Case
    {
        const char* label;
        const char* fragment;
    };
    const Case cases[] = {
        {"missing shader file", "shaders/absent.frag"},
        {"shader that does not compile", "shaders/broken.frag"},
    };
    for (const auto& c : cases)
    {
        std::string text = kShaderMaterial;
        const std::string from = "shaders/plain.frag";
        // Each case swaps the fragment path in kShaderMaterial for a file that is missing or does
        // not compile.
        text.replace(text.find(from), from.size(), c.fragment);
        bundle.write("bad.material", text);
        Material* material = nullptr;
        const std::string out = captureLog([&] { material = Material::createWithFilename("bad.material"); });
        EXPECT_EQ(material, nullptr) << c.label;
        // A technique that fails to read makes the whole material null, and the log names the
        // technique.
        EXPECT_NE(out.find("technique 'main' could not be read"), std::string::npos) << c.label << "\n" << out;
    }

    // Without both shader files there is simply no program.
    bundle.write("noprogram.material", "material m\n{\n  technique t\n  {\n    pass\n    {\n"
                                       "      shader\n      {\n        vertexShader = shaders/plain.vert\n"
                                       "      }\n    }\n  }\n}\n");
    // With only vertexShader given, no program is built, and the material still loads.
    Material* material = Material::createWithFilename("noprogram.material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getTechnique()->getPassByIndex(0)->getGLProgramState(), nullptr);
}

TEST_F(MaterialTest, MaterialFromAProgramStateAndAttributeBindings)
{
    bundle.write("shaders/plain.vert", kVertexShader);
    bundle.write("shaders/plain.frag", kFragmentShader);
    // An empty defines string builds a program state from the two shader files.
    GLProgramState* state = GLProgramState::getOrCreateWithShaders("shaders/plain.vert", "shaders/plain.frag", "");
    ASSERT_NE(state, nullptr);
    // Wrapping an existing program state makes one technique with one pass, and that pass uses the
    // same state object.
    Material* material = Material::createWithGLStateProgram(state);
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->getTechniqueCount(), 1);
    ASSERT_NE(material->getTechnique(), nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->getGLProgramState(), state);
    EXPECT_EQ(pass->getTechnique(), material->getTechnique());

    VertexAttribBinding* binding = VertexAttribBinding::create();
    pass->setVertexAttribBinding(binding);
    EXPECT_EQ(pass->getVertexAttributeBinding(), binding);

    // Without a vertex array object the binding enables exactly its attribute
    // arrays (none here) and unbinding clears the buffer bindings.
    GL::enableVertexAttribs(1);
    // Passing false skips the vertex attribute setup, so attribute 0, enabled just above, stays
    // enabled.
    pass->bind(Mat4(), false);
    GLint attribEnabled = -1;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribEnabled);
    EXPECT_EQ(attribEnabled, GL_TRUE) << "attributes are left alone when not asked for";
    // The default bind applies the empty binding, which disables attribute 0.
    pass->bind(Mat4());
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribEnabled);
    EXPECT_EQ(attribEnabled, GL_FALSE);

    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // A buffer is bound to GL_ARRAY_BUFFER before unbind, so the check below shows that unbind
    // resets that binding to 0.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    pass->unbind();
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
    glDeleteBuffers(1, &buffer);

    Node* node = Node::create();
    // A target set on the material is seen from its pass.
    material->setTarget(node);
    EXPECT_EQ(pass->getTarget(), node);
}

namespace {

// Samples one texel, so u_texture stays active and has a location.
const char* kTexturedFragmentShader = "uniform sampler2D u_texture;\n"
                                      "void main() { gl_FragColor = texture2D(u_texture, vec2(0.5)); }\n";

// A material whose one pass samples u_texture with the given sampler body.
std::string texturedMaterial(const std::string& samplerBody)
{
    // samplerBody goes verbatim inside the sampler block, so each option line in it carries its
    // own indentation and trailing newline.
    return "material textured\n{\n  technique main\n  {\n    pass\n    {\n      shader\n      {\n"
           "        vertexShader = shaders/plain.vert\n"
           "        fragmentShader = shaders/textured.frag\n"
           "        sampler u_texture\n        {\n" +
           samplerBody + "        }\n      }\n    }\n  }\n}\n";
}

struct TexParams
{
    GLint minFilter, magFilter, wrapS, wrapT;
};

// Binds the texture through the engine's helper and reads four parameters from GL_TEXTURE_2D. The
// texture is left bound, so tests that check bindings clear unit 0 first.
TexParams texParamsOf(Texture2D* texture)
{
    TexParams params{};
    GL::bindTexture2D(texture->getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &params.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &params.magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &params.wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &params.wrapT);
    return params;
}

// Programs cached under earlier GL contexts are not valid in this one.
void dropProgramCaches()
{
    GLProgramStateCache::destroyInstance();
    GLProgramCache::destroyInstance();
}

// Before each test, writes both fragment shaders, the vertex shader and a tile.png image into the
// bundle. It also clears the program caches and Configuration so that both are rebuilt under this
// test's context.
struct MaterialSamplerTest : MaterialTest
{
    void SetUp() override
    {
        MaterialTest::SetUp();
        dropProgramCaches();
        // Texture limits come from this context.
        Configuration::destroyInstance();
        // gatherGPUInfo queries the current context, so it runs after the base SetUp has made one
        // current.
        Configuration::getInstance()->gatherGPUInfo();
        bundle.write("shaders/plain.vert", kVertexShader);
        bundle.write("shaders/plain.frag", kFragmentShader);
        bundle.write("shaders/textured.frag", kTexturedFragmentShader);
        // A 4 x 4 opaque image, power of two so mipmaps can be made.
        const std::vector<unsigned char> rgba(4 * 4 * 4, 200);
        auto* image = new Image();
        // The data is 4 x 4 pixels of 4 components at 8 bits each, 64 bytes in all, every byte
        // 200.
        ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 4, 4, 8));
        ASSERT_TRUE(image->saveToFile(bundle.file("tile.png"), false));
        image->release();
    }
    void TearDown() override
    {
        // tile.png is removed from the texture cache so that the next test loads it afresh with
        // its own parameters.
        Director::getInstance()->getTextureCache()->removeTextureForKey("tile.png");
        dropProgramCaches();
        Configuration::destroyInstance();
        MaterialTest::TearDown();
    }
};

} // namespace

TEST_F(MaterialSamplerTest, SamplerBindsTheTextureWithItsParameters)
{
    // Option values mix upper and lower case (TRUE, repeat, nearest_mipmap_linear), and all of
    // them are accepted.
    bundle.write("textured.material", texturedMaterial("          path = tile.png\n"
                                                       "          mipmap = TRUE\n"
                                                       "          wrapS = repeat\n"
                                                       "          wrapT = CLAMP_TO_EDGE\n"
                                                       "          minFilter = nearest_mipmap_linear\n"
                                                       "          magFilter = NEAREST\n"));
    Material* material = Material::createWithFilename("textured.material");
    ASSERT_NE(material, nullptr);
    Texture2D* texture = Director::getInstance()->getTextureCache()->getTextureForKey("tile.png");
    ASSERT_NE(texture, nullptr) << "loaded through the texture cache";
    EXPECT_TRUE(texture->hasMipmaps());
    const TexParams params = texParamsOf(texture);
    EXPECT_EQ(params.minFilter, GL_NEAREST_MIPMAP_LINEAR);
    EXPECT_EQ(params.magFilter, GL_NEAREST);
    EXPECT_EQ(params.wrapS, GL_REPEAT);
    EXPECT_EQ(params.wrapT, GL_CLAMP_TO_EDGE);

    // Binding the pass puts the texture on the unit the sampler reads.
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    ASSERT_NE(pass->getGLProgramState(), nullptr);
    const GLuint program = pass->getGLProgramState()->getGLProgram()->getProgram();
    // Unit 0 is cleared, so the binding found after bind comes from the pass.
    GL::bindTexture2DN(0, 0);
    pass->bind(Mat4());
    GLint unit = -1;
    // The sampler uniform holds the unit number that bind assigned, and the texture must be bound
    // on that unit.
    glGetUniformiv(program, glGetUniformLocation(program, "u_texture"), &unit);
    ASSERT_GE(unit, 0);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture->getName()));
    glActiveTexture(GL_TEXTURE0);
    pass->unbind();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Without mipmaps the default minimum filter is linear.
    bundle.write("plain.material", texturedMaterial("          path = tile.png\n"));
    // Loading a second material over the same cached texture writes the defaults back: linear
    // filters and clamp to edge on both axes.
    ASSERT_NE(Material::createWithFilename("plain.material"), nullptr);
    const TexParams defaults = texParamsOf(texture);
    EXPECT_EQ(defaults.minFilter, GL_LINEAR);
    EXPECT_EQ(defaults.magFilter, GL_LINEAR);
    EXPECT_EQ(defaults.wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(defaults.wrapT, GL_CLAMP_TO_EDGE);
}

TEST_F(MaterialSamplerTest, BadSamplerOptionsAreLoggedAndKeepTheirDefaults)
{
    struct Case
    {
        const char* option;
        const char* message;
        // A pointer to the TexParams field that this case checks.
        GLint TexParams::*param;
        GLint expected;
    };
    // Each bad value is either an unknown word or a GL name the loader does not accept for that
    // option, such as MIRRORED_REPEAT for wrapping or a mipmap filter for magFilter.
    const Case cases[] = {
        {"wrapS = MIRRORED_REPEAT", "Invalid wrapS: MIRRORED_REPEAT", &TexParams::wrapS, GL_CLAMP_TO_EDGE},
        {"wrapT = sideways", "Invalid wrapT: sideways", &TexParams::wrapT, GL_CLAMP_TO_EDGE},
        {"minFilter = smooth", "Invalid minFilter: smooth", &TexParams::minFilter, GL_LINEAR},
        {"magFilter = LINEAR_MIPMAP_LINEAR", "Invalid magFilter: LINEAR_MIPMAP_LINEAR", &TexParams::magFilter,
         GL_LINEAR},
    };
    for (const Case& c : cases)
    {
        // Start from other values so the default is seen to be set.
        bundle.write("set.material", texturedMaterial("          path = tile.png\n          wrapS = REPEAT\n"
                                                      "          wrapT = REPEAT\n          minFilter = NEAREST\n"
                                                      "          magFilter = NEAREST\n"));
        ASSERT_NE(Material::createWithFilename("set.material"), nullptr);
        bundle.write("bad.material",
                     texturedMaterial(std::string("          path = tile.png\n          ") + c.option + "\n"));
        Material* material = nullptr;
        const std::string out = captureLog([&] { material = Material::createWithFilename("bad.material"); });
        ASSERT_NE(material, nullptr) << c.option;
        // The material still loads; only the bad option is logged and replaced by its default.
        EXPECT_NE(out.find(c.message), std::string::npos) << c.option << "\n" << out;
        Texture2D* texture = Director::getInstance()->getTextureCache()->getTextureForKey("tile.png");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texParamsOf(texture).*c.param, c.expected) << c.option;
    }

    // A sampler whose image does not load is skipped; the material stands.
    for (const char* body : {"          path = missing.png\n", "          mipmap = true\n"})
    {
        // The two bodies are a path that does not exist and no path at all, and both log Invalid
        // filepath.
        bundle.write("nofile.material", texturedMaterial(body));
        Material* material = nullptr;
        const std::string out = captureLog([&] { material = Material::createWithFilename("nofile.material"); });
        ASSERT_NE(material, nullptr) << body;
        EXPECT_NE(out.find("Invalid filepath"), std::string::npos) << body << out;
        // The pass keeps its program state even though its sampler was skipped.
        EXPECT_NE(material->getTechnique()->getPassByIndex(0)->getGLProgramState(), nullptr);
    }
}

TEST_F(MaterialSamplerTest, APassWithoutProgramStateDrawsWithItsTargetNodes)
{
    bundle.write("stateless.material", "material m\n{\n  technique t\n  {\n    pass\n    {\n"
                                       "      renderState { blend = false }\n    }\n  }\n}\n");
    Material* material = Material::createWithFilename("stateless.material");
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    ASSERT_EQ(pass->getGLProgramState(), nullptr);

    // Without a target nothing is applied, but the render state is.
    GL::useProgram(0);
    pass->bind(Mat4());
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_FALSE(enabled(GL_BLEND));
    pass->unbind();

    GLProgramState* nodeState = GLProgramState::getOrCreateWithShaders("shaders/plain.vert", "shaders/plain.frag", "");
    ASSERT_NE(nodeState, nullptr);
    Node* node = Node::create();
    EXPECT_EQ(node->getGLProgramState(), nullptr);
    // The count is taken first so that the reference added by setGLProgramState can be measured.
    const unsigned int before = nodeState->getReferenceCount();
    node->setGLProgramState(nodeState);
    EXPECT_EQ(node->getGLProgramState(), nodeState);
    EXPECT_EQ(nodeState->getReferenceCount(), before + 1) << "the node holds its program state";
    // Once the material targets the node, a pass without a program state of its own binds the
    // node's program.
    material->setTarget(node);
    pass->bind(Mat4());
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(nodeState->getGLProgram()->getProgram()));
    pass->unbind();

    // setGLProgram takes the program's shared state.
    GLProgramState* textured =
        GLProgramState::getOrCreateWithShaders("shaders/plain.vert", "shaders/textured.frag", "");
    ASSERT_NE(textured, nullptr);
    // setGLProgram replaces the node's state with the shared state for that program. It releases
    // nodeState, which brings its count back to before.
    node->setGLProgram(textured->getGLProgram());
    ASSERT_NE(node->getGLProgramState(), nullptr);
    EXPECT_EQ(node->getGLProgram(), textured->getGLProgram());
    EXPECT_EQ(nodeState->getReferenceCount(), before) << "the old state is given back";
    pass->bind(Mat4());
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(textured->getGLProgram()->getProgram()));
    pass->unbind();

    // A pass with a program state of its own keeps it.
    bundle.write("lit.material", kShaderMaterial);
    Material* lit = Material::createWithFilename("lit.material");
    ASSERT_NE(lit, nullptr);
    lit->setTarget(node);
    Pass* litPass = lit->getTechnique()->getPassByIndex(0);
    // The lit pass binds its own program even though the node targeted by its material has a
    // different one.
    litPass->bind(Mat4());
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM),
              static_cast<GLint>(litPass->getGLProgramState()->getGLProgram()->getProgram()));
    litPass->unbind();
}

TEST_F(MaterialTest, ParentsAreWeakAndNeverCircular)
{
    bundle.write("c.material", kTwoTechniques);
    Material* material = Material::createWithFilename("c.material");
    ASSERT_NE(material, nullptr);
    Technique* technique = material->getTechniqueByName("outline");
    ASSERT_NE(technique, nullptr);
    Pass* pass = technique->getPassByIndex(0);
    ASSERT_NE(pass, nullptr);

    // A link that would close a loop is refused; the chain stays.
    const std::string out = captureLog([&] {
        // The chain runs material, then technique, then pass. Making the pass the material's
        // parent, or the technique its own parent, would close a loop, so both calls are refused
        // and logged.
        material->setParent(pass);
        technique->setParent(technique);
    });
    EXPECT_EQ(material->getParent(), nullptr);
    EXPECT_EQ(technique->getParent(), material);
    EXPECT_NE(out.find("cannot be its own ancestor"), std::string::npos) << out;
    // getTopmost(nullptr) walks up the parents from the pass and reaches the material.
    EXPECT_EQ(pass->getTopmost(nullptr), material);

    // A parent that goes takes the link with it; the child is not kept alive by it.
    technique->retain();
    // With the technique and pass retained, they outlive the pool clear, while the material, held
    // only by the pool, is freed.
    pass->retain();
    PoolManager::getInstance()->getCurrentPool()->clear(); // the material goes now
    // The technique's parent link reads null once the material is gone, so the link did not keep
    // the material alive.
    EXPECT_EQ(technique->getParent(), nullptr);
    EXPECT_EQ(pass->getTopmost(nullptr), technique);
    EXPECT_EQ(pass->getTarget(), nullptr);

    // Any render state may be a pass's parent: only a technique is its technique.
    Material* other = Material::createWithFilename("c.material");
    // A material is accepted as the pass's parent, but getTechnique returns null because that
    // parent is not a technique. bind and unbind still run without a technique or target.
    pass->setParent(other);
    EXPECT_EQ(pass->getTechnique(), nullptr);
    EXPECT_EQ(pass->getTarget(), nullptr);
    pass->bind(Mat4());
    pass->unbind();
    pass->setParent(technique);
    EXPECT_EQ(pass->getTechnique(), technique);
    // These releases drop the references taken above the pool clear.
    pass->release();
    technique->release();
}
