/*
 * Implements TextureAtlas. Quads live in a malloc'd client array and indices in a second array
 * filled for the whole capacity. Both are mirrored into two GL buffers, vertices and indices,
 * wrapped in a vertex array object when supported. Edit methods shift, copy or clear quads in the
 * client array and mark the atlas dirty. drawNumberOfQuads uploads the used quads only when dirty,
 * then draws six indices per quad. initWithTexture must run first, and resizeCapacity reallocates
 * both arrays and re-specifies both GL buffers.
 */
#include "renderer/TextureAtlas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/VertexTypes.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadBuffers.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace tessera {

namespace {

constexpr size_t QUAD_BYTES = sizeof(V3F_C4B_T2F_Quad);
// Each quad takes six 16-bit indices, two triangles of three, so 12 bytes.
constexpr size_t QUAD_INDEX_BYTES = 6 * sizeof(GLushort);

// The count must not be negative, or it would wrap to a huge size_t; every caller checks its range
// first.
size_t quadBytes(ssize_t count) { return QUAD_BYTES * static_cast<size_t>(count); }

// A VAO is used only when the configuration supports shareable VAOs and the OES entry point was
// loaded.
bool useVAO() { return Configuration::getInstance()->supportsShareableVAO() && glGenVertexArraysOES; }

} // namespace

TextureAtlas::TextureAtlas() = default;

// The buffers are deleted only if either was generated, and the VAO only when the delete entry
// point exists; the bound VAO is then reset to 0.
TextureAtlas::~TextureAtlas()
{
    ccFree(_quads);
    ccFree(_indices);
    if (_buffersVBO[0] || _buffersVBO[1])
        glDeleteBuffers(2, _buffersVBO);
    if (_VAOname && glDeleteVertexArraysOES)
    {
        glDeleteVertexArraysOES(1, &_VAOname);
        GL::bindVAO(0);
    }
    if (_texture)
        _texture->release();
}

std::string TextureAtlas::getDescription() const
{
    char description[64];
    // 64 bytes hold the fixed text plus any int count.
    std::snprintf(description, sizeof(description), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return description;
}

// The texture is retained before the capacity is checked, so each failure path below releases it
// again and clears _texture.
bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    _capacity = capacity;
    _totalQuads = 0;
    _texture = texture;
    if (_texture)
        _texture->retain();

    if (capacity < 0)
    {
        log("tessera: TextureAtlas: invalid capacity %ld", static_cast<long>(capacity));
        _texture = nullptr;
        if (texture)
            texture->release();
        _capacity = 0;
        return false;
    }

    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(quadBytes(_capacity)));
    _indices = static_cast<GLushort*>(std::malloc(QUAD_INDEX_BYTES * static_cast<size_t>(_capacity)));
    // With capacity 0, malloc may return null, and that is not a failure; only a null with a
    // positive capacity aborts.
    if ((!_quads || !_indices) && _capacity > 0)
    {
        ccFree(_quads);
        ccFree(_indices);
        _quads = nullptr;
        _indices = nullptr;
        if (_texture)
            _texture->release();
        _texture = nullptr;
        return false;
    }

    // The guards are needed because either array may be null when the capacity is 0.
    if (_quads)
        std::memset(static_cast<void*>(_quads), 0, quadBytes(_capacity));
    if (_indices)
        std::memset(_indices, 0, QUAD_INDEX_BYTES * static_cast<size_t>(_capacity));
    // Indices are filled before the GL buffers are created, so the index buffer receives its final
    // values.
    setupIndices();
    if (useVAO())
        setupVBOandVAO();
    else
        setupVBO();
    _dirty = true;
    return true;
}

void TextureAtlas::setupIndices()
{
    if (_indices)
        fillQuadIndices(_indices, _capacity);
}

// Records the three attribute pointers and the element buffer binding into the VAO, uploading the
// still-zeroed quads. The VAO is unbound before GL_ELEMENT_ARRAY_BUFFER is unbound, because
// unbinding the element buffer while the VAO is bound would clear the VAO's recorded index buffer.
void TextureAtlas::setupVBOandVAO()
{
    glGenVertexArraysOES(1, &_VAOname);
    GL::bindVAO(_VAOname);

    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadBytes(_capacity)), _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    setV3F_C4B_T2FAttribPointers();

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(QUAD_INDEX_BYTES * static_cast<size_t>(_capacity)),
                 _indices, GL_STATIC_DRAW);

    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Without a VAO, the attribute pointers are set on every draw, so only the two buffers are created
