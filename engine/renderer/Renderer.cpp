/*
 * Turns the frame's render commands into GL draws. addCommand sorts each command into a queue
 * group; triangle commands are moved to world space in a shared staging array as they are added,
 * and consecutive commands of one material and order are merged into runs there. Flat quads can
 * instead be written straight into a mapped stream buffer, either by addCommand or by
 * appendQuadToRun through the cached quad tail. render() then unmaps the stream, sorts every
 * queue, and visits queue 0, which reaches the others through group commands. Along the way it
 * batches triangles by material, uploads them and draws them. Finally it clears the queues and
 * staging state and moves on to the next stream buffer, so commands must be added again each
 * frame.
 */
#include "renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "renderer/CustomCommand.h"
#include "renderer/BatchCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadBuffers.h"
#include "renderer/RenderState.h"
#include "renderer/TrianglesCommand.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace tessera {

// Set by initGLView to the same value as _useVAOAndMapBuffer: true only when a shared vertex array
// was created and the configuration reports buffer mapping.
bool supportsShareableVAO_MapBuffer = false;

namespace {

// Starting number of TriBatchToDraw records, and the smallest capacity growBatches ever asks for,
// even when the current capacity is zero.
constexpr int INITIAL_BATCH_CAPACITY = 500;
// Commands of more vertices are copied at render time; the staging array of
// a frame stops growing at this many vertices (24 MB).
constexpr int MAX_STAGED_COMMAND_VERTICES = 1024;
// Caps on the staging arrays. When growStaged or stageIndices would pass them, staging fails and
// the command is drawn from its own vertex and index arrays instead.
constexpr int MAX_STAGED_VERTICES = 1 << 20;
constexpr int MAX_STAGED_INDICES = 1 << 21;
// The stream buffer holds at least this many vertices, at most the second.
constexpr size_t MIN_STREAM_VERTICES = 16384;
constexpr size_t MAX_STREAM_VERTICES = 1 << 20;

// Null outside RenderState::initialize and finalize, so every mirrored setter below checks it
// before recording a value.
RenderState::StateBlock* defaultState() { return RenderState::StateBlock::_defaultState; }

void setCapability(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

// Each mirrored setter changes the GL state and writes the same value into the default state
// block. A state block bind compares against that block, so a GL change made without the mirror
// could make a later bind skip a change it needs.
void setDepthTestMirrored(bool enabled)
{
    setCapability(GL_DEPTH_TEST, enabled);
    if (auto* state = defaultState())
        state->setDepthTest(enabled);
}

void setDepthWriteMirrored(bool enabled)
{
    glDepthMask(enabled ? GL_TRUE : GL_FALSE);
    if (auto* state = defaultState())
        state->setDepthWrite(enabled);
}

void setBlendMirrored(bool enabled)
{
    setCapability(GL_BLEND, enabled);
    if (auto* state = defaultState())
        state->setBlend(enabled);
}

void setCullFaceMirrored(bool enabled)
{
    setCapability(GL_CULL_FACE, enabled);
    if (auto* state = defaultState())
        state->setCullFace(enabled);
}

// Used for the negative and positive global-order groups. The stable sort keeps the add order
// among commands of equal order.
bool byGlobalOrder(const RenderCommand* a, const RenderCommand* b) { return a->getGlobalOrder() < b->getGlobalOrder(); }

// Transparent 3D commands are drawn with the largest depth first, so nearer surfaces blend over
// farther ones.
bool farFirst(const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); }

// A single quad in the shared pattern 0, 1, 2, 3, 2, 1.
bool isQuad(const TrianglesCommand* cmd)
{
    // The vertex and index counts are checked before memcmp reads twelve bytes. Callers pass only
    // staged commands, and stageVertices has already refused null indices for those.
    static const unsigned short kQuad[6] = {0, 1, 2, 3, 2, 1};
    return cmd->getVertexCount() == 4 && cmd->getIndexCount() == 6 &&
           std::memcmp(cmd->getIndices(), kQuad, sizeof(kQuad)) == 0;
}

} // namespace

// --- RenderQueue ------------------------------------------------------------------------

RenderQueue::RenderQueue() = default;

// The group is picked by global order first. For example, -2 gives GLOBALZ_NEG and 3 gives
// GLOBALZ_POS. At 0, a transparent 3D command gives TRANSPARENT_3D and an opaque one OPAQUE_3D. A
// 2D command at 0, or a NaN order (every comparison with NaN is false), gives GLOBALZ_ZERO.
RenderQueue::QUEUE_GROUP RenderQueue::groupOf(const RenderCommand* command)
{
    const float z = command->getGlobalOrder();
    if (z < 0)
        return GLOBALZ_NEG;
    if (z > 0)
        return GLOBALZ_POS;
    if (command->is3D() && z == 0)
        return command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D;
    // Zero, and an order that is not a number.
    return GLOBALZ_ZERO;
}

// Any push clears the group's run head, so the next triangle command cannot join a run across this
// command. For triangles, addCommand sets the head again after pushing when the new command may
// start a run.
void RenderQueue::push_back(RenderCommand* command)
{
    const QUEUE_GROUP group = groupOf(command);
    _commands[group].push_back(command);
    _runHeads[group] = nullptr;
    _used = true;
}

// Counts the commands across all groups.
ssize_t RenderQueue::size() const
{
    size_t result = 0;
    for (const auto& commands : _commands)
        result += commands.size();
    return static_cast<ssize_t>(result);
}

// Only queues that had a push since the last clean are sorted. OPAQUE_3D and GLOBALZ_ZERO are not
// sorted and keep their add order.
void RenderQueue::sort()
{
    if (!_used)
        return;
    std::stable_sort(_commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(), farFirst);
    std::stable_sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), byGlobalOrder);
    std::stable_sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), byGlobalOrder);
}

// Indexes across the groups in enum order. For group sizes 2, 0, 3, index 3 skips 2 and then 0 and
// returns element 1 of the third group. An index past the total gives null.
RenderCommand* RenderQueue::operator[](ssize_t index) const
{
    for (const auto& commands : _commands)
    {
        if (index < static_cast<ssize_t>(commands.size()))
            return commands[static_cast<size_t>(index)];
        index -= static_cast<ssize_t>(commands.size());
    }
    return nullptr;
}

// Leaves _used alone; Renderer::clean resets it before calling this.
void RenderQueue::clear()
{
    for (auto& commands : _commands)
        commands.clear();
    for (auto& head : _runHeads)
        head = nullptr;
}

// Records depth test, cull face and depth write before visitRenderQueue applies its per-group
// settings. A nested queue visited through a group command saves and restores its own copy.
void RenderQueue::saveRenderState()
{
    _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) != GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_isDepthWrite);
}

// Goes through the mirrored setters, so the default state block matches GL again after the queue's
// groups changed it.
void RenderQueue::restoreRenderState()
{
    setCullFaceMirrored(_isCullEnabled);
    setDepthTestMirrored(_isDepthEnabled);
    setDepthWriteMirrored(_isDepthWrite != GL_FALSE);
}

// --- Renderer: set-up ----------------------------------------------------------------------

Renderer::Renderer()
{
    // The group stack starts with the default queue, and that queue is created at once so the top
    // queue is never empty before the first pushGroup.
    _groupCommandManager = new GroupCommandManager(this);
    _commandGroupStack.push(DEFAULT_RENDER_QUEUE);
    _renderGroups.emplace_back();
    updateTopQueue();
    _queuedTriangleCommands.reserve(BATCH_TRIAGCOMMAND_RESERVED_SIZE);

    // If malloc fails, the capacity stays 0 and drawBatchedTriangles retries through growBatches
    // before it draws.
    _triBatchesToDraw = static_cast<TriBatchToDraw*>(std::malloc(sizeof(TriBatchToDraw) * INITIAL_BATCH_CAPACITY));
    _triBatchesToDrawCapacity = _triBatchesToDraw ? INITIAL_BATCH_CAPACITY : 0;

    // Dispatched at the start of every render(), carrying this renderer as user data.
    _beforeRenderEvent = new EventCustom("renderer_before_render");
    _beforeRenderEvent->setUserData(this);
}

