#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGLFixture.h"
#include "core/Properties.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "renderer/Material.h"
#include "renderer/Pass.h"
#include "renderer/Technique.h"
#include "support/TempDir.h"

using namespace tessera;
using Block = RenderState::StateBlock;

namespace {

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
                             "        }\n"
                             "    }\n"
                             "}\n";

class MaterialTest : public renderer_test::GLStateTest
{
protected:
    void SetUp() override
    {
        GLStateTest::SetUp();
        FileUtils::destroyInstance();
        platform::setBundlePath(bundle.path());
        platform::setWritablePath(writable.path());
    }
    void TearDown() override
    {
        FileUtils::destroyInstance();
        GLStateTest::TearDown();
    }

    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
};

} // namespace

TEST_F(MaterialTest, FileWithTwoTechniquesAndInheritanceBindsTheExpectedState)
{
    bundle.write("materials/sprite.material", kTwoTechniques);
    Material* material = Material::createWithFilename("materials/sprite.material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "derived");
    ASSERT_EQ(material->getTechniqueCount(), 2);
    EXPECT_EQ(material->getTechniqueByIndex(0)->getName(), "normal") << "inherited techniques come first";
    EXPECT_EQ(material->getTechniqueByIndex(1)->getName(), "outline");
    EXPECT_EQ(material->getTechnique(), material->getTechniqueByIndex(0)) << "the first technique is current";
    EXPECT_EQ(material->getTechniqueByIndex(2), nullptr);

    Block* own = material->getStateBlock();
    EXPECT_TRUE(own->isBlend()) << "the child's value overrides the parent's";
    EXPECT_FALSE(own->isDepthTest()) << "the parent's other values stay";
    EXPECT_EQ(own->getBlendSrc(), RenderState::Blend::SRC_ALPHA);
    EXPECT_EQ(own->getModifiedBits(), Block::RS_BLEND_FUNC | Block::RS_DEPTH_TEST);

    Technique* normal = material->getTechnique();
    ASSERT_EQ(normal->getPassCount(), 2);
    EXPECT_EQ(normal->getParent(), material);
    Pass* first = normal->getPassByIndex(0);
    Pass* second = normal->getPassByIndex(1);
    EXPECT_EQ(first->getTechnique(), normal);
    EXPECT_TRUE(second->getStateBlock()->isCullFace());
    EXPECT_FALSE(second->getStateBlock()->isDepthWrite()) << "an unknown namespace ends the pass";

    // GL in the engine's defaults first.
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);

    first->bind(first);
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));
    EXPECT_TRUE(depthMask());
    EXPECT_FALSE(enabled(GL_CULL_FACE));

    material->setTechnique("no such technique");
    EXPECT_EQ(material->getTechnique(), normal);
    material->setTechnique("outline");
    Technique* outline = material->getTechnique();
    ASSERT_EQ(outline->getName(), "outline");
    ASSERT_EQ(outline->getPassCount(), 1);
    Pass* pass = outline->getPassByIndex(0);
    pass->bind(pass);
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA) << "the material's state applies to every technique";
    EXPECT_TRUE(enabled(GL_CULL_FACE)) << "from the technique";
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_FALSE(depthMask()) << "the previous pass's depth write is restored";
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));

    pass->unbind();
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ZERO);
    EXPECT_FALSE(enabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    EXPECT_EQ(Block::_defaultState->getModifiedBits(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MaterialTest, MaterialSwitchesBlendingOffAndBackOn)
{
    bundle.write("m.material", "material m\n{\n"
                               "  renderState { blend = false }\n"
                               "  technique t\n  {\n"
                               "    pass p\n    {\n      renderState { depthWrite = true }\n    }\n  }\n}\n");
    Material* material = Material::createWithFilename("m.material");
    ASSERT_NE(material, nullptr);
    glEnable(GL_BLEND);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    pass->bind(pass);
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_TRUE(depthMask());
    pass->unbind();
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_FALSE(depthMask());
}

TEST_F(MaterialTest, OnlyTheFirstMaterialOfAFileIsRead)
{
    bundle.write("two.material", "material one\n{\n  technique a { }\n}\nmaterial two\n{\n  technique b { }\n}\n");
    Material* material = Material::createWithFilename("two.material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "one");
    EXPECT_EQ(material->getTechniqueCount(), 1);
    EXPECT_NE(material->getTechniqueByName("a"), nullptr) << "a one-line technique is kept";

    // A file that is itself one named namespace is the material.
    std::unique_ptr<Properties> props(Properties::createNonRefCounted(bundle.file("two.material") + "#two"));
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
        captureLog([&] { material = Material::createWithFilename(c.name); });
        EXPECT_EQ(material, nullptr) << c.label;
    }
    EXPECT_EQ(Material::createWithProperties(nullptr), nullptr);
}

TEST_F(MaterialTest, CloneCopiesTechniquesAndCurrentButNotTheName)
{
    bundle.write("c.material", kTwoTechniques);
    Material* material = Material::createWithFilename("c.material");
    ASSERT_NE(material, nullptr);
    material->setTechnique("outline");

    Material* copy = material->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "");
    ASSERT_EQ(copy->getTechniqueCount(), 2);
    EXPECT_EQ(copy->getTechnique(), copy->getTechniqueByName("outline"));
    for (ssize_t i = 0; i < copy->getTechniqueCount(); ++i)
    {
        Technique* t = copy->getTechniqueByIndex(i);
        EXPECT_NE(t, material->getTechniqueByIndex(i));
        EXPECT_EQ(t->getParent(), copy);
        EXPECT_EQ(t->getName(), material->getTechniqueByIndex(i)->getName());
        EXPECT_EQ(t->getPassCount(), material->getTechniqueByIndex(i)->getPassCount());
        for (Pass* p : t->getPasses())
            EXPECT_EQ(p->getTechnique(), t);
    }
    EXPECT_NE(copy->getStateBlock(), material->getStateBlock());
    EXPECT_EQ(copy->getStateBlock()->getModifiedBits(), material->getStateBlock()->getModifiedBits());
    Pass* original = material->getTechniqueByName("outline")->getPassByIndex(0);
    Pass* cloned = copy->getTechniqueByName("outline")->getPassByIndex(0);
    EXPECT_EQ(cloned->getStateBlock()->getDepthFunction(), original->getStateBlock()->getDepthFunction());

    // Changing the clone leaves the source alone.
    cloned->getStateBlock()->setDepthFunction(RenderState::DepthFunction::ALWAYS);
    EXPECT_EQ(original->getStateBlock()->getDepthFunction(), RenderState::DepthFunction::LEQUAL);
}
