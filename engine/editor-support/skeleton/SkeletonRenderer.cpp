/*
 * A scene node that loads skeleton data from JSON or binary files, poses a skeleton instance and
 * draws its slots as batched triangle commands. Binary data is shared through s_dataCache, keyed
 * by path, so renderers of the same file share one data object. In threaded mode, draw replays the
 * commands that an earlier pool task recorded into a BatchThreadPool and then queues a new task;
 * otherwise it draws synchronously. Skeleton state is guarded by the recursive _stateMutex, and
 * the prepared pool by _preparedMutex. The world-vertex scratch buffer, the batch singletons and
 * the draw listeners are shared process-wide and are set up by the first initialize.
 */
#include "editor-support/skeleton/SkeletonRenderer.h"

#include <cfloat>
#include <cstring>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/QWThreadPool.h"
#include "core/Scheduler.h"
#include "core/VertexTypes.h"
#include "editor-support/skeleton/Atlas.h"
#include "editor-support/skeleton/AttachmentVertices.h"
#include "editor-support/skeleton/BatchThreadPool.h"
#include "editor-support/skeleton/EngineAttachmentLoader.h"
#include "editor-support/skeleton/SkeletonBatch.h"
#include "editor-support/skeleton/SkeletonBinary.h"
#include "editor-support/skeleton/SkeletonJson.h"
#include "editor-support/skeleton/SkeletonRuntime.h"
#include "editor-support/skeleton/SkeletonTwoColorBatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "scene/DrawNode.h"

using namespace tessera;

