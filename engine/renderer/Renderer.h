#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <stack>
#include <sys/types.h>
#include <vector>

#include "core/BlendFunc.h"
#include "core/Color.h"
#include "core/VertexTypes.h"
#include "platform/GLHeaders.h"

namespace tessera {

class Camera;
class EventCustom;
class GLProgramState;
class GroupCommandManager;
class Mat4;
class MeshCommand;
class RenderCommand;
class Size;
class TrianglesCommand;

// Set by Renderer::initGLView: vertex array objects and buffer mapping are
// both available, so merged draws map the vertex buffer.
extern bool supportsShareableVAO_MapBuffer;

// The commands of one render queue, split into five groups drawn in this
// order: negative global order (sorted), opaque 3D, transparent 3D (far
// first), zero global order, positive global order (sorted).
class RenderQueue
{
public:
    enum QUEUE_GROUP
    {
        GLOBALZ_NEG = 0,
        OPAQUE_3D = 1,
        TRANSPARENT_3D = 2,
        GLOBALZ_ZERO = 3,
        GLOBALZ_POS = 4,
        QUEUE_COUNT = 5,
    };

    RenderQueue();

    void push_back(RenderCommand* command);
    // The group a command goes to.
    static QUEUE_GROUP groupOf(const RenderCommand* command);
    // The staged triangles command that ends the group, when the last command
    // pushed there is one; later commands of its material may join its run.
    TrianglesCommand* getRunHead(QUEUE_GROUP group) const { return _runHeads[group]; }
    void setRunHead(QUEUE_GROUP group, TrianglesCommand* head) { _runHeads[group] = head; }
    ssize_t size() const;
    // Stable sorts of the transparent 3D, negative and positive groups; nothing
    // when no command arrived since the last clean.
    void sort();
    RenderCommand* operator[](ssize_t index) const;
    void clear();
    std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) { return _commands[group]; }
    ssize_t getSubQueueSize(QUEUE_GROUP group) const { return static_cast<ssize_t>(_commands[group].size()); }

    void saveRenderState();
    void restoreRenderState();

    bool isUsed() const { return _used; }
    void setUsed(bool used) { _used = used; }

protected:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    TrianglesCommand* _runHeads[QUEUE_COUNT] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    GLboolean _isDepthWrite = GL_FALSE;
    bool _used = true;
};

// Collects the commands nodes submit during a visit, sorts them into a fixed
// order and draws them, merging consecutive triangles of one material into a
// single draw over one shared vertex and index buffer. Owned by the director.
// Main (GL) thread only.
class Renderer
{
public:
    static constexpr int VBO_SIZE = 65536;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    static constexpr int BATCH_TRIAGCOMMAND_RESERVED_SIZE = 64;
    static constexpr int DEFAULT_RENDER_QUEUE = 0;

    Renderer();
    ~Renderer();

    // Creates the shared buffers; until then render draws nothing.
    void initGLView();

    // Into the queue on top of the group stack.
    void addCommand(RenderCommand* command);
    // A quad (vertices in the shared quad pattern) moved to world space by mv,
    // added straight to the run of triangles that a command of this material
    // would join anyway: the run ends the current queue's zero-order group,
    // nothing was staged after it, and it has room. False when there is no
    // such run; the caller then queues its command.
    bool appendQuadToRun(const V3F_C4B_T2F_Quad& quad, const Mat4& mv, GLuint textureID, GLuint alphaTextureID,
                         GLProgramState* glProgramState, BlendFunc blend);
    // The same for the quad in its compact form: the same vertices, to the bit.
    bool appendQuadToRun(const RectQuad& quad, const Mat4& mv, GLuint textureID, GLuint alphaTextureID,
                         GLProgramState* glProgramState, BlendFunc blend);
    void addCommand(RenderCommand* command, int renderQueueID);
    void pushGroup(int renderQueueID);
    void popGroup();
    // Appends an empty queue and returns its id.
    int createRenderQueue();

    // Dispatches "renderer_before_render", draws queue 0 (and the group
    // queues it names) and forgets everything queued.
    void render();
    void clean();
    // Clears colour and depth.
    void clear();

    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    const Color4F& getClearColor() const { return _clearColor; }

