/*
 * Implements the draw node's shape collection and rendering. Each draw method turns its shape into
 * vertices and asks appendTo for room in the triangle, line or point array; appendTo grows the
 * array through growBuffer, raises its count and marks it dirty. The Buffer struct holds pointers
 * to one array's fields, so this single path serves all three arrays. At render time draw() queues
 * one custom command per non-empty array, and that command's callback uploads the array when
 * dirty, binds the vertex layout and issues one glDrawArrays. init() must run first: it allocates
 * the arrays and, through setupBuffer, the GL objects.
 */
#include "scene/DrawNode.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "effects/PointArray.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadBuffers.h"
#include "renderer/Renderer.h"
#include "scene/DrawCurves.h"

namespace tessera {

namespace {

// Byte distance between consecutive vertices in every array, shared by all attributes of the
// interleaved layout.
constexpr GLsizei kStride = sizeof(V2F_C4B_T2F);

// The draw-node program names its texture attribute "a_texcoord", which has
// no fixed location: the linker places it. The coordinates go to the fixed
// location and, when the linker chose another, to that one too.
void setVertexLayout(GLint extraTexCoordLocation)
{
    // The standard pointers cover position, colour and the fixed texture-coordinate location; the
    // extra pointer repeats the texCoords offset for the linker's location.
    setV2F_C4B_T2FAttribPointers();
    if (extraTexCoordLocation >= 0)
        glVertexAttribPointer(GLuint(extraTexCoordLocation), 2, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<GLvoid*>(offsetof(V2F_C4B_T2F, texCoords)));
}

// Where the linker put "a_texcoord" of the draw-node program, when that is
// not the fixed texture-coordinate location; else -1.
GLint linkerTexCoordLocation()
{
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    const GLint location = program ? program->getAttribLocation("a_texcoord") : -1;
    // Only locations 0 to 15 are accepted, which keeps the 1u << location bit in prepareBuffer's
    // attribute mask small. With no cached program the location is -1 and no extra pointer is set.
    const bool extra = location >= 0 && location < 16 && location != GLProgram::VERTEX_ATTRIB_TEX_COORD;
    return extra ? location : -1;
}

// VAOs are used only when the configuration supports them and the glGenVertexArraysOES entry point
// is loaded; otherwise prepareBuffer sets up the attributes on every draw.
bool vaoAvailable() { return Configuration::getInstance()->supportsShareableVAO() && glGenVertexArraysOES; }

inline V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Tex2F& tex = Tex2F(0, 0))
{
    return {position, color, tex};
}

inline Tex2F tex(const Vec2& v) { return Tex2F(v.x, v.y); }

// Temporary points of a curve; null (logged) when the count passes the
// buffer limit or the memory cannot be had.
std::unique_ptr<Vec2[]> curvePoints(size_t count, const char* operation)
{
    // The count is checked before allocating: a circle of 2^22 segments with a line to the centre
    // asks for 2^22 + 2 points and is refused here.
    if (count > DrawNode::MAX_VERTICES)
    {
        log("%s : %zu points exceed the limit of %zu", operation, count, DrawNode::MAX_VERTICES);
        return nullptr;
    }
    // nothrow new returns null instead of throwing, so a failed allocation reaches the log below.
    std::unique_ptr<Vec2[]> points(new (std::nothrow) Vec2[count]);
    if (!points)
        log("%s : out of memory for %zu points", operation, count);
    return points;
}

} // namespace

// The default width is kept so that clear() can restore it after setLineWidth.
DrawNode::DrawNode(GLfloat lineWidth) : _lineWidth(lineWidth), _defaultLineWidth(lineWidth) {}

DrawNode::~DrawNode()
{
    ccFree(_buffer);
    ccFree(_bufferGLPoint);
    ccFree(_bufferGLLine);
    _buffer = _bufferGLPoint = _bufferGLLine = nullptr;

    // A name of 0 was never generated, as when init failed before setupBuffer, so only real names
    // are deleted.
    const GLuint buffers[] = {_vbo, _vboGLPoint, _vboGLLine};
    for (GLuint name : buffers)
        if (name)
            glDeleteBuffers(1, &name);
    if (_usesVAO)
    {
        // Unbinds through the GL state helper before deleting, so the current VAO binding never
        // names a deleted array.
        GL::bindVAO(0);
        const GLuint arrays[] = {_vao, _vaoGLPoint, _vaoGLLine};
        for (GLuint name : arrays)
            if (name)
                glDeleteVertexArraysOES(1, &name);
    }
}