// and filled here.
void TextureAtlas::setupVBO()
{
    glGenBuffers(2, _buffersVBO);
    mapBuffers();
}

// glBufferData reallocates each buffer at the full capacity, so this must follow any capacity
// change. VAO 0 is bound first so the element-buffer bindings here don't alter the atlas VAO.
void TextureAtlas::mapBuffers()
{
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadBytes(_capacity)), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(QUAD_INDEX_BYTES * static_cast<size_t>(_capacity)),
                 _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Retaining the new texture before releasing the old one keeps the same texture alive when it is
// set again.
void TextureAtlas::setTexture(Texture2D* texture)
{
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads()
{
    _dirty = true;
    return _quads;
}

// Every edit below checks its range against the quads held: an index past them
// is a caller's error that must not reach memory.

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    TS_RETURN_VOID_IF(!quad || index < 0 || index >= _capacity,
                      "tessera: TextureAtlas: updateQuad: index %ld out of range (capacity %ld)",
                      static_cast<long>(index), static_cast<long>(_capacity));
    // Writing past the last used quad extends the count. With 3 in use, updating index 7 makes 8;
    // quads 3 to 6 keep whatever they held, zeros if never written.
    _totalQuads = std::max(index + 1, _totalQuads);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    // This needs a free slot, and the index is checked against the capacity, not the count.
    TS_RETURN_VOID_IF(!quad || index < 0 || index >= _capacity || _totalQuads >= _capacity,
                      "tessera: TextureAtlas: insertQuad: no room at index %ld (%ld of %ld quads in use)",
                      static_cast<long>(index), static_cast<long>(_totalQuads), static_cast<long>(_capacity));
    _totalQuads++;
    // With 4 quads in use and index 1, the count becomes 5 and remaining is 3, so the quads at
    // 1..3 move to 2..4.
    const ssize_t remaining = (_totalQuads - 1) - index;
    if (remaining > 0)
        std::memmove(&_quads[index + 1], &_quads[index], quadBytes(remaining));
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index)
{
    TS_RETURN_VOID_IF(index < 0 || index >= _totalQuads,
                      "tessera: TextureAtlas: removeQuadAtIndex: index %ld out of range (%ld quads in use)",
                      static_cast<long>(index), static_cast<long>(_totalQuads));
    // With 5 in use, removing index 1 moves the 3 quads at 2..4 down to 1..3; removing the last
    // quad moves nothing.
    const ssize_t remaining = _totalQuads - 1 - index;
    if (remaining > 0)
        std::memmove(&_quads[index], &_quads[index + 1], quadBytes(remaining));
    _totalQuads--;
    _dirty = true;
}

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount)
{
    // An amount of 0 is accepted; it moves nothing and only marks the atlas dirty.
    TS_RETURN_VOID_IF(index < 0 || amount < 0 || index + amount > _totalQuads,
                      "tessera: TextureAtlas: removeQuadsAtIndex: %ld quads at %ld out of range (%ld quads in use)",
                      static_cast<long>(amount), static_cast<long>(index), static_cast<long>(_totalQuads));
    const ssize_t remaining = _totalQuads - index - amount;
    _totalQuads -= amount;
    if (remaining > 0)
        std::memmove(&_quads[index], &_quads[index + amount], quadBytes(remaining));
    _dirty = true;
}

// Only raises the count; the quads gained keep whatever the array holds there.
void TextureAtlas::increaseTotalQuadsWith(ssize_t amount)
{
    TS_RETURN_VOID_IF(amount < 0 || _totalQuads + amount > _capacity,
                      "tessera: TextureAtlas: increaseTotalQuadsWith: %ld more quads exceed the capacity %ld",
                      static_cast<long>(amount), static_cast<long>(_capacity));
    _totalQuads += amount;
}