    size_t getDrawnBatches() const { return _drawnBatches; }
    void addDrawnBatches(size_t number) { _drawnBatches += number; }
    size_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnVertices(size_t number) { _drawnVertices += number; }
    void clearDrawStats()
    {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }

    // Depth test and depth writes of the three 2D groups.
    void setDepthTest(bool enable);

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
    bool isRendering() const { return _isRendering; }
    // How many times render() has run: a command queued at one count has been
    // drawn (and forgotten) once the count moves on.
    unsigned int getRenderCount() const { return _renderCount; }

    // False only when the default camera visits and the box of the given size
    // under the transform lies outside the visible rectangle.
    bool checkVisibility(const Mat4& transform, const Size& size);
    // The same under the camera the caller found visiting, for the transform's
    // matrix and the box's width and height: the usual case, a 2D node under
    // the default camera's flat view, is answered here without a call.
    bool checkVisibility(const Camera* visiting, const float* m, float width, float height)
    {
        if (_cull.valid && _cull.camera == visiting && _cull.isDefault && _cull.planar)
        {
            const CullBox box = cullBox(m, width, height);
            if (box.cz == 0.0f)
                return planarInside(box);
        }
        return checkVisibilityCall(visiting, m, width, height);
    }
    // Whether the camera is the running scene's default camera, the only one
    // whose visits are culled.
    bool isDefaultCullCamera(const Camera* camera)
    {
        if (!_cull.valid || _cull.camera != camera)
            prepareCulling(camera);
        return _cull.isDefault;
    }

    // Where appendQuadToRun writes a quad: one of the two, or neither.
    struct QuadSlot
    {
        V2F_C4B_T2F* flat = nullptr;
        V3F_C4B_T2F* staged = nullptr;
    };

protected:
    struct TriBatchToDraw
    {
        TrianglesCommand* cmd;
        int indicesToDraw;
        int offset;
    };

    // What culling needs of the visiting camera, worked out once per camera
    // pass: whether it is the default camera, the visible rectangle, and, for
    // a view that keeps the z = 0 plane flat, the affine map from that plane
    // to the window (so a 2D node needs no projection).
    struct CullState
    {
        const Camera* camera = nullptr;
        bool valid = false;
        bool isDefault = false;
        bool planar = false;
        float a[6] = {0, 0, 0, 0, 0, 0};
        float left = 0, bottom = 0, right = 0, top = 0;
    };
    void prepareCulling(const Camera* camera);
    // The rest of checkVisibility, out of line: culling prepared for the
    // visiting camera, and the projection of what the planar test leaves.
    bool checkVisibilityCall(const Camera* camera, const float* m, float width, float height);
    // The box of the given size under the transform, in the world: its
    // centre and its half extent. Both entries of checkVisibility test it,
    // so that they agree to the bit.
    struct CullBox
    {
        float cx, cy, cz, halfWidth, halfHeight;
    };
    static CullBox cullBox(const float* m, float width, float height)
    {
        const float hSizeX = width / 2;
        const float hSizeY = height / 2;
        return {hSizeX * m[0] + hSizeY * m[4] + m[12], hSizeX * m[1] + hSizeY * m[5] + m[13],
                hSizeX * m[2] + hSizeY * m[6] + m[14],
                maxOf(__builtin_fabsf(hSizeX * m[0] + hSizeY * m[4]), __builtin_fabsf(hSizeX * m[0] - hSizeY * m[4])),
                maxOf(__builtin_fabsf(hSizeX * m[1] + hSizeY * m[5]), __builtin_fabsf(hSizeX * m[1] - hSizeY * m[5]))};
    }
    // Whether the box's centre, at (x, y) in the window, lies in the visible rectangle grown by its half extent.
    bool insideAt(float x, float y, const CullBox& box) const
    {
        return x >= _cull.left - box.halfWidth && x <= _cull.right + box.halfWidth &&
               y >= _cull.bottom - box.halfHeight && y <= _cull.top + box.halfHeight;
    }
    // A box at z = 0 under a flat view: an affine map to the window, no projection.
    bool planarInside(const CullBox& box) const
    {
        return insideAt(_cull.a[0] * box.cx + _cull.a[1] * box.cy + _cull.a[2],
                        _cull.a[3] * box.cx + _cull.a[4] * box.cy + _cull.a[5], box);
    }
    // std::max's answer, NaN included, without its header.
    static float maxOf(float a, float b) { return a < b ? b : a; }

