/*
 * Builds and draws a deformable mesh over the grid rectangle. calculateVertexPoints allocates the
 * point, original-point, texture-coordinate and index arrays for the grid size. blit draws them as
 * client-side arrays with the shader GridBase chose. reuse copies the current points into the
 * originals, so a following effect starts from the bent shape. beforeBlit and afterBlit wrap the
 * draw in depth testing when it is asked for, then put back the earlier GL and default
 * render-state settings. The arrays change only after all four new ones are allocated;
 * releaseArrays frees them and zeroes the recorded dimensions and counts together.
 */
#include "scene/Grid3D.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace tessera {

Grid3D* Grid3D::create(const Size& gridSize)
{
    return createWith(new (std::nothrow) Grid3D(), [&](Grid3D* grid) { return grid->initWithSize(gridSize); });
}

Grid3D* Grid3D::create(const Size& gridSize, const Rect& rect)
{
    return createWith(new (std::nothrow) Grid3D(), [&](Grid3D* grid) { return grid->initWithSize(gridSize, rect); });
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return createWith(new (std::nothrow) Grid3D(),
                      [&](Grid3D* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)
{
    return createWith(new (std::nothrow) Grid3D(),
                      [&](Grid3D* grid) { return grid->initWithSize(gridSize, texture, flipped, rect); });
}

Grid3D::~Grid3D() { releaseArrays(); }

// The counts are zeroed along with the pointers, so blit, which checks _indices, draws nothing
// until a mesh is built again.
void Grid3D::releaseArrays()
{
    ccFree(_texCoordinates);
    ccFree(_vertices);
    ccFree(_originalVertices);
    ccFree(_indices);
    _texCoordinates = nullptr;
    _vertices = nullptr;
    _originalVertices = nullptr;
    _indices = nullptr;
    _meshColumns = 0;
    _meshRows = 0;
    _pointCount = 0;
    _indexCount = 0;
}

void Grid3D::calculateVertexPoints()
{
    // Without a texture there is nothing to map, and the mesh is left as it is without being
    // refused.
    if (!_texture)
        return;
    // In double: a huge size must not wrap before it is refused.
    const double points = (static_cast<double>(_gridSize.width) + 1.0) * (static_cast<double>(_gridSize.height) + 1.0);
    // A 255 x 255 grid needs 256 * 256 = 65536 points, whose highest index 65535 still fits a
    // GLushort. A 256 x 255 grid needs 257 * 256 = 65792 points and is refused.
    if (!isWholeGridSize(_gridSize) || points > MAX_POINTS)
    {
        log("tessera: Grid: a %g x %g grid needs more than %u points", static_cast<double>(_gridSize.width),
            static_cast<double>(_gridSize.height), MAX_POINTS);
        refuseMesh();
        return;
    }
    const int columns = static_cast<int>(_gridSize.width);
    const int rows = static_cast<int>(_gridSize.height);
    const auto pointCount = static_cast<unsigned int>(points);
    // With at most 65536 points, columns * rows stays below 65536, so times 6 it fits an int.
    const auto indexCount = static_cast<unsigned int>(columns * rows * 6);

    // The new arrays first: when one cannot be had, the old mesh stays whole.
    auto* vertices = static_cast<GLfloat*>(std::malloc(pointCount * 3 * sizeof(GLfloat)));
    auto* originalVertices = static_cast<GLfloat*>(std::malloc(pointCount * 3 * sizeof(GLfloat)));
    auto* texCoordinates = static_cast<GLfloat*>(std::malloc(pointCount * 2 * sizeof(GLfloat)));
    auto* indices = static_cast<GLushort*>(std::malloc(indexCount * sizeof(GLushort)));
    if (!vertices || !originalVertices || !texCoordinates || !indices)
    {
        ccFree(vertices);
        ccFree(originalVertices);
        ccFree(texCoordinates);
        ccFree(indices);
        log("tessera: Grid: not enough memory.");
        refuseMesh();
        return;
    }
    // The old arrays are freed only now that all the new ones are in hand.
    releaseArrays();

    // Texture coordinates divide by the texture's full pixel size, not its content. A corner at x
    // = 480 in a 512-pixel-wide texture gets u = 0.9375.
    const auto width = static_cast<float>(_texture->getPixelsWide());
    const auto height = static_cast<float>(_texture->getPixelsHigh());
    // When flipped, v counts down from the content height. With imageH 320 and height 512, y = 0
    // gives 0.625 and y = 320 gives 0.
    const float imageH = _texture->getContentSizeInPixels().height;

    for (int x = 0; x < columns; ++x)
    {
        for (int y = 0; y < rows; ++y)
        {
            // Tiles are numbered row-major, while points are numbered column-major (x * (rows + 1)
            // + y).
            const int tile = y * columns + x;
            const float x1 = static_cast<float>(x) * _step.x + _gridRect.origin.x;
            const float x2 = x1 + _step.x;
            const float y1 = static_cast<float>(y) * _step.y + _gridRect.origin.y;
            const float y2 = y1 + _step.y;

            // With rows = 2, tile (1, 0) has a = 3, b = 6, c = 7 and d = 4. Its triangles are (3,
            // 6, 4) and (6, 7, 4).
            const auto a = static_cast<GLushort>(x * (rows + 1) + y);
            const auto b = static_cast<GLushort>((x + 1) * (rows + 1) + y);
            const auto c = static_cast<GLushort>((x + 1) * (rows + 1) + (y + 1));
            const auto d = static_cast<GLushort>(x * (rows + 1) + (y + 1));
            const GLushort tileIndices[6] = {a, b, d, b, c, d};
            std::memcpy(&indices[6 * tile], tileIndices, sizeof(tileIndices));

            const GLushort corners[4] = {a, b, c, d};
            const float cornerX[4] = {x1, x2, x2, x1};
            const float cornerY[4] = {y1, y1, y2, y2};
            // A point shared by neighbouring tiles is written once per tile, each time with the
            // same values.
            for (int i = 0; i < 4; ++i)
            {
                GLfloat* vertex = &vertices[corners[i] * 3];
                vertex[0] = cornerX[i];
                vertex[1] = cornerY[i];
                vertex[2] = 0.0f;
                GLfloat* texCoord = &texCoordinates[corners[i] * 2];
                texCoord[0] = cornerX[i] / width;
                texCoord[1] = _isTextureFlipped ? (imageH - cornerY[i]) / height : cornerY[i] / height;
            }
        }
    }
    // The originals start as an exact copy of the flat mesh.
    std::memcpy(originalVertices, vertices, pointCount * 3 * sizeof(GLfloat));

    _vertices = vertices;
    _originalVertices = originalVertices;
    _texCoordinates = texCoordinates;
    _indices = indices;
    _meshColumns = columns;
    _meshRows = rows;
    _pointCount = pointCount;
    _indexCount = indexCount;
}

void Grid3D::beforeBlit()
{
    if (!_needDepthTestForBlit)
        return;
    // The current depth-test and depth-write settings are saved so that afterBlit can put them
    // back.
    _oldDepthTestValue = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean depthWriteMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    _oldDepthWriteValue = depthWriteMask == GL_TRUE;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // The default state block is updated too, so its record of the depth settings matches what GL
    // now has.
    if (RenderState::StateBlock::_defaultState)
    {
        RenderState::StateBlock::_defaultState->setDepthTest(true);
        RenderState::StateBlock::_defaultState->setDepthWrite(true);
    }
}

void Grid3D::afterBlit()
{
    if (!_needDepthTestForBlit)
        return;
    if (_oldDepthTestValue)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(_oldDepthWriteValue ? GL_TRUE : GL_FALSE);
    if (RenderState::StateBlock::_defaultState)
    {
        RenderState::StateBlock::_defaultState->setDepthTest(_oldDepthTestValue);
        RenderState::StateBlock::_defaultState->setDepthWrite(_oldDepthWriteValue);
    }
}

void Grid3D::blit()
{
    // With no mesh or no shader, nothing is drawn.
    if (!_indices || !_shaderProgram)
        return;
    // Client-side arrays: no vertex array object or buffer may stay bound.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoordinates);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_indexCount), GL_UNSIGNED_SHORT, _indices);

    Renderer* renderer = Director::getInstance()->getRenderer();
    if (renderer)
    {
        renderer->addDrawnBatches(1);
        // The index count is what gets reported as the number of drawn vertices.
        renderer->addDrawnVertices(_indexCount);
    }
}

void Grid3D::reuse()
{
    // A reuse count below 1 leaves the originals untouched.
    if (_reuseGrid < 1)
        return;
    if (_vertices)
        std::memcpy(_originalVertices, _vertices, _pointCount * 3 * sizeof(GLfloat));
    --_reuseGrid;
}

} // namespace tessera
