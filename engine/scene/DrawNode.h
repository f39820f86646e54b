#pragma once

#include <cstddef>
#include <cstdint>

#include "core/BlendFunc.h"
#include "core/Color.h"
#include "core/VertexTypes.h"
#include "platform/GLHeaders.h"
#include "renderer/CustomCommand.h"
#include "scene/DrawCurves.h"
#include "scene/Node.h"

namespace tessera {

class PointArray;

// Collects coloured 2D shapes into three vertex buffers (triangles, points,
// lines) kept in the node. Each buffer is uploaded only when it changed and
// drawn with one GL call per frame through a custom command of its own, so
// the cost per frame does not grow with the number of shapes. Shapes
// accumulate until clear().
//
// Counts passed in are checked: a call whose shape needs more points than it
// was given adds nothing, and no buffer grows past MAX_VERTICES.
class DrawNode : public Node
{
public:
    // Most vertices one buffer may hold (about 80 MB); a call that would pass
    // it adds nothing.
    static constexpr size_t MAX_VERTICES = drawcurves::kMaxPoints;

    static DrawNode* create(GLfloat defaultLineWidth = 2.0f);

    // Make room for `count` more vertices in the triangle, point or line
    // buffer; false (nothing changed) when that would pass MAX_VERTICES or
    // the memory cannot be had.
    bool ensureCapacity(int count);
    bool ensureCapacityGLPoint(int count);
    bool ensureCapacityGLLine(int count);

    // Points: `pointSize` in pixels.
    void drawPoint(const Vec2& point, const float pointSize, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, const float pointSize, const Color4F& color);

    // Lines (GL lines of the node's line width).
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    // A line from each point to the next, and back to the first when closed.
    void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, const Color4F& color);
    // Through the control points; a spline needs two of them and one segment.
    void drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color);
    void drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color);

    // Triangles.
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    // A segment 2 x radius wide with rounded ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // A fan from the first vertex (convex polygons), with an outline straddling
    // the edges when both the border width and the border colour's alpha are
    // above 0. Needs three vertices, or two with an outline.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    // Drops every shape (buffers and GL objects stay) and restores the line
    // width given at construction.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    void setLineWidth(GLfloat lineWidth) { _lineWidth = lineWidth; }
    GLfloat getLineWidth() const { return _lineWidth; }

    // Drawn as if the parent transform were the identity.
    void setIsolated(bool isolated) { _isolated = isolated; }
    bool isIsolated() const { return _isolated; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;

    // Render-time callbacks of the three commands.
    virtual void onDraw(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLLine(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLPoint(const Mat4& transform, uint32_t flags);

    // Public for scripts' new.
    explicit DrawNode(GLfloat lineWidth = 2.0f);

protected:
    ~DrawNode() override;

    void setupBuffer();

    // One of the three buffers.
    struct Buffer
    {
        GLuint* vao;
        GLuint* vbo;
        int* capacity;
        int* count;
        V2F_C4B_T2F** vertices;
        bool* dirty;
    };
    bool growBuffer(const Buffer& buffer, size_t more, const char* operation);
    // Uploads when dirty and binds the vertex layout for drawing.
    void prepareBuffer(const Buffer& buffer);
    void finishBuffer(GLenum mode, int count);
    Buffer triangleBuffer() { return {&_vao, &_vbo, &_bufferCapacity, &_bufferCount, &_buffer, &_dirty}; }
    Buffer pointBuffer()
    {
        return {&_vaoGLPoint,         &_vboGLPoint,    &_bufferCapacityGLPoint,
                &_bufferCountGLPoint, &_bufferGLPoint, &_dirtyGLPoint};
    }
    Buffer lineBuffer()
    {
        return {&_vaoGLLine, &_vboGLLine, &_bufferCapacityGLLine, &_bufferCountGLLine, &_bufferGLLine, &_dirtyGLLine};
    }
    // Room for `count` more vertices of the buffer in one piece (marked for upload); null when refused.
    V2F_C4B_T2F* appendTo(const Buffer& buffer, size_t count, const char* operation);
    V2F_C4B_T2F* appendTriangles(size_t count, const char* operation);
    V2F_C4B_T2F* appendLines(size_t count, const char* operation);
    V2F_C4B_T2F* appendPoints(size_t count, const char* operation);
    // drawPolygon without its public count checks.
    void addPolygon(const Vec2* verts, size_t count, const Color4F& fillColor, float borderWidth,
                    const Color4F& borderColor);
    void addPoly(const Vec2* poli, size_t numberOfPoints, bool closePolygon, const Color4F& color);

    GLuint _vao = 0;
    GLuint _vbo = 0;
    GLuint _vaoGLPoint = 0;
    GLuint _vboGLPoint = 0;
    GLuint _vaoGLLine = 0;
    GLuint _vboGLLine = 0;

    int _bufferCapacity = 0;
    int _bufferCount = 0;
    V2F_C4B_T2F* _buffer = nullptr;
    int _bufferCapacityGLPoint = 0;
    int _bufferCountGLPoint = 0;
    V2F_C4B_T2F* _bufferGLPoint = nullptr;
    int _bufferCapacityGLLine = 0;
    int _bufferCountGLLine = 0;
    V2F_C4B_T2F* _bufferGLLine = nullptr;

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand _customCommand;
    CustomCommand _customCommandGLPoint;
    CustomCommand _customCommandGLLine;
    // The transform and flags of the last draw, read by the three callbacks.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;

    bool _dirty = false;
    bool _dirtyGLPoint = false;
    bool _dirtyGLLine = false;
    bool _isolated = false;
    // Whether the GL objects were made with vertex array objects.
    bool _usesVAO = false;
    // A second location for the texture coordinates, or -1.
    GLint _texCoordLocation = -1;

    GLfloat _lineWidth;
    GLfloat _defaultLineWidth;
};

} // namespace tessera