    void setupBuffer();
    void setupVBOAndVAO();
    void setupVBO();

    void visitRenderQueue(RenderQueue& queue);
    void processRenderCommand(RenderCommand* command);
    void flush();
    void flushTriangles();
    void drawBatchedTriangles();
    // A triangles command too large for the shared arrays, drawn alone in parts.
    void drawLargeTriangles(TrianglesCommand* cmd);
    void fillVerticesAndIndices(const TrianglesCommand* cmd, bool copyVerts);
    // Moves a small command's vertices to world space while the issuing
    // node's data are still in cache, into one array of the frame; false
    // when the command is drawn from its own arrays instead.
    bool stageVertices(TrianglesCommand* cmd);
    // Appends the command's indices, counted from the run head's first vertex.
    bool stageIndices(const TrianglesCommand* cmd, const TrianglesCommand* head);
    // Copies vertices [first, first + count) of the command into the array at
    // the filled count, moved to world space.
    void copyVertices(const TrianglesCommand* cmd, int first, int count);
    void uploadBuffers(const V3F_C4B_T2F* vertices);
    void uploadBuffers() { uploadBuffers(_verts); }
    void drawBatches(int batchCount, GLenum indexType = GL_UNSIGNED_SHORT);
    void unbindBuffers();
    bool growBatches();
    bool growStaged(int count);
    void updateTopQueue();
    // The most vertices one staged run may hold.
    int runVertexLimit() const { return _quadPathReady && _quadIndices32 ? MAX_QUAD_RUN_VERTICES : VBO_SIZE; }

    // Quad runs: their staged vertices go to a vertex buffer that is never
    // re-specified while it is large enough (one of three, in turn per frame,
    // so a frame never writes what the last one may still read), drawn over
    // a static buffer of quad indices, 32-bit where the GL has them.
    void setupQuadPath();
    // Room for four more vertices at the end of the run a quad of this
    // material may join (see appendQuadToRun), counted in the run; neither
    // when there is no such run. Flat quads (z = 0 at every corner) of a
    // streamed run go to the stream buffer with two coordinates. Inline for
    // the tail (below); the rest asks the run (askRunSlot).
    QuadSlot quadRunSlot(GLuint textureID, GLuint alphaTextureID, GLProgramState* glProgramState, BlendFunc blend,
                         bool flat);
    QuadSlot askRunSlot(GLuint textureID, GLuint alphaTextureID, GLProgramState* glProgramState, BlendFunc blend,
                        bool flat);
    // The streamed run askRunSlot last gave room in, while nothing else has
    // touched the queues or the stream buffer since: the next flat quad of
    // the same material joins it without asking the run again (head null: none).
    struct QuadTail
    {
        TrianglesCommand* head = nullptr;
        GLuint textureID = 0;
        GLuint alphaTextureID = 0;
        GLProgramState* glProgramState = nullptr;
        BlendFunc blend = {0, 0};
        // The stream position after its last quad, and how far the run may reach.
        size_t end = 0;
        size_t limit = 0;
    };
    bool ensureQuadIndices(int quads);
    // Uploads the queued quad runs' vertices, one after another, and points
    // the attributes at them; false when no room could be had.
    bool uploadQuadRuns();
    static constexpr int STREAM_BUFFERS = 3;
    static constexpr int MAX_QUAD_RUN_VERTICES = 1 << 20;

    // Flat quad runs of the zero-order groups are written straight into the
    // current stream buffer (two coordinates a vertex), mapped from the first such quad of a frame until
    // render() starts, so drawing them copies nothing. Maps the buffer (sized
    // for the last frame's quads) when it is not yet; false when it cannot be
    // had this frame, and quads then go to the staging array as before.
    bool openStream();
    // After a mapping failed: clears its GL errors, writes no more quads into
    // a mapped buffer, and says so once.
    void mapFailed();
    // Unmaps the stream buffer; nothing more is written to it until the
    // frame's render has ended.
    void closeStream();
    // Room for this many more vertices at the end of the stream buffer.
    bool streamHasRoom(int count) const { return _streamMap && _streamUsed + size_t(count) <= _streamMapCapacity; }
    // The quad just staged for the command lies at z = 0.
    bool isFlatStaged(const TrianglesCommand* cmd) const;
    // Moves the quad just staged for the command to the end of the stream buffer.
    void moveToStream(TrianglesCommand* cmd);
    // Draws the queued streamed runs where they are in the stream buffer.
    void drawStreamedRuns();