Renderer::~Renderer()
{
    _renderGroups.clear();
    // Unmaps the stream buffer while it still exists; the stream buffers are deleted further down.
    closeStream();
    _groupCommandManager->release();
    if (_buffersVBO[0] || _buffersVBO[1])
        glDeleteBuffers(2, _buffersVBO);
    std::free(_triBatchesToDraw);
    std::free(_staged);
    std::free(_stagedIndices);
    if (_quadIndexBuffer)
        glDeleteBuffers(1, &_quadIndexBuffer);
    if (_streamBuffers[0])
        glDeleteBuffers(STREAM_BUFFERS, _streamBuffers);
    if (_spillBuffer)
        glDeleteBuffers(1, &_spillBuffer);
    if (_quadVAO && glDeleteVertexArraysOES)
        glDeleteVertexArraysOES(1, &_quadVAO);
    if (_buffersVAO && glDeleteVertexArraysOES)
        glDeleteVertexArraysOES(1, &_buffersVAO);
    // Resets the vertex array binding held by GL::bindVAO, so it does not go on naming an array
    // deleted just above.
    if (_quadVAO || _buffersVAO)
        GL::bindVAO(0);
    _beforeRenderEvent->release();
}

void Renderer::initGLView()
{
    // Must run first: both the map-buffer choice and setupQuadPath test whether _buffersVAO was
    // created.
    setupBuffer();
    _useVAOAndMapBuffer = _buffersVAO != 0 && Configuration::getInstance()->supportsMapBuffer();
    supportsShareableVAO_MapBuffer = _useVAOAndMapBuffer;
    setupQuadPath();
    _glViewAssigned = true;
}

void Renderer::setupQuadPath()
{
    // The quad index buffer uses 32-bit indices when the extension is present, so a quad run can
    // reach more vertices than 16-bit indices address.
    _quadIndices32 = Configuration::getInstance()->checkForGLExtension("GL_OES_element_index_uint");
    glGenBuffers(1, &_quadIndexBuffer);
    glGenBuffers(STREAM_BUFFERS, _streamBuffers);
    glGenBuffers(1, &_spillBuffer);
    // The quad vertex array exists only when shared vertex arrays do. It records attributes 0 to 2
    // and the quad index buffer. The array is unbound before the element binding is cleared, so
    // the array keeps that binding.
    if (_buffersVAO)
    {
        glGenVertexArraysOES(1, &_quadVAO);
        GL::bindVAO(_quadVAO);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
        GL::bindVAO(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // The quad path is used only when every buffer it needs was generated; a zero id means
    // generation failed.
    _quadPathReady = _quadIndexBuffer != 0 && _streamBuffers[0] != 0 && (!_buffersVAO || _quadVAO);
}

// Grows the static quad indices on demand and needs the quad index buffer already bound as the
// element array. For example, a first request of 100 quads builds max(100, 0, 4096) = 4096 quads
// (24576 indices). A later request of 5000 builds max(5000, 8192, 4096) = 8192, within the limit
// below.
bool Renderer::ensureQuadIndices(int quads)
{
    if (quads <= _quadIndexQuads)
        return true;
    // The most quads the index type and arrays can address. Asking for more returns false, and
    // callers log and skip those draws.
    const int most = _quadIndices32 ? MAX_QUAD_RUN_VERTICES / 4 : VBO_SIZE / 4;
    if (quads > most)
        return false;
    const int capacity = std::min(most, std::max({quads, _quadIndexQuads * 2, 4096}));
    const size_t count = static_cast<size_t>(capacity) * 6;
    if (_quadIndices32)
    {
        std::vector<GLuint> indices(count);
        // Quad q uses vertices 4q to 4q+3 in the same 0, 1, 2, 3, 2, 1 order that isQuad matches.
        for (size_t q = 0, i = 0; i < count; ++q, i += 6)
        {
            const auto first = static_cast<GLuint>(q * 4);
            const GLuint quad[6] = {first, first + 1, first + 2, first + 3, first + 2, first + 1};
            std::memcpy(&indices[i], quad, sizeof(quad));
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(GLuint)), indices.data(),
                     GL_STATIC_DRAW);
    }
    else
    {
        std::vector<GLushort> indices(count);
        fillQuadIndices(indices.data(), capacity);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(GLushort)), indices.data(),
                     GL_STATIC_DRAW);
    }
    _quadIndexQuads = capacity;
    return true;
}

void Renderer::setupBuffer()
{
    // The vertex array path needs both the configuration's support and a loaded
    // glGenVertexArraysOES.
    if (Configuration::getInstance()->supportsShareableVAO() && glGenVertexArraysOES)
        setupVBOAndVAO();
    else
        setupVBO();
}

