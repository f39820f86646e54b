/*
 * Tests vertex and index buffers, VertexData streams and Primitive drawing against a real 32x32 GL
 * context. The buffer tests read the GL storage back to check sizes, writes and the clamping of
 * begin and count, and match log text captured from stdout. The Primitive tests build a
 * point-drawing program and upload four coloured points, with positions and colours in separate
 * vertex buffers. They then read pixels to see which vertices start and count select, directly or
 * through 16- and 32-bit indices. Objects come from create and are freed by clearing the
 * autorelease pool.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/GLTestContext.h"
#include "core/AutoreleasePool.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"

using namespace tessera;
using tessera_test::GLTestContext;

namespace {

class BufferTest : public ::testing::Test
{
protected:
    // Constructed with the fixture, so the GL context exists before any test body runs; SetUp only
    // checks that it opened.
    GLTestContext context{32, 32};
    void SetUp() override { ASSERT_TRUE(context.ok()); }
    // Clearing the pool after each test frees the buffers and primitives made by create.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Binds the buffer only to read GL_BUFFER_SIZE, then unbinds it so the query leaves no binding
// behind.
GLint bufferSize(GLenum target, GLuint buffer)
{
    GLint size = 0;
    glBindBuffer(target, buffer);
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    glBindBuffer(target, 0);
    return size;
}

TEST_F(BufferTest, CreateSizesTheStorageAndRefusesEmptyBuffers)
{
    // 12 bytes per vertex times 5 vertices gives 60 bytes of storage.
    VertexBuffer* vertices = VertexBuffer::create(12, 5);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, vertices->getVBO()), 60);
    // A zero or negative vertex size or count makes no buffer.
    EXPECT_EQ(VertexBuffer::create(0, 5), nullptr);
    EXPECT_EQ(VertexBuffer::create(12, 0), nullptr);
    EXPECT_EQ(VertexBuffer::create(-4, 5), nullptr);

    IndexBuffer* shorts = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
    IndexBuffer* ints = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6);
    ASSERT_NE(shorts, nullptr);
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(shorts->getSizePerIndex(), 2);
    EXPECT_EQ(ints->getSizePerIndex(), 4);
    // 6 shorts take 12 bytes, and 6 ints take 24.
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, shorts->getVBO()), 12);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, ints->getVBO()), 24);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0), nullptr);
}

TEST_F(BufferTest, ReleasingABufferDeletesItsGLName)
{
    VertexBuffer* vertices = VertexBuffer::create(4, 4);
    ASSERT_NE(vertices, nullptr);
    // The buffer is retained before the pool is cleared so it survives; the single release below
    // then deletes it along with its GL name.
    vertices->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    const GLuint name = vertices->getVBO();
    EXPECT_TRUE(glIsBuffer(name));
    vertices->release();
    EXPECT_FALSE(glIsBuffer(name));
}

// Each vertex is one byte-sized int; the buffer starts as 0xEE everywhere.
TEST_F(BufferTest, UpdateVerticesClampsBeginAndCount)
{
    struct Case
    {
        const char* name;
        int count, begin;
        bool result;
        std::vector<int> expected;
        const char* logged;
    };
    // Four int slots in all. A begin of -3 becomes 0, so the first two source values land in slots
    // 0 and 1. Begin 2 with count 3 would reach slot 5, so count is cut to 4 - 2 = 2. Begin 4
    // leaves no room, and count 0 writes nothing; both return false.
    const Case cases[] = {
        {"inside", 2, 1, true, {0xEE, 0, 1, 0xEE}, nullptr},
        {"negative begin", 2, -3, true, {0, 1, 0xEE, 0xEE}, "Update vertices with begin = -3, will set begin to 0"},
        {"past the end",
         3,
         2,
         true,
         {0xEE, 0xEE, 0, 1},
         "updated vertices exceed the max size of vertex buffer, will set count to _vertexNumber-begin"},
        {"begin at the end", 1, 4, false, {0xEE, 0xEE, 0xEE, 0xEE}, nullptr},
        {"no vertices", 0, 0, false, {0xEE, 0xEE, 0xEE, 0xEE}, nullptr},
    };
    const int source[4] = {0, 1, 2, 3};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One int per vertex and four vertices make 16 bytes.
        VertexBuffer* buffer = VertexBuffer::create(int(sizeof(int)), 4);
        ASSERT_NE(buffer, nullptr);
        // The buffer is prefilled with 0xEE so slots the update leaves untouched stay visible.
        const int fill[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        glBindBuffer(GL_ARRAY_BUFFER, buffer->getVBO());
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(fill), fill);
        testing::internal::CaptureStdout();
        EXPECT_EQ(buffer->updateVertices(source, c.count, c.begin), c.result);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.logged)
        {
            EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        }
        const std::vector<uint8_t> bytes = GLTestContext::readBuffer(GL_ARRAY_BUFFER, buffer->getVBO(), 16);
        std::vector<int> values(4);
        std::memcpy(values.data(), bytes.data(), 16);
        EXPECT_EQ(values, c.expected);
    }
    // A null source is refused.
    EXPECT_FALSE(VertexBuffer::create(4, 4)->updateVertices(nullptr, 1, 0));
}

TEST_F(BufferTest, UpdateIndicesUsesTheIndexSize)
{
    IndexBuffer* buffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 4);
    ASSERT_NE(buffer, nullptr);
    const uint16_t indices[] = {7, 8, 9};
    testing::internal::CaptureStdout();
    // Begin 2 with count 3 overflows the four shorts by one. Count becomes 4 - 2 = 2, so only 7
    // and 8 are written, at slots 2 and 3.
    EXPECT_TRUE(buffer->updateIndices(indices, 3, 2));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("updated indices exceed the max size of vertex buffer, will set count to _indexNumber-begin"),
              std::string::npos);
    const std::vector<uint8_t> bytes = GLTestContext::readBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer->getVBO(), 8);
    uint16_t values[4];
    std::memcpy(values, bytes.data(), 8);
    EXPECT_EQ(values[2], 7);
    EXPECT_EQ(values[3], 8);

    testing::internal::CaptureStdout();
    // A begin of -1 is moved to 0, and the call still returns true.
    EXPECT_TRUE(buffer->updateIndices(indices, 1, -1));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Update indices with begin = -1, will set begin to 0"),
              std::string::npos);
}

TEST_F(BufferTest, VertexDataReplacesStreamsAndKeepsBuffersAlive)
{
    VertexData* data = VertexData::create();
    VertexBuffer* first = VertexBuffer::create(8, 3);
    VertexBuffer* second = VertexBuffer::create(8, 3);
    EXPECT_FALSE(data->setStream(nullptr, VertexStreamAttribute(0, 0, GL_FLOAT, 2)));
    // setStream retains the buffer, raising its count from 1 (from create) to 2.
    EXPECT_TRUE(data->setStream(first, VertexStreamAttribute(0, 0, GL_FLOAT, 2)));
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // Both streams use 0 as the second argument, so the second replaces the first. The first
    // buffer drops back to 1, the stream count stays 1, and the offset is now 4.
    EXPECT_TRUE(data->setStream(second, VertexStreamAttribute(4, 0, GL_FLOAT, 1)));
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    EXPECT_EQ(data->getVertexStreamCount(), 1u);
    EXPECT_EQ(data->getStreamAttribute(0)->_offset, 4);
}

// Each point is drawn as one pixel in its vertex colour.
const char* kVertex = "attribute vec4 a_position; attribute vec4 a_color; varying vec4 v_color;\n"
                      "void main() { gl_Position = a_position; gl_PointSize = 1.0; v_color = a_color; }";
const char* kFragment = "precision lowp float; varying vec4 v_color; void main() { gl_FragColor = v_color; }";

// Vertices of a 32x32 target: a point per pixel column 4, 12, 20, 28 on row 16,
// each with its own colour; positions in one buffer, colours in another.
struct PointScene
{
    VertexData* data = VertexData::create();
    PointScene()
    {
        // The four x positions are paired with y 0.03, which lands on row 16 of 32: (0.03 + 1) *
        // 16 = 16.48.
        const float positions[] = {-0.7f, 0.03f, -0.2f, 0.03f, 0.3f, 0.03f, 0.8f, 0.03f};
        // Four bytes per vertex: red, green, blue and white.
        const uint8_t colors[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        VertexBuffer* position = VertexBuffer::create(8, 4);
        VertexBuffer* color = VertexBuffer::create(4, 4);
        position->updateVertices(positions, 4, 0);
        color->updateVertices(colors, 4, 0);
        data->setStream(position, VertexStreamAttribute(0, 0, GL_FLOAT, 2));
        data->setStream(color, VertexStreamAttribute(0, 1, GL_UNSIGNED_BYTE, 4, true));
    }
};

// Computes (x + 1) * 16 and truncates: -0.7 gives 4, -0.2 gives 12, 0.3 gives 20 and 0.8 gives 28.
int pixelColumn(int vertex)
{
    return int(((vertex == 0 ? -0.7f : vertex == 1 ? -0.2f : vertex == 2 ? 0.3f : 0.8f) + 1.0f) * 16.0f);
}

TEST_F(BufferTest, PrimitiveDrawsArraysFromStartWithCount)
{
    const GLuint program = GLTestContext::buildProgram(kVertex, kFragment);
    ASSERT_NE(program, 0u);
    GL::useProgram(program);
    PointScene scene;
    // With no index buffer the primitive draws arrays; with no vertex data, create refuses.
    Primitive* primitive = Primitive::create(scene.data, nullptr, GL_POINTS);
    ASSERT_NE(primitive, nullptr);
    EXPECT_EQ(Primitive::create(nullptr, nullptr, GL_POINTS), nullptr);
    // Start 1 and count 2 select vertices 1 and 2, which are green and blue; vertices 0 and 3 stay
    // black.
    primitive->setStart(1);
    primitive->setCount(2);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    primitive->draw();
    const uint8_t drawn[4][3] = {{0, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    for (int v = 0; v < 4; ++v)
    {
        auto pixel = context.readPixel(pixelColumn(v), 16);
        EXPECT_EQ(pixel[0], drawn[v][0]) << "vertex " << v;
        EXPECT_EQ(pixel[1], drawn[v][1]) << "vertex " << v;
        EXPECT_EQ(pixel[2], drawn[v][2]) << "vertex " << v;
    }
    // After draw, no array buffer is left bound.
    GLint binding = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
}

TEST_F(BufferTest, PrimitiveDrawsIndexedFromTheStartIndex)
{
    const GLuint program = GLTestContext::buildProgram(kVertex, kFragment);
    ASSERT_NE(program, 0u);
    GL::useProgram(program);
    PointScene scene;
    for (auto type : {IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, IndexBuffer::IndexType::INDEX_TYPE_UINT_32})
    {
        IndexBuffer* indices = IndexBuffer::create(type, 3);
        const uint16_t shorts[] = {3, 0, 2};
        const uint32_t ints[] = {3, 0, 2};
        if (type == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16)
            indices->updateIndices(shorts, 3, 0);
        else
            indices->updateIndices(ints, 3, 0);
        Primitive* primitive = Primitive::create(scene.data, indices, GL_POINTS);
        // For an indexed primitive, start and count step through the indices 3, 0, 2 in both index
        // widths.
        primitive->setStart(1);
        primitive->setCount(2);
        glClear(GL_COLOR_BUFFER_BIT);
        primitive->draw();
        // Indices 0 and 2 from the second index on: vertices 0 and 2, not 3.
        EXPECT_EQ(context.readPixel(pixelColumn(0), 16)[0], 255);
        EXPECT_EQ(context.readPixel(pixelColumn(2), 16)[2], 255);
        // Vertex 3 is white, so a zero green channel shows it was not drawn.
        EXPECT_EQ(context.readPixel(pixelColumn(3), 16)[1], 0);
    }
}

} // namespace