namespace skel {

// Only readBinary adds entries, so JSON data is never shared. An entry lasts until releaseData
// sees the data's refCount at 1.
std::unordered_map<std::string, spSkeletonData*> s_dataCache;

// Shared scratch for debug drawing and bounding boxes. It starts at 1000 floats and only ever
// grows.
float* SkeletonRenderer::_worldVertices = nullptr;
int SkeletonRenderer::_worldVerticesLength = 0;
// Set by the thread-disabled event and consumed by the next after-draw event.
bool SkeletonRenderer::_clearBatchThreadPool = false;

namespace {

// The ticket of a renderer whose task is running; frames that try to queue meanwhile stay negative.
constexpr int kTaskRunning = -999999;

// One colour channel as a byte: truncated, and clamped so that colours outside 0..1 do not wrap.
uint8_t channel(float value)
{
    // Written this way, NaN also becomes 0.
    if (!(value > 0))
        return 0;
    // Example: 300.7 gives 255, and 12.9 truncates to 12.
    if (value >= 255)
        return 255;
    return static_cast<uint8_t>(value);
}

// Drops one reference; the entry of cached data goes with its last user.
void releaseData(spSkeletonData* data)
{
    // The cache maps path to data, so the entry is found by value. It is erased before dispose, so
    // no entry is left pointing at the disposed data.
    if (data->refCount == 1)
        for (auto it = s_dataCache.begin(); it != s_dataCache.end(); ++it)
            if (it->second == data)
            {
                s_dataCache.erase(it);
                break;
            }
    spSkeletonData_dispose(data);
}

} // namespace

// ---- Creation and loading ---------------------------------------------------------------------

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonFile, const std::string& atlasFile,
                                                   float scale)
{
    auto* node = new SkeletonRenderer();
    // The node is not yet autoreleased, so on failure it is deleted directly.
    if (!node->init() || !node->initWithJsonFile(skeletonFile, atlasFile, scale))
    {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

SkeletonRenderer* SkeletonRenderer::create()
{
    auto* node = new SkeletonRenderer();
    if (!node->init())
    {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

SkeletonRenderer::SkeletonRenderer() = default;

SkeletonRenderer::SkeletonRenderer(const std::string& skeletonFile, const std::string& atlasFile, float scale)
{
    // Results are not checked; a failed load leaves _skeleton null, which draw, update and the
    // setters test for.
    init();
    initWithJsonFile(skeletonFile, atlasFile, scale);
}

SkeletonRenderer::~SkeletonRenderer()
{
    {
        // The clipper is disposed under the state lock, because a draw task uses it under that
        // lock.
        std::lock_guard<std::recursive_mutex> state(_stateMutex);
        SkeletonRenderer::releaseSkeleton();
        spSkeletonClipping_dispose(_clipper);
        _clipper = nullptr;
    }
    // Runs after the state lock is let go; it takes only _preparedMutex.
    dropPreparedPool();
}

void SkeletonRenderer::releaseSkeleton()
{
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    if (!_skeleton)
        return;
    // The skeleton reads its data while it goes, so it goes first.
    spSkeletonData* data = _skeleton->data;
    // A skeleton the node does not own is not disposed, but its data reference is still dropped.
    if (_ownsSkeleton)
        spSkeleton_dispose(_skeleton);
    _skeleton = nullptr;
    _ownsSkeleton = false;
    releaseData(data);
}

bool SkeletonRenderer::initWithJsonFile(const std::string& skeletonFile, spAtlas* atlas, float scale)
{
    EngineAttachmentLoader* loader = EngineAttachmentLoader_create(atlas);
    // The loader builds attachments from the atlas while the JSON reader parses.
    spSkeletonJson* json = loader ? spSkeletonJson_createWithLoader(&loader->super) : nullptr;
    if (!json)
    {
        if (loader)
            spAttachmentLoader_dispose(&loader->super);
        log("tessera: SkeletonRenderer: cannot load %s: %s", skeletonFile.c_str(), "out of memory");
        return false;
    }
    json->scale = scale;
    spSkeletonData* data = spSkeletonJson_readSkeletonDataFile(json, skeletonFile.c_str());
    if (!data)
    {
        log("tessera: SkeletonRenderer: cannot load %s: %s", skeletonFile.c_str(), json->error ? json->error : "");
        spSkeletonJson_dispose(json);
        // On failure the loader is freed here, but the atlas stays with the caller.
        spAttachmentLoader_dispose(&loader->super);
        return false;
    }
    spSkeletonJson_dispose(json);
    // From here the data keeps the loader. The JSON reader is not needed after the read.
    data->attachmentLoader = &loader->super;
    return initWithData(data);
}

bool SkeletonRenderer::initWithJsonFile(const std::string& skeletonFile, const std::string& atlasFile, float scale)
{
    spAtlas* atlas = spAtlas_createFromFile(atlasFile.c_str(), nullptr);
    if (!atlas)
    {
        log("tessera: SkeletonRenderer: cannot load atlas %s", atlasFile.c_str());
        return false;
    }
    if (!initWithJsonFile(skeletonFile, atlas, scale))
    {
        // Nothing took the atlas, so it is freed here.
        spAtlas_dispose(atlas);
        return false;
    }
    // The data owns the atlas from here on.
    _skeleton->data->atlas = atlas;
    return true;
}

namespace {

// Reads a binary file into new data that owns its loader, and the atlas when ownsAtlas.
spSkeletonData* readBinary(const std::string& skeletonFile, spAtlas* atlas, bool ownsAtlas, float scale)
{
    EngineAttachmentLoader* loader = EngineAttachmentLoader_create(atlas);
    spSkeletonBinary* binary = loader ? spSkeletonBinary_createWithLoader(&loader->super) : nullptr;
    if (!binary)
    {
        if (loader)
            spAttachmentLoader_dispose(&loader->super);
        log("tessera: SkeletonRenderer: cannot load %s: %s", skeletonFile.c_str(), "out of memory");
        return nullptr;
    }
    binary->scale = scale;
    spSkeletonData* data = spSkeletonBinary_readSkeletonDataFile(binary, skeletonFile.c_str());
    if (!data)
    {
        log("tessera: SkeletonRenderer: cannot load %s: %s", skeletonFile.c_str(), binary->error ? binary->error : "");
        spSkeletonBinary_dispose(binary);
        spAttachmentLoader_dispose(&loader->super);
        return nullptr;
    }
    spSkeletonBinary_dispose(binary);
    data->attachmentLoader = &loader->super;
    // A caller's atlas is left unset, so the data does not keep it.
    data->atlas = ownsAtlas ? atlas : nullptr;
    // The entry is cached even when the atlas belongs to the caller; later loads of this path
    // share the data whatever atlas or scale they pass.
    s_dataCache[skeletonFile] = data;
    return data;
}

} // namespace

bool SkeletonRenderer::initWithBinaryFile(const std::string& skeletonFile, spAtlas* atlas, float scale)
{
    auto cached = s_dataCache.find(skeletonFile);
    if (cached != s_dataCache.end())
    {
        // Shared: this call's atlas and scale are not used.
        spSkeletonData_addref(cached->second);
        // If initWithData fails it releases the data, which balances the addref just made.
        return initWithData(cached->second);
    }
    spSkeletonData* data = readBinary(skeletonFile, atlas, false, scale);
    return data && initWithData(data);
}

bool SkeletonRenderer::initWithBinaryFile(const std::string& skeletonFile, const std::string& atlasFile, float scale)
{
    auto cached = s_dataCache.find(skeletonFile);
    if (cached != s_dataCache.end())
    {
        spSkeletonData_addref(cached->second);
        return initWithData(cached->second);
    }
    // The atlas is read only on a cache miss.
    spAtlas* atlas = spAtlas_createFromFile(atlasFile.c_str(), nullptr);
    if (!atlas)
    {
        log("tessera: SkeletonRenderer: cannot load atlas %s", atlasFile.c_str());
        return false;
    }
    spSkeletonData* data = readBinary(skeletonFile, atlas, true, scale);
    if (!data)
    {
        // readBinary has already freed its loader, but the atlas is still this call's.
        spAtlas_dispose(atlas);
        return false;
    }
    return initWithData(data);
}

void SkeletonRenderer::registerDrawListeners()
{
    // The flag is function-static, so the listeners are registered once per process for all
    // renderers.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addCustomEventListener(Director::EVENT_AFTER_DRAW, [](EventCustom*) {
        // Frees the pools that draw kept alive with autoreleaseAfterDraw for this frame.
        BatchThreadPool::autoreleaseAll();
        // Everything the main pool handed out has been rendered.
        BatchThreadPool::resetMainFree();
        if (_clearBatchThreadPool)
        {
            // The switch is deferred to the main thread after the draw that sees the flag.
            Director::getInstance()->getScheduler()->performFunctionInMainThread(
                [] { BatchThreadPool::onSwitchDisableThread(); });
            _clearBatchThreadPool = false;
        }
    });
    dispatcher->addCustomEventListener(Director::EVENT_SKELETON_THREAD_DISABLED, [](EventCustom*) {
        // No task runs once drawing is synchronous again.
        QWThreadPool::getInstance()->waitAll();
        _clearBatchThreadPool = true;
    });
}

// The new skeleton is created before the old one is released, so a failure leaves the node as it
// was. On failure the caller's data reference is dropped.
bool SkeletonRenderer::initWithData(spSkeletonData* data)
{
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    spSkeleton* skeleton = spSkeleton_create(data);
    if (!skeleton)
    {
        log("tessera: SkeletonRenderer: cannot load %s: %s", "skeleton", "out of memory");
        releaseData(data);
        return false;
    }
    // A node loaded again lets its earlier skeleton (and what uses it) go first.
    releaseSkeleton();
    // Commands recorded from the old skeleton must not be replayed.
    dropPreparedPool();
    _ownsSkeleton = true;
    _skeleton = skeleton;
    initialize();
    return true;
}

void SkeletonRenderer::initialize()
{
    // The first initialize in the process also creates the batch singletons and the thread pool,
    // and registers the draw listeners.
    if (!_worldVertices)
    {
        _worldVertices = new float[1000];
        _worldVerticesLength = 1000;
        SkeletonBatch::getInstance();
        SkeletonTwoColorBatch::getInstance();
        BatchThreadPool::init();
        registerDrawListeners();
    }
    // Zero lets runThread queue again.
    _drawTicket.store(0);
    if (!_clipper)
        _clipper = spSkeletonClipping_create();
    // Premultiplied blending matches setOpacityModifyRGB(true) on the next line.
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setOpacityModifyRGB(true);
    setupGLProgramState(false);
    // Scripts may call this on a node that loaded nothing.
    if (!_skeleton)
        return;
    // Setting the setup pose and then the world transform gives positions to the bounding box and
    // to the first draw before any update.
    spSkeleton_setToSetupPose(_skeleton);
    spSkeleton_updateWorldTransform(_skeleton);
}

void SkeletonRenderer::setupGLProgramState(bool twoColorTint)
{
    Texture2D* texture = nullptr;
    // Takes the texture of the first region or mesh in draw order that has attachment vertices. It
    // stays null when there is none, or no skeleton.
    for (int i = 0; _skeleton && i < _skeleton->slotsCount && !texture; ++i)
    {
        spAttachment* attachment = _skeleton->drawOrder[i]->attachment;
        AttachmentVertices* vertices = nullptr;
        if (attachment && attachment->type == SP_ATTACHMENT_REGION)
            vertices = getAttachmentVertices(reinterpret_cast<spRegionAttachment*>(attachment));
        else if (attachment && attachment->type == SP_ATTACHMENT_MESH)
            vertices = getAttachmentVertices(reinterpret_cast<spMeshAttachment*>(attachment));
        if (vertices)
            texture = vertices->texture;
    }
    if (twoColorTint)
        setGLProgramState(SkeletonTwoColorBatch::getInstance()->getTwoColorTintProgramState(texture));
    else
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture));
}

