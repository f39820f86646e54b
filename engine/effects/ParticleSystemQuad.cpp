/*
 * Draws each particle as one textured quad of four vertices. A system drawing by itself owns a
 * quad array, an index array and two GL buffers, with a vertex array object when the platform
 * supports one. A system in a batch node instead writes into its block of the batch's texture
 * atlas. Setup runs initWithTotalParticles, then allocMemory, initIndices and setupBuffers, in
 * that order, since each step reads what the one before built. Each frame, updateParticleQuads
 * fills corners and colours, postStep uploads the owned quads, and draw submits a quad command.
 * setTotalParticles and setBatchNode move storage between the two modes.
 */
#include "effects/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/VertexTypes.h"
#include "effects/ParticleBatchNode.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteFrame.h"

namespace tessera {

namespace {

// One quad is four vertices: 96 bytes, as the assertion below pins down.
constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
// Six indices per quad draw it as two triangles that share an edge.
constexpr size_t kQuadIndexBytes = 6 * sizeof(GLushort);
constexpr float kDegreesToRadians = 0.017453292f;

static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "a particle quad is four 24-byte vertices");

// The VAO path needs both the configuration flag and a loaded extension entry point; if either is
// missing, plain buffers are used.
bool vaoAvailable() { return Configuration::getInstance()->supportsShareableVAO() && glGenVertexArraysOES; }

// A colour channel times 255, truncated into a byte; out-of-range and NaN
// values (possible for particles that live a tiny time) end at 0 or 255.
GLubyte toByte(float channel)
{
    const float value = channel * 255.0f;
    // The negated test also sends NaN to 0, because NaN fails every comparison. For example, 0.5
    // gives 127.5, stored as 127, and 1.2 gives 306, clamped to 255.
    if (!(value > 0.0f))
        return 0;
    return value < 255.0f ? static_cast<GLubyte>(value) : 255;
}

} // namespace

ParticleSystemQuad::ParticleSystemQuad() = default;

ParticleSystemQuad::~ParticleSystemQuad()
{
    // A batched system's arrays and buffers were already released when it joined the batch, so
    // only a system drawing by itself frees them here.
    if (!_batchNode)
    {
        ccFree(_quads);
        ccFree(_indices);
        _quads = nullptr;
        _indices = nullptr;
        releaseBuffers();
    }
}

ParticleSystemQuad* ParticleSystemQuad::create() { return createWith(new (std::nothrow) ParticleSystemQuad()); }

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& filename)
{
    return createWith(new (std::nothrow) ParticleSystemQuad(),
                      [&](ParticleSystemQuad* system) { return system->initWithFile(filename); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary)
{
    return createWith(new (std::nothrow) ParticleSystemQuad(),
                      [&](ParticleSystemQuad* system) { return system->initWithDictionary(dictionary); });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles)
{
    return createWith(new (std::nothrow) ParticleSystemQuad(),
                      [&](ParticleSystemQuad* system) { return system->initWithTotalParticles(numberOfParticles); });
}

std::string ParticleSystemQuad::getDescription() const
{
    char description[96];
    // The buffer holds 96 bytes, and snprintf truncates anything longer instead of overrunning it.
    std::snprintf(description, sizeof(description), "<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag,
                  _totalParticles);
    return description;
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles)
{
    // A system already in a batch node (a file applied to a child) first
    // resizes its block, so that it never draws past it.
    if (_batchNode && numberOfParticles >= 0 && numberOfParticles <= MAX_TOTAL_PARTICLES &&
        !_batchNode->resizeChildBlock(this, numberOfParticles))
        return false;

    // If the base init fails, the batch block is resized back to the count left in
    // _totalParticles, so the block matches the particle store again.
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles))
    {
        if (_batchNode)
            _batchNode->resizeChildBlock(this, _totalParticles);
        return false;
    }
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    // Batched systems draw from the atlas, so they allocate no arrays or buffers of their own.
    if (_batchNode)
        return true;

    if (!allocMemory())
        return false;
    initIndices();
    setupBuffers();
    return true;
}

