#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/BlendFunc.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

struct spAtlas;
struct spBone;
struct spMeshAttachment;
struct spRegionAttachment;
struct spSkeleton;
struct spSkeletonClipping;
struct spSkeletonData;

namespace skel {

class AttachmentVertices;
class BatchThreadPool;

// Binary skeleton data by file path (as passed), shared by the renderers that loaded it; an entry
// goes with the last of them. Main thread only.
extern std::unordered_map<std::string, spSkeletonData*> s_dataCache;

// A node that shows one skeleton: it loads the data (binary data shared through s_dataCache),
// owns the skeleton instance and draws its slots in draw order as triangle commands, on the main
// thread or, with the Director's skeleton-thread flag, prepared by a worker task one frame ahead.
//
// The state mutex is held by a worker task around its update and draw and by every main-thread
// call that changes the skeleton or the node's drawing state; submitting prepared commands never
// takes it. A renderer whose load failed (or one from create()) has no skeleton and does nothing.
class SkeletonRenderer : public tessera::Node, public tessera::BlendProtocol
{
public:
    // Always reads JSON. Null (with a log line) when the atlas or the skeleton does not load.
    static SkeletonRenderer* createWithFile(const std::string& skeletonFile, const std::string& atlasFile,
                                            float scale = 1);
    static SkeletonRenderer* create();

    // Node
    void update(float deltaTime) override;
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;
    void visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags) override;
    tessera::Rect getBoundingBox() const override;
    void onEnter() override;
    void onExit() override;
    void setVisible(bool visible) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    virtual void drawDebug(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags);
    virtual void forceUpdate();
    virtual bool isNeedUpdate();
    void setBlendFunc(const tessera::BlendFunc& blendFunc) override;
    const tessera::BlendFunc& getBlendFunc() const override;
    virtual void initialize();
    virtual AttachmentVertices* getAttachmentVertices(spRegionAttachment* attachment) const;
    virtual AttachmentVertices* getAttachmentVertices(spMeshAttachment* attachment) const;

    // The commands of one frame, into the calling thread's pool.
    void drawInThreadSafe(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags);
    bool isThreadEnabled() const;
    // Queues task on the worker pool unless a task of this renderer is running; only the newest
    // queued task runs.
    void runThread(std::function<void()> task);

    spSkeleton* getSkeleton() const { return _skeleton; }
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    spBone* findBone(const std::string& boneName) const;
    // An empty name removes the skin.
    bool setSkin(const std::string& skinName);
    bool setSkin(const char* skinName);
    void setSlotsRange(int startSlotIndex, int endSlotIndex);
    void setTimeScale(float scale);
    float getTimeScale() const { return _timeScale; }
    // Every debug setter switches threaded drawing off.
    void setDebugSlotsEnabled(bool enabled);
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled);
    bool getDebugBonesEnabled() const { return _debugBones; }
    void setDebugMeshesEnabled(bool enabled);
    bool getDebugMeshesEnabled() const { return _debugMeshes; }
    void setTwoColorTint(bool enabled);
    bool isTwoColorTint() const;
    void setupGLProgramState(bool twoColorTint);
    static void destroyScratchBuffers();

    uint32_t getLastVisitFrame() const { return _lastVisitFrame; }
    int getDrawTicket() const { return _drawTicket.load(); }
    // The pool the last finished worker task prepared (null for none).
    BatchThreadPool* getPreparedPool();

    bool initWithJsonFile(const std::string& skeletonFile, spAtlas* atlas, float scale = 1);
    bool initWithJsonFile(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1);
    bool initWithBinaryFile(const std::string& skeletonFile, spAtlas* atlas, float scale = 1);
    bool initWithBinaryFile(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1);

    // For script constructors: an empty node, or one that read a JSON skeleton (no skeleton when
    // the files do not load). Not autoreleased.
    SkeletonRenderer();
    SkeletonRenderer(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1);

protected:
    ~SkeletonRenderer() override;

    // Lets the skeleton and its data go (nothing without one); a subclass first drops what uses them.
    virtual void releaseSkeleton();

    // Takes data (one reference) and builds the skeleton; false when the instance cannot be made.
    bool initWithData(spSkeletonData* data);
    // Drops the prepared pool.
    void dropPreparedPool();
    static void ensureWorldVerticesCapacity(int length);
    // A task prepares a draw only when an update is due (an animation has nothing new otherwise);
    // a plain renderer prepares in every task.
    virtual bool preparesOnlyWhenDue() const { return false; }
    static void registerDrawListeners();

    bool _ownsSkeleton = false;
    tessera::BlendFunc _blendFunc{1u, 0x0303u};
    bool _premultipliedAlpha = false;
    spSkeleton* _skeleton = nullptr;
    float _timeScale = 1;
    bool _debugSlots = false;
    bool _debugBones = false;
    bool _debugMeshes = false;
    spSkeletonClipping* _clipper = nullptr;
    int _rangeStart = -1;
    int _rangeEnd = -1;
    uint32_t _lastVisitFrame = 0;
    std::atomic<int> _drawTicket{0};
    std::mutex _preparedMutex;
    BatchThreadPool* _preparedPool = nullptr;
    mutable std::recursive_mutex _stateMutex;

    static float* _worldVertices;
    static int _worldVerticesLength;
    static bool _clearBatchThreadPool;
};

} // namespace skel