void SkeletonRenderer::setTwoColorTint(bool enabled)
{
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    setupGLProgramState(enabled);
}

bool SkeletonRenderer::isTwoColorTint() const
{
    // Two-colour mode is not stored; it is read from the current program state, which is compared
    // with the two states the two-colour batch returns.
    const SkeletonTwoColorBatch* batch = SkeletonTwoColorBatch::getInstance();
    GLProgramState* state = getGLProgramState();
    return state &&
           (state == batch->getTwoColorTintProgramState(true) || state == batch->getTwoColorTintProgramState(false));
}

void SkeletonRenderer::destroyScratchBuffers()
{
    // The next initialize builds the buffer again, because it tests _worldVertices for null.
    delete[] _worldVertices;
    _worldVertices = nullptr;
    _worldVerticesLength = 0;
}

void SkeletonRenderer::ensureWorldVerticesCapacity(int length)
{
    // Old contents are discarded, not copied; callers fill the buffer after this call. Example: a
    // request for 1200 with 1000 held allocates 1200.
    if (_worldVerticesLength >= length)
        return;
    delete[] _worldVertices;
    _worldVertices = new float[length];
    _worldVerticesLength = length;
}

// ---- Per frame --------------------------------------------------------------------------------

void SkeletonRenderer::update(float deltaTime)
{
    Node::update(deltaTime);
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    // Only an owned skeleton is advanced. Example: a deltaTime of 0.016 with _timeScale 0.5
    // advances it by 0.008.
    if (_ownsSkeleton && _skeleton)
        spSkeleton_update(_skeleton, deltaTime * _timeScale);
}