DrawNode* DrawNode::create(GLfloat defaultLineWidth)
{
    return createWith(new (std::nothrow) DrawNode(defaultLineWidth));
}

bool DrawNode::init()
{
    if (!Node::init())
        return false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // Without a GL context there is no program: shapes are still collected,
    // and nothing is drawn.
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

    // Each callback captures this and reads _drawTransform and _drawFlags when the renderer runs
    // it, so it uses the values stored by the latest draw(); the node must outlive any queued
    // command.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
    _customCommandGLPoint.func = [this] { onDrawGLPoint(_drawTransform, _drawFlags); };
    _customCommandGLLine.func = [this] { onDrawGLLine(_drawTransform, _drawFlags); };

    // Starting capacities. From 0, growBuffer grows to exactly the amount asked: 0 + max(0, 512) =
    // 512. Any failure makes init fail before GL objects exist.
    if (!ensureCapacity(512) || !ensureCapacityGLPoint(64) || !ensureCapacityGLLine(256))
        return false;
    // Runs after the arrays exist, because setupBuffer uploads each array at its full capacity.
    setupBuffer();
    _dirty = true;
    _dirtyGLPoint = true;
    _dirtyGLLine = true;
    return true;
}

// --- buffers ---------------------------------------------------------------------

bool DrawNode::growBuffer(const Buffer& buffer, size_t more, const char* operation)
{
    const size_t count = static_cast<size_t>(*buffer.count);
    const size_t capacity = static_cast<size_t>(*buffer.capacity);
    // Written as a subtraction so that count + more cannot wrap. count never exceeds MAX_VERTICES,
    // since every growth is clamped to it. A refused request changes nothing.
    if (more > MAX_VERTICES - count)
    {
        log("%s : %zu more vertices exceed the limit of %zu", operation, more, MAX_VERTICES);
        return false;
    }
    // Enough spare room: nothing moves, and earlier pointers into the array stay valid.
    if (count + more <= capacity)
        return true;
    // Doubles the capacity, or grows by the request when that is larger, clamped to the limit.
    // Capacity 512 with count 500 and 20 more gives 1024; capacity 512 with 2000 more gives 2512.
    const size_t grown = std::min(capacity + std::max(capacity, more), MAX_VERTICES);
    void* vertices = ccReallocNoChunk(*buffer.vertices, grown * sizeof(V2F_C4B_T2F));
    // The array pointer and capacity are updated only on success, so a failed grow leaves the
    // buffer's fields as they were.
    if (!vertices)
    {
        log("%s : out of memory for %zu vertices", operation, grown);
        return false;
    }
    // The whole array goes to GL: no undefined bytes in the unused part.
    std::memset(static_cast<void*>(static_cast<V2F_C4B_T2F*>(vertices) + capacity), 0,
                (grown - capacity) * sizeof(V2F_C4B_T2F));
    *buffer.vertices = static_cast<V2F_C4B_T2F*>(vertices);
    *buffer.capacity = static_cast<int>(grown);
    return true;
}

bool DrawNode::ensureCapacity(int count)
{
    // Negative counts are refused before the cast to size_t, where -1 would become a huge request.
    TS_RETURN_IF(count < 0, false, "DrawNode::ensureCapacity : negative count %d", count);
    return growBuffer(triangleBuffer(), static_cast<size_t>(count), "DrawNode::ensureCapacity");
}

bool DrawNode::ensureCapacityGLPoint(int count)
{
    TS_RETURN_IF(count < 0, false, "DrawNode::ensureCapacityGLPoint : negative count %d", count);
    return growBuffer(pointBuffer(), static_cast<size_t>(count), "DrawNode::ensureCapacityGLPoint");
}

bool DrawNode::ensureCapacityGLLine(int count)
{
    TS_RETURN_IF(count < 0, false, "DrawNode::ensureCapacityGLLine : negative count %d", count);
    return growBuffer(lineBuffer(), static_cast<size_t>(count), "DrawNode::ensureCapacityGLLine");
}