bool ParticleSystemQuad::allocMemory()
{
    ccFree(_quads);
    ccFree(_indices);
    // One quad per allocated slot: emission may fill every one of them.
    const size_t slots = static_cast<size_t>(std::max(_allocatedParticles, 1));
    _quads = static_cast<V3F_C4B_T2F_Quad*>(ccMalloc(kQuadBytes * slots));
    _indices = static_cast<GLushort*>(ccMalloc(kQuadIndexBytes * slots));
    if (!_quads || !_indices)
    {
        log("tessera: Particle system: not enough memory");
        ccFree(_quads);
        ccFree(_indices);
        _quads = nullptr;
        _indices = nullptr;
        return false;
    }
    // Zeroing both arrays means slots that no particle has reached hold defined vertices, and
    // their texture coordinates stay zero until set.
    std::memset(static_cast<void*>(_quads), 0, kQuadBytes * slots);
    std::memset(_indices, 0, kQuadIndexBytes * slots);
    return true;
}

void ParticleSystemQuad::initIndices()
{
    if (!_indices)
        return;
    for (int i = 0; i < _allocatedParticles; ++i)
    {
        // For slot i = 1, base is 6 and vertex is 4, which gives indices 4, 5, 6, 7, 6, 5.
        const int base = i * 6;
        const auto vertex = static_cast<GLushort>(i * 4);
        _indices[base + 0] = vertex;
        _indices[base + 1] = static_cast<GLushort>(vertex + 1);
        _indices[base + 2] = static_cast<GLushort>(vertex + 2);
        _indices[base + 3] = static_cast<GLushort>(vertex + 3);
        _indices[base + 4] = static_cast<GLushort>(vertex + 2);
        _indices[base + 5] = static_cast<GLushort>(vertex + 1);
    }
}

void ParticleSystemQuad::releaseBuffers()
{
    // Names are deleted only if at least one exists, then both are zeroed so a second call does
    // nothing.
    if (_buffersVBO[0] || _buffersVBO[1])
        glDeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    if (_VAOname)
    {
        if (glDeleteVertexArraysOES)
            glDeleteVertexArraysOES(1, &_VAOname);
        // The VAO binding is cleared after deletion, so the GL state cache does not keep a deleted
        // name bound.
        GL::bindVAO(0);
        _VAOname = 0;
    }
}

void ParticleSystemQuad::setupBuffers()
{
    if (vaoAvailable())
        setupVBOandVAO();
    else
        setupVBO();
}

void ParticleSystemQuad::setupVBOandVAO()
{
    // Old buffers are released first, so a rebuild after a capacity change does not leak the
    // previous names.
    releaseBuffers();
    const auto slots = static_cast<size_t>(_allocatedParticles);
    glGenVertexArraysOES(1, &_VAOname);
    GL::bindVAO(_VAOname);

    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * slots), _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    // Only two position components are read, and the stride is one whole vertex, so each attribute
    // steps vertex by vertex through the interleaved quads.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));

    // The element buffer is bound while the VAO is bound, which records it as part of the VAO's
    // state.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadIndexBytes * slots), _indices, GL_STATIC_DRAW);

    // The VAO is unbound before the element buffer is cleared. Clearing it with the VAO still
    // bound would detach the indices from the VAO.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::setupVBO()
{
    // This path creates and fills the two buffers only. No attribute layout is stored with them.
    releaseBuffers();
    const auto slots = static_cast<size_t>(_allocatedParticles);
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * slots), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadIndexBytes * slots), _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::listenRendererRecreated(EventCustom* /*event*/)
{
    // The old names died with the context: forget them without deleting.
    _buffersVBO[0] = _buffersVBO[1] = 0;
    _VAOname = 0;
    if (!_batchNode)
        setupBuffers();
}

// --- texture -----------------------------------------------------------------