void SkeletonRenderer::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    Node::visit(renderer, parentTransform, parentFlags);
    // Records the director's frame count at the last visit.
    _lastVisitFrame = _director->getTotalFrames();
}

bool SkeletonRenderer::isThreadEnabled() const
{
    // Any debug flag forces synchronous drawing, so drawDebug runs on the calling thread.
    if (_debugSlots || _debugBones || _debugMeshes)
        return false;
    return _director->isSkeletonThreadDrawEnabled();
}

void SkeletonRenderer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_skeleton)
        return;
    // In synchronous mode a leftover prepared pool is dropped, so nothing stale is replayed later.
    if (!isThreadEnabled())
    {
        dropPreparedPool();
        drawInThreadSafe(renderer, transform, flags);
        return;
    }
    {
        std::lock_guard<std::mutex> prepared(_preparedMutex);
        // In threaded mode this frame shows what an earlier task prepared, one frame or more
        // behind the current pose.
        if (_preparedPool)
        {
            // Kept until this frame has been rendered, even when a newer task replaces it.
            _preparedPool->retain();
            BatchThreadPool::autoreleaseAfterDraw(_preparedPool);
            for (RenderCommand* command : _preparedPool->getRecordedCommands())
                renderer->addCommand(command);
        }
    }
    // The task draws with the matrix of the frame that queued it.
    const Mat4 modelView = transform;
    runThread([this, renderer, modelView, flags] {
        std::lock_guard<std::recursive_mutex> state(_stateMutex);
        // In this class isNeedUpdate is always false, so the task draws only when
        // preparesOnlyWhenDue() is false.
        const bool due = isNeedUpdate();
        if (due)
            forceUpdate();
        if (due || !preparesOnlyWhenDue())
            drawInThreadSafe(renderer, modelView, flags);
    });
}

void SkeletonRenderer::runThread(std::function<void()> task)
{
    // Example: the first frame takes ticket 1; a second frame before that task runs takes ticket
    // 2, so task 1 finds 2 and skips. While a task runs, the counter sits near kTaskRunning and
    // stays negative, so nothing is queued.
    const int old = _drawTicket.fetch_add(1);
    if (old < 0)
        return;
    // The node is kept alive until the queued task has finished.
    retain();
    const int ticket = old + 1;
    Scheduler* scheduler = _director->getScheduler();
    QWThreadPool::getInstance()->enqueue([this, task = std::move(task), ticket, scheduler] {
        // A node that has left the scene does not draw in the background.
        if (isRunning())
        {
            int expected = ticket;
            // Only the newest queued task of this renderer runs.
            if (_drawTicket.compare_exchange_strong(expected, kTaskRunning))
            {
                task();
                // Zero lets the next frame queue a task.
                _drawTicket.store(0);
            }
        }
        // The release happens on the main thread even when the task was skipped.
        scheduler->performFunctionInMainThread([this] { release(); });
    });
}

BatchThreadPool* SkeletonRenderer::getPreparedPool()
{
    std::lock_guard<std::mutex> prepared(_preparedMutex);
    return _preparedPool;
}

void SkeletonRenderer::dropPreparedPool()
{
    std::lock_guard<std::mutex> prepared(_preparedMutex);
    // Drops the reference that _preparedPool held.
    if (_preparedPool)
        _preparedPool->release();
    _preparedPool = nullptr;
}