void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex)
{
    if (oldIndex == newIndex)
        return;
    // Both the source run and the destination run must lie within the quads in use.
    if (oldIndex < 0 || newIndex < 0 || amount < 0 || oldIndex + amount > _totalQuads ||
        newIndex + amount > _totalQuads)
    {
        log("tessera: TextureAtlas: moveQuadsFromIndex: %ld quads from %ld to %ld out of range (%ld quads in use)",
            static_cast<long>(amount), static_cast<long>(oldIndex), static_cast<long>(newIndex),
            static_cast<long>(_totalQuads));
        return;
    }
    if (amount == 0)
        return;

    // Forward move: with A B C D E F, oldIndex 1, amount 2 and newIndex 4, the run B C is saved.
    // The 3 quads D E F slide to 1..3, then B C land at 4..5, giving A D E F B C. Backward move:
    // oldIndex 4 to newIndex 1 saves E F, slides B C D to 3..5 and gives A E F B C D.
    ssize_t dst = oldIndex;
    ssize_t src = oldIndex + amount;
    ssize_t between = newIndex - oldIndex;
    if (newIndex < oldIndex)
    {
        dst = newIndex + amount;
        src = newIndex;
        between = oldIndex - newIndex;
    }

    // The run is copied out first because the shift overwrites its old place.
    auto* run = static_cast<V3F_C4B_T2F_Quad*>(ccMalloc(quadBytes(amount)));
    // On allocation failure the quads are left as they were.
    TS_RETURN_VOID_IF(!run, "tessera: TextureAtlas: not enough memory");
    std::memcpy(run, &_quads[oldIndex], quadBytes(amount));
    std::memmove(&_quads[dst], &_quads[src], quadBytes(between));
    std::memcpy(&_quads[newIndex], run, quadBytes(amount));
    ccFree(run);
    _dirty = true;
}

// count is the number of quads from index to the end of those in use. The destination is checked
// against the capacity, not the count, and the count itself is left unchanged. For example, 5 in
// use, index 2 and newIndex 4 moves 3 quads to 4..6, which needs a capacity of at least 7.
void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex)
{
    const ssize_t count = _totalQuads - index;
    TS_RETURN_VOID_IF(index < 0 || newIndex < 0 || count < 0 || newIndex + count > _capacity,
                      "tessera: TextureAtlas: moveQuadsFromIndex: quads from %ld to %ld out of range (capacity %ld)",
                      static_cast<long>(index), static_cast<long>(newIndex), static_cast<long>(_capacity));
    if (count > 0)
        std::memmove(&_quads[newIndex], &_quads[index], quadBytes(count));
}

// Zeroes quads anywhere below the capacity without changing the count.
void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount)
{
    TS_RETURN_VOID_IF(
        index < 0 || amount < 0 || index + amount > _capacity,
        "tessera: TextureAtlas: fillWithEmptyQuadsFromIndex: %ld quads at %ld out of range (capacity %ld)",
        static_cast<long>(amount), static_cast<long>(index), static_cast<long>(_capacity));
    if (amount > 0)
        std::memset(static_cast<void*>(&_quads[index]), 0, quadBytes(amount));
}

