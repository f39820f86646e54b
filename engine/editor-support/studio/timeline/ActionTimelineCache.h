#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "core/Map.h"
#include "editor-support/studio/timeline/ActionTimeline.h"

#include <rapidjson/fwd.h>

namespace flatbuffers {
struct CSParseBinary;
struct TimeLine;
struct EasingData;
struct BoolFrame;
struct PointFrame;
struct ScaleFrame;
struct ColorFrame;
struct EventFrame;
struct TextureFrame;
struct IntFrame;
struct InnerActionFrame;
struct BlendFrame;
} // namespace flatbuffers

namespace tessera {
class Data;
}

namespace studio {
namespace timeline {

class Frame;
class Timeline;

// The animations of editor exports: one master copy per file name, handed out as clones so
// every node tree plays on its own.
class ActionTimelineCache
{
public:
    static ActionTimelineCache* getInstance();
    // The live cache, or null; never makes one.
    static ActionTimelineCache* existingInstance();
    static void destroyInstance();

    ActionTimelineCache() = default;
    ActionTimelineCache(const ActionTimelineCache&) = delete;
    ActionTimelineCache& operator=(const ActionTimelineCache&) = delete;
    virtual ~ActionTimelineCache();

    void purge();
    void init() {}
    void removeAction(const std::string& fileName);

    // Clones of the master copy (loaded first when the name is new); null for an extension other
    // than "csb", "json" and "ExportJson", and for a file that cannot be read as one.
    ActionTimeline* createAction(const std::string& fileName);
    ActionTimeline* createActionFromJson(const std::string& fileName);
    ActionTimeline* createActionFromContent(const std::string& fileName, const std::string& content);
    ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);
    ActionTimeline* createActionWithDataBuffer(const tessera::Data& data, const std::string& fileName);

    // The master copies.
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);
    ActionTimeline* loadAnimationWithDataBuffer(const tessera::Data& data, const std::string& fileName);

    // An action timeline built from a whole scene file in memory, autoreleased; null, with a log
    // line, when the bytes are no valid scene file.
    ActionTimeline* createActionWithDataBuffer(const tessera::Data& data);
    // The live preview: the editor's XML project compiled in memory; not cached.
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& fileName);

    Timeline* loadTimelineWithFlatBuffers(const flatbuffers::TimeLine* flatbuffers);
    Frame* loadVisibleFrameWithFlatBuffers(const flatbuffers::BoolFrame* flatbuffers);
    Frame* loadPositionFrameWithFlatBuffers(const flatbuffers::PointFrame* flatbuffers);
    Frame* loadScaleFrameWithFlatBuffers(const flatbuffers::ScaleFrame* flatbuffers);
    Frame* loadRotationSkewFrameWithFlatBuffers(const flatbuffers::ScaleFrame* flatbuffers);
    Frame* loadColorFrameWithFlatBuffers(const flatbuffers::ColorFrame* flatbuffers);
    Frame* loadTextureFrameWithFlatBuffers(const flatbuffers::TextureFrame* flatbuffers);
    Frame* loadEventFrameWithFlatBuffers(const flatbuffers::EventFrame* flatbuffers);
    Frame* loadAlphaFrameWithFlatBuffers(const flatbuffers::IntFrame* flatbuffers);
    Frame* loadAnchorPointFrameWithFlatBuffers(const flatbuffers::ScaleFrame* flatbuffers);
    Frame* loadZOrderFrameWithFlatBuffers(const flatbuffers::IntFrame* flatbuffers);
    Frame* loadInnerActionFrameWithFlatBuffers(const flatbuffers::InnerActionFrame* flatbuffers);
    Frame* loadBlendFrameWithFlatBuffers(const flatbuffers::BlendFrame* flatbuffers);
    void loadEasingDataWithFlatBuffers(Frame* frame, const flatbuffers::EasingData* flatbuffers);

    // A timeline of the JSON export, read by the loader its "frameType" names; none is known.
    Timeline* loadTimeline(const rapidjson::Value& json);

protected:
    ActionTimeline* buildFromScene(const flatbuffers::CSParseBinary* scene);
    ActionTimeline* fromBuffer(const tessera::Data& data, const std::string& name);

    std::unordered_map<std::string, std::function<Frame*(const rapidjson::Value&)>> _funcs;
    tessera::Map<std::string, ActionTimeline*> _animationActions;
};

} // namespace timeline
} // namespace studio