void SkeletonRenderer::drawInThreadSafe(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Checked before the lock; the fields read below are then used under it.
    if (!_skeleton)
        return;
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    // On a worker thread the pool has an owner and commands are recorded into it; on the main
    // thread they go straight to the renderer.
    BatchThreadPool* pool = BatchThreadPool::getPool(BatchThreadPool::currentThreadKey(), this);
    const bool worker = pool->getOwner() != nullptr;
    SkeletonBatch* batch = SkeletonBatch::getInstance();
    SkeletonTwoColorBatch* twoColorBatch = SkeletonTwoColorBatch::getInstance();
    const bool twoColor = isTwoColorTint();
    const spColor skeletonColor = _skeleton->color;

    if (getDisplayedOpacity() == 0 || skeletonColor.a == 0)
    {
        // A hidden skeleton on a worker leaves no prepared pool, so the next draw replays nothing.
        if (worker)
        {
            std::lock_guard<std::mutex> prepared(_preparedMutex);
            pool->release();
            if (_preparedPool)
                _preparedPool->release();
            _preparedPool = nullptr;
        }
        return;
    }

    const Color3B& displayed = getDisplayedColor();
    const float nodeR = displayed.r / 255.0f, nodeG = displayed.g / 255.0f, nodeB = displayed.b / 255.0f;
    const float nodeA = getDisplayedOpacity() / 255.0f;
    const float globalOrder = getGlobalZOrder();
    GLProgramState* programState = getGLProgramState();
    // With both at -1 the whole draw order is drawn. The range compares slot data indices, not
    // positions in draw order.
    bool inRange = _rangeStart == -1 && _rangeEnd == -1;
    TwoColorTrianglesCommand* lastTwoColorCommand = nullptr;

    for (int i = 0; i < _skeleton->slotsCount; ++i)
    {
        spSlot* slot = _skeleton->drawOrder[i];
        if (_rangeStart >= 0 && _rangeStart == slot->data->index)
            inRange = true;
        if (!inRange)
        {
            // Skipped slots still end clipping, so a clip range that ends on a skipped slot still
            // closes.
            spSkeletonClipping_clipEnd(_clipper, slot);
            continue;
        }
        // The end slot is drawn and closes the range.
        inRange = _rangeEnd < 0 || _rangeEnd != slot->data->index;

        spAttachment* attachment = slot->attachment;
        if (!attachment || slot->color.a == 0)
        {
            spSkeletonClipping_clipEnd(_clipper, slot);
            continue;
        }
        AttachmentVertices* attachmentVertices = nullptr;
        const spColor* attachmentColor = nullptr;
        switch (attachment->type)
        {
        case SP_ATTACHMENT_CLIPPING:
            spSkeletonClipping_clipStart(_clipper, slot, reinterpret_cast<spClippingAttachment*>(attachment));
            // The clipping slot itself draws nothing.
            continue;
        case SP_ATTACHMENT_REGION:
        {
            auto* region = reinterpret_cast<spRegionAttachment*>(attachment);
            attachmentVertices = getAttachmentVertices(region);
            attachmentColor = &region->color;
            break;
        }
        case SP_ATTACHMENT_MESH:
        {
            auto* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
            attachmentVertices = getAttachmentVertices(mesh);
            attachmentColor = &mesh->color;
            break;
        }
        // Other kinds leave attachmentVertices null and are skipped below.
        default:
            break;
        }
        // No texture: the page image did not load, and the attachment draws nothing.
        if (!attachmentVertices || !attachmentVertices->texture || attachmentColor->a == 0)
        {
            spSkeletonClipping_clipEnd(_clipper, slot);
            continue;
        }

        const TrianglesCommand::Triangles& source = attachmentVertices->triangles;
        int vertCount = source.vertCount;
        int indexCount = source.indexCount;
        unsigned short* indices = source.indices;
        V3F_C4B_T2F* vertices = nullptr;
        V3F_C4B_C4B_T2F* twoColorVertices = nullptr;
        float* memory;
        int stride;
        // Copying the template keeps its texture coordinates; positions are overwritten next.
        // One-colour vertices are 6 floats wide (3 position, 1 packed colour, 2 UV); two-colour
        // vertices are 7.
        if (!twoColor)
        {
            vertices = pool->allocateVertices(static_cast<uint32_t>(vertCount));
            std::memcpy(vertices, source.verts, sizeof(V3F_C4B_T2F) * static_cast<size_t>(vertCount));
            memory = reinterpret_cast<float*>(vertices);
            stride = 6;
        }
        else
        {
            twoColorVertices = pool->allocateTwoColorVertices(static_cast<uint32_t>(vertCount));
            for (int v = 0; v < vertCount; ++v)
            {
                // Only the texture coordinates come from the template; position and colours are
                // written below.
                twoColorVertices[v] = V3F_C4B_C4B_T2F();
                twoColorVertices[v].texCoords = source.verts[v].texCoords;
            }
            memory = reinterpret_cast<float*>(twoColorVertices);
            stride = 7;
        }
        // World x,y are written at the start of each vertex, stepping stride floats.
        if (attachment->type == SP_ATTACHMENT_REGION)
            spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(attachment), slot->bone,
                                                    memory, 0, stride);
        else
        {
            auto* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
            spVertexAttachment_computeWorldVertices(&mesh->super, slot, 0, mesh->super.worldVerticesLength, memory, 0,
                                                    stride);
        }
        // Returns the vertices just taken from the pool when the slot draws no further with them.
        const auto giveBack = [&](int count) {
            if (twoColor)
                pool->deallocateTwoColorVertices(static_cast<uint32_t>(count));
            else
                pool->deallocateVertices(static_cast<uint32_t>(count));
        };

        // Example: opacities of 1, a skeleton alpha of 1, a slot alpha of 0.5 and an attachment
        // alpha of 1 give 127.5, stored as 127.
        const float alpha = nodeA * skeletonColor.a * slot->color.a * attachmentColor->a * 255;
        if (alpha == 0)
        {
            giveBack(vertCount);
            spSkeletonClipping_clipEnd(_clipper, slot);
            continue;
        }
        // Premultiplied colours are scaled by alpha; otherwise they are scaled to 0..255.
        const float multiplier = _premultipliedAlpha ? alpha : 255;
        const float red = nodeR * skeletonColor.r * slot->color.r * multiplier;
        const float green = nodeG * skeletonColor.g * slot->color.g * multiplier;
        const float blue = nodeB * skeletonColor.b * slot->color.b * multiplier;
        const Color4B light(channel(red * attachmentColor->r), channel(green * attachmentColor->g),
                            channel(blue * attachmentColor->b), channel(alpha));
        // The dark colour takes the slot colour, not the attachment's.
        Color4B dark(0, 0, 0, _premultipliedAlpha ? 255 : 0);
        if (slot->darkColor)
        {
            dark.r = channel(red * slot->darkColor->r);
            dark.g = channel(green * slot->darkColor->g);
            dark.b = channel(blue * slot->darkColor->b);
        }

        BlendFunc blend;
        // Blending comes from each slot's mode; the node's _blendFunc plays no part here.
        switch (slot->data->blendMode)
        {
        case SP_BLEND_MODE_ADDITIVE:
            blend = {_premultipliedAlpha ? static_cast<uint32_t>(GL_ONE) : GL_SRC_ALPHA, GL_ONE};
            break;
        case SP_BLEND_MODE_MULTIPLY:
            blend = {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
            break;
        case SP_BLEND_MODE_SCREEN:
            blend = {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
            break;
        default:
            blend = {_premultipliedAlpha ? static_cast<uint32_t>(GL_ONE) : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
            break;
        }

        const float* clippedVertices = nullptr;
        const float* clippedUVs = nullptr;
        if (spSkeletonClipping_isClipping(_clipper))
        {
            // UVs sit 4 floats into a one-colour vertex and 5 into a two-colour one.
            spSkeletonClipping_clipTriangles(_clipper, memory, vertCount * stride, indices, indexCount,
                                             memory + (twoColor ? 5 : 4), stride);
            giveBack(vertCount);
            if (_clipper->clippedTriangles->size == 0)
            {
                spSkeletonClipping_clipEnd(_clipper, slot);
                continue;
            }
            // The clipper output holds 2 floats per vertex, so new vertices are allocated for the
            // clipped count.
            vertCount = _clipper->clippedVertices->size / 2;
            if (twoColor)
                twoColorVertices = pool->allocateTwoColorVertices(static_cast<uint32_t>(vertCount));
            else
                vertices = pool->allocateVertices(static_cast<uint32_t>(vertCount));
            indexCount = _clipper->clippedTriangles->size;
            // The clipper's arrays are reused by the next slot, so the indices are copied into the
            // pool.
            indices = pool->allocateIndices(static_cast<uint32_t>(indexCount));
            std::memcpy(indices, _clipper->clippedTriangles->items, sizeof(unsigned short) * indexCount);
            clippedVertices = _clipper->clippedVertices->items;
            clippedUVs = _clipper->clippedUVs->items;
        }

        // The vertices are complete before the command is queued: the renderer may copy them then.
        if (!twoColor)
        {
            for (int v = 0; v < vertCount; ++v)
            {
                V3F_C4B_T2F& vertex = vertices[v];
                // Unclipped vertices already hold their world positions and UVs.
                if (clippedVertices)
                {
                    vertex.vertices = Vec3(clippedVertices[v * 2], clippedVertices[v * 2 + 1], 0);
                    vertex.texCoords = Tex2F(clippedUVs[v * 2], clippedUVs[v * 2 + 1]);
                }
                vertex.colors = light;
            }
            const TrianglesCommand::Triangles triangles{vertices, indices, vertCount, indexCount};
            // A worker records the command for a later replay; the main thread submits it now.
            if (worker)
                batch->addCommandInThread(pool, renderer, globalOrder, attachmentVertices->texture, programState, blend,
                                          triangles, transform, flags);
            else
                batch->addCommand(pool, renderer, globalOrder, attachmentVertices->texture, programState, blend,
                                  triangles, transform, flags);
        }
        else
        {
            for (int v = 0; v < vertCount; ++v)
            {
                V3F_C4B_C4B_T2F& vertex = twoColorVertices[v];
                if (clippedVertices)
                {
                    vertex.position = Vec3(clippedVertices[v * 2], clippedVertices[v * 2 + 1], 0);
                    vertex.texCoords = Tex2F(clippedUVs[v * 2], clippedUVs[v * 2 + 1]);
                }
                vertex.color = light;
                vertex.color2 = dark;
            }
            const TwoColorTriangles triangles{twoColorVertices, indices, vertCount, indexCount};
            lastTwoColorCommand =
                worker ? twoColorBatch->addCommandInThread(pool, renderer, globalOrder, attachmentVertices->texture,
                                                           programState, blend, triangles, transform, flags)
                       : twoColorBatch->addCommand(pool, renderer, globalOrder, attachmentVertices->texture,
                                                   programState, blend, triangles, transform, flags);
        }
        spSkeletonClipping_clipEnd(_clipper, slot);
    }
    // Ends any clip left open at the end of the draw order.
    spSkeletonClipping_clipEnd2(_clipper);
    // Everything of this skeleton is drawn before any later command.
    if (lastTwoColorCommand)
        lastTwoColorCommand->setForceFlush(true);

    // Reached only in synchronous mode, since a debug flag disables threaded drawing.
    if (_debugSlots || _debugBones || _debugMeshes)
        drawDebug(renderer, transform, flags);

    if (worker)
    {
        std::lock_guard<std::mutex> prepared(_preparedMutex);
        if (_preparedPool)
            _preparedPool->release();
        // The older prepared pool is released and replaced by this frame's pool, which the next
        // draw replays.
        _preparedPool = pool;
    }
}

void SkeletonRenderer::drawDebug(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_skeleton)
        return;
    // DrawNode draws with the director's model-view stack, so the stack is loaded with this node's
    // transform and popped afterwards.
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, transform);
    DrawNode* drawNode = DrawNode::create();
    if (_debugSlots)
    {
        ensureWorldVerticesCapacity(8);
        for (int i = 0; i < _skeleton->slotsCount; ++i)
        {
            spSlot* slot = _skeleton->drawOrder[i];
            if (!slot->attachment || slot->attachment->type != SP_ATTACHMENT_REGION)
                continue;
            spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(slot->attachment), slot->bone,
                                                    _worldVertices, 0, 2);
            // A region's 8 floats are its 4 corners.
            const Vec2 corners[4] = {{_worldVertices[0], _worldVertices[1]},
                                     {_worldVertices[2], _worldVertices[3]},
                                     {_worldVertices[4], _worldVertices[5]},
                                     {_worldVertices[6], _worldVertices[7]}};
            drawNode->drawPoly(corners, 4, true, Color4F::BLUE);
        }
    }
    if (_debugBones)
    {
        for (int i = 0; i < _skeleton->bonesCount; ++i)
        {
            const spBone* bone = _skeleton->bones[i];
            const float length = bone->data->length;
            // Each bone is drawn from its origin along its world x axis (a, c) for its length.
            drawNode->drawLine(Vec2(bone->worldX, bone->worldY),
                               Vec2(bone->worldX + length * bone->a, bone->worldY + length * bone->c), Color4F::RED);
        }
        for (int i = 0; i < _skeleton->bonesCount; ++i)
        {
            const spBone* bone = _skeleton->bones[i];
            // The root bone's point is blue; the other bones' points are green.
            drawNode->drawPoint(Vec2(bone->worldX, bone->worldY), 4, i == 0 ? Color4F::BLUE : Color4F::GREEN);
        }
    }
    if (_debugMeshes)
    {
        for (int i = 0; i < _skeleton->slotsCount; ++i)
        {
            spSlot* slot = _skeleton->drawOrder[i];
            if (!slot->attachment || slot->attachment->type != SP_ATTACHMENT_MESH)
                continue;
            auto* mesh = reinterpret_cast<spMeshAttachment*>(slot->attachment);
            ensureWorldVerticesCapacity(mesh->super.worldVerticesLength);
            spVertexAttachment_computeWorldVertices(&mesh->super, slot, 0, mesh->super.worldVerticesLength,
                                                    _worldVertices, 0, 2);
            const int vertexCount = mesh->super.worldVerticesLength / 2;
            // t + 2 keeps each triangle a full triple, and indices past the vertex count are
            // skipped.
            for (int t = 0; t + 2 < mesh->trianglesCount; t += 3)
            {
                const int a = mesh->triangles[t], b = mesh->triangles[t + 1], c = mesh->triangles[t + 2];
                if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
                    continue;
                const Vec2 pa(_worldVertices[a * 2], _worldVertices[a * 2 + 1]);
                const Vec2 pb(_worldVertices[b * 2], _worldVertices[b * 2 + 1]);
                const Vec2 pc(_worldVertices[c * 2], _worldVertices[c * 2 + 1]);
                drawNode->drawLine(pa, pb, Color4F::YELLOW);
                drawNode->drawLine(pb, pc, Color4F::YELLOW);
                drawNode->drawLine(pc, pa, Color4F::YELLOW);
            }
        }
    }
    drawNode->draw(renderer, transform, flags);
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Node scale and position are applied, but rotation and parent transforms are not. With nothing
// drawable the result is a zero-size rect at the node's position.
Rect SkeletonRenderer::getBoundingBox() const
{
    if (!_skeleton)
        return Rect(getPositionX(), getPositionY(), 0, 0);
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    const float scaleX = getScaleX(), scaleY = getScaleY();
    bool any = false;
    for (int i = 0; i < _skeleton->slotsCount; ++i)
    {
        spSlot* slot = _skeleton->slots[i];
        if (!slot->attachment)
            continue;
        int count = 0;
        if (slot->attachment->type == SP_ATTACHMENT_REGION)
        {
            ensureWorldVerticesCapacity(8);
            spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(slot->attachment), slot->bone,
                                                    _worldVertices, 0, 2);
            count = 8;
        }
        else if (slot->attachment->type == SP_ATTACHMENT_MESH)
        {
            auto* mesh = reinterpret_cast<spMeshAttachment*>(slot->attachment);
            // Meshes with no vertices add no points.
            if (!mesh->super.vertices || mesh->super.worldVerticesLength <= 0)
                continue;
            ensureWorldVerticesCapacity(mesh->super.worldVerticesLength);
            spVertexAttachment_computeWorldVertices(&mesh->super, slot, 0, mesh->super.worldVerticesLength,
                                                    _worldVertices, 0, 2);
            count = mesh->super.worldVerticesLength;
        }
        for (int v = 0; v + 1 < count; v += 2)
        {
            // Example: world x from -10 to 20 with scaleX 2 spans -20 to 40, so the width is 60
            // and x is position.x - 20.
            const float x = _worldVertices[v] * scaleX, y = _worldVertices[v + 1] * scaleY;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            any = true;
        }
    }
    if (!any)
        minX = minY = maxX = maxY = 0;
    const Vec2& position = getPosition();
    return Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