V3F_C4B_T2F_Quad* ParticleSystemQuad::batchBlock() const
{
    TextureAtlas* atlas = _batchNode ? _batchNode->getTextureAtlas() : nullptr;
    // The block is given only if the whole range from _atlasIndex to _atlasIndex plus
    // _totalParticles fits in the atlas. For example, an index of 10 with 20 particles in a
    // 25-quad atlas reaches 30, so null is returned.
    if (!atlas || _atlasIndex < 0 || _atlasIndex + static_cast<ssize_t>(_totalParticles) > atlas->getTotalQuads())
        return nullptr;
    return atlas->getQuads() + _atlasIndex;
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect)
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The rectangle comes in points and is scaled to pixels, so it can be divided by the texture's
    // pixel size.
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);

    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture)
    {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    const float left = rect.origin.x / wide;
    // With a content scale of 2, a rectangle of 0,0,32,32 on a texture of 128 by 64 pixels gives
    // left 0, right 0.5, top 0 and bottom 1.
    const float right = left + rect.size.width / wide;
    // Texture rows run downward.
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;

    V3F_C4B_T2F_Quad* quads = nullptr;
    int count = 0;
    if (_batchNode)
    {
        // Batched systems cover only their block of _totalParticles quads, while owned arrays
        // cover every allocated slot, so later growth does not need new coordinates.
        quads = batchBlock();
        count = _totalParticles;
    }
    else
    {
        quads = _quads;
        count = _allocatedParticles;
    }
    if (!quads)
        return;
    for (int i = 0; i < count; ++i)
    {
        quads[i].bl.texCoords = Tex2F(left, bottom);
        quads[i].br.texCoords = Tex2F(right, bottom);
        quads[i].tl.texCoords = Tex2F(left, top);
        quads[i].tr.texCoords = Tex2F(right, top);
    }
}

void ParticleSystemQuad::updateTexCoords()
{
    if (!_texture)
        return;
    const Size size = _texture->getContentSize();
    initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect)
{
    // The same GL texture only needs new coordinates.
    if (!_texture || !texture || texture->getName() != _texture->getName())
        ParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame)
{
    TS_RETURN_VOID_IF(!spriteFrame, "tessera: ParticleSystemQuad: setDisplayFrame: the frame is null");
    setTextureWithRect(spriteFrame->getTexture(), spriteFrame->getRect());
}