// Shrinking clamps the count, so 10 quads in use with a new capacity of 4 leaves 4.
bool TextureAtlas::resizeCapacity(ssize_t newCapacity)
{
    if (newCapacity == _capacity)
        return true;
    TS_RETURN_IF(newCapacity < 0, false, "tessera: TextureAtlas: invalid capacity %ld", static_cast<long>(newCapacity));
    const ssize_t oldCapacity = _capacity;
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;

    // A zero capacity frees both arrays and re-specifies the GL buffers at size 0.
    if (newCapacity == 0)
    {
        // Nothing to allocate: not a shortage.
        ccFree(_quads);
        ccFree(_indices);
        _quads = nullptr;
        _indices = nullptr;
        mapBuffers();
        _dirty = true;
        return true;
    }

    const size_t newQuadBytes = quadBytes(newCapacity);
    const size_t newIndexBytes = QUAD_INDEX_BYTES * static_cast<size_t>(newCapacity);

    // Both arrays are detached first, so after a failure _quads and _indices are already null,
    // which matches the capacity of 0 set below.
    V3F_C4B_T2F_Quad* heldQuads = _quads;
    GLushort* heldIndices = _indices;
    _quads = nullptr;
    _indices = nullptr;

    V3F_C4B_T2F_Quad* newQuads = nullptr;
    if (!heldQuads)
    {
        newQuads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(newQuadBytes, 1));
    }
    else
    {
        // realloc keeps the old block when it fails, so heldQuads stays set and is freed below. On
        // success it is cleared, because the block now belongs to newQuads.
        newQuads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(heldQuads, newQuadBytes));
        if (newQuads)
        {
            heldQuads = nullptr;
            // Only the grown tail is zeroed; growing from 4 to 10 clears quads 4 to 9.
            if (newCapacity > oldCapacity)
                std::memset(static_cast<void*>(newQuads + oldCapacity), 0, quadBytes(newCapacity - oldCapacity));
        }
    }

    GLushort* newIndices = nullptr;
    if (!heldIndices)
    {
        newIndices = static_cast<GLushort*>(std::calloc(newIndexBytes, 1));
    }
    else
    {
        newIndices = static_cast<GLushort*>(std::realloc(heldIndices, newIndexBytes));
        if (newIndices)
        {
            heldIndices = nullptr;
            if (newCapacity > oldCapacity)
                std::memset(newIndices + oldCapacity * 6, 0,
                            QUAD_INDEX_BYTES * static_cast<size_t>(newCapacity - oldCapacity));
        }
    }

    // Any failure leaves an empty atlas with capacity 0 and both arrays null. The GL buffers are
    // not re-specified, so they keep their old size.
    if (!newQuads || !newIndices)
    {
        log("tessera: TextureAtlas: not enough memory");
        ccFree(newQuads);
        ccFree(newIndices);
        ccFree(heldQuads);
        ccFree(heldIndices);
        _capacity = 0;
        _totalQuads = 0;
        return false;
    }

    _quads = newQuads;
    _indices = newIndices;
    // Indices are regenerated for the whole new capacity before both GL buffers are re-specified
    // at the new size.
    setupIndices();
    mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() { drawNumberOfQuads(_totalQuads, 0); }

// Sends only the used quads to the start of the buffer bound to GL_ARRAY_BUFFER, which the caller
// binds first. When mapping is asked for and copyThroughMapping returns false, glBufferSubData is
// used instead.
void TextureAtlas::uploadDirtyQuads(bool throughMapping)
{
    const auto usedBytes = static_cast<GLsizeiptr>(quadBytes(_totalQuads));
    // The buffer always holds the capacity: re-specifying it first would have
    // the driver allocate and clear a new one every frame.
    if (throughMapping)
    {
        if (copyThroughMapping(GL_ARRAY_BUFFER, _quads, static_cast<size_t>(usedBytes)))
            return;
    }
    if (usedBytes > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, usedBytes, _quads);
}

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start)
{
    // Drawing zero quads does nothing and is not an error.
    if (numberOfQuads == 0)
        return;
    // The range is checked against the capacity, not against the quads in use.
    TS_RETURN_VOID_IF(numberOfQuads < 0 || start < 0 || start + numberOfQuads > _capacity,
                      "tessera: TextureAtlas: drawNumberOfQuads: %ld quads from %ld out of range (capacity %ld)",
                      static_cast<long>(numberOfQuads), static_cast<long>(start), static_cast<long>(_capacity));

    if (_texture)
        GL::bindTexture2D(_texture);
    else
        GL::bindTexture2D(GLuint(0));

    // offset is a byte offset into the bound index buffer; start 3 skips 3 * 12 = 36 bytes.
    const auto count = static_cast<GLsizei>(numberOfQuads * 6);
    const auto* offset = reinterpret_cast<const GLvoid*>(QUAD_INDEX_BYTES * static_cast<size_t>(start));
    Configuration* configuration = Configuration::getInstance();
    // The VAO path needs a VAO name and both configuration checks. Otherwise the buffers are bound
    // and the attribute pointers set on every draw, even when a VAO exists.
    if (_VAOname && configuration->supportsShareableVAO() && configuration->supportsMapBuffer())
    {
        if (_dirty)
        {
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            uploadDirtyQuads(true);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GL::bindVAO(_VAOname);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offset);
        GL::bindVAO(0);
    }
    else
    {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty)
        {
            uploadDirtyQuads(false);
            _dirty = false;
        }
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setV3F_C4B_T2FAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offset);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Each call counts as one batch plus six vertices per quad drawn.
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<size_t>(numberOfQuads * 6));
}

} // namespace tessera