void Renderer::setupVBOAndVAO()
{
    glGenVertexArraysOES(1, &_buffersVAO);
    GL::bindVAO(_buffersVAO);

    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // The attribute pointers are recorded in the vertex array against _buffersVBO[0], so
    // uploadBuffers does not set them again on this path.
    setV3F_C4B_T2FAttribPointers();

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    // The element buffer is sized for the whole _indices array here; each upload re-specifies it
    // with only the filled part.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);

    // The array is unbound before the element and vertex bindings are cleared, so it keeps its own
    // element binding.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Without vertex arrays, uploadBuffers enables the attributes and sets their pointers on every
// upload.
void Renderer::setupVBO() { glGenBuffers(2, _buffersVBO); }

// --- Renderer: queues ------------------------------------------------------------------------

void Renderer::addCommand(RenderCommand* command) { addCommand(command, _commandGroupStack.top()); }

void Renderer::addCommand(RenderCommand* command, int renderQueueID)
{
    if (!command)
        return;
    // Any added command drops the quad tail. Its fast path assumes the run it extends is still the
    // last thing written, and a new command may be queued after that run.
    _quadTail.head = nullptr;
    TS_RETURN_VOID_IF(renderQueueID < 0 || renderQueueID >= static_cast<int>(_renderGroups.size()),
                      "tessera: Renderer: no render queue %d", renderQueueID);
    RenderQueue& queue = _renderGroups[static_cast<size_t>(renderQueueID)];
    // Only triangle commands are staged and merged; every other type is queued as it is.
    if (command->getType() != RenderCommand::Type::TRIANGLES)
    {
        queue.push_back(command);
        return;
    }

    auto* cmd = static_cast<TrianglesCommand*>(command);
    // Staging comes first for every triangle command. A command that cannot be staged keeps a
    // staged offset of -1 and is drawn later from its own arrays.
    const bool staged = stageVertices(cmd);
    // Runs: consecutive staged commands of one material and order are merged
    // here, so that drawing them reads none of the commands again. Quads
    // stage no indices: they are drawn over the static quad indices.
    const bool joinable = staged && !cmd->is3D() && !cmd->isSkipBatching();
    // The quad path is taken only for a staged single quad, and only once the quad index and
    // stream buffers exist.
    const bool quad = staged && _quadPathReady && isQuad(cmd);
    const RenderQueue::QUEUE_GROUP group = RenderQueue::groupOf(cmd);
    if (joinable)
    {
        TrianglesCommand* head = queue.getRunHead(group);
        // A command joins only its group's current head, and only with the same material id and
        // the same global order. Otherwise it starts its own entry below.
        if (head && head->getMaterialID() == cmd->getMaterialID() && head->getGlobalOrder() == cmd->getGlobalOrder())
        {
            // runEnd is where the next vertices must start to extend the run: a stream position
            // for a streamed run, a staging position otherwise.
            const int runEnd = head->getStagedOffset() + head->getQueuedVertexCount();
            if (head->isStreamedRun())
            {
                // A streamed run holds two-coordinate vertices, so the quad must be flat. It must
                // also land exactly at the stream's write position, with room for it in both the
                // run and the buffer.
                if (quad && runEnd == static_cast<int>(_streamUsed) &&
                    head->getQueuedVertexCount() + 4 <= runVertexLimit() && streamHasRoom(4) && isFlatStaged(cmd))
                {
                    // The quad is moved out of the staging array into the stream, so a streamed
                    // run never has vertices in both places.
                    moveToStream(cmd);
                    head->extendStagedRun(4, 6);
                    return;
                }
            }
            else if (runEnd != cmd->getStagedOffset())
            {
                // The staged vertices do not follow the run's.
            }
            else if (head->isStagedQuadRun())
            {
                // A staged quad run stores no indices; extending it just adds 4 vertices and 6
                // indices to the head's counts.
                if (quad && head->getQueuedVertexCount() + 4 <= runVertexLimit())
                {
                    head->extendStagedRun(4, 6);
                    return;
                }
            }
            else if (head->getQueuedVertexCount() + cmd->getVertexCount() <= VBO_SIZE &&
                     head->getQueuedIndexCount() + cmd->getIndexCount() <= INDEX_VBO_SIZE && stageIndices(cmd, head))
            {
                // stageIndices has appended this command's indices, rebased to the head's first
                // vertex, so the run's indices stay contiguous in the staged index array.
                head->extendStagedRun(cmd->getVertexCount(), cmd->getIndexCount());
                return;
            }
        }
    }
    // A new run of the zero-order group goes to the stream buffer when it has room.
    const bool streamed = quad && joinable && group == RenderQueue::GLOBALZ_ZERO && isFlatStaged(cmd) &&
                          (_streamMap || openStream()) && streamHasRoom(4);
    // A new streamed run needs a zero-order, joinable, flat quad and a mapped stream with room.
    // openStream is tried at most once a frame.
    if (streamed)
        moveToStream(cmd);
    // Taken before this command stages its own indices; it becomes the run's start in the staged
    // index array.
    const int indexOffset = _stagedIndexCount;
    // When its own indices cannot be staged (too many, or an index past its vertices), its
    // vertices are unstaged again. This is valid because it was the last thing staged. For
    // example, a command staged at offset 100 puts _stagedCount back to 100.
    if (staged && !quad && !stageIndices(cmd, cmd))
    {
        // Drawn from its own arrays.
        _stagedCount = cmd->getStagedOffset();
        cmd->setStagedOffset(-1);
    }
    queue.push_back(command);
    // Only commands still staged record run data. Only joinable ones become the group's head;
    // pushing has just cleared the previous head.
    if (cmd->getStagedOffset() >= 0)
    {
        cmd->setStagedRun(indexOffset, cmd->getVertexCount(), cmd->getIndexCount(), quad, streamed);
        if (joinable)
            queue.setRunHead(group, cmd);
    }
}

namespace {

// GCC vector types: arithmetic on them works lane by lane, and a comparison gives -1 in each lane
// where it holds and 0 elsewhere.
typedef float Float4 __attribute__((vector_size(16)));
typedef int Int4 __attribute__((vector_size(16)));

// The four corners of a quad in world space, side by side.
struct WorldQuad
{
    // Lane i of each vector is corner i of the quad.
    Float4 x, y, z;
};

// The same sums as stageVertices, term by term, so the results are the same to the bit.
inline WorldQuad toWorld(const float* m, Float4 x, Float4 y, Float4 z)
{
    // Applies the column-major model-view with the multiply-adds in the order stageVertices uses.
    // This gives appended and staged quads the same positions, and it matters for isFlat, which
    // compares z to exactly zero.
    return WorldQuad{m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                     m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// The stream buffer is written ahead of the caches: ask for the lines a few quads on.
inline void prefetchStreamAhead(const V2F_C4B_T2F* slot)
{
    const char* ahead = reinterpret_cast<const char*>(slot) + 512;
    __builtin_prefetch(ahead, 1);
    __builtin_prefetch(ahead + 64, 1);
}

// Every corner at z = 0 exactly (NaN is not): two coordinates say all.
inline bool isFlat(Float4 z)
{
    // The comparison gives -1 in each lane equal to zero, and -0.0 counts as zero. The AND is
    // nonzero only if all four lanes are -1; a NaN lane gives 0.
    const Int4 zero = z == Float4{0.0f, 0.0f, 0.0f, 0.0f};
    return (zero[0] & zero[1] & zero[2] & zero[3]) != 0;
}

inline void writePositions(V3F_C4B_T2F* __restrict dst, const WorldQuad& w)
{
    for (int i = 0; i < 4; ++i)
    {
        dst[i].vertices.x = w.x[i];
        dst[i].vertices.y = w.y[i];
        dst[i].vertices.z = w.z[i];
    }
}

// The two-coordinate form drops z, so callers use it only for quads that isFlat has accepted.
inline void writePositions(V2F_C4B_T2F* __restrict dst, const WorldQuad& w)
{
    for (int i = 0; i < 4; ++i)
    {
        dst[i].vertices.x = w.x[i];
        dst[i].vertices.y = w.y[i];
    }
}

// Colours and texture coordinates of the quad's corners.
template <typename Vertex> inline void writeAttributes(Vertex* __restrict dst, const V3F_C4B_T2F* src)
{
    for (int i = 0; i < 4; ++i)
    {
        dst[i].colors = src[i].colors;
        dst[i].texCoords = src[i].texCoords;
    }
}

// Corners top-left, bottom-left, top-right, bottom-right, as RectQuad::expand gives them.
template <typename Vertex> inline void writeAttributes(Vertex* __restrict dst, const RectQuad& quad)
{
    // Corner 0 takes the top-left coordinate and corner 3 the bottom-right one. turned swaps the
    // mixed corners. For example, with (0,0) and (1,1): unturned, corner 1 is (0,1) and corner 2
    // is (1,0); turned, corner 1 is (1,0) and corner 2 is (0,1).
    const Tex2F& a = quad.topLeft;
    const Tex2F& b = quad.bottomRight;
    dst[0].texCoords = a;
    dst[1].texCoords = quad.turned ? Tex2F(b.u, a.v) : Tex2F(a.u, b.v);
    dst[2].texCoords = quad.turned ? Tex2F(a.u, b.v) : Tex2F(b.u, a.v);
    dst[3].texCoords = b;
    for (int i = 0; i < 4; ++i)
        dst[i].colors = quad.color;
}

// A slot has a stream pointer, a staging pointer, or neither. Neither means no run can take the
// quad, and false tells the caller nothing was written.
template <typename Source> inline bool writeQuad(const Renderer::QuadSlot& slot, const WorldQuad& w, const Source& src)
{
    if (slot.flat)
    {
        writePositions(slot.flat, w);
        writeAttributes(slot.flat, src);
        return true;
    }
    if (slot.staged)
    {
        writePositions(slot.staged, w);
        writeAttributes(slot.staged, src);
        return true;
    }
    return false;
}

} // namespace

// Needs cmd to be the last staged command, with four flat vertices, and needs a mapped stream with
// room for four more. Afterwards the command's staged offset is a stream vertex index, which
// streamed runs are read by.
void Renderer::moveToStream(TrianglesCommand* cmd)
{
    // The quad was staged last: it leaves the staging array again.
    const int from = cmd->getStagedOffset();
    const V3F_C4B_T2F* src = _staged + from;
    V2F_C4B_T2F* dst = _streamMap + _streamUsed;
    for (int i = 0; i < 4; ++i)
        dst[i].vertices = Vec2(src[i].vertices.x, src[i].vertices.y);
    writeAttributes(dst, src);
    _stagedCount = from;
    cmd->setStagedOffset(static_cast<int>(_streamUsed));
    _streamUsed += 4;
}

// Fast path for a quad that continues the run askRunSlot last extended. The quad must match that
// call's texture, program state and blend, and nothing may have drawn or written to the stream
// since.
__attribute__((always_inline)) inline Renderer::QuadSlot Renderer::quadRunSlot(GLuint textureID, GLuint alphaTextureID,
                                                                               GLProgramState* glProgramState,
                                                                               BlendFunc blend, bool flat)
{
    // The tail holds what askRunSlot found for the last quad, and anything
    // that could change that (a command, a group, the stream) drops it.
    QuadTail& tail = _quadTail;
    // tail.end == _streamUsed shows nothing else wrote the stream since. tail.limit is the smaller
    // of the mapped capacity and the run's vertex limit, so the run never outgrows either.
    if (flat && tail.head && tail.end == _streamUsed && tail.end + 4 <= tail.limit && tail.textureID == textureID &&
        tail.alphaTextureID == alphaTextureID && tail.glProgramState == glProgramState && tail.blend == blend)
    {
        V2F_C4B_T2F* slot = _streamMap + _streamUsed;
        _streamUsed += 4;
        tail.end = _streamUsed;
        tail.head->extendStagedRun(4, 6);
        prefetchStreamAhead(slot);
        // The slot points into the stream, so writeQuad writes the two-coordinate form.
        return {slot, nullptr};
    }
    return askRunSlot(textureID, alphaTextureID, glProgramState, blend, flat);
}

Renderer::QuadSlot Renderer::askRunSlot(GLuint textureID, GLuint alphaTextureID, GLProgramState* glProgramState,
                                        BlendFunc blend, bool flat)
{
    // Null when the group stack's top names no existing queue.
    if (!_topQueue)
        return {};
    // Only zero-order runs accept appended quads; that is the group whose new runs may stream.
    TrianglesCommand* head = _topQueue->getRunHead(RenderQueue::GLOBALZ_ZERO);
    // What addCommand would check before joining the run, in the same terms.
    if (!head || !head->isStagedQuadRun() || head->getTextureID() != textureID ||
        head->getAlphaTextureID() != alphaTextureID || head->getGLProgramState() != glProgramState ||
        head->getBlendType() != blend || head->getGlobalOrder() != 0.0f ||
        head->getQueuedVertexCount() + 4 > runVertexLimit())
        return {};
    // As in addCommand, the quad must start exactly where the run's vertices end.
    const int runEnd = head->getStagedOffset() + head->getQueuedVertexCount();
    QuadSlot slot;
    if (head->isStreamedRun())
    {
        // A streamed run can take only flat quads at the stream's end, and only while the mapped
        // buffer has room.
        if (!flat || runEnd != static_cast<int>(_streamUsed) || !streamHasRoom(4))
            return {};
        slot.flat = _streamMap + _streamUsed;
        _streamUsed += 4;
        prefetchStreamAhead(slot.flat);
        // The run may reach its first stream vertex plus the run limit. This call caches the match
        // in the tail, so the next matching quad takes the fast path.
        const size_t runLimit = static_cast<size_t>(head->getStagedOffset()) + static_cast<size_t>(runVertexLimit());
        _quadTail = {head,
                     textureID,
                     alphaTextureID,
                     glProgramState,
                     blend,
                     _streamUsed,
                     std::min(_streamMapCapacity, runLimit)};
    }
    else
    {
        // A staged run must end at the end of the staging array; the array grows if needed, and a
        // failed growth refuses the quad.
        if (runEnd != _stagedCount || (_stagedCount + 4 > _stagedCapacity && !growStaged(4)))
            return {};
        slot.staged = _staged + _stagedCount;
        _stagedCount += 4;
    }
    head->extendStagedRun(4, 6);
    return slot;
}

// Reads the quad's four corners as a contiguous array starting at tl.
bool Renderer::appendQuadToRun(const V3F_C4B_T2F_Quad& quad, const Mat4& mv, GLuint textureID, GLuint alphaTextureID,
                               GLProgramState* glProgramState, BlendFunc blend)
{
    const V3F_C4B_T2F* src = &quad.tl;
    const Float4 x = {src[0].vertices.x, src[1].vertices.x, src[2].vertices.x, src[3].vertices.x};
    const Float4 y = {src[0].vertices.y, src[1].vertices.y, src[2].vertices.y, src[3].vertices.y};
    const Float4 z = {src[0].vertices.z, src[1].vertices.z, src[2].vertices.z, src[3].vertices.z};
    const WorldQuad w = toWorld(mv.m, x, y, z);
    return writeQuad(quadRunSlot(textureID, alphaTextureID, glProgramState, blend, isFlat(w.z)), w, src);
}

bool Renderer::appendQuadToRun(const RectQuad& quad, const Mat4& mv, GLuint textureID, GLuint alphaTextureID,
                               GLProgramState* glProgramState, BlendFunc blend)
{
    // Corners in the order top-left, bottom-left, top-right, bottom-right, which writeAttributes
    // assumes for the texture coordinates.
    const Float4 x = {quad.left, quad.left, quad.right, quad.right};
    const Float4 y = {quad.top, quad.bottom, quad.top, quad.bottom};
    // A zero local z can still give a nonzero world z through mv, which then sends the quad to a
    // staged run instead of the stream.
    const Float4 z = {0.0f, 0.0f, 0.0f, 0.0f};
    const WorldQuad w = toWorld(mv.m, x, y, z);
    return writeQuad(quadRunSlot(textureID, alphaTextureID, glProgramState, blend, isFlat(w.z)), w, quad);
}

bool Renderer::isFlatStaged(const TrianglesCommand* cmd) const
{
    // Reads four staged vertices, so it is used only on commands already matched as quads.
    const V3F_C4B_T2F* v = _staged + cmd->getStagedOffset();
    return isFlat(Float4{v[0].vertices.z, v[1].vertices.z, v[2].vertices.z, v[3].vertices.z});
}

// Grows the staging array to the largest of the need, double the capacity, and 4096. For example,
// from empty, a request of 4 gives 4096 vertices. If realloc fails, the old array and its contents
// stay in place.
bool Renderer::growStaged(int count)
{
    if (_stagedCount + count > MAX_STAGED_VERTICES)
        return false;
    const int capacity = std::min(MAX_STAGED_VERTICES, std::max({_stagedCount + count, _stagedCapacity * 2, 4096}));
    auto* grown = static_cast<V3F_C4B_T2F*>(std::realloc(_staged, sizeof(V3F_C4B_T2F) * size_t(capacity)));
    if (!grown)
        return false;
    _staged = grown;
    _stagedCapacity = capacity;
    return true;
}

bool Renderer::stageVertices(TrianglesCommand* cmd)
{
    // Cleared first, so every early return leaves the command unstaged.
    cmd->setStagedOffset(-1);
    const int count = cmd->getVertexCount();
    const V3F_C4B_T2F* src = cmd->getVertices();
    // Commands with no data, more than the per-command cap, or ones needing generated quad indices
    // are not staged; the large-command path in processRenderCommand draws those.
    if (count <= 0 || count > MAX_STAGED_COMMAND_VERTICES || !src || !cmd->getIndices() || cmd->needsQuadIndices() ||
        cmd->getIndexCount() <= 0 || cmd->getIndexCount() > 6 * MAX_STAGED_COMMAND_VERTICES)
        return false;
    if (_stagedCount + count > _stagedCapacity && !growStaged(count))
        return false;
    V3F_C4B_T2F* __restrict dst = _staged + _stagedCount;
    const float* m = cmd->getModelView().m;
    // Held in registers: written vertices could otherwise alias the matrix.
    const float m0 = m[0], m1 = m[1], m2 = m[2], m4 = m[4], m5 = m[5], m6 = m[6];
    const float m8 = m[8], m9 = m[9], m10 = m[10], m12 = m[12], m13 = m[13], m14 = m[14];
    for (int i = 0; i < count; ++i)
    {
        const float x = src[i].vertices.x;
        const float y = src[i].vertices.y;
        const float z = src[i].vertices.z;
        dst[i].vertices.x = m0 * x + m4 * y + m8 * z + m12;
        dst[i].vertices.y = m1 * x + m5 * y + m9 * z + m13;
        dst[i].vertices.z = m2 * x + m6 * y + m10 * z + m14;
        dst[i].colors = src[i].colors;
        dst[i].texCoords = src[i].texCoords;
    }
    // The command's vertices sit at this offset in world space; every later staging step finds
    // them there.
    cmd->setStagedOffset(_stagedCount);
    _stagedCount += count;
    return true;
}

// Appends cmd's indices rebased to head's first staged vertex. For example, with the head at 100,
// cmd at 108 and index 2, the staged index is 10. When head is cmd, the base is 0.
bool Renderer::stageIndices(const TrianglesCommand* cmd, const TrianglesCommand* head)
{
    const int count = cmd->getIndexCount();
    if (_stagedIndexCount + count > _stagedIndexCapacity)
    {
        if (_stagedIndexCount + count > MAX_STAGED_INDICES)
            return false;
        // Same growth rule as the vertex array, with an 8192 floor.
        const int capacity =
            std::min(MAX_STAGED_INDICES, std::max({_stagedIndexCount + count, _stagedIndexCapacity * 2, 8192}));
        auto* grown = static_cast<GLushort*>(std::realloc(_stagedIndices, sizeof(GLushort) * size_t(capacity)));
        if (!grown)
            return false;
        _stagedIndices = grown;
        _stagedIndexCapacity = capacity;
    }
    const unsigned short* src = cmd->getIndices();
    const int vertexCount = cmd->getVertexCount();
    const int base = cmd->getStagedOffset() - head->getStagedOffset();
    GLushort* __restrict dst = _stagedIndices + _stagedIndexCount;
    for (int i = 0; i < count; ++i)
    {
        // An index past the command's vertices would draw another node's.
        const int index = src[i];
        // On a failed index the count is not advanced, so the partly written indices are
        // overwritten by the next staging.
        if (index >= vertexCount)
            return false;
        // The result is stored in 16 bits, which is why addCommand caps a run's counts at VBO_SIZE
        // and INDEX_VBO_SIZE before calling this.
        dst[i] = static_cast<GLushort>(index + base);
    }
    _stagedIndexCount += count;
    return true;
}

void Renderer::pushGroup(int renderQueueID)
{
    _commandGroupStack.push(renderQueueID);
    updateTopQueue();
}

void Renderer::popGroup()
{
    // The default queue stays at the bottom.
    if (_commandGroupStack.size() > 1)
        _commandGroupStack.pop();
    updateTopQueue();
}

void Renderer::updateTopQueue()
{
    // A different top queue can have a different run head, so the cached tail is dropped.
    _quadTail.head = nullptr;
    const int queueID = _commandGroupStack.top();
    // _topQueue is null for a stale or invalid id, and askRunSlot then refuses every quad.
    _topQueue = queueID >= 0 && queueID < static_cast<int>(_renderGroups.size())
                    ? &_renderGroups[static_cast<size_t>(queueID)]
                    : nullptr;
}

int Renderer::createRenderQueue()
{
    // Elements of a deque stay where they are: the top queue's address holds.
    _renderGroups.emplace_back();
    // Only an invalid top id can leave _topQueue null; a new queue may make that id valid.
    if (!_topQueue)
        updateTopQueue();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render()
{
    // Listeners run before the stream is unmapped, so they can still add commands.
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(_beforeRenderEvent);

    _isRendering = true;
    // Nothing is drawn from a mapped buffer.
    closeStream();
    // Nothing is drawn before initGLView has made the buffers, but the queues are still cleared.
    if (_glViewAssigned)
    {
        for (auto& queue : _renderGroups)
            queue.sort();
        // Only queue 0 is visited directly; other queues are drawn where group commands in it name
        // them.
        visitRenderQueue(_renderGroups[0]);
    }
    clean();
    // The next frame takes another stream buffer than this one, sized for the
    // last render that drew quads (a frame may render more than once).
    if (_streamUsed + _spillUsed > 0)
        _streamDemand = _streamUsed + _spillUsed;
    // Using another buffer next frame avoids writing into a buffer whose draws may still be
    // pending.
    _streamIndex = (_streamIndex + 1) % STREAM_BUFFERS;
    _streamUsed = 0;
    _spillUsed = 0;
    _streamOpened = false;
    _streamClosed = false;
    _streamLost = false;
    _isRendering = false;
    ++_renderCount;
}

void Renderer::clean()
{
    for (auto& queue : _renderGroups)
    {
        if (!queue.isUsed())
            continue;
        queue.setUsed(false);
        queue.clear();
    }
    _queuedTriangleCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _lastBatchedMeshCommand = nullptr;
    _queuedAllQuads = false;
    _cull.valid = false;
    // Staging restarts at zero, so offsets stored in last frame's commands no longer point at
    // their vertices; stageVertices sets them again.
    _stagedCount = 0;
    _stagedIndexCount = 0;
    _quadTail.head = nullptr;
}

void Renderer::clear()
{
    // The depth mask must be on for glClear to clear depth; it is then turned off and mirrored.
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    if (auto* state = defaultState())
        state->setDepthWrite(false);
}

void Renderer::setDepthTest(bool enable)
{
    if (enable)
    {
        // Enabling also sets the clear depth to 1 and the compare to LEQUAL, which the default
        // block records.
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        if (auto* state = defaultState())
        {
            state->setDepthTest(true);
            state->setDepthFunction(RenderState::DepthFunction::LEQUAL);
        }
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
        if (auto* state = defaultState())
            state->setDepthTest(false);
    }
    // Read by visitRenderQueue for the 2D groups' depth test and depth write.
    _isDepthTestFor2D = enable;
}

void Renderer::visitRenderQueue(RenderQueue& queue)
{
    queue.saveRenderState();

    for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group)
    {
        auto& commands = queue.getSubQueue(static_cast<RenderQueue::QUEUE_GROUP>(group));
        if (commands.empty())
            continue;
        // Opaque 3D draws with depth writes and no blending. Transparent 3D tests depth but does
        // not write it. The 2D groups follow setDepthTest and never cull.
        switch (group)
        {
        case RenderQueue::OPAQUE_3D:
            setDepthTestMirrored(true);
            setDepthWriteMirrored(true);
            setBlendMirrored(false);
            setCullFaceMirrored(true);
            break;
        case RenderQueue::TRANSPARENT_3D:
            setDepthTestMirrored(true);
            setDepthWriteMirrored(false);
            setBlendMirrored(true);
            setCullFaceMirrored(true);
            break;
        default:
            setDepthTestMirrored(_isDepthTestFor2D);
            setDepthWriteMirrored(_isDepthTestFor2D);
            setBlendMirrored(true);
            setCullFaceMirrored(false);
            break;
        }
        // Indexed: a custom command may add to this very list while it runs.
        // The commands live in their nodes, scattered: load them ahead.
        for (size_t i = 0; i < commands.size(); ++i)
        {
            if (i + 8 < commands.size())
                __builtin_prefetch(commands[i + 8]);
            processRenderCommand(commands[i]);
        }
        // Flushing after each group keeps triangles from being batched across the state change of
        // the next group.
        flush();
    }

    queue.restoreRenderState();
}

void Renderer::processRenderCommand(RenderCommand* command)
{
    switch (command->getType())
    {
    case RenderCommand::Type::TRIANGLES:
    {
        // Any pending mesh batch is ended before triangles are queued.
        if (_lastBatchedMeshCommand)
        {
            _lastBatchedMeshCommand->postBatchDraw();
            _lastBatchedMeshCommand = nullptr;
        }
        auto* cmd = static_cast<TrianglesCommand*>(command);
        const int vertexCount = cmd->getQueuedVertexCount();
        const int indexCount = cmd->getQueuedIndexCount();
        // An unstaged command without valid counts or data is dropped.
        if (cmd->getStagedOffset() < 0 && (vertexCount < 0 || indexCount < 0 || !cmd->getVertices() ||
                                           (!cmd->getIndices() && !cmd->needsQuadIndices())))
            break;
        const bool quadRun = cmd->isStagedQuadRun();
        // Commands that need generated quad indices, or are too big for the arrays, are drawn
        // alone after the queued triangles, keeping draw order.
        if (!quadRun && (cmd->needsQuadIndices() || vertexCount > VBO_SIZE || indexCount > INDEX_VBO_SIZE))
        {
            drawBatchedTriangles();
            drawLargeTriangles(cmd);
            break;
        }
        // Streamed runs are drawn where they are, apart from the rest.
        const bool streamed = cmd->isStreamedRun();
        // Streamed runs live in the stream buffer, not the staging array, so a change of kind
        // draws what is queued first.
        if (!_queuedTriangleCommands.empty() && streamed != _queuedStreamed)
            drawBatchedTriangles();
        _queuedStreamed = streamed;
        // Quad runs alone are drawn from their own buffer: only a mixed
        // queue shares the arrays' room.
        const bool allQuads = quadRun && (_queuedTriangleCommands.empty() || _queuedAllQuads);
        const int vertexRoom = allQuads ? runVertexLimit() : VBO_SIZE;
        if (_filledVertex + vertexCount > vertexRoom || (!allQuads && _filledIndex + indexCount > INDEX_VBO_SIZE))
            drawBatchedTriangles();
        _queuedAllQuads = quadRun && (_queuedTriangleCommands.empty() || _queuedAllQuads);
        // Whether the queued commands' staged vertices follow each other.
        const int staged = cmd->getStagedOffset();
        // Tracks whether the queued commands' staged vertices follow one another. For example,
        // offsets 0 (4 vertices) then 4 stay contiguous; a next offset of 20 clears it for the
        // rest of the batch.
        if (_queuedTriangleCommands.empty())
            _queuedStagedRun = staged >= 0;
        else if (staged != _queuedStagedEnd)
            _queuedStagedRun = false;
        _queuedStagedEnd = staged + vertexCount;
        _queuedTriangleCommands.push_back(cmd);
        _filledVertex += vertexCount;
        _filledIndex += indexCount;
        break;
    }
    case RenderCommand::Type::MESH:
    {
        flushTriangles();
        auto* cmd = static_cast<MeshCommand*>(command);
        // Mesh commands of the same material share one pre/post batch pair; a skip-batching mesh
        // is always executed on its own.
        if (!cmd->isSkipBatching() && _lastBatchedMeshCommand &&
            _lastBatchedMeshCommand->getMaterialID() == cmd->getMaterialID())
        {
            cmd->batchDraw();
            break;
        }
        if (_lastBatchedMeshCommand)
        {
            _lastBatchedMeshCommand->postBatchDraw();
            _lastBatchedMeshCommand = nullptr;
        }
        if (cmd->isSkipBatching())
        {
            cmd->execute();
        }
        else
        {
            cmd->preBatchDraw();
            cmd->batchDraw();
            _lastBatchedMeshCommand = cmd;
        }
        break;
    }
    case RenderCommand::Type::GROUP:
    {
        // Everything queued is drawn before the nested queue, which applies and restores its own
        // state.
        flush();
        const int queueID = static_cast<GroupCommand*>(command)->getRenderQueueID();
        if (queueID >= 0 && queueID < static_cast<int>(_renderGroups.size()))
            visitRenderQueue(_renderGroups[static_cast<size_t>(queueID)]);
        break;
    }
    case RenderCommand::Type::CUSTOM:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::PRIMITIVE:
        flush();
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    default:
        log("Unknown commands %d in renderQueue", static_cast<int>(command->getType()));
        break;
    }
}

void Renderer::flush()
{
    flushTriangles();
    if (_lastBatchedMeshCommand)
    {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::flushTriangles() { drawBatchedTriangles(); }

// --- Renderer: merged triangles ----------------------------------------------------------------

void Renderer::copyVertices(const TrianglesCommand* cmd, int first, int count)
{
    // Uses the staged world-space vertices when the range lies inside the command's staged
    // vertices and staging still holds them. Otherwise it transforms the command's own vertices.
    V3F_C4B_T2F* dst = _verts + _filledVertex;
    const int staged = cmd->getStagedOffset();
    if (staged >= 0 && first + count <= cmd->getQueuedVertexCount() && staged + first + count <= _stagedCount)
    {
        std::memcpy(dst, _staged + staged + first, sizeof(V3F_C4B_T2F) * static_cast<size_t>(count));
        return;
    }
    const V3F_C4B_T2F* src = cmd->getVertices() + first;
    const float* m = cmd->getModelView().m;
    for (int i = 0; i < count; ++i)
    {
        const Vec3& p = src[i].vertices;
        dst[i].vertices.x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        dst[i].vertices.y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        dst[i].vertices.z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        dst[i].colors = src[i].colors;
        dst[i].texCoords = src[i].texCoords;
    }
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* cmd, bool copyVerts)
{
    const int vertexCount = cmd->getQueuedVertexCount();
    const int indexCount = cmd->getQueuedIndexCount();
    if (copyVerts)
        copyVertices(cmd, 0, vertexCount);

    GLushort* dst = _indices + _filledIndex;
    // A quad run stores no indices, so the pattern is written here and shifted by the vertices
    // already filled. For example, with 8 vertices before it, its first index is 8.
    if (cmd->isStagedQuadRun())
    {
        fillQuadIndices(dst, indexCount / 6);
        const auto base = static_cast<GLushort>(_filledVertex);
        for (int i = 0; i < indexCount; ++i)
            dst[i] = static_cast<GLushort>(dst[i] + base);
    }
    else
    {
        // Staged commands read their indices from the staged index array at the offset
        // setStagedRun recorded.
        const unsigned short* src =
            cmd->getStagedOffset() >= 0 ? _stagedIndices + cmd->getStagedIndexOffset() : cmd->getIndices();
        const auto base = static_cast<GLushort>(_filledVertex);
        for (int i = 0; i < indexCount; ++i)
            dst[i] = static_cast<GLushort>(src[i] + base);
    }

    _filledVertex += vertexCount;
    _filledIndex += indexCount;
}

bool Renderer::growBatches()
{
    // Grows by 1.4 times with a floor. For example, 500 becomes 700, and 0 becomes 500.
    const int capacity = std::max(static_cast<int>(_triBatchesToDrawCapacity * 1.4), INITIAL_BATCH_CAPACITY);
    auto* grown = static_cast<TriBatchToDraw*>(std::realloc(_triBatchesToDraw, sizeof(TriBatchToDraw) * capacity));
    if (!grown)
        return false;
    _triBatchesToDraw = grown;
    _triBatchesToDrawCapacity = capacity;
    return true;
}

void Renderer::drawBatchedTriangles()
{
    if (_queuedTriangleCommands.empty())
        return;
    if (_triBatchesToDrawCapacity < 1 && !growBatches())
    {
        log("tessera: Renderer: not enough memory to draw triangles");
        _queuedTriangleCommands.clear();
        _filledVertex = 0;
        _filledIndex = 0;
        return;
    }
    // Streamed runs are drawn from the stream buffer where they were written. If the unmap lost
    // the contents, they are dropped.
    if (_queuedStreamed)
    {
        if (!_streamLost)
            drawStreamedRuns();
        _queuedTriangleCommands.clear();
        _queuedAllQuads = false;
        _filledVertex = 0;
        _filledIndex = 0;
        return;
    }

    // Commands staged one after another need no copy: their world-space
    // vertices are uploaded straight from the staging array, in bulk.
    const V3F_C4B_T2F* source = _verts;
    // When every queued command is contiguous in staging, the vertices are uploaded straight from
    // there and nothing is copied into _verts.
    if (_queuedStagedRun && _queuedStagedEnd <= _stagedCount)
        source = _staged + _queuedTriangleCommands.front()->getStagedOffset();
    const bool copyVerts = source == _verts;
    // Quad runs alone: their vertices go up run by run, their indices are static.
    const bool quads = _queuedAllQuads && _quadPathReady;

    _filledVertex = 0;
    _filledIndex = 0;
    _triBatchesToDraw[0] = TriBatchToDraw{nullptr, 0, 0};
    int batchesTotal = 0;
    // -1: the next command opens a record of its own.
    int64_t prevMaterialID = -1;
    bool firstCommand = true;

    const size_t queued = _queuedTriangleCommands.size();
    for (size_t q = 0; q < queued; ++q)
    {
        TrianglesCommand* cmd = _queuedTriangleCommands[q];
        if (q + 8 < queued)
            __builtin_prefetch(_queuedTriangleCommands[q + 8]);
        const auto currentMaterialID = cmd->getMaterialID();
        const bool batchable = !cmd->isSkipBatching();

        // Quad batches only sum counts here; uploadQuadRuns copies their vertices and the indices
        // are the static ones.
        if (quads)
        {
            _filledVertex += cmd->getQueuedVertexCount();
            _filledIndex += cmd->getQueuedIndexCount();
        }
        else
            fillVerticesAndIndices(cmd, copyVerts);

        // Consecutive batchable commands of one material share a record. For example, materials A,
        // A, B give two records, A with the sum of both index counts and B after it. A
        // skip-batching command always gets a record of its own.
        if (batchable && (prevMaterialID == static_cast<int64_t>(currentMaterialID) || firstCommand))
        {
            _triBatchesToDraw[batchesTotal].indicesToDraw += cmd->getQueuedIndexCount();
            _triBatchesToDraw[batchesTotal].cmd = cmd;
        }
        else
        {
            if (!firstCommand)
            {
                ++batchesTotal;
                // Each record's index offset is where the previous record's indices end.
                _triBatchesToDraw[batchesTotal].offset =
                    _triBatchesToDraw[batchesTotal - 1].offset + _triBatchesToDraw[batchesTotal - 1].indicesToDraw;
            }
            _triBatchesToDraw[batchesTotal].cmd = cmd;
            _triBatchesToDraw[batchesTotal].indicesToDraw = cmd->getQueuedIndexCount();
        }
        // -1 after a skip-batching command forces the next one into a new record.
        prevMaterialID = batchable ? static_cast<int64_t>(currentMaterialID) : -1;

        // The next command may open a record: make room for it now.
        if (batchesTotal + 1 >= _triBatchesToDrawCapacity && !growBatches())
        {
            if (quads)
            {
                // The quads' vertices go up together: the later records are dropped.
                log("tessera: Renderer: not enough memory for batches, dropping the rest");
                firstCommand = false;
                break;
            }
            log("tessera: Renderer: not enough memory for batches, drawing early");
            // Draws what is filled so far and starts over. With the bulk source, the pointer moves
            // past the vertices just uploaded.
            uploadBuffers(source);
            drawBatches(batchesTotal + 1);
            unbindBuffers();
            if (!copyVerts)
                source += _filledVertex;
            _filledVertex = 0;
            _filledIndex = 0;
            batchesTotal = 0;
            _triBatchesToDraw[0] = TriBatchToDraw{nullptr, 0, 0};
            prevMaterialID = -1;
            firstCommand = true;
            continue;
        }
        firstCommand = false;
    }

    if (!firstCommand && quads)
    {
        // The 32-bit index type is used when the quad indices were built that way.
        if (uploadQuadRuns())
            drawBatches(batchesTotal + 1, _quadIndices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT);
        else
            log("tessera: Renderer: no quad indices for %d vertices", _filledVertex);
        if (_quadVAO)
            GL::bindVAO(0);
        else
            unbindBuffers();
    }
    else if (!firstCommand)
    {
        uploadBuffers(source);
        drawBatches(batchesTotal + 1);
        unbindBuffers();
    }

    _queuedTriangleCommands.clear();
    _queuedAllQuads = false;
    _filledVertex = 0;
    _filledIndex = 0;
}

void Renderer::drawLargeTriangles(TrianglesCommand* cmd)
{
    auto drawFilled = [this, cmd]() {
        // One record covering all filled indices from offset 0.
        _triBatchesToDraw[0] = TriBatchToDraw{cmd, _filledIndex, 0};
        uploadBuffers();
        drawBatches(1);
        unbindBuffers();
        _filledVertex = 0;
        _filledIndex = 0;
    };
    if (_triBatchesToDrawCapacity < 1 && !growBatches())
        return;
    _filledVertex = 0;
    _filledIndex = 0;

    const int vertexCount = cmd->getVertexCount();
    if (cmd->needsQuadIndices())
    {
        // Consecutive quads: as many as the arrays hold per draw, indices
        // written here in the quad pattern.
        const int quadCount = vertexCount / 4;
        // The quads go in chunks of as many as the vertex array holds, each chunk copied, indexed
        // and drawn before the next.
        for (int first = 0; first < quadCount;)
        {
            const int count = std::min(quadCount - first, VBO_SIZE / 4);
            copyVertices(cmd, first * 4, count * 4);
            fillQuadIndices(_indices, count);
            _filledVertex = count * 4;
            _filledIndex = count * 6;
            drawFilled();
            first += count;
        }
        return;
    }

    // Any triangles: runs of whole triangles whose vertices span at most the
    // vertex array, each run's vertex span copied and its indices rebased.
    const unsigned short* src = cmd->getIndices();
    const int indexCount = cmd->getIndexCount();
    int next = 0;
    while (next < indexCount)
    {
        const int runStart = next;
        int low = VBO_SIZE;
        int high = -1;
        // Adds whole triangles while the index array has room and the vertex span the triangles
        // cover still fits in the vertex array.
        while (next + 3 <= indexCount && next - runStart + 3 <= INDEX_VBO_SIZE)
        {
            const int a = src[next];
            const int b = src[next + 1];
            const int c = src[next + 2];
            const int triangleLow = std::min({low, a, b, c});
            const int triangleHigh = std::max({high, a, b, c});
            if (triangleHigh >= vertexCount || triangleHigh - triangleLow + 1 > VBO_SIZE)
                break;
            low = triangleLow;
            high = triangleHigh;
            next += 3;
        }
        // A triangle that cannot start a run names a vertex past the command's vertices; it is
        // skipped.
        if (next == runStart)
        {
            // A triangle naming a vertex the command does not have.
            next += 3;
            continue;
        }
        // Copies only the span from the lowest to the highest vertex named. For example, triangles
        // 10,11,12 and 12,13,10 copy vertices 10 to 13 and become indices 0,1,2 and 2,3,0.
        copyVertices(cmd, low, high - low + 1);
        for (int i = runStart; i < next; ++i)
            _indices[i - runStart] = static_cast<GLushort>(src[i] - low);
        _filledVertex = high - low + 1;
        _filledIndex = next - runStart;
        drawFilled();
    }
}

void Renderer::uploadBuffers(const V3F_C4B_T2F* vertices)
{
    const auto vertexBytes = static_cast<GLsizeiptr>(sizeof(vertices[0]) * static_cast<size_t>(_filledVertex));
    if (_useVAOAndMapBuffer)
    {
        GL::bindVAO(_buffersVAO);
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        // The buffer is re-specified empty, then filled through a mapping. If mapping fails, the
        // data is uploaded directly.
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_STATIC_DRAW);
        if (!copyThroughMapping(GL_ARRAY_BUFFER, vertices, static_cast<size_t>(vertexBytes)))
        {
            mapFailed();
            glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_STATIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    else
    {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_DYNAMIC_DRAW);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setV3F_C4B_T2FAttribPointers();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sizeof(_indices[0]) * static_cast<size_t>(_filledIndex)), _indices,
                 GL_STATIC_DRAW);
}

bool Renderer::uploadQuadRuns()
{
    const size_t stride = sizeof(V3F_C4B_T2F);
    const auto count = static_cast<size_t>(_filledVertex);
    if (_quadVAO)
        GL::bindVAO(_quadVAO);
    else
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
    // The element array (through the quad vertex array or bound directly) must be bound before
    // ensureQuadIndices writes it.
    if (!ensureQuadIndices(_filledVertex / 4))
        return false;
    // Not the stream buffer when it holds streamed runs: growing it would lose those not drawn yet.
    glBindBuffer(GL_ARRAY_BUFFER, _streamOpened ? _spillBuffer : _streamBuffers[_streamIndex]);
    size_t& capacity = _streamOpened ? _spillCapacity : _streamCapacity[_streamIndex];
    size_t& used = _streamOpened ? _spillUsed : _streamUsed;
    // When the new vertices do not fit after those already written, the buffer is re-specified
    // larger and writing starts again at its start.
    if ((used + count) * stride > capacity)
    {
        // Re-specified only to grow; what this frame drew from it stays with those draws.
        const size_t grown = std::max({count * stride, capacity * 2, size_t(VBO_SIZE / 4) * stride});
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grown), nullptr, GL_DYNAMIC_DRAW);
        capacity = grown;
        used = 0;
    }
    const size_t base = used * stride;

    // The queued runs, joined where their staged vertices follow each other.
    auto eachRange = [this](auto&& copy) {
        size_t written = 0;
        const size_t queued = _queuedTriangleCommands.size();
        for (size_t q = 0; q < queued;)
        {
            const int first = _queuedTriangleCommands[q]->getStagedOffset();
            int end = first + _queuedTriangleCommands[q]->getQueuedVertexCount();
            for (++q; q < queued && _queuedTriangleCommands[q]->getStagedOffset() == end; ++q)
                end += _queuedTriangleCommands[q]->getQueuedVertexCount();
            const size_t bytes = static_cast<size_t>(end - first) * sizeof(V3F_C4B_T2F);
            copy(written, _staged + first, bytes);
            written += bytes;
        }
    };
    bool copied = false;
    if (_useVAOAndMapBuffer)
    {
        if (void* mapped = glMapBufferOES ? glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr)
        {
            char* dst = static_cast<char*>(mapped) + base;
            eachRange([dst](size_t at, const V3F_C4B_T2F* from, size_t bytes) { std::memcpy(dst + at, from, bytes); });
            copied = glUnmapBufferOES(GL_ARRAY_BUFFER) == GL_TRUE;
        }
        // Quads are written into a mapped buffer during the visit only once a
        // mapping has held here, and never after one failed.
        _streamProven = copied && !_streamUnavailable;
        if (!copied)
            mapFailed();
    }
    if (!copied)
        eachRange([base](size_t at, const V3F_C4B_T2F* from, size_t bytes) {
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(base + at), static_cast<GLsizeiptr>(bytes), from);
        });

    if (!_quadVAO)
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    // The attribute pointers start at this upload's byte offset, so the static quad indices, which
    // start at 0, address these vertices.
    setV3F_C4B_T2FAttribPointers(base);
    // The vertex array keeps the buffer; the binding itself is not left behind.
    if (_quadVAO)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    used += count;
    return true;
}

void Renderer::mapFailed()
{
    // Drains the GL errors left by the failed map.
    while (glGetError() != GL_NO_ERROR)
    {}
    // Once set, openStream never maps again and uploadQuadRuns no longer marks the stream proven.
    _streamUnavailable = true;
    if (!_mapFailureLogged)
    {
        _mapFailureLogged = true;
        log("tessera: Renderer: cannot map the vertex buffer, uploading instead");
    }
}

bool Renderer::openStream()
{
    if (_streamMap)
        return true;
    // One try a frame, and none while the frame is drawn.
    if (_streamClosed || !_streamProven || _streamUnavailable || !_quadVAO || !_spillBuffer)
        return false;
    _streamClosed = true;
    const size_t stride = sizeof(V2F_C4B_T2F);
    GLint previous = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(GL_ARRAY_BUFFER, _streamBuffers[_streamIndex]);
    size_t& capacity = _streamCapacity[_streamIndex];
    // Room for the last frame's quads and a quarter more; grown only, never re-specified otherwise.
    const size_t wanted =
        std::min(MAX_STREAM_VERTICES, std::max(MIN_STREAM_VERTICES, _streamDemand + _streamDemand / 4)) * stride;
    if (capacity < wanted)
    {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(wanted), nullptr, GL_DYNAMIC_DRAW);
        capacity = wanted;
    }
    void* mapped = glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    // Restores the caller's binding whether the map succeeded or not.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
    if (!mapped)
    {
        mapFailed();
        return false;
    }
    _streamMap = static_cast<V2F_C4B_T2F*>(mapped);
    _streamMapCapacity = capacity / stride;
    // Positions in the stream start over, and the tail is dropped since it may name old positions.
    _streamUsed = 0;
    _quadTail.head = nullptr;
    _streamOpened = true;
    _streamClosed = false;
    return true;
}