void SkeletonRenderer::onEnter()
{
    Node::onEnter();
    // Updates run only while the node is in the scene.
    scheduleUpdate();
}

void SkeletonRenderer::onExit()
{
    Node::onExit();
    unscheduleUpdate();
}

void SkeletonRenderer::setVisible(bool visible)
{
    Node::setVisible(visible);
    // A node shown again draws only what a new task prepares.
    if (!visible)
        dropPreparedPool();
}

// ---- Queries and setters ----------------------------------------------------------------------

bool SkeletonRenderer::isNeedUpdate() { return false; }

// Does nothing here; the draw task calls it only when isNeedUpdate returns true.
void SkeletonRenderer::forceUpdate() {}

void SkeletonRenderer::setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

const BlendFunc& SkeletonRenderer::getBlendFunc() const { return _blendFunc; }

void SkeletonRenderer::setOpacityModifyRGB(bool value)
{
    // The draw reads this under the same lock.
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    _premultipliedAlpha = value;
}

bool SkeletonRenderer::isOpacityModifyRGB() const { return _premultipliedAlpha; }

AttachmentVertices* SkeletonRenderer::getAttachmentVertices(spRegionAttachment* attachment) const
{
    // Null when the attachment has none; drawInThreadSafe then skips the slot.
    return static_cast<AttachmentVertices*>(attachment->rendererObject);
}

