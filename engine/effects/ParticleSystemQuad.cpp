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

namespace tessera {

namespace {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
constexpr size_t kQuadIndexBytes = 6 * sizeof(GLushort);
constexpr float kDegreesToRadians = 0.017453292f;

static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "a particle quad is four 24-byte vertices");

bool vaoAvailable() { return Configuration::getInstance()->supportsShareableVAO() && glGenVertexArraysOES; }

// A colour channel times 255, truncated into a byte; out-of-range and NaN
// values (possible for particles that live a tiny time) end at 0 or 255.
GLubyte toByte(float channel)
{
    const float value = channel * 255.0f;
    if (!(value > 0.0f))
        return 0;
    return value < 255.0f ? static_cast<GLubyte>(value) : 255;
}

} // namespace

ParticleSystemQuad::ParticleSystemQuad() = default;

ParticleSystemQuad::~ParticleSystemQuad()
{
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

    if (!ParticleSystem::initWithTotalParticles(numberOfParticles))
    {
        if (_batchNode)
            _batchNode->resizeChildBlock(this, _totalParticles);
        return false;
    }
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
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
    if (_buffersVBO[0] || _buffersVBO[1])
        glDeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    if (_VAOname)
    {
        if (glDeleteVertexArraysOES)
            glDeleteVertexArraysOES(1, &_VAOname);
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
    releaseBuffers();
    const auto slots = static_cast<size_t>(_allocatedParticles);
    glGenVertexArraysOES(1, &_VAOname);
    GL::bindVAO(_VAOname);

    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * slots), _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadIndexBytes * slots), _indices,
                 GL_STATIC_DRAW);

    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::setupVBO()
{
    releaseBuffers();
    const auto slots = static_cast<size_t>(_allocatedParticles);
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * slots), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadIndexBytes * slots), _indices,
                 GL_STATIC_DRAW);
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
    if (!atlas || _atlasIndex < 0 || _atlasIndex + static_cast<ssize_t>(_totalParticles) > atlas->getTotalQuads())
        return nullptr;
    return atlas->getQuads() + _atlasIndex;
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect)
{
    const float scale = Director::getInstance()->getContentScaleFactor();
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
    const float right = left + rect.size.width / wide;
    // Texture rows run downward.
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;

    V3F_C4B_T2F_Quad* quads = nullptr;
    int count = 0;
    if (_batchNode)
    {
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

void ParticleSystemQuad::setTexture(Texture2D* texture)
{
    Size size;
    if (texture)
        size = texture->getContentSize();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

// --- quads -------------------------------------------------------------------

void ParticleSystemQuad::updateParticleQuads()
{
    if (_particleCount <= 0)
        return;

    const Vec2 currentPosition = currentEmitterPosition();
    V3F_C4B_T2F_Quad* startQuad = nullptr;
    Vec2 base;
    const bool batched = _batchNode != nullptr;
    if (batched)
    {
        startQuad = batchBlock();
        base = _position;
    }
    else
    {
        startQuad = _quads;
    }
    if (!startQuad)
        return;

    const ParticleData& d = _particleData;
    const int count = _particleCount;
    const auto block = static_cast<unsigned int>(_totalParticles);

    Mat4 worldToNode;
    Vec3 p1;
    if (_positionType == PositionType::FREE)
    {
        worldToNode = getWorldToNodeTransform();
        worldToNode.transformPoint(Vec3(currentPosition.x, currentPosition.y, 0.0f), &p1);
    }

    for (int i = 0; i < count; ++i)
    {
        V3F_C4B_T2F_Quad* quad;
        if (batched)
        {
            // Atlas indices stay inside the block; one that does not is not drawn.
            const unsigned int index = d.atlasIndex[i];
            if (index >= block)
                continue;
            quad = startQuad + index;
        }
        else
        {
            quad = startQuad + i;
        }

        float x = d.posx[i];
        float y = d.posy[i];
        switch (_positionType)
        {
        case PositionType::FREE:
        {
            Vec3 p2;
            worldToNode.transformPoint(Vec3(d.startPosX[i], d.startPosY[i], 0.0f), &p2);
            x -= p1.x - p2.x - base.x;
            y -= p1.y - p2.y - base.y;
            break;
        }
        case PositionType::RELATIVE:
            x = x - (currentPosition.x - d.startPosX[i]) + base.x;
            y = y - (currentPosition.y - d.startPosY[i]) + base.y;
            break;
        default:
            x += base.x;
            y += base.y;
            break;
        }

        const float half = d.size[i] * 0.5f;
        const float x1 = -half;
        const float y1 = -half;
        const float x2 = half;
        const float y2 = half;
        if (d.rotation[i] != 0.0f)
        {
            const float r = d.rotation[i] * -kDegreesToRadians;
            const float c = std::cos(r);
            const float n = std::sin(r);
            quad->bl.vertices.x = x1 * c - y1 * n + x;
            quad->bl.vertices.y = x1 * n + y1 * c + y;
            quad->br.vertices.x = x2 * c - y1 * n + x;
            quad->br.vertices.y = x2 * n + y1 * c + y;
            quad->tr.vertices.x = x2 * c - y2 * n + x;
            quad->tr.vertices.y = x2 * n + y2 * c + y;
            quad->tl.vertices.x = x1 * c - y2 * n + x;
            quad->tl.vertices.y = x1 * n + y2 * c + y;
        }
        else
        {
            quad->bl.vertices.x = x1 + x;
            quad->bl.vertices.y = y1 + y;
            quad->br.vertices.x = x2 + x;
            quad->br.vertices.y = y1 + y;
            quad->tr.vertices.x = x2 + x;
            quad->tr.vertices.y = y2 + y;
            quad->tl.vertices.x = x1 + x;
            quad->tl.vertices.y = y2 + y;
        }
    }

    // Colours in a pass of their own: the same for the four corners.
    for (int i = 0; i < count; ++i)
    {
        V3F_C4B_T2F_Quad* quad;
        if (batched)
        {
            const unsigned int index = d.atlasIndex[i];
            if (index >= block)
                continue;
            quad = startQuad + index;
        }
        else
        {
            quad = startQuad + i;
        }
        const float a = d.colorA[i];
        const float m = _opacityModifyRGB ? a : 1.0f;
        const Color4B colour(toByte(d.colorR[i] * m), toByte(d.colorG[i] * m), toByte(d.colorB[i] * m), toByte(a));
        quad->bl.colors = colour;
        quad->br.colors = colour;
        quad->tl.colors = colour;
        quad->tr.colors = colour;
    }
}

void ParticleSystemQuad::postStep()
{
    if (!_buffersVBO[0] || !_quads)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(_totalParticles)),
                    _quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_particleCount <= 0 || !_quads)
        return;
    Director::getInstance()->setDirtyDraw();
    _quadCommand.init(_globalZOrder, _texture, getGLProgramState(), _blendFunc, _quads, _particleCount, transform,
                      flags);
    renderer->addCommand(&_quadCommand);
}

// --- capacity and batch ------------------------------------------------------

void ParticleSystemQuad::setTotalParticles(int totalParticles)
{
    totalParticles = std::max(totalParticles, 0);
    if (totalParticles > _allocatedParticles)
    {
        TS_RETURN_VOID_IF(totalParticles > MAX_TOTAL_PARTICLES,
                          "Particle system: not enough memory (%d particles asked, at most %d)", totalParticles,
                          MAX_TOTAL_PARTICLES);
        // The new store is built aside: a failure leaves the system as it was.
        ParticleData grown;
        if (!grown.init(totalParticles))
        {
            log("Particle system: not enough memory");
            return;
        }
        if (_batchNode && !_batchNode->resizeChildBlock(this, totalParticles))
            return;
        _particleData.swap(grown);
        _particleCount = std::min(_particleCount, totalParticles);

        if (!_batchNode)
        {
            const auto slots = static_cast<size_t>(totalParticles);
            auto* quads = static_cast<V3F_C4B_T2F_Quad*>(ccRealloc(_quads, kQuadBytes * slots));
            if (quads)
                _quads = quads;
            auto* indices = quads ? static_cast<GLushort*>(ccRealloc(_indices, kQuadIndexBytes * slots)) : nullptr;
            if (indices)
                _indices = indices;
            if (!quads || !indices)
            {
                // The arrays keep serving the old cap.
                log("Particle system: out of memory");
                _totalParticles = std::min(_totalParticles, _allocatedParticles);
                return;
            }
            std::memset(static_cast<void*>(_quads), 0, kQuadBytes * slots);
            std::memset(_indices, 0, kQuadIndexBytes * slots);
        }

        _allocatedParticles = totalParticles;
        _totalParticles = totalParticles;
        if (_batchNode)
        {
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

    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode)
{
    if (_batchNode == batchNode)
        return;
    ParticleBatchNode* oldBatch = _batchNode;
    ParticleSystem::setBatchNode(batchNode);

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
        if (atlas && _quads && _atlasIndex >= 0 && _atlasIndex < atlas->getCapacity())
        {
            const ssize_t room = atlas->getCapacity() - _atlasIndex;
            const ssize_t copied = std::min<ssize_t>(_totalParticles, room);
            std::memcpy(static_cast<void*>(atlas->getQuads() + _atlasIndex), _quads,
                        kQuadBytes * static_cast<size_t>(copied));
        }
        ccFree(_quads);
        ccFree(_indices);
        _quads = nullptr;
        _indices = nullptr;
        releaseBuffers();
    }
}

} // namespace tessera
