/*
 * Tests TextureAtlas, an array of quads backed by GL vertex and index buffers, through a subclass
 * that exposes those buffers and the raw quad memory. Each quad is tagged by its top-left x
 * coordinate, so the order of quads after an insert, remove, move, resize or refused edit can be
 * compared as a list of small integers. Drawing tests put the position-texture-colour program in
 * use, draw directly or through a BatchCommand, and then read pixel cells and the renderer's batch
 * and vertex counts. Every test runs twice, with and without vertex array objects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RendererTestSupport.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "renderer/BatchCommand.h"
#include "renderer/Renderer.h"
#include "renderer/TextureAtlas.h"

using namespace tessera;
using namespace render_test;

namespace {

// Exposes the GL buffers so tests can read back what was uploaded.
class AtlasProbe : public TextureAtlas
{
public:
    // Slot 0 is read back below as the GL_ARRAY_BUFFER and slot 1 as the GL_ELEMENT_ARRAY_BUFFER.
    GLuint vertexBuffer() const { return _buffersVBO[0]; }
    GLuint indexBuffer() const { return _buffersVBO[1]; }
    // The quads, without marking the atlas dirty as getQuads does.
    const V3F_C4B_T2F_Quad* peek() const { return _quads; }
};

// A quad told apart by its first x coordinate.
V3F_C4B_T2F_Quad tagged(int id)
{
    // The tag lives in the top-left x of a unit quad at the origin; small integers round-trip
    // exactly through float, so tagged(9) gives back 9 from tagOf.
    V3F_C4B_T2F_Quad quad = makeQuad(0, 0, 1, 1);
    quad.tl.vertices.x = static_cast<float>(id);
    return quad;
}

// Writing at an index past the quads in use also raises the total to index + 1, as
// UpdateBeyondTheQuadsInUseKeepsTheQuadsBetween shows.
void updateTagged(TextureAtlas* atlas, int tag, ssize_t index)
{
    const V3F_C4B_T2F_Quad quad = tagged(tag);
    atlas->updateQuad(&quad, index);
}

void insertTagged(TextureAtlas* atlas, int tag, ssize_t index)
{
    const V3F_C4B_T2F_Quad quad = tagged(tag);
    atlas->insertQuad(&quad, index);
}

int tagOf(const V3F_C4B_T2F_Quad& quad) { return static_cast<int>(quad.tl.vertices.x); }

// Every test starts from an atlas with capacity 10 on the red texture; if GLFixture skips, atlas
// stays null, which is why TearDown checks it.
class TextureAtlasTest : public GLFixture
{
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        if (IsSkipped())
            return;
        atlas = new AtlasProbe();
        // The refusal cases depend on this capacity of 10: "update at the capacity" writes index
        // 10, and "insert into a full atlas" fills all 10 slots first.
        ASSERT_TRUE(atlas->initWithTexture(texture(kRed), 10));
    }

    void TearDown() override
    {
        if (atlas)
            atlas->release();
        GLFixture::TearDown();
    }

    // Quads Q0 ... Q(count-1) in use.
    void fill(int count)
    {
        // removeAllQuads only resets the total; each update at index i then raises it by one, so
        // fill(4) leaves tags {0, 1, 2, 3}.
        atlas->removeAllQuads();
        for (int i = 0; i < count; ++i)
            updateTagged(atlas, i, i);
    }

    // Reads through peek so that inspecting the quads never sets the dirty flag the tests check
    // afterwards.
    std::vector<int> tags() const
    {
        std::vector<int> result;
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i)
            result.push_back(tagOf(atlas->peek()[i]));
        return result;
    }

    // Reads count quads back from the GL vertex buffer, which shows what was last uploaded rather
    // than what is in the atlas's memory.
    std::vector<V3F_C4B_T2F_Quad> uploadedQuads(int count) const
    {
        const auto bytes = tessera_test::GLTestContext::readBuffer(GL_ARRAY_BUFFER, atlas->vertexBuffer(),
                                                                   sizeof(V3F_C4B_T2F_Quad) * count);
        // Leaves no array buffer bound for the atlas draws that follow.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        std::vector<V3F_C4B_T2F_Quad> quads(static_cast<size_t>(count));
        std::memcpy(static_cast<void*>(quads.data()), bytes.data(), bytes.size());
        return quads;
    }

    // Draws through a batch command, as sprite batch nodes do.
    void drawThroughRenderer(Renderer& renderer)
    {
        // The command draws the whole atlas with blending disabled and the identity transform; it
        // lives on the stack, so render() must run before this method returns.
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        ASSERT_NE(program, nullptr);
        BatchCommand command;
        command.init(0, program, BlendFunc::DISABLE, atlas, Mat4::IDENTITY, 0);
        renderer.addCommand(&command);
        renderer.render();
    }

    void updateQuad(const V3F_C4B_T2F_Quad& quad, ssize_t index) { atlas->updateQuad(&quad, index); }

    // The program sprites draw with, in use for a draw of the atlas itself.
    void useQuadProgram()
    {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        ASSERT_NE(program, nullptr);
        // Tests that call drawQuads or drawNumberOfQuads directly call this first; the ASSERT_NE
        // inside it is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
    }

    AtlasProbe* atlas = nullptr;
};

// Runs each test once for false and once for true, with vaoName naming the two instances.
INSTANTIATE_TEST_SUITE_P(VertexArrays, TextureAtlasTest, ::testing::Bool(), vaoName);

} // namespace

// Each case fills the atlas, clears the dirty flag and applies one edit. For example, "move a run
// down" moves Q5 and Q6 of eight quads to index 1, shifting Q1 to Q4 up by two: {0, 5, 6, 1, 2, 3,
// 4, 7}. A move onto its own place is expected to leave the flag clear.
TEST_P(TextureAtlasTest, EditsMoveQuadsAsTheirCallersExpect)
{
    struct Case
    {
        const char* what;
        int used;
        std::function<void(TextureAtlas*)> edit;
        std::vector<int> expected;
        bool dirty = true;
    };
    const Case cases[] = {
        {"insert at the end moves nothing", 3, [](TextureAtlas* a) { insertTagged(a, 9, 3); }, {0, 1, 2, 9}},
        {"insert in the middle", 4, [](TextureAtlas* a) { insertTagged(a, 9, 1); }, {0, 9, 1, 2, 3}},
        {"remove the last", 4, [](TextureAtlas* a) { a->removeQuadAtIndex(3); }, {0, 1, 2}},
        {"remove in the middle", 4, [](TextureAtlas* a) { a->removeQuadAtIndex(1); }, {0, 2, 3}},
        {"remove a run", 7, [](TextureAtlas* a) { a->removeQuadsAtIndex(2, 3); }, {0, 1, 5, 6}},
        {"remove a run at the end", 5, [](TextureAtlas* a) { a->removeQuadsAtIndex(3, 2); }, {0, 1, 2}},
        {"move a run down", 8, [](TextureAtlas* a) { a->moveQuadsFromIndex(5, 2, 1); }, {0, 5, 6, 1, 2, 3, 4, 7}},
        {"move a run up", 8, [](TextureAtlas* a) { a->moveQuadsFromIndex(1, 2, 5); }, {0, 3, 4, 5, 6, 1, 2, 7}},
        {"move onto itself", 4, [](TextureAtlas* a) { a->moveQuadsFromIndex(1, 2, 1); }, {0, 1, 2, 3}, false},
    };
    for (const Case& c : cases)
    {
        fill(c.used);
        // Cleared after fill so that only the edit under test can set it.
        atlas->setDirty(false);
        c.edit(atlas);
        EXPECT_EQ(tags(), c.expected) << c.what;
        EXPECT_EQ(atlas->isDirty(), c.dirty) << c.what;
    }
}

TEST_P(TextureAtlasTest, UpdateBeyondTheQuadsInUseKeepsTheQuadsBetween)
{
    // removeAllQuads keeps the memory of Q0 to Q8; the update at 9 raises the total from 3 to 10,
    // and slots 3 to 8 show their old tags again.
    fill(9);
    atlas->removeAllQuads();
    atlas->increaseTotalQuadsWith(3);
    updateTagged(atlas, 99, 9);
    EXPECT_EQ(atlas->getTotalQuads(), 10);
    EXPECT_EQ(tags(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 99}));

    // Moving the tail and blanking quads leave the dirty flag alone.
    fill(6);
    atlas->setDirty(false);
    // With six quads, moving the tail from 2 to 4 copies Q2 to Q5 into slots 4 to 7 while slots 2
    // and 3 still hold 2 and 3. Blanking those two slots zeroes their tags. The total stays 6, so
    // increaseTotalQuadsWith(2) exposes all eight slots: {0, 1, 0, 0, 2, 3, 4, 5}.
    atlas->moveQuadsFromIndex(2, 4);
    atlas->fillWithEmptyQuadsFromIndex(2, 2);
    EXPECT_FALSE(atlas->isDirty());
    atlas->increaseTotalQuadsWith(2);
    EXPECT_EQ(tags(), (std::vector<int>{0, 1, 0, 0, 2, 3, 4, 5}));
    atlas->removeAllQuads();
    EXPECT_FALSE(atlas->isDirty());
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
}

// Each out-of-range edit must leave the tags exactly as they were and log a message naming the
// refusing method after the "tessera: TextureAtlas: " prefix.
TEST_P(TextureAtlasTest, EditsPastTheQuadsAreRefusedWithoutTouchingMemory)
{
    struct Case
    {
        const char* what;
        int used;
        std::function<void(TextureAtlas*)> edit;
        const char* log;
    };
    const Case cases[] = {
        {"update at the capacity", 3, [](TextureAtlas* a) { updateTagged(a, 9, 10); }, "updateQuad"},
        {"update before the first", 3, [](TextureAtlas* a) { updateTagged(a, 9, -1); }, "updateQuad"},
        {"insert into a full atlas", 10, [](TextureAtlas* a) { insertTagged(a, 9, 4); }, "insertQuad"},
        {"insert past the capacity", 3, [](TextureAtlas* a) { insertTagged(a, 9, 12); }, "insertQuad"},
        {"more quads in use than held", 8, [](TextureAtlas* a) { a->increaseTotalQuadsWith(3); },
         "increaseTotalQuadsWith"},
        {"remove past the end", 3, [](TextureAtlas* a) { a->removeQuadAtIndex(3); }, "removeQuadAtIndex"},
        {"remove a run past the end", 3, [](TextureAtlas* a) { a->removeQuadsAtIndex(2, 2); }, "removeQuadsAtIndex"},
        {"move a run past the end", 5, [](TextureAtlas* a) { a->moveQuadsFromIndex(1, 2, 4); }, "moveQuadsFromIndex"},
        {"move the tail past the capacity", 5, [](TextureAtlas* a) { a->moveQuadsFromIndex(1, 7); },
         "moveQuadsFromIndex"},
        {"blank past the capacity", 5, [](TextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(8, 3); },
         "fillWithEmptyQuadsFromIndex"},
        {"draw past the capacity", 5, [](TextureAtlas* a) { a->drawNumberOfQuads(4, 7); }, "drawNumberOfQuads"},
    };
    for (const Case& c : cases)
    {
        fill(c.used);
        const std::vector<int> before = tags();
        // captureLog collects the log output written while the edit runs, so the message can be
        // matched afterwards.
        const std::string log = captureLog([&] { c.edit(atlas); });
        EXPECT_EQ(tags(), before) << c.what;
        EXPECT_NE(log.find(std::string("tessera: TextureAtlas: ") + c.log), std::string::npos) << c.what << ": " << log;
    }
}

// Shrinking to 5 truncates the total to 5. Growing to 12 zeroes the seven added quads and marks
// the atlas dirty. The index buffer then holds 6 unsigned shorts per quad.
TEST_P(TextureAtlasTest, ResizingKeepsWhatFitsAndRewritesTheIndices)
{
    fill(8);
    ASSERT_TRUE(atlas->resizeCapacity(5));
    EXPECT_EQ(atlas->getCapacity(), 5);
    EXPECT_EQ(atlas->getTotalQuads(), 5) << "the total follows a smaller capacity";
    EXPECT_EQ(tags(), (std::vector<int>{0, 1, 2, 3, 4}));

    ASSERT_TRUE(atlas->resizeCapacity(12));
    EXPECT_EQ(atlas->getTotalQuads(), 5);
    EXPECT_TRUE(atlas->isDirty());
    const V3F_C4B_T2F_Quad zero{};
    for (int i = 5; i < 12; ++i)
        EXPECT_EQ(std::memcmp(&atlas->peek()[i], &zero, sizeof(zero)), 0) << "added quad " << i << " is zeroed";

    const auto bytes =
        tessera_test::GLTestContext::readBuffer(GL_ELEMENT_ARRAY_BUFFER, atlas->indexBuffer(), 12 * 6 * 2);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    std::vector<unsigned short> indices(12 * 6);
    std::memcpy(indices.data(), bytes.data(), bytes.size());
    // The last quad, number 11, owns entries 66 to 71, which are 4 × 11 = 44 plus the pattern {0,
    // 1, 2, 3, 2, 1}, giving {44, 45, 46, 47, 46, 45}.
    EXPECT_EQ(std::vector<unsigned short>(indices.begin() + 66, indices.end()),
              (std::vector<unsigned short>{44, 45, 46, 47, 46, 45}))
        << "the index buffer is re-specified at the new size";

    EXPECT_TRUE(atlas->resizeCapacity(12));
    // Resizing to 0 and back to 3 leaves zeroed slots, so an update at index 2 raises the total to
    // 3 and gives tags {0, 0, 4}.
    ASSERT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    ASSERT_TRUE(atlas->resizeCapacity(3));
    updateTagged(atlas, 4, 2);
    EXPECT_EQ(tags(), (std::vector<int>{0, 0, 4}));
}

// Edits only set the dirty flag, and the buffer changes at the next draw, which clears the flag
// again.
TEST_P(TextureAtlasTest, QuadsAreUploadedOnlyAtTheDrawAfterAChange)
{
    ASSERT_NO_FATAL_FAILURE(useQuadProgram());

    fill(3);
    EXPECT_TRUE(atlas->isDirty());
    atlas->drawQuads();
    EXPECT_FALSE(atlas->isDirty());
    EXPECT_EQ(tagOf(uploadedQuads(3)[2]), 2);

    updateTagged(atlas, 7, 2);
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_EQ(tagOf(uploadedQuads(3)[2]), 2) << "an edit alone uploads nothing";
    atlas->drawQuads();
    EXPECT_EQ(tagOf(uploadedQuads(3)[2]), 7);

    // Writes through getQuads reach the buffer too.
    atlas->getQuads()[1] = tagged(5);
    EXPECT_TRUE(atlas->isDirty());
    // Drawing only quad 0 still uploads the change in slot 1, so the upload is not limited to the
    // drawn range.
    atlas->drawNumberOfQuads(1, 0);
    EXPECT_EQ(tagOf(uploadedQuads(3)[1]), 5);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Drawing zero quads records no batch and leaves cell 0 clear. drawNumberOfQuads(1, 2) draws one
// quad starting at quad 2: one batch of 6 vertices that colours only cell 2.
TEST_P(TextureAtlasTest, DrawsTheQuadsFromTheStartGivenAndCountsTheBatch)
{
    ASSERT_NO_FATAL_FAILURE(useQuadProgram());
    // ONE, ZERO blending makes drawn pixels replace the destination, so a drawn cell compares
    // equal to kRed exactly.
    GL::blendFunc(GL_ONE, GL_ZERO);
    for (int i = 0; i < 3; ++i)
        updateQuad(cellQuad(i, 0), i);

    Renderer* statistics = Director::getInstance()->getRenderer();
    statistics->clearDrawStats();
    atlas->drawNumberOfQuads(0, 0);
    EXPECT_EQ(statistics->getDrawnBatches(), 0u);
    EXPECT_EQ(cell(0, 0), kClear);

    atlas->drawNumberOfQuads(1, 2);
    EXPECT_EQ(statistics->getDrawnBatches(), 1u);
    EXPECT_EQ(statistics->getDrawnVertices(), 6u);
    EXPECT_EQ(cell(2, 0), kRed);
    EXPECT_EQ(cell(0, 0), kClear) << "the draw starts at quad 2";
    EXPECT_EQ(cell(1, 0), kClear);
}

TEST_P(TextureAtlasTest, AnEditBetweenTwoDrawsOfAFrameLeavesTheFirstAsItWas)
{
    // The buffer is rewritten in place, not replaced: the first draw must
    // still show the quad it was given when the second one moves it.
    ASSERT_NO_FATAL_FAILURE(useQuadProgram());
    GL::blendFunc(GL_ONE, GL_ZERO);
    updateQuad(cellQuad(0, 0), 0);
    atlas->drawQuads();
    updateQuad(cellQuad(2, 0), 0);
    atlas->drawQuads();
    // Both cells are red: the first draw kept quad 0 at cell 0 even though the second draw's
    // upload moved it to cell 2.
    EXPECT_EQ(cell(0, 0), kRed);
    EXPECT_EQ(cell(1, 0), kClear);
    EXPECT_EQ(cell(2, 0), kRed);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(TextureAtlasTest, ABatchCommandDrawsTheWholeAtlasThroughTheRenderer)
{
    Renderer renderer;
    renderer.initGLView();
    for (int i = 0; i < 4; ++i)
        updateQuad(cellQuad(i, i), i);
    // The counts are read from the Director's renderer while the drawing goes through the local
    // one; four quads make one batch of 4 × 6 = 24 vertices.
    Renderer* statistics = Director::getInstance()->getRenderer();
    statistics->clearDrawStats();
    drawThroughRenderer(renderer);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cell(i, i), kRed) << "quad " << i;
    EXPECT_EQ(cell(1, 0), kClear);
    EXPECT_EQ(statistics->getDrawnBatches(), 1u);
    EXPECT_EQ(statistics->getDrawnVertices(), 24u);
}

namespace {

// A zeroed 64 KiB scratch area handed out as the "mapped" buffer, so anything written through the
// mapping never reaches GL.
std::vector<uint8_t> s_atlasScratch;

void* detachedAtlasMap(GLenum, GLenum)
{
    s_atlasScratch.assign(1 << 16, 0);
    return s_atlasScratch.data();
}

void* noAtlasMap(GLenum, GLenum) { return nullptr; }

// Reporting GL_FALSE from unmap says that the mapped contents were lost.
GLboolean lostAtlasUnmap(GLenum) { return GL_FALSE; }

} // namespace

TEST_P(TextureAtlasTest, AFailedBufferMappingFallsBackToAPlainUpload)
{
    if (!useVAO())
        GTEST_SKIP() << "only the vertex-array path maps the buffer";
    ASSERT_NO_FATAL_FAILURE(useQuadProgram());
    GL::blendFunc(GL_ONE, GL_ZERO);

    // The real entry points are restored right after each draw, so later cases and tests use the
    // real functions.
    const auto realMap = tessera::glMapBufferOES;
    const auto realUnmap = tessera::glUnmapBufferOES;
    struct Case
    {
        const char* what;
        PFNGLMAPBUFFEROESPROC map;
        PFNGLUNMAPBUFFEROESPROC unmap;
        int column;
    };
    // Each case draws to its own column, so pixels left by one case cannot satisfy the check of
    // the other.
    for (const Case& c :
         {Case{"no mapping", noAtlasMap, realUnmap, 1}, Case{"contents lost", detachedAtlasMap, lostAtlasUnmap, 2}})
    {
        atlas->removeAllQuads();
        updateQuad(cellQuad(c.column, 1), 0);
        tessera::glMapBufferOES = c.map;
        tessera::glUnmapBufferOES = c.unmap;
        atlas->drawQuads();
        tessera::glMapBufferOES = realMap;
        tessera::glUnmapBufferOES = realUnmap;
        EXPECT_EQ(cell(c.column, 1), kRed) << c.what;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    }
}

TEST_P(TextureAtlasTest, TextureIsRetainedWhileHeld)
{
    Texture2D* first = atlas->getTexture();
    Texture2D* second = texture(kGreen);
    // The count of 2 is the atlas's reference plus one held outside it; setTexture releases the
    // old texture and retains the new one, and setting the same texture again leaves its count
    // unchanged.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    atlas->setTexture(second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    atlas->setTexture(second);
    EXPECT_EQ(second->getReferenceCount(), 2u) << "setting the same texture keeps one reference";
}

TEST_P(TextureAtlasTest, EmptyAtlasInitialises)
{
    auto* empty = new AtlasProbe();
    // A null texture with capacity 0 must initialise, and drawing it must raise no GL error.
    EXPECT_TRUE(empty->initWithTexture(nullptr, 0));
    EXPECT_EQ(empty->getCapacity(), 0);
    empty->drawQuads();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    empty->release();
}