void Renderer::closeStream()
{
    // Set even when nothing is mapped, so no stream opens between here and the end of the render.
    _streamClosed = true;
    _quadTail.head = nullptr;
    if (!_streamMap)
        return;
    _streamMap = nullptr;
    GLint previous = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(GL_ARRAY_BUFFER, _streamBuffers[_streamIndex]);
    if (glUnmapBufferOES(GL_ARRAY_BUFFER) != GL_TRUE)
    {
        // The GL lost the contents (it may, on a display change): this
        // frame's streamed runs are not drawn, and later frames upload.
        _streamLost = true;
        mapFailed();
    }
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
}

// Draws each stretch of streamed runs that follow each other in the buffer. The attribute pointers
// point at the stretch's first vertex, and the static quad indices are offset from there.
void Renderer::drawStreamedRuns()
{
    const size_t stride = sizeof(V2F_C4B_T2F);
    const GLenum indexType = _quadIndices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const int limit = runVertexLimit();
    GL::bindVAO(_quadVAO);
    const size_t queued = _queuedTriangleCommands.size();
    for (size_t q = 0; q < queued;)
    {
        // Runs that follow each other in the buffer, drawn over one attribute base.
        const int base = _queuedTriangleCommands[q]->getStagedOffset();
        int end = base;
        int batches = 0;
        int64_t prevMaterialID = -1;
        for (; q < queued; ++q)
        {
            TrianglesCommand* cmd = _queuedTriangleCommands[q];
            const int count = cmd->getQueuedVertexCount();
            // A stretch ends at a gap in the stream or when it would pass the run limit.
            if (cmd->getStagedOffset() != end || end - base + count > limit)
                break;
            const bool batchable = !cmd->isSkipBatching();
            if (batches > 0 && batchable && prevMaterialID == static_cast<int64_t>(cmd->getMaterialID()))
            {
                _triBatchesToDraw[batches - 1].indicesToDraw += cmd->getQueuedIndexCount();
                _triBatchesToDraw[batches - 1].cmd = cmd;
            }
            else
            {
                if (batches >= _triBatchesToDrawCapacity && !growBatches())
                    break;
                // The index offset comes from the vertices before it in the stretch. For example,
                // a run starting 8 vertices in begins at index 12.
                _triBatchesToDraw[batches++] = TriBatchToDraw{cmd, cmd->getQueuedIndexCount(), (end - base) / 4 * 6};
            }
            prevMaterialID = batchable ? static_cast<int64_t>(cmd->getMaterialID()) : -1;
            end += count;
        }
        if (batches == 0)
        {
            log("tessera: Renderer: not enough memory for batches, dropping the rest");
            break;
        }
        if (!ensureQuadIndices((end - base) / 4))
        {
            log("tessera: Renderer: no quad indices for %d vertices", end - base);
            continue;
        }
        glBindBuffer(GL_ARRAY_BUFFER, _streamBuffers[_streamIndex]);
        // Two coordinates: the GL gives the position z = 0 and w = 1, as the staged vertices have.
        setV2F_C4B_T2FAttribPointers(static_cast<size_t>(base) * stride);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        drawBatches(batches, indexType);
    }
    GL::bindVAO(0);
}