void DrawNode::setupBuffer()
{
    // Chosen once here. prepareBuffer and the destructor rely on the same values, so the GL
    // objects and the per-draw setup agree.
    _usesVAO = vaoAvailable();
    _texCoordLocation = linkerTexCoordLocation();
    // Triangles, lines, points.
    const Buffer buffers[] = {triangleBuffer(), lineBuffer(), pointBuffer()};
    // With VAOs, each array gets its own VAO, bound while its VBO is created, so the enables and
    // pointers below are recorded into that VAO.
    for (const Buffer& buffer : buffers)
    {
        if (_usesVAO)
        {
            glGenVertexArraysOES(1, buffer.vao);
            GL::bindVAO(*buffer.vao);
        }
        glGenBuffers(1, buffer.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, *buffer.vbo);
        // The full capacity is uploaded, zeroed tail included, which is why growBuffer clears new
        // space.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * *buffer.capacity, *buffer.vertices,
                     GL_STREAM_DRAW);
        if (_usesVAO)
        {
            // Without VAOs this state is global and is set again on every draw instead.
            glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
            glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
            glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
            if (_texCoordLocation >= 0)
                glEnableVertexAttribArray(GLuint(_texCoordLocation));
            setVertexLayout(_texCoordLocation);
        }
    }
    if (_usesVAO)
        GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

V2F_C4B_T2F* DrawNode::appendTo(const Buffer& buffer, size_t count, const char* operation)
{
    if (!growBuffer(buffer, count, operation))
        return nullptr;
    // The new space starts right after the existing vertices. count is raised before the caller
    // writes, so the caller must fill all count vertices. A later append may move the array, so
    // pointers from earlier calls must not be kept.
    V2F_C4B_T2F* out = *buffer.vertices + *buffer.count;
    *buffer.count += static_cast<int>(count);
    *buffer.dirty = true;
    return out;
}

V2F_C4B_T2F* DrawNode::appendTriangles(size_t count, const char* operation)
{
    return appendTo(triangleBuffer(), count, operation);
}

V2F_C4B_T2F* DrawNode::appendLines(size_t count, const char* operation)
{
    return appendTo(lineBuffer(), count, operation);
}

V2F_C4B_T2F* DrawNode::appendPoints(size_t count, const char* operation)
{
    return appendTo(pointBuffer(), count, operation);
}

// --- drawing at render time ---------------------------------------------------------

void DrawNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    Node::visit(renderer, _isolated ? Mat4::IDENTITY : parentTransform, parentFlags);
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // The callbacks read the transform of this draw when the renderer reaches them.
    _drawTransform = transform;
    _drawFlags = flags;
    // Empty arrays queue no command, so a cleared node issues no draw calls and uploads nothing
    // until new shapes arrive.
    if (_bufferCount)
    {
        _customCommand.init(_globalZOrder, transform, flags);
        renderer->addCommand(&_customCommand);
    }
    if (_bufferCountGLPoint)
    {
        _customCommandGLPoint.init(_globalZOrder, transform, flags);
        renderer->addCommand(&_customCommandGLPoint);
    }
    if (_bufferCountGLLine)
    {
        _customCommandGLLine.init(_globalZOrder, transform, flags);
        renderer->addCommand(&_customCommandGLLine);
    }
}

void DrawNode::prepareBuffer(const Buffer& buffer)
{
    // Uploads the whole capacity, not just the count, matching the size setupBuffer gave the VBO;
    // a clean array is drawn from its last upload.
    if (*buffer.dirty)
    {
        glBindBuffer(GL_ARRAY_BUFFER, *buffer.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * *buffer.capacity, *buffer.vertices,
                     GL_STREAM_DRAW);
        *buffer.dirty = false;
        _director->setDirtyDraw();
    }
    if (_usesVAO)
    {
        GL::bindVAO(*buffer.vao);
    }
    else
    {
        glBindBuffer(GL_ARRAY_BUFFER, *buffer.vbo);
        // Without a VAO the attribute enables are global state, so they are set on each draw. One
        // bit is added for the linker's extra texture-coordinate location: location 3 adds 1u << 3
        // = 8.
        uint32_t attributes = GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX;
        if (_texCoordLocation >= 0)
            attributes |= 1u << _texCoordLocation;
        GL::enableVertexAttribs(attributes);
        setVertexLayout(_texCoordLocation);
    }
}