AttachmentVertices* SkeletonRenderer::getAttachmentVertices(spMeshAttachment* attachment) const
{
    return static_cast<AttachmentVertices*>(attachment->rendererObject);
}

void SkeletonRenderer::setToSetupPose()
{
    // The lock keeps the pose from changing under a running draw task.
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    if (_skeleton)
        spSkeleton_setToSetupPose(_skeleton);
}

void SkeletonRenderer::setBonesToSetupPose()
{
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    if (_skeleton)
        spSkeleton_setBonesToSetupPose(_skeleton);
}

void SkeletonRenderer::setSlotsToSetupPose()
{
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    if (_skeleton)
        spSkeleton_setSlotsToSetupPose(_skeleton);
}

spBone* SkeletonRenderer::findBone(const std::string& boneName) const
{
    return _skeleton ? spSkeleton_findBone(_skeleton, boneName.c_str()) : nullptr;
}

bool SkeletonRenderer::setSkin(const std::string& skinName)
{
    // An empty name is passed on as null.
    return setSkin(skinName.empty() ? nullptr : skinName.c_str());
}

bool SkeletonRenderer::setSkin(const char* skinName)
{
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    // False when there is no skeleton or the runtime rejects the name.
    return _skeleton && spSkeleton_setSkinByName(_skeleton, skinName) != 0;
}

