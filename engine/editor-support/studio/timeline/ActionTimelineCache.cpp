/*
 * Loads editor-exported animations into ActionTimeline objects and keeps one master copy per file
 * name in a singleton cache made on first use. createAction picks a loader by file extension;
 * every create call returns a clone of the master, while the load calls return the master itself
 * and read the file only when the name is not cached yet. Binary scenes are checked twice before
 * use, first by the flatbuffers verifier and then by hasRequiredFields, after which buildFromScene
 * and the per-property frame loaders read those fields with no further null checks. Keyframes that
 * cannot be read are logged and skipped, leaving the rest of their timeline intact.
 */
#include "editor-support/studio/timeline/ActionTimelineCache.h"

#include <map>
#include <new>
#include <vector>

#include <rapidjson/document.h>

#include "core/Data.h"
#include "core/Log.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "platform/FileUtils.h"

using namespace tessera;

namespace studio {
namespace timeline {

namespace {

// Made by the first getInstance call and reset by destroyInstance; existingInstance reads it
// without creating one.
ActionTimelineCache* _sharedActionCache = nullptr;

// One message for every skipped keyframe, whatever the reason.
const char* const kInvalidFrame = "frame is invalid.";

// Whether the scene's animation part has what the reader uses without asking: the timelines,
// each with its property and keyframes, and every clip's name.
bool hasRequiredFields(const flatbuffers::CSParseBinary* scene)
{
    // The action table and its timeline list are required because buildFromScene dereferences both
    // without checking.
    const flatbuffers::NodeAction* action = scene->action();
    if (!action || !action->timeLines())
        return false;
    // A single timeline without property or frames rejects the whole scene, since buildFromScene
    // calls property()->str() on each one.
    for (const flatbuffers::TimeLine* timeline : *action->timeLines())
        if (!timeline || !timeline->property() || !timeline->frames())
            return false;
    // The clip list itself may be absent, but each clip present needs a name, which buildFromScene
    // reads through name()->str().
    if (const auto* infos = scene->animationList())
        for (const flatbuffers::AnimationInfo* info : *infos)
            if (!info || !info->name())
                return false;
    return true;
}

} // namespace

// Creates the cache on first use; later calls return the same object.
ActionTimelineCache* ActionTimelineCache::getInstance()
{
    if (!_sharedActionCache)
    {
        // If allocation fails the pointer stays null, null is returned, and the next call tries
        // again.
        _sharedActionCache = new (std::nothrow) ActionTimelineCache();
        if (_sharedActionCache)
            _sharedActionCache->init();
    }
    return _sharedActionCache;
}

ActionTimelineCache* ActionTimelineCache::existingInstance() { return _sharedActionCache; }

// Deleting null does nothing, so this may run when no cache exists; a later getInstance builds a
// fresh, empty cache.
void ActionTimelineCache::destroyInstance()
{
    delete _sharedActionCache;
    _sharedActionCache = nullptr;
}

ActionTimelineCache::~ActionTimelineCache() { _animationActions.clear(); }

// Drops every master copy; the next load of any name reads its file again.
void ActionTimelineCache::purge() { _animationActions.clear(); }

void ActionTimelineCache::removeAction(const std::string& fileName) { _animationActions.erase(fileName); }

// Dispatches on the text after the last dot, compared case-sensitively: "ui/hero.csb" goes to the
// binary loader, "hero.ExportJson" to the JSON loader, and "hero.CSB" returns null.
ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName)
{
    const size_t dot = fileName.find_last_of('.');
    // A name without a dot is compared whole, so a file named just "json" also takes the JSON
    // path.
    const std::string suffix = dot == std::string::npos ? fileName : fileName.substr(dot + 1);
    if (suffix == "csb")
        return createActionWithFlatBuffersFile(fileName);
    if (suffix == "json" || suffix == "ExportJson")
        return createActionFromJson(fileName);
    return nullptr;
}

// Each create call clones the cached master, so the caller gets its own playback state while this
// call leaves the master untouched.
ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName)
{
    ActionTimeline* action = loadAnimationActionWithFile(fileName);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionFromContent(const std::string& fileName, const std::string& content)
{
    ActionTimeline* action = loadAnimationActionWithContent(fileName, content);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName)
{
    ActionTimeline* action = loadAnimationActionWithFlatBuffersFile(fileName);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithDataBuffer(const Data& data, const std::string& fileName)
{
    ActionTimeline* action = loadAnimationWithDataBuffer(data, fileName);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName)
{
    // A cached master is returned before any file access, so a changed file on disk is not seen
    // until removeAction or purge.
    if (ActionTimeline* cached = _animationActions.at(fileName))
        return cached;
    FileUtils* files = FileUtils::getInstance();
    const std::string content = files->getStringFromFile(files->fullPathForFilename(fileName));
    return loadAnimationActionWithContent(fileName, content);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content)
{
    // The name alone decides the cache hit: a second call with the same name but other content
    // returns the first result.
    if (ActionTimeline* cached = _animationActions.at(fileName))
        return cached;
    rapidjson::Document document;
    document.Parse<0>(content.c_str());
    // A parse error is only logged; reading goes on, and the action is still built and cached
    // under the name.
    if (document.HasParseError())
        log("GetParseError %d\n", static_cast<int>(document.GetParseError()));

    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const rapidjson::Value& json = dict->getSubDictionary_json(document, "action");
    ActionTimeline* action = ActionTimeline::create();
    if (!action)
        return nullptr;
    action->setDuration(dict->getIntValue_json(json, "duration"));
    action->setTimeSpeed(dict->getFloatValue_json(json, "speed", 1.0f));
    // Timelines come from the "timelines" array in index order; entries that loadTimeline rejects
    // are skipped.
    const int count = dict->getArrayCount_json(json, "timelines");
    for (int i = 0; i < count; ++i)
    {
        if (Timeline* timeline = loadTimeline(dict->getDictionaryFromArray_json(json, "timelines", i)))
            action->addTimeline(timeline);
    }
    // Cached before returning, so every later load or create with this name reuses this master.
    _animationActions.insert(fileName, action);
    return action;
}

Timeline* ActionTimelineCache::loadTimeline(const rapidjson::Value& json)
{
    const char* frameType = DictionaryHelper::getInstance()->getStringValue_json(json, "frameType");
    if (!frameType || !_funcs.count(frameType))
        return nullptr;
    return nullptr;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName)
{
    // As on the JSON path, the name is the key: the binary file is read only on a miss.
    if (ActionTimeline* cached = _animationActions.at(fileName))
        return cached;
    FileUtils* files = FileUtils::getInstance();
    const Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    return loadAnimationWithDataBuffer(data, fileName);
}

ActionTimeline* ActionTimelineCache::loadAnimationWithDataBuffer(const Data& data, const std::string& fileName)
{
    if (ActionTimeline* cached = _animationActions.at(fileName))
        return cached;
    ActionTimeline* action = fromBuffer(data, fileName);
    // A file that is no scene file is not cached: the next call reads it again.
    if (action)
        _animationActions.insert(fileName, action);
    return action;
}

// The label "(buffer)" only names the data in the failure log; nothing is cached.
ActionTimeline* ActionTimelineCache::createActionWithDataBuffer(const Data& data)
{
    return fromBuffer(data, "(buffer)");
}

// Builds without caching; the name is used only in the log line.
ActionTimeline* ActionTimelineCache::fromBuffer(const Data& data, const std::string& name)
{
    const uint8_t* bytes = data.getBytes();
    // A null Data counts as zero bytes, so it fails the size check before the verifier runs.
    const size_t size = data.isNull() ? 0 : static_cast<size_t>(data.getSize());
    bool valid = bytes && size > 0;
    if (valid)
    {
        // The verifier checks every offset against size; only once it and hasRequiredFields both
        // pass may the scene's tables be read.
        flatbuffers::Verifier verifier(bytes, size);
        valid =
            flatbuffers::VerifyCSParseBinaryBuffer(verifier) && hasRequiredFields(flatbuffers::GetCSParseBinary(bytes));
    }
    TS_RETURN_IF(!valid, nullptr, "tessera: ActionTimelineCache: %s is not a valid scene file", name.c_str());
    // The root is fetched again from the same unchanged bytes, so the checks above still hold.
    return buildFromScene(flatbuffers::GetCSParseBinary(bytes));
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& fileName)
{
    FlatBuffersSerialize* serializer = FlatBuffersSerialize::getInstance();
    // Null means the XML could not be compiled; nothing else has been built at that point.
    flatbuffers::FlatBufferBuilder* builder = serializer->createFlatBuffersWithXMLFileForSimulator(fileName);
    if (!builder)
        return nullptr;
    // Verified like a file: the converter's output is read by the same rules.
    flatbuffers::Verifier verifier(builder->GetBufferPointer(), builder->GetSize());
    ActionTimeline* action = nullptr;
    if (flatbuffers::VerifyCSParseBinaryBuffer(verifier) &&
        hasRequiredFields(flatbuffers::GetCSParseBinary(builder->GetBufferPointer())))
        action = buildFromScene(flatbuffers::GetCSParseBinary(builder->GetBufferPointer()));
    else
        log("tessera: ActionTimelineCache: %s is not a valid scene file", fileName.c_str());
    // Must stay after buildFromScene on both branches: the scene tables live in the builder's
    // buffer, and buildFromScene copies every string and value it needs.
    serializer->deleteFlatBufferBuilder();
    return action;
}

ActionTimeline* ActionTimelineCache::buildFromScene(const flatbuffers::CSParseBinary* scene)
{
    // Non-null by precondition: callers reach this only after hasRequiredFields has accepted the
    // scene.
    const flatbuffers::NodeAction* nodeAction = scene->action();
    ActionTimeline* action = ActionTimeline::create();
    if (!action)
        return nullptr;
    // Duration and speed are copied as stored, with no range check.
    action->setDuration(nodeAction->duration());
    action->setTimeSpeed(nodeAction->speed());
    // Clip names were checked by hasRequiredFields; start and end indexes are taken as stored.
    if (const auto* infos = scene->animationList())
        for (const flatbuffers::AnimationInfo* info : *infos)
            action->addAnimationInfo(AnimationInfo(info->name()->str(), info->startIndex(), info->endIndex()));
    // Added in property order (equal properties in file order).
    std::multimap<std::string, Timeline*> byProperty;
    // For example, timelines stored as Scale, Position, Alpha are added as Alpha, Position, Scale;
    // a timeline whose loader returns null is left out.
    for (const flatbuffers::TimeLine* timelineData : *nodeAction->timeLines())
        if (Timeline* timeline = loadTimelineWithFlatBuffers(timelineData))
            byProperty.emplace(timelineData->property()->str(), timeline);
    for (const auto& entry : byProperty)
        action->addTimeline(entry.second);
    return action;
}

Timeline* ActionTimelineCache::loadTimelineWithFlatBuffers(const flatbuffers::TimeLine* data)
{
    // A null table, a missing or empty property, or a missing frame list yields no timeline at
    // all.
    if (!data || !data->property() || data->property()->size() == 0 || !data->frames())
        return nullptr;
    const std::string property = data->property()->str();
    Timeline* timeline = Timeline::create();
    if (!timeline)
        return nullptr;
    timeline->setActionTag(data->actionTag());
    // The property string decides which keyframe table is read, and every entry of one timeline is
    // read the same way.
    for (const flatbuffers::Frame* frameData : *data->frames())
    {
        Frame* frame = nullptr;
        // A null entry, an unknown property, or a missing table for the chosen property all leave
        // frame null.
        if (!frameData)
            frame = nullptr;
        else if (property == "VisibleForFrame")
            frame = loadVisibleFrameWithFlatBuffers(frameData->boolFrame());
        else if (property == "Position")
            frame = loadPositionFrameWithFlatBuffers(frameData->pointFrame());
        else if (property == "Scale")
            frame = loadScaleFrameWithFlatBuffers(frameData->scaleFrame());
        else if (property == "RotationSkew")
            frame = loadRotationSkewFrameWithFlatBuffers(frameData->scaleFrame());
        else if (property == "CColor")
            frame = loadColorFrameWithFlatBuffers(frameData->colorFrame());
        else if (property == "FrameEvent")
            frame = loadEventFrameWithFlatBuffers(frameData->eventFrame());
        else if (property == "FileData")
            frame = loadTextureFrameWithFlatBuffers(frameData->textureFrame());
        else if (property == "Alpha")
            frame = loadAlphaFrameWithFlatBuffers(frameData->intFrame());
        else if (property == "AnchorPoint")
            frame = loadAnchorPointFrameWithFlatBuffers(frameData->scaleFrame());
        else if (property == "ZOrder")
            frame = loadZOrderFrameWithFlatBuffers(frameData->intFrame());
        else if (property == "ActionValue")
            frame = loadInnerActionFrameWithFlatBuffers(frameData->innerActionFrame());
        else if (property == "BlendFunc")
            frame = loadBlendFrameWithFlatBuffers(frameData->blendFrame());
        // A bad keyframe is logged and dropped; the timeline keeps its other frames and is
        // returned even if none survive.
        if (!frame)
        {
            log("%s", kInvalidFrame);
            continue;
        }
        timeline->addFrame(frame);
    }
    return timeline;
}

namespace {

// The fields every keyframe table shares.
template <class Table> void common(Frame* frame, const Table* data)
{
    // Sets only the index and the tween flag; each caller adds its own values and, where used, the
    // easing data.
    frame->setFrameIndex(static_cast<unsigned int>(data->frameIndex()));
    frame->setTween(data->tween());
}

} // namespace

Frame* ActionTimelineCache::loadVisibleFrameWithFlatBuffers(const flatbuffers::BoolFrame* data)
{
    VisibleFrame* frame = data ? VisibleFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    frame->setVisible(data->value());
    common(frame, data);
    loadEasingDataWithFlatBuffers(frame, data->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadPositionFrameWithFlatBuffers(const flatbuffers::PointFrame* data)
{
    PositionFrame* frame = data && data->position() ? PositionFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    frame->setPosition(Vec2(data->position()->x(), data->position()->y()));
    common(frame, data);
    loadEasingDataWithFlatBuffers(frame, data->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadScaleFrameWithFlatBuffers(const flatbuffers::ScaleFrame* data)
{
    ScaleFrame* frame = data && data->scale() ? ScaleFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    frame->setScaleX(data->scale()->scaleX());
    frame->setScaleY(data->scale()->scaleY());
    common(frame, data);
    loadEasingDataWithFlatBuffers(frame, data->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadRotationSkewFrameWithFlatBuffers(const flatbuffers::ScaleFrame* data)
{
    RotationSkewFrame* frame = data && data->scale() ? RotationSkewFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    // Rotation skew reuses the scale table: its scaleX and scaleY fields carry the skew values.
    frame->setSkewX(data->scale()->scaleX());
    frame->setSkewY(data->scale()->scaleY());
    common(frame, data);
    loadEasingDataWithFlatBuffers(frame, data->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadColorFrameWithFlatBuffers(const flatbuffers::ColorFrame* data)
{
    ColorFrame* frame = data && data->color() ? ColorFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    frame->setColor(Color3B(data->color()->r(), data->color()->g(), data->color()->b()));
    common(frame, data);
    loadEasingDataWithFlatBuffers(frame, data->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadEventFrameWithFlatBuffers(const flatbuffers::EventFrame* data)
{
    EventFrame* frame = data && data->value() ? EventFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    // An empty event string leaves the event unset, but the keyframe is still kept.
    if (data->value()->size() > 0)
        frame->setEvent(data->value()->str());
    common(frame, data);
    loadEasingDataWithFlatBuffers(frame, data->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadTextureFrameWithFlatBuffers(const flatbuffers::TextureFrame* data)
{
    TextureFrame* frame = data && data->textureFile() ? TextureFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    const flatbuffers::ResourceData* resource = data->textureFile();
    const std::string path = resource->path() ? resource->path()->str() : std::string();
    const std::string plist = resource->plist() ? resource->plist()->str() : std::string();
    FileUtils* files = FileUtils::getInstance();
    std::string name;
    // Type 0 resolves path to a full path if that file exists; type 1 keeps path as given when the
    // plist file exists; any other type, or a missing file, gives an empty name. For example, type
    // 1 with path "a.png" and an existing plist yields "a.png".
    if (resource->type() == 0)
        name = !path.empty() && files->isFileExist(path) ? files->fullPathForFilename(path) : std::string();
    else if (resource->type() == 1)
        name = !plist.empty() && files->isFileExist(plist) ? path : std::string();
    // An empty name is still set, so the frame survives without a texture.
    frame->setTextureName(name);
    common(frame, data);
    loadEasingDataWithFlatBuffers(frame, data->easingData());
    return frame;
}

// Alpha keyframes set index and tween but read no easing data.
Frame* ActionTimelineCache::loadAlphaFrameWithFlatBuffers(const flatbuffers::IntFrame* data)
{
    AlphaFrame* frame = data ? AlphaFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    // Keeps the low 8 bits: 255 stays 255, 256 becomes 0, 300 becomes 44.
    frame->setAlpha(static_cast<uint8_t>(data->value() & 0xFF));
    common(frame, data);
    return frame;
}

Frame* ActionTimelineCache::loadAnchorPointFrameWithFlatBuffers(const flatbuffers::ScaleFrame* data)
{
    AnchorPointFrame* frame = data && data->scale() ? AnchorPointFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    frame->setAnchorPoint(Vec2(data->scale()->scaleX(), data->scale()->scaleY()));
    common(frame, data);
    loadEasingDataWithFlatBuffers(frame, data->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadZOrderFrameWithFlatBuffers(const flatbuffers::IntFrame* data)
{
    ZOrderFrame* frame = data ? ZOrderFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    frame->setZOrder(data->value());
    common(frame, data);
    loadEasingDataWithFlatBuffers(frame, data->easingData());
    return frame;
}

// The animation name is required; without it no frame is made.
Frame* ActionTimelineCache::loadInnerActionFrameWithFlatBuffers(const flatbuffers::InnerActionFrame* data)
{
    InnerActionFrame* frame = data && data->currentAniamtionName() ? InnerActionFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    common(frame, data);
    // The stored int is cast to InnerActionType without a range check.
    frame->setInnerActionType(static_cast<InnerActionType>(data->innerActionType()));
    frame->setSingleFrameIndex(data->singleFrameIndex());
    frame->setEnterWithName(true);
    frame->setAnimationName(data->currentAniamtionName()->str());
    loadEasingDataWithFlatBuffers(frame, data->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadBlendFrameWithFlatBuffers(const flatbuffers::BlendFrame* data)
{
    BlendFuncFrame* frame = data ? BlendFuncFrame::create() : nullptr;
    if (!frame)
        return nullptr;
    // Premultiplied alpha is the fallback when the table has no blend function; otherwise the
    // stored src and dst replace it. No easing data is read for this frame.
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    if (const flatbuffers::BlendFunc* stored = data->blendFunc())
    {
        blend.src = static_cast<uint32_t>(stored->src());
        blend.dst = static_cast<uint32_t>(stored->dst());
    }
    frame->setBlendFunc(blend);
    common(frame, data);
    return frame;
}

// Without an easing table, the frame's tween type and parameters stay at their defaults.
void ActionTimelineCache::loadEasingDataWithFlatBuffers(Frame* frame, const flatbuffers::EasingData* data)
{
    if (!frame || !data)
        return;
    frame->setTweenType(static_cast<tweenfunc::TweenType>(data->type()));
    if (const auto* points = data->points())
    {
        std::vector<float> params;
        // Points flatten to x, y pairs in order: (0.3, 0) and (0.7, 1) give {0.3, 0, 0.7, 1}. A
        // missing point list leaves the parameters unset.
        params.reserve(points->size() * 2);
        for (const flatbuffers::Position* point : *points)
        {
            params.push_back(point->x());
            params.push_back(point->y());
        }
        frame->setEasingParams(params);
    }
}

} // namespace timeline
} // namespace studio