void ParticleSystemQuad::setTexture(Texture2D* texture)
{
    Size size;
    if (texture)
        size = texture->getContentSize();
    // A null texture gives a zero rectangle, so every texture coordinate becomes 0.
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

// --- quads -------------------------------------------------------------------

namespace {

// Corners and colour of every live particle. `centreOf` gives a particle's
// centre, `quadOf` its quad (null: not drawn); both are inlined per position
// type and quad store, so the loop itself carries no branch on either.
template <typename CentreOf, typename QuadOf>
void writeQuads(const ParticleData& d, int count, bool premultiply, CentreOf centreOf, QuadOf quadOf)
{
    for (int i = 0; i < count; ++i)
    {
        V3F_C4B_T2F_Quad* quad = quadOf(i);
        if (!quad)
            continue;
        const Vec2 centre = centreOf(i);
        const float x = centre.x;
        const float y = centre.y;
        // The quad is a square with sides equal to the particle's size, centred on the point.
        const float half = d.size[i] * 0.5f;
        if (d.rotation[i] != 0.0f)
        {
            // The minus sign makes a positive rotation turn the quad clockwise. At 90, c is 0 and
            // n is -1, so bl lands at x - half, y + half, which is the unrotated top-left corner.
            const float r = d.rotation[i] * -kDegreesToRadians;
            const float c = std::cos(r);
            const float n = std::sin(r);
            // Corners (-half, -half) to (half, half) turned by r.
            quad->bl.vertices.x = -half * c + half * n + x;
            quad->bl.vertices.y = -half * n - half * c + y;
            quad->br.vertices.x = half * c + half * n + x;
            quad->br.vertices.y = half * n - half * c + y;
            quad->tr.vertices.x = half * c - half * n + x;
            quad->tr.vertices.y = half * n + half * c + y;
            quad->tl.vertices.x = -half * c - half * n + x;
            quad->tl.vertices.y = -half * n + half * c + y;
        }
        else
        {
            quad->bl.vertices.x = x - half;
            quad->bl.vertices.y = y - half;
            quad->br.vertices.x = x + half;
            quad->br.vertices.y = y - half;
            quad->tr.vertices.x = x + half;
            quad->tr.vertices.y = y + half;
            quad->tl.vertices.x = x - half;
            quad->tl.vertices.y = y + half;
        }

        const float a = d.colorA[i];
        // With premultiply on, the colour channels are scaled by alpha but alpha itself is not.
        // For example, red 1 at alpha 0.5 gives bytes 127 and 127.
        const float m = premultiply ? a : 1.0f;
        const Color4B colour(toByte(d.colorR[i] * m), toByte(d.colorG[i] * m), toByte(d.colorB[i] * m), toByte(a));
        quad->bl.colors = colour;
        quad->br.colors = colour;
        quad->tl.colors = colour;
        quad->tr.colors = colour;
    }
}

template <typename QuadOf>
void writeQuadsFor(ParticleSystem::PositionType type, const ParticleData& d, int count, bool premultiply,
                   const Vec2& current, const Vec2& base, const Mat4& worldToNode, QuadOf quadOf)
{
    switch (type)
    {
    case ParticleSystem::PositionType::FREE:
    {
        // The emitter's and the birth place's positions in the node's space
        // (z = 0, so only the 2D part of the matrix matters).
        const float* m = worldToNode.m;
        // p1 is the emitter's current position in node space, and p2, inside the lambda, is the
        // particle's birth position in node space. The centre is moved by how far the emitter has
        // travelled since that birth.
        const float p1x = m[0] * current.x + m[4] * current.y + m[12];
        const float p1y = m[1] * current.x + m[5] * current.y + m[13];
        writeQuads(
            d, count, premultiply,
            [&](int i) {
                const float p2x = m[0] * d.startPosX[i] + m[4] * d.startPosY[i] + m[12];
                const float p2y = m[1] * d.startPosX[i] + m[5] * d.startPosY[i] + m[13];
                return Vec2(d.posx[i] - (p1x - p2x - base.x), d.posy[i] - (p1y - p2y - base.y));
            },
            quadOf);
        break;
    }
    case ParticleSystem::PositionType::RELATIVE:
        writeQuads(
            d, count, premultiply,
            [&](int i) {
                // For example, an emitter now at x 100 that emitted at x 80 moves a particle at 5
                // to -15, plus base.
                return Vec2(d.posx[i] - (current.x - d.startPosX[i]) + base.x,
                            d.posy[i] - (current.y - d.startPosY[i]) + base.y);
            },
            quadOf);
        break;
    default:
        writeQuads(
            d, count, premultiply, [&](int i) { return Vec2(d.posx[i] + base.x, d.posy[i] + base.y); }, quadOf);
        break;
    }
}

} // namespace

void ParticleSystemQuad::updateParticleQuads()
{
    // With no live particles, no quad is rewritten.
    if (_particleCount <= 0)
        return;

    const Vec2 current = currentEmitterPosition();
    const bool batched = _batchNode != nullptr;
    V3F_C4B_T2F_Quad* startQuad = batched ? batchBlock() : _quads;
    if (!startQuad)
        return;
    // Own quads sit at the origin of the node; batched ones at its position in the batch node.
    const Vec2 base = batched ? _position : Vec2::ZERO;
    // The inverse world transform is computed only for the FREE type, which is the only one that
    // reads it.
    const Mat4 worldToNode = _positionType == PositionType::FREE ? getWorldToNodeTransform() : Mat4::IDENTITY;
    const ParticleData& d = _particleData;

    if (batched)
    {
        // Atlas indices stay inside the block; one that does not is not drawn.
        const auto block = static_cast<unsigned int>(_totalParticles);
        const unsigned int* atlasIndex = d.atlasIndex;
        writeQuadsFor(_positionType, d, _particleCount, _opacityModifyRGB, current, base, worldToNode,
                      [&](int i) { return atlasIndex[i] < block ? startQuad + atlasIndex[i] : nullptr; });
    }
    else
    {
        writeQuadsFor(_positionType, d, _particleCount, _opacityModifyRGB, current, base, worldToNode,
                      [&](int i) { return startQuad + i; });
    }
}

void ParticleSystemQuad::postStep()
{
    // Batched systems have no owned quads or buffer, so they return here.
    if (!_buffersVBO[0] || !_quads)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // All _totalParticles quads are uploaded, not only the live ones.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(_totalParticles)),
                    _quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_particleCount <= 0 || !_quads)
        return;
    // The Director's setDirtyDraw is called before the quad command is queued.
    Director::getInstance()->setDirtyDraw();
    // Only the first _particleCount quads are submitted. Batched systems never get here because
    // _quads is null for them.
    _quadCommand.init(_globalZOrder, _texture, getGLProgramState(), _blendFunc, _quads, _particleCount, transform,
                      flags);
    renderer->addCommand(&_quadCommand);
}

// --- capacity and batch ------------------------------------------------------