// The offset counts indices and is turned into a byte offset in the bound element buffer.
void Renderer::drawBatches(int batchCount, GLenum indexType)
{
    const size_t indexSize = indexType == GL_UNSIGNED_INT ? sizeof(GLuint) : sizeof(GLushort);
    for (int i = 0; i < batchCount; ++i)
    {
        const TriBatchToDraw& batch = _triBatchesToDraw[i];
        if (batch.cmd)
            batch.cmd->useMaterial();
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indicesToDraw), indexType,
                       reinterpret_cast<GLvoid*>(indexSize * static_cast<size_t>(batch.offset)));
        _drawnBatches++;
        // Adds the index count, not a count of distinct vertices.
        _drawnVertices += static_cast<size_t>(batch.indicesToDraw);
    }
}

void Renderer::unbindBuffers()
{
    if (_useVAOAndMapBuffer)
    {
        GL::bindVAO(0);
    }
    else
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

// --- Renderer: culling ----------------------------------------------------------------------

void Renderer::prepareCulling(const Camera* camera)
{
    // Resets the cache for this camera. Only the running scene's default camera is culled; for any
    // other camera, checkVisibilityCall returns true.
    _cull = CullState();
    _cull.camera = camera;
    _cull.valid = true;
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    _cull.isDefault = camera && scene && scene->getDefaultCamera() == camera;
    if (!_cull.isDefault)
        return;

    const Vec2 origin = director->getVisibleOrigin();
    const Size visible = director->getVisibleSize();
    _cull.left = origin.x;
    _cull.bottom = origin.y;
    _cull.right = origin.x + visible.width;
    _cull.top = origin.y + visible.height;

    // On the plane z = 0 the clip w is constant when the view-projection's
    // w row ignores x and y; the window point is then affine in (x, y).
    const float* vp = camera->getViewProjectionMatrix().m;
    const float w = vp[15];
    // When the clip w ignores x and y, w is vp[15] on the plane. The window position is then (ndc
    // + 1) / 2 times the window size, so winX = (vp0·x + vp4·y + vp12) · 0.5·width / w +
    // 0.5·width, and likewise for y.
    if (vp[3] == 0.0f && vp[7] == 0.0f && w != 0.0f && std::isfinite(w))
    {
        const Size& win = director->getWinSize();
        const float sx = 0.5f * win.width / w;
        const float sy = 0.5f * win.height / w;
        _cull.a[0] = vp[0] * sx;
        _cull.a[1] = vp[4] * sx;
        _cull.a[2] = vp[12] * sx + 0.5f * win.width;
        _cull.a[3] = vp[1] * sy;
        _cull.a[4] = vp[5] * sy;
        _cull.a[5] = vp[13] * sy + 0.5f * win.height;
        _cull.planar = true;
    }
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    return checkVisibility(Camera::getVisitingCamera(), transform.m, size.width, size.height);
}

bool Renderer::checkVisibilityCall(const Camera* camera, const float* m, float width, float height)
{
    // The cached culling data is rebuilt when it was cleared by clean() or the camera changed.
    if (!_cull.valid || _cull.camera != camera)
        prepareCulling(camera);
    if (!_cull.isDefault)
        return true;
    const CullBox box = cullBox(m, width, height);
    // A box on the plane z = 0 uses the affine window mapping; otherwise the camera projects its
    // centre.
    if (_cull.planar && box.cz == 0.0f)
        return planarInside(box);
    const Vec2 p = camera->projectGL(Vec3(box.cx, box.cy, box.cz));
    return insideAt(p.x, p.y, box);
}

} // namespace tessera