void DrawNode::finishBuffer(GLenum mode, int count)
{
    // Draws the first count vertices and ignores the rest of the uploaded capacity. The bindings
    // are then cleared, and the renderer's batch and vertex statistics are raised.
    glDrawArrays(mode, 0, count);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO)
        GL::bindVAO(0);
    if (Renderer* renderer = _director->getRenderer())
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<size_t>(count));
    }
}

void DrawNode::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    // Without a program state, as after an init with no GL context, or without a VBO, nothing is
    // drawn.
    if (!_glProgramState || !_vbo)
        return;
    _glProgramState->apply(transform);
    GLProgram* program = _glProgramState->getGLProgram();
    if (program)
        program->setUniformLocationWith1f(program->getUniformLocation("u_alpha"),
                                          static_cast<float>(_displayedOpacity / 255.0));
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    prepareBuffer(triangleBuffer());
    finishBuffer(GL_TRIANGLES, _bufferCount);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t /*flags*/)
{
    // Lines and points use the cached programs directly rather than the node's program state, so
    // setGLProgramState affects only the triangles.
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (!program || !_vboGLLine)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    program->setUniformLocationWith1f(program->getUniformLocation("u_alpha"),
                                      static_cast<float>(_displayedOpacity / 255.0));
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    prepareBuffer(lineBuffer());
    // Set just before drawing, because line width is global GL state; each node applies its own.
    glLineWidth(_lineWidth);
    finishBuffer(GL_LINES, _bufferCountGLLine);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t /*flags*/)
{
    // Points carry their size in the texture x coordinate, as drawPoint and drawPoints write it.
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    if (!program || !_vboGLPoint)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    program->setUniformLocationWith1f(program->getUniformLocation("u_alpha"),
                                      static_cast<float>(_displayedOpacity / 255.0));
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    prepareBuffer(pointBuffer());
    finishBuffer(GL_POINTS, _bufferCountGLPoint);
}

// --- points and lines ------------------------------------------------------------------