void ParticleSystemQuad::setTotalParticles(int totalParticles)
{
    // Negative requests are clamped to 0.
    totalParticles = std::max(totalParticles, 0);
    if (totalParticles > _allocatedParticles)
    {
        TS_RETURN_VOID_IF(totalParticles > MAX_TOTAL_PARTICLES,
                          "Particle system: not enough memory (%d particles asked, at most %d)", totalParticles,
                          MAX_TOTAL_PARTICLES);
        // The new store is built aside: a failure leaves the system as it was.
        ParticleData grown;
        // The new particle store is built before the batch block is resized, so a failed
        // allocation leaves the batch unchanged.
        if (!grown.init(totalParticles))
        {
            log("Particle system: not enough memory");
            return;
        }
        if (_batchNode && !_batchNode->resizeChildBlock(this, totalParticles))
            return;
        _particleData.swap(grown);
        // The live count is clamped to the new total.
        _particleCount = std::min(_particleCount, totalParticles);

        if (!_batchNode)
        {
            const auto slots = static_cast<size_t>(totalParticles);
            auto* quads = static_cast<V3F_C4B_T2F_Quad*>(ccRealloc(_quads, kQuadBytes * slots));
            if (quads)
                _quads = quads;
            // The index array is reallocated only after the quads succeed. Whichever pointers did
            // change are kept, so no memory is lost.
            auto* indices = quads ? static_cast<GLushort*>(ccRealloc(_indices, kQuadIndexBytes * slots)) : nullptr;
            if (indices)
                _indices = indices;
            if (!quads || !indices)
            {
                // The arrays keep serving the old cap.
                log("Particle system: out of memory");
                // The particle store has already grown, but the arrays have not, so the total is
                // held to the old allocation to stay within the quad array.
                _totalParticles = std::min(_totalParticles, _allocatedParticles);
                return;
            }
            // Every slot is zeroed, including the old ones. updateTexCoords below writes the
            // texture coordinates back.
            std::memset(static_cast<void*>(_quads), 0, kQuadBytes * slots);
            std::memset(_indices, 0, kQuadIndexBytes * slots);
        }

        // _allocatedParticles is set before initIndices and setupBuffers because both size their
        // work from it.
        _allocatedParticles = totalParticles;
        _totalParticles = totalParticles;
        if (_batchNode)
        {
            // Atlas indices restart as 0 to n - 1, one per slot of the resized block.
            for (int i = 0; i < _totalParticles; ++i)
                _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
        }
        else
        {
            initIndices();
            setupBuffers();
        }
        updateTexCoords();
    }
    else
    {
        // When shrinking or keeping the same size, the arrays and allocation stay as they are.
        // Only a batched system with a new count resizes its block.
        if (_batchNode && totalParticles != _totalParticles)
        {
            if (!_batchNode->resizeChildBlock(this, totalParticles))
                return;
            for (int i = 0; i < totalParticles; ++i)
                _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
            _totalParticles = totalParticles;
            updateTexCoords();
        }
        _totalParticles = totalParticles;
    }

    // The rate is recomputed from the new total: for example, 50 particles over a lifespan of 2
    // give 25. The system then restarts.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode)
{
    if (_batchNode == batchNode)
        return;
    ParticleBatchNode* oldBatch = _batchNode;
    ParticleSystem::setBatchNode(batchNode);

    // On leaving the batch, the arrays are rebuilt first. setTexture then writes texture
    // coordinates into them, and the buffers are uploaded last.
    if (!batchNode)
    {
        // Drawing by itself again.
        allocMemory();
        initIndices();
        setTexture(oldBatch ? oldBatch->getTexture() : nullptr);
        setupBuffers();
    }
    else if (!oldBatch)
    {
        // The quads move into the system's block of the batch atlas.
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        // When joining the batch, only the quads that fit after _atlasIndex are copied. For
        // example, with capacity 100, index 90 and 20 particles, 10 quads are copied.
        if (atlas && _quads && _atlasIndex >= 0 && _atlasIndex < atlas->getCapacity())
        {
            const ssize_t room = atlas->getCapacity() - _atlasIndex;
            const ssize_t copied = std::min<ssize_t>(_totalParticles, room);
            std::memcpy(static_cast<void*>(atlas->getQuads() + _atlasIndex), _quads,
                        kQuadBytes * static_cast<size_t>(copied));
        }
        // The batch now holds the quads, so the owned arrays and GL buffers are released. Moving
        // from one batch straight to another skips both branches and only calls the base setter.
        ccFree(_quads);
        ccFree(_indices);
        _quads = nullptr;
        _indices = nullptr;
        releaseBuffers();
    }
}

} // namespace tessera