void SkeletonRenderer::setSlotsRange(int startSlotIndex, int endSlotIndex)
{
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    // Takes slot data indices; -1 for both means the whole skeleton.
    _rangeStart = startSlotIndex;
    _rangeEnd = endSlotIndex;
}

void SkeletonRenderer::setTimeScale(float scale)
{
    std::lock_guard<std::recursive_mutex> state(_stateMutex);
    _timeScale = scale;
}

void SkeletonRenderer::setDebugSlotsEnabled(bool enabled)
{
    {
        std::lock_guard<std::recursive_mutex> state(_stateMutex);
        _debugSlots = enabled;
    }
    // Outside the lock: switching threads off waits for every task.
    Director::getInstance()->setSkeletonThreadDrawEnabled(false);
}

void SkeletonRenderer::setDebugBonesEnabled(bool enabled)
{
    {
        std::lock_guard<std::recursive_mutex> state(_stateMutex);
        _debugBones = enabled;
    }
    // Outside the lock: switching threads off waits for every task.
    Director::getInstance()->setSkeletonThreadDrawEnabled(false);
}

void SkeletonRenderer::setDebugMeshesEnabled(bool enabled)
{
    {
        std::lock_guard<std::recursive_mutex> state(_stateMutex);
        _debugMeshes = enabled;
    }
    // Outside the lock: switching threads off waits for every task.
    Director::getInstance()->setSkeletonThreadDrawEnabled(false);
}

} // namespace skel
