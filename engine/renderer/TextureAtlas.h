#pragma once

#include <string>
#include <sys/types.h>

#include "core/Ref.h"
#include "platform/GLHeaders.h"

namespace tessera {

class Texture2D;
struct V3F_C4B_T2F_Quad;

// A growable array of textured quads over one texture, kept in client memory
// and mirrored into one GL vertex buffer; every quad is drawn as two triangles
// of a fixed index buffer. The quads are uploaded only when they changed since
// the last draw. Owners edit the quads in place and decide the capacity; quad
// indices are 16-bit, so an atlas addresses at most 16384 quads.
// Main (GL) thread only.
class TextureAtlas : public Ref
{
public:
    TextureAtlas();
    ~TextureAtlas() override;

    virtual std::string getDescription() const;

    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);

    // Marks the atlas dirty: callers write the returned quads directly.
    V3F_C4B_T2F_Quad* getQuads();
    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    // Writes the quad at `index` (below the capacity); quads in use grow to
    // cover it.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // Inserts at `index`, moving the quads from there one place up; refused
    // when the atlas is full.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    void removeQuadAtIndex(ssize_t index);
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    void removeAllQuads() { _totalQuads = 0; }
    void increaseTotalQuadsWith(ssize_t amount);
    // The run of `amount` quads at `oldIndex` moves to `newIndex`; the quads
    // between shift toward the old place, keeping their order.
    void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);
    // The quads from `index` to the end of those in use move to `newIndex`.
    void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
    void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);

    // False, with an empty atlas, when memory runs out.
    bool resizeCapacity(ssize_t capacity);

    // The caller has made the program current and set its uniforms.
    void drawQuads();
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start = 0);

    // Re-specifies both GL buffers from the client arrays.
    void mapBuffers();

protected:
    void setupIndices();
    void setupVBOandVAO();
    void setupVBO();
    void uploadDirtyQuads(bool throughMapping);

    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
};

} // namespace tessera