void DrawNode::drawPoint(const Vec2& position, const float pointSize, const Color4F& color)
{
    if (V2F_C4B_T2F* out = appendPoints(1, "DrawNode::drawPoint"))
        *out = vertex(position, Color4B(color), Tex2F(pointSize, 0));
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color)
{
    drawPoints(position, numberOfPoints, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, const float pointSize,
                          const Color4F& color)
{
    // A null pointer with zero points passes this check: zero vertices are appended and nothing is
    // written.
    TS_RETURN_VOID_IF(!position && numberOfPoints, "%s : %s", "DrawNode::drawPoints", "no points given");
    V2F_C4B_T2F* out = appendPoints(numberOfPoints, "DrawNode::drawPoints");
    if (!out)
        return;
    const Color4B c(color);
    for (unsigned int i = 0; i < numberOfPoints; ++i)
        out[i] = vertex(position[i], c, Tex2F(pointSize, 0));
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    V2F_C4B_T2F* out = appendLines(2, "DrawNode::drawLine");
    if (!out)
        return;
    const Color4B c(color);
    out[0] = vertex(origin, c);
    out[1] = vertex(destination, c);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    // The other two corners are derived from the two opposite corners given, and the rectangle is
    // drawn as four separate lines (8 line vertices).
    drawLine(origin, Vec2(destination.x, origin.y), color);
    drawLine(Vec2(destination.x, origin.y), destination, color);
    drawLine(destination, Vec2(origin.x, destination.y), color);
    drawLine(Vec2(origin.x, destination.y), origin, color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color)
{
    drawLine(p1, p2, color);
    drawLine(p2, p3, color);
    drawLine(p3, p4, color);
    drawLine(p4, p1, color);
}

void DrawNode::addPoly(const Vec2* poli, size_t numberOfPoints, bool closePolygon, const Color4F& color)
{
    TS_RETURN_VOID_IF(!poli || numberOfPoints == 0, "%s : %s", "DrawNode::drawPoly", "no points given");
    // Open, n points give n - 1 lines of two vertices each; closed adds the line back to the first
    // point. So 4 closed points give 8 vertices, one open point gives 0 and returns, and one
    // closed point gives a zero-length line.
    const size_t vertexCount = closePolygon ? 2 * numberOfPoints : 2 * (numberOfPoints - 1);
    if (vertexCount == 0)
        return;
    V2F_C4B_T2F* out = appendLines(vertexCount, "DrawNode::drawPoly");
    if (!out)
        return;
    const Color4B c(color);
    // Each line is written as its own pair of vertices, because the array is drawn with GL_LINES.
    for (size_t i = 0; i + 1 < numberOfPoints; ++i)
    {
        *out++ = vertex(poli[i], c);
        *out++ = vertex(poli[i + 1], c);
    }
    if (closePolygon)
    {
        *out++ = vertex(poli[numberOfPoints - 1], c);
        *out++ = vertex(poli[0], c);
    }
}

void DrawNode::drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color)
{
    addPoly(poli, numberOfPoints, closePolygon, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color)
{
    TS_RETURN_VOID_IF(segments == 0, "%s : %s", "DrawNode::drawCircle", "a circle needs at least one segment");
    // There are segments + 1 rim points, the last repeating the first. With the centre line, one
    // more point is the centre itself. So 4 segments with the centre give 6 points, and the closed
    // poly draws the rim, then point 4 to the centre, then the centre back to point 0.
    const size_t count = size_t(segments) + (drawLineToCenter ? 2 : 1);
    std::unique_ptr<Vec2[]> points = curvePoints(count, "DrawNode::drawCircle");
    if (!points)
        return;
    drawcurves::circle(points.get(), center, radius, angle, segments, scaleX, scaleY);
    if (drawLineToCenter)
        points[count - 1] = center;
    addPoly(points.get(), count, true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          const Color4F& color)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                              const Color4F& color)
{
    // With 0 segments a single point results (the destination), and addPoly draws nothing for a
    // single open point.
    std::unique_ptr<Vec2[]> points = curvePoints(size_t(segments) + 1, "DrawNode::drawQuadBezier");
    if (!points)
        return;
    drawcurves::quadBezier(points.get(), origin, control, destination, segments);
    addPoly(points.get(), size_t(segments) + 1, false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                               unsigned int segments, const Color4F& color)
{
    std::unique_ptr<Vec2[]> points = curvePoints(size_t(segments) + 1, "DrawNode::drawCubicBezier");
    if (!points)
        return;
    drawcurves::cubicBezier(points.get(), origin, control1, control2, destination, segments);
    addPoly(points.get(), size_t(segments) + 1, false, color);
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color)
{
    // Two control points and one segment are required before curvePoints, because cardinalSpline
    // divides by both counts.
    TS_RETURN_VOID_IF(!config || config->count() < 2, "%s : %s", "DrawNode::drawCardinalSpline",
                      "a spline needs at least two control points");
    TS_RETURN_VOID_IF(segments == 0, "%s : %s", "DrawNode::drawCardinalSpline", "a spline needs at least one segment");
    std::unique_ptr<Vec2[]> points = curvePoints(size_t(segments) + 1, "DrawNode::drawCardinalSpline");
    if (!points)
        return;
    drawcurves::cardinalSpline(points.get(), *config, tension, segments);
    addPoly(points.get(), size_t(segments) + 1, false, color);
}

void DrawNode::drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color)
{
    drawCardinalSpline(points, 0.5f, segments, color);
}

// --- triangles ---------------------------------------------------------------------

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color)
{
    // A square of side 2 x radius, drawn as the two triangles a-b-c and a-c-d, with texture
    // coordinates running from -1 to 1 across it.
    V2F_C4B_T2F* out = appendTriangles(6, "DrawNode::drawDot");
    if (!out)
        return;
    const Color4B c(color);
    const V2F_C4B_T2F a = vertex(Vec2(pos.x - radius, pos.y - radius), c, Tex2F(-1.0f, -1.0f));
    const V2F_C4B_T2F b = vertex(Vec2(pos.x - radius, pos.y + radius), c, Tex2F(-1.0f, 1.0f));
    const V2F_C4B_T2F cc = vertex(Vec2(pos.x + radius, pos.y + radius), c, Tex2F(1.0f, 1.0f));
    const V2F_C4B_T2F d = vertex(Vec2(pos.x + radius, pos.y - radius), c, Tex2F(1.0f, -1.0f));
    out[0] = a;
    out[1] = b;
    out[2] = cc;
    out[3] = a;
    out[4] = cc;
    out[5] = d;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
{
    // Six triangles: two for the cap at b, two for the body and two for the cap at a.
    V2F_C4B_T2F* out = appendTriangles(18, "DrawNode::drawSegment");
    if (!out)
        return;
    const Color4B c(color);
    const Vec2 a = from;
    const Vec2 b = to;
    // n is the unit normal of the segment and t a unit vector along it; both are scaled by radius
    // into nw and tw.
    const Vec2 n = (b - a).getPerp().getNormalized();
    const Vec2 t = n.getPerp();
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    // v0 and v1 are offset from b by -tw, and v6 and v7 from a by +tw, forming the caps; v2 to v5
    // lie radius to either side of the two ends.
    const Vec2 v0 = b - (nw + tw);
    const Vec2 v1 = b + (nw - tw);
    const Vec2 v2 = b - nw;
    const Vec2 v3 = b + nw;
    const Vec2 v4 = a - nw;
    const Vec2 v5 = a + nw;
    const Vec2 v6 = a - (nw - tw);
    const Vec2 v7 = a + (nw + tw);

    // Each vertex's texture coordinate is its offset in units of n and t, so the corners carry n ±
    // t and the sides ±n.
    const V2F_C4B_T2F triangles[18] = {
        vertex(v0, c, tex(-(n + t))), vertex(v1, c, tex(n - t)), vertex(v2, c, tex(-n)), vertex(v3, c, tex(n)),
        vertex(v1, c, tex(n - t)),    vertex(v2, c, tex(-n)),    vertex(v3, c, tex(n)),  vertex(v4, c, tex(-n)),
        vertex(v2, c, tex(-n)),       vertex(v3, c, tex(n)),     vertex(v4, c, tex(-n)), vertex(v5, c, tex(n)),
        vertex(v6, c, tex(t - n)),    vertex(v4, c, tex(-n)),    vertex(v5, c, tex(n)),  vertex(v6, c, tex(t - n)),
        vertex(v7, c, tex(n + t)),    vertex(v5, c, tex(n)),
    };
    std::memcpy(static_cast<void*>(out), triangles, sizeof(triangles));
}

void DrawNode::addPolygon(const Vec2* verts, size_t count, const Color4F& fillColor, float borderWidth,
                          const Color4F& borderColor)
{
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // A fan of count - 2 triangles: a square gives 6 fill vertices.
    const size_t fillCount = count >= 3 ? 3 * (count - 2) : 0;
    // The outline adds two triangles per edge: 3(count - 2) + 6 count = 3(3 count - 2). For two
    // vertices this gives 12, all outline, which matches the 0 fill.
    const size_t vertexCount = outline ? 3 * (3 * count - 2) : fillCount;

    // The miter offsets first, so that a failure leaves the buffer as it was.
    struct ExtrudeVerts
    {
        Vec2 offset;
        Vec2 n;
    };
    ExtrudeVerts* extrude = nullptr;
    if (outline)
    {
        // count is bounded before the multiplication in ccMalloc, so the size cannot wrap.
        if (count > MAX_VERTICES)
        {
            log("%s : %zu vertices exceed the limit of %zu", "DrawNode::drawPolygon", count, MAX_VERTICES);
            return;
        }
        extrude = static_cast<ExtrudeVerts*>(ccMalloc(sizeof(ExtrudeVerts) * count));
        TS_RETURN_VOID_IF(!extrude, "%s : %s", "DrawNode::drawPolygon", "out of memory");
        std::memset(static_cast<void*>(extrude), 0, sizeof(ExtrudeVerts) * count);
        for (size_t i = 0; i < count; ++i)
        {
            // The previous and next vertices wrap around, so vertex 0's previous vertex is the
            // last one.
            const Vec2 v0 = verts[(i + count - 1) % count];
            const Vec2 v1 = verts[i];
            const Vec2 v2 = verts[(i + 1) % count];
            const Vec2 n1 = (v1 - v0).getPerp().getNormalized();
            const Vec2 n2 = (v2 - v1).getPerp().getNormalized();
            // The miter offset is (n1 + n2) / (1 + cos of the turn). On straight edges n1 = n2 and
            // dot is 1, so offset = 2n / 2 = n. At a right-angle corner dot is 0 and the offset is
            // n1 + n2, of length about 1.414, reaching the corner of the widened border.
            const float denominator = Vec2::dot(n1, n2) + 1.0f;
            // A full turn back (two vertices) has no miter: no offset rather than NaN.
            const Vec2 offset = denominator > 1e-6f ? (n1 + n2) * (1.0f / denominator) : Vec2::ZERO;
            extrude[i] = {offset, n2};
        }
    }

    // On refusal only the offsets need releasing; no vertex has been added.
    V2F_C4B_T2F* out = appendTriangles(vertexCount, "DrawNode::drawPolygon");
    if (!out)
    {
        ccFree(extrude);
        return;
    }
    const Color4B fill(fillColor);
    // Fan from verts[0]: triangles (0,1,2), (0,2,3) and so on, none when count is below 3.
    for (size_t i = 0; i + 2 < count; ++i)
    {
        *out++ = vertex(verts[0], fill);
        *out++ = vertex(verts[i + 1], fill);
        *out++ = vertex(verts[i + 2], fill);
    }
    if (outline)
    {
        const Color4B border(borderColor);
        for (size_t i = 0; i < count; ++i)
        {
            // Edge i runs to the next vertex, wrapping so that the last edge closes the outline.
            const size_t j = (i + 1) % count;
            const Vec2 v0 = verts[i];
            const Vec2 v1 = verts[j];
            const Vec2 n0 = extrude[i].n;
            const Vec2 offset0 = extrude[i].offset;
            const Vec2 offset1 = extrude[j].offset;
            // Each edge quad uses the miter offsets at both of its ends, so neighbouring quads
            // meet at the same inner and outer points. On straight edges the band spans
            // borderWidth on each side.
            const Vec2 inner0 = v0 - offset0 * borderWidth;
            const Vec2 inner1 = v1 - offset1 * borderWidth;
            const Vec2 outer0 = v0 + offset0 * borderWidth;
            const Vec2 outer1 = v1 + offset1 * borderWidth;
            *out++ = vertex(inner0, border, tex(-n0));
            *out++ = vertex(inner1, border, tex(-n0));
            *out++ = vertex(outer1, border, tex(n0));
            *out++ = vertex(inner0, border, tex(-n0));
            *out++ = vertex(outer0, border, tex(n0));
            *out++ = vertex(outer1, border, tex(n0));
        }
        ccFree(extrude);
    }
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // A negative count fails this check before the cast to size_t.
    TS_RETURN_VOID_IF(!verts || count < (outline ? 2 : 3), "%s : %s", "DrawNode::drawPolygon",
                      outline ? "a polygon with an outline needs at least two vertices"
                              : "a polygon needs at least three vertices");
    addPolygon(verts, static_cast<size_t>(count), fillColor, borderWidth, borderColor);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    const Vec2 vertices[] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    // A transparent border with width 0 turns the outline off, leaving only the fill.
    addPolygon(vertices, 4, color, 0.0f, Color4F(0, 0, 0, 0));
}

void DrawNode::drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color)
{
    TS_RETURN_VOID_IF(!poli || numberOfPoints < 3, "%s : %s", "DrawNode::drawSolidPoly",
                      "a polygon needs at least three vertices");
    addPolygon(poli, numberOfPoints, color, 0.0f, Color4F(0, 0, 0, 0));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY, const Color4F& color)
{
    // A fan needs at least three rim points.
    TS_RETURN_VOID_IF(segments < 3, "%s : %s", "DrawNode::drawSolidCircle", "a solid circle needs three segments");
    // The rim points without the repeated last one.
    std::unique_ptr<Vec2[]> points = curvePoints(size_t(segments) + 1, "DrawNode::drawSolidCircle");
    if (!points)
        return;
    drawcurves::circle(points.get(), center, radius, angle, segments, scaleX, scaleY);
    // Only segments points are used, dropping the repeated last point: 3 segments give a triangle
    // of 3 fill vertices.
    addPolygon(points.get(), segments, color, 0.0f, Color4F(0, 0, 0, 0));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color)
{
    V2F_C4B_T2F* out = appendTriangles(3, "DrawNode::drawTriangle");
    if (!out)
        return;
    const Color4B c(color);
    out[0] = vertex(p1, c);
    out[1] = vertex(p2, c);
    out[2] = vertex(p3, c);
}

void DrawNode::clear()
{
    // The counts drop to zero, but capacity and memory stay for reuse; the dirty flags force an
    // upload when shapes next appear.
    _bufferCount = 0;
    _dirty = true;
    _bufferCountGLLine = 0;
    _dirtyGLLine = true;
    _bufferCountGLPoint = 0;
    _dirtyGLPoint = true;
    _lineWidth = _defaultLineWidth;
}

} // namespace tessera
