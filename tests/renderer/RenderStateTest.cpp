/*
 * Tests RenderState::StateBlock: its defaults, the modified-bits mask that marks which settings
 * differ from the default, parsing of string key and value pairs, and copying. The GL tests show
 * how bind and restore drive GL through the shared default block, which records the current GL
 * state. Bind sends only settings that the record says differ, and restore puts back the defaults
 * for every bit not kept. The last test checks that blending set directly through the GL state
 * cache is mirrored into that record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GLStateFixture.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"

using namespace tessera;
using Block = RenderState::StateBlock;
using renderer_test::GLStateTest;

namespace {

// Captures stdout while fn runs, because setState prints its messages about unsupported keys and
// values there.
template <typename Fn> std::string captureLog(Fn&& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

} // namespace

TEST(StateBlock, DefaultsAndModifiedBits)
{
    Block block;
    EXPECT_FALSE(block.isCullFace());
    EXPECT_TRUE(block.isDepthTest());
    EXPECT_FALSE(block.isDepthWrite());
    EXPECT_EQ(block.getDepthFunction(), RenderState::DepthFunction::LESS);
    EXPECT_TRUE(block.isBlend());
    EXPECT_EQ(block.getBlendSrc(), RenderState::Blend::ONE);
    EXPECT_EQ(block.getBlendDst(), RenderState::Blend::ZERO);
    EXPECT_EQ(block.getCullFaceSide(), RenderState::CullFaceSide::BACK);
    EXPECT_EQ(block.getFrontFace(), RenderState::FrontFace::CCW);
    // A fresh block has no modified bits yet is dirty, and its hash must equal the fixed value
    // pinned below.
    EXPECT_EQ(block.getModifiedBits(), 0u);
    EXPECT_EQ(block.getHash(), 0x12345678u);
    EXPECT_TRUE(block.isDirty());

    struct Case
    {
        const char* label;
        std::function<void(Block&)> toOther;
        std::function<void(Block&)> toDefault;
        uint64_t bit;
    };
    const Case cases[] = {
        {"blend", [](Block& b) { b.setBlend(false); }, [](Block& b) { b.setBlend(true); }, Block::RS_BLEND},
        {"blend source", [](Block& b) { b.setBlendSrc(RenderState::Blend::SRC_ALPHA); },
         [](Block& b) { b.setBlendSrc(RenderState::Blend::ONE); }, Block::RS_BLEND_FUNC},
        {"blend destination", [](Block& b) { b.setBlendDst(RenderState::Blend::ONE); },
         [](Block& b) { b.setBlendDst(RenderState::Blend::ZERO); }, Block::RS_BLEND_FUNC},
        {"cull face", [](Block& b) { b.setCullFace(true); }, [](Block& b) { b.setCullFace(false); },
         Block::RS_CULL_FACE},
        {"cull face side", [](Block& b) { b.setCullFaceSide(RenderState::CullFaceSide::FRONT); },
         [](Block& b) { b.setCullFaceSide(RenderState::CullFaceSide::BACK); }, Block::RS_CULL_FACE_SIDE},
        {"front face", [](Block& b) { b.setFrontFace(RenderState::FrontFace::CW); },
         [](Block& b) { b.setFrontFace(RenderState::FrontFace::CCW); }, Block::RS_FRONT_FACE},
        {"depth test", [](Block& b) { b.setDepthTest(false); }, [](Block& b) { b.setDepthTest(true); },
         Block::RS_DEPTH_TEST},
        {"depth write", [](Block& b) { b.setDepthWrite(true); }, [](Block& b) { b.setDepthWrite(false); },
         Block::RS_DEPTH_WRITE},
        {"depth function", [](Block& b) { b.setDepthFunction(RenderState::DepthFunction::LEQUAL); },
         [](Block& b) { b.setDepthFunction(RenderState::DepthFunction::LESS); }, Block::RS_DEPTH_FUNC},
    };
    // Each case moves one setting off its default and expects exactly its own bit, then sets it
    // back and expects the bit cleared. So bits track difference from the default, not whether a
    // setter was called.
    for (const auto& c : cases)
    {
        Block b;
        c.toOther(b);
        EXPECT_EQ(b.getModifiedBits(), c.bit) << c.label;
        c.toDefault(b);
        EXPECT_EQ(b.getModifiedBits(), 0u) << c.label << ": back to the default clears the bit";
    }

    // The blend-function bit covers both factors together.
    Block pair;
    pair.setBlendSrc(RenderState::Blend::SRC_ALPHA);
    pair.setBlendDst(RenderState::Blend::ONE_MINUS_SRC_ALPHA);
    // Setting the source back to ONE does not clear the shared bit, because the destination is
    // still ONE_MINUS_SRC_ALPHA rather than ZERO.
    pair.setBlendSrc(RenderState::Blend::ONE);
    EXPECT_EQ(pair.getModifiedBits(), Block::RS_BLEND_FUNC) << "ONE with ONE_MINUS_SRC_ALPHA still differs";
}

TEST(StateBlock, SetStateParsesKeysAndValues)
{
    struct Case
    {
        const char* key;
        const char* value;
        std::function<bool(const Block&)> check;
        const char* message;
    };
    // Booleans count as true only when spelled "true" exactly, so "TRUE" and "1" both read as
    // false. Enum names match regardless of case. An unsupported value prints a message and takes
    // a default, and an unknown key such as "Blend" changes nothing and sets no bit.
    const Case cases[] = {
        {"blend", "false", [](const Block& b) { return !b.isBlend(); }, ""},
        {"blend", "TRUE", [](const Block& b) { return !b.isBlend(); }, ""},
        {"depthWrite", "true", [](const Block& b) { return b.isDepthWrite(); }, ""},
        {"cullFace", "1", [](const Block& b) { return !b.isCullFace(); }, ""},
        {"blendSrc", "one", [](const Block& b) { return b.getBlendSrc() == RenderState::Blend::ONE; }, ""},
        {"blendSrc", "Src_Alpha", [](const Block& b) { return b.getBlendSrc() == RenderState::Blend::SRC_ALPHA; }, ""},
        {"blendDst", "ONE_MINUS_CONSTANT_ALPHA",
         [](const Block& b) { return b.getBlendDst() == RenderState::Blend::ONE_MINUS_CONSTANT_ALPHA; }, ""},
        {"blendDst", "HALF", [](const Block& b) { return b.getBlendDst() == RenderState::Blend::ONE; },
         "Unsupported blend value (HALF). (Will default to BLEND_ONE if errors are treated as warnings)\n"},
        {"cullFaceSide", "front_and_back",
         [](const Block& b) { return b.getCullFaceSide() == RenderState::CullFaceSide::FRONT_AND_BACK; }, ""},
        {"cullFaceSide", "SIDEWAYS",
         [](const Block& b) { return b.getCullFaceSide() == RenderState::CullFaceSide::BACK; },
         "Unsupported cull face side value (SIDEWAYS). Will default to BACK if errors are treated as warnings.\n"},
        {"frontFace", "cw", [](const Block& b) { return b.getFrontFace() == RenderState::FrontFace::CW; }, ""},
        {"frontFace", "up", [](const Block& b) { return b.getFrontFace() == RenderState::FrontFace::CCW; },
         "Unsupported front face side value (up). Will default to CCW if errors are treated as warnings.\n"},
        {"depthFunc", "gequal",
         [](const Block& b) { return b.getDepthFunction() == RenderState::DepthFunction::GEQUAL; }, ""},
        {"depthFunc", "SOMETIMES",
         [](const Block& b) { return b.getDepthFunction() == RenderState::DepthFunction::LESS; },
         "Unsupported depth function value (SOMETIMES). Will default to DEPTH_LESS if errors are treated as "
         "warnings)\n"},
        {"Blend", "false", [](const Block& b) { return b.isBlend() && b.getModifiedBits() == 0; },
         "Unsupported render state string 'Blend'.\n"},
    };
    for (const auto& c : cases)
    {
        Block b;
        // An empty expected message means setState must print nothing for that pair.
        const std::string out = captureLog([&] { b.setState(c.key, c.value); });
        EXPECT_TRUE(c.check(b)) << c.key << " = " << c.value;
        EXPECT_EQ(out, c.message) << c.key << " = " << c.value;
    }
}

TEST(StateBlock, CloneIntoCopiesValuesAndBits)
{
    Block source;
    source.setBlend(false);
    source.setBlendSrc(RenderState::Blend::DST_COLOR);
    source.setCullFace(true);
    source.setDepthFunction(RenderState::DepthFunction::ALWAYS);
    Block target;
    target.setDepthWrite(true);
    // cloneInto replaces the target's settings outright: its own depth-write change is gone, and
    // its bits become the source's.
    source.cloneInto(&target);
    EXPECT_FALSE(target.isBlend());
    EXPECT_EQ(target.getBlendSrc(), RenderState::Blend::DST_COLOR);
    EXPECT_TRUE(target.isCullFace());
    EXPECT_FALSE(target.isDepthWrite());
    EXPECT_EQ(target.getDepthFunction(), RenderState::DepthFunction::ALWAYS);
    EXPECT_EQ(target.getModifiedBits(), source.getModifiedBits());
}

TEST_F(GLStateTest, BindSetsOnlyWhatDiffersAndRestoreReturnsToDefaults)
{
    Block* material = Block::create();
    material->setBlend(false);
    Block* pass = Block::create();
    pass->setDepthWrite(true);
    pass->setDepthFunction(RenderState::DepthFunction::GEQUAL);

    // Resets to defaults every setting neither block keeps, then binds both without a further
    // restore so the pass adds to the material.
    Block::restore(material->getModifiedBits() | pass->getModifiedBits());
    material->bindNoRestore();
    pass->bindNoRestore();
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_TRUE(depthMask());
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_GEQUAL);
    // The default block now records the three settings that differ from the defaults.
    EXPECT_EQ(Block::_defaultState->getModifiedBits(), Block::RS_BLEND | Block::RS_DEPTH_WRITE | Block::RS_DEPTH_FUNC);

    // A second block disabling blending finds it disabled already: no GL call,
    // which a change made behind the record's back shows.
    glEnable(GL_BLEND);
    Block* other = Block::create();
    other->setBlend(false);
    // bind restores first, so depth write and depth function return to default because this block
    // does not set them. Blending is skipped because the record already says it is off.
    other->bind();
    EXPECT_TRUE(enabled(GL_BLEND)) << "the record said disabled, so nothing was sent";
    EXPECT_FALSE(depthMask()) << "bind restores what the block does not keep";
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LESS);
    glDisable(GL_BLEND);

    // Keeping no bits returns every setting to its default and clears the record's bits.
    Block::restore(0);
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_FALSE(depthMask());
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    EXPECT_EQ(Block::_defaultState->getModifiedBits(), 0u);

    // Blend function, culling and winding.
    Block* full = Block::create();
    full->setBlendSrc(RenderState::Blend::SRC_ALPHA);
    full->setBlendDst(RenderState::Blend::ONE_MINUS_SRC_ALPHA);
    full->setCullFace(true);
    full->setCullFaceSide(RenderState::CullFaceSide::FRONT);
    full->setFrontFace(RenderState::FrontFace::CW);
    full->setDepthTest(false);
    full->bind();
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(enabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CW);
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));
    EXPECT_TRUE(enabled(GL_BLEND)) << "the state cache switches blending on for the pair";
    // Only culling is kept. Blend factors, cull side, winding and depth test go back to their
    // defaults. The record keeps the cull bit and gains the blend bit, because ONE, ZERO was sent
    // as blending off, which differs from the default of blending on.
    Block::restore(Block::RS_CULL_FACE);
    EXPECT_FALSE(enabled(GL_BLEND)) << "ONE, ZERO is sent as blending off";
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ZERO);
    EXPECT_TRUE(enabled(GL_CULL_FACE)) << "kept bits are left alone";
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    EXPECT_EQ(Block::_defaultState->getModifiedBits(), Block::RS_CULL_FACE | Block::RS_BLEND)
        << "the record follows the cache: blending off";
    // Any invalid enum or value sent during the binds and restores above would show up here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Whatever sets blending through the state cache is mirrored in the default
// block, and restoring from there leaves no blending behind.
TEST_F(GLStateTest, StateCacheBlendingIsRecordedAndRestoredSoundly)
{
    Block* alpha = Block::create();
    alpha->setBlendSrc(RenderState::Blend::SRC_ALPHA);
    alpha->setBlendDst(RenderState::Blend::ONE_MINUS_SRC_ALPHA);
    alpha->bind();
    // Binding through the block also updates the default record's factors, not only GL.
    EXPECT_EQ(Block::_defaultState->getBlendSrc(), RenderState::Blend::SRC_ALPHA);

    // A draw without blending in between.
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_FALSE(Block::_defaultState->isBlend());

    // The check accepts either blending off or factors ONE, ZERO, since both draw as if nothing
    // were blended.
    Block::restore(0);
    const bool noBlending =
        !enabled(GL_BLEND) || (integer(GL_BLEND_SRC_RGB) == GL_ONE && integer(GL_BLEND_DST_RGB) == GL_ZERO);
    EXPECT_TRUE(noBlending) << "restoring must not switch the old alpha blending back on";
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_TRUE(!enabled(GL_BLEND) || integer(GL_BLEND_SRC_RGB) == GL_ONE);

    // A pair other than ONE, ZERO turns blending on. The record then differs from the default only
    // in its blend function, since blending on is the default, so only the blend-function bit is
    // set.
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_EQ(Block::_defaultState->getBlendDst(), RenderState::Blend::ONE);
    EXPECT_EQ(Block::_defaultState->getModifiedBits(), Block::RS_BLEND_FUNC);
}