    Color4F _clearColor = Color4F::BLACK;
    // On a vector: every queued command reads its top.
    std::stack<int, std::vector<int>> _commandGroupStack;
    // A deque: queues created while a queue is being drawn leave it in place.
    std::deque<RenderQueue> _renderGroups;
    // The queue the top of the group stack names; null when it names none.
    RenderQueue* _topQueue = nullptr;

    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<TrianglesCommand*> _queuedTriangleCommands;

    // Room for the merged vertices, left unconstructed: zeroing 1.5 MB that every
    // draw overwrites first would only make start-up touch every page of it.
    template <typename T, size_t N> struct Uninitialized
    {
        alignas(T) unsigned char bytes[sizeof(T) * N];
        operator T*() { return reinterpret_cast<T*>(bytes); }
        operator const T*() const { return reinterpret_cast<const T*>(bytes); }
    };
    Uninitialized<V3F_C4B_T2F, VBO_SIZE> _verts;
    // World-space vertices of the frame's small triangles commands, in the
    // order they were queued; emptied with the queues.
    V3F_C4B_T2F* _staged = nullptr;
    int _stagedCount = 0;
    int _stagedCapacity = 0;
    GLushort* _stagedIndices = nullptr;
    int _stagedIndexCount = 0;
    int _stagedIndexCapacity = 0;
    // The queued triangles commands were staged one after another, up to this end.
    bool _queuedStagedRun = false;
    int _queuedStagedEnd = 0;
    GLushort _indices[INDEX_VBO_SIZE];

    GLuint _buffersVAO = 0;
    GLuint _buffersVBO[2] = {0, 0};

    bool _quadPathReady = false;
    bool _quadIndices32 = false;
    GLuint _quadVAO = 0;
    GLuint _quadIndexBuffer = 0;
    int _quadIndexQuads = 0;
    GLuint _streamBuffers[STREAM_BUFFERS] = {0, 0, 0};
    size_t _streamCapacity[STREAM_BUFFERS] = {0, 0, 0};
    int _streamIndex = 0;
    // Vertices of the current stream buffer written this frame.
    size_t _streamUsed = 0;
    // Every queued triangles command is a staged quad run.
    bool _queuedAllQuads = false;
    // Every queued triangles command is a streamed run.
    bool _queuedStreamed = false;

    QuadTail _quadTail;
    // The stream buffer while it is mapped, and how many vertices it holds.
    V2F_C4B_T2F* _streamMap = nullptr;
    size_t _streamMapCapacity = 0;
    // No mapping again until the frame's render has ended.
    bool _streamClosed = false;
    // The stream buffer of this frame holds streamed runs: staged quad runs
    // are uploaded to the spill buffer instead, which may be re-specified
    // without losing runs not yet drawn.
    bool _streamOpened = false;
    // A staged upload went through a mapping: the GL's mapping works.
    bool _streamProven = false;
    // Mapping failed once: quads are staged from then on.
    bool _streamUnavailable = false;
    // The mapped stream buffer lost this frame's runs.
    bool _streamLost = false;
    // Quad vertices of the last frame, streamed or uploaded.
    size_t _streamDemand = 0;
    GLuint _spillBuffer = 0;
    size_t _spillCapacity = 0;
    size_t _spillUsed = 0;

    TriBatchToDraw* _triBatchesToDraw = nullptr;
    int _triBatchesToDrawCapacity = 0;

    int _filledVertex = 0;
    int _filledIndex = 0;

    bool _glViewAssigned = false;
    bool _useVAOAndMapBuffer = false;
    bool _mapFailureLogged = false;

    size_t _drawnBatches = 0;
    size_t _drawnVertices = 0;
    bool _isRendering = false;
    unsigned int _renderCount = 0;
    bool _isDepthTestFor2D = false;

    GroupCommandManager* _groupCommandManager = nullptr;
    EventCustom* _beforeRenderEvent = nullptr;
    CullState _cull;
};

} // namespace tessera
