/*
 * Builds and draws a grid mesh in which every tile owns its four corners, so effects can move
 * tiles apart. calculateVertexPoints fills four heap arrays from the texture and the grid fields:
 * current and original corner positions, texture coordinates and indices. It also records the
 * columns, rows and tile count that the header's tile accessors use as bounds. blit draws the
 * current positions straight from client memory, reuse copies them over the originals, and
 * releaseArrays frees all four and zeroes the counts.
 */
#include "scene/TiledGrid3D.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace tessera {

TiledGrid3D* TiledGrid3D::create(const Size& gridSize)
{
    return createWith(new (std::nothrow) TiledGrid3D(),
                      [&](TiledGrid3D* grid) { return grid->initWithSize(gridSize); });
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, const Rect& rect)
{
    return createWith(new (std::nothrow) TiledGrid3D(),
                      [&](TiledGrid3D* grid) { return grid->initWithSize(gridSize, rect); });
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return createWith(new (std::nothrow) TiledGrid3D(),
                      [&](TiledGrid3D* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)
{
    return createWith(new (std::nothrow) TiledGrid3D(),
                      [&](TiledGrid3D* grid) { return grid->initWithSize(gridSize, texture, flipped, rect); });
}

TiledGrid3D::~TiledGrid3D() { releaseArrays(); }

void TiledGrid3D::releaseArrays()
{
    ccFree(_texCoordinates);
    ccFree(_vertices);
    ccFree(_originalVertices);
    ccFree(_indices);
    _texCoordinates = nullptr;
    _vertices = nullptr;
    _originalVertices = nullptr;
    _indices = nullptr;
    // Zero counts make offsetOf reject every position, so no tile accessor reads the freed arrays.
    _meshColumns = 0;
    _meshRows = 0;
    _tileCount = 0;
}

void TiledGrid3D::calculateVertexPoints()
{
    if (!_texture)
        return;
    // The product is taken in double before the limit check. A 10 x 10 grid gives 100 tiles. The
    // 16384-tile limit means 65536 vertices, so the highest index, 65535, still fits a GLushort.
    const double tiles = static_cast<double>(_gridSize.width) * static_cast<double>(_gridSize.height);
    if (!isWholeGridSize(_gridSize) || tiles > MAX_TILES)
    {
        log("tessera: Grid: a %g x %g tiled grid has more than %u tiles", static_cast<double>(_gridSize.width),
            static_cast<double>(_gridSize.height), MAX_TILES);
        refuseMesh();
        return;
    }
    const int columns = static_cast<int>(_gridSize.width);
    const int rows = static_cast<int>(_gridSize.height);
    // Each tile takes 12 position floats (four xyz corners), 8 texture floats and 6 indices; at
    // the limit, a position array holds 196608 floats.
    const auto tileCount = static_cast<unsigned int>(tiles);

    // The new arrays first: when one cannot be had, the old mesh stays whole.
    auto* vertices = static_cast<GLfloat*>(std::malloc(tileCount * 12 * sizeof(GLfloat)));
    auto* originalVertices = static_cast<GLfloat*>(std::malloc(tileCount * 12 * sizeof(GLfloat)));
    auto* texCoordinates = static_cast<GLfloat*>(std::malloc(tileCount * 8 * sizeof(GLfloat)));
    auto* indices = static_cast<GLushort*>(std::malloc(tileCount * 6 * sizeof(GLushort)));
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
    // The old arrays are released only once all four new ones exist.
    releaseArrays();

    const auto width = static_cast<float>(_texture->getPixelsWide());
    const auto height = static_cast<float>(_texture->getPixelsHigh());
    // height is the texture's full pixel height, while imageH is the height of its content.
    // Flipping measures v from the content's top: imageH 100 and y1 0 give v1 100, then divided by
    // height.
    const float imageH = _texture->getContentSizeInPixels().height;

    GLfloat* vertex = vertices;
    GLfloat* texCoord = texCoordinates;
    // With x as the outer loop and y as the inner one, tile (x, y) is stored at number x * rows +
    // y, the order offsetOf assumes.
    for (int x = 0; x < columns; ++x)
    {
        for (int y = 0; y < rows; ++y)
        {
            // Corners come from _step and _gridRect.origin. Texture coordinates divide the same
            // positions by the texture's pixel size, so positions are taken as texture pixels.
            const float x1 = static_cast<float>(x) * _step.x + _gridRect.origin.x;
            const float x2 = x1 + _step.x;
            const float y1 = static_cast<float>(y) * _step.y + _gridRect.origin.y;
            const float y2 = y1 + _step.y;
            const GLfloat corners[12] = {x1, y1, 0, x2, y1, 0, x1, y2, 0, x2, y2, 0};
            std::memcpy(vertex, corners, sizeof(corners));
            vertex += 12;

            const float v1 = _isTextureFlipped ? imageH - y1 : y1;
            const float v2 = _isTextureFlipped ? imageH - y2 : y2;
            const GLfloat coords[8] = {x1 / width, v1 / height, x2 / width, v1 / height,
                                       x1 / width, v2 / height, x2 / width, v2 / height};
            std::memcpy(texCoord, coords, sizeof(coords));
            texCoord += 8;
        }
    }
    // Two triangles per tile over its own four vertices, bl-br-tl and br-tl-tr: tile 2 starts at
    // vertex 8 and gives 8, 9, 10, 9, 10, 11.
    for (unsigned int i = 0; i < tileCount; ++i)
    {
        GLushort* tile = &indices[i * 6];
        const auto first = static_cast<GLushort>(i * 4);
        tile[0] = first;
        tile[1] = static_cast<GLushort>(first + 1);
        tile[2] = static_cast<GLushort>(first + 2);
        tile[3] = static_cast<GLushort>(first + 1);
        tile[4] = static_cast<GLushort>(first + 2);
        tile[5] = static_cast<GLushort>(first + 3);
    }
    // This copy is what effects read back through getOriginalTile.
    std::memcpy(originalVertices, vertices, tileCount * 12 * sizeof(GLfloat));

    _vertices = vertices;
    _originalVertices = originalVertices;
    _texCoordinates = texCoordinates;
    _indices = indices;
    _meshColumns = columns;
    _meshRows = rows;
    _tileCount = tileCount;
}

void TiledGrid3D::blit()
{
    // Nothing is drawn before a mesh has been built, or without a shader.
    if (!_indices || !_shaderProgram)
        return;
    // Client-side arrays: no vertex array object or buffer may stay bound.
    GL::bindVAO(0);
    // With buffer 0 bound, the pointers passed below are read as client memory addresses, not as
    // offsets into a buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoordinates);
    // Six indices per tile; the renderer's statistics count them as the vertices of one batch.
    const unsigned int indexCount = _tileCount * 6;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, _indices);

    Renderer* renderer = Director::getInstance()->getRenderer();
    if (renderer)
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(indexCount);
    }
}

void TiledGrid3D::reuse()
{
    // Each call made while the count is at least 1 makes the current positions the new originals
    // and uses one reuse up.
    if (_reuseGrid < 1)
        return;
    if (_vertices)
        std::memcpy(_originalVertices, _vertices, _tileCount * 12 * sizeof(GLfloat));
    --_reuseGrid;
}

} // namespace tessera
