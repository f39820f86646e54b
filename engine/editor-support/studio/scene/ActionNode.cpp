/*
 * Holds one widget's animation as keyframes, with one Vector per frame type. The keyframes are
 * read from JSON or compact data and bound to the widget under root that has the node's action
 * tag. refreshActionProperty makes each type's keyframes into a Sequence and runs those Sequences
 * together in a Spawn. playAction wraps that Spawn and runs it on the widget, while
 * updateActionToTimeLine poses the widget at a given time without the scheduler. _unitTime turns
 * frame indices into seconds, so changing it rebuilds the Spawn. The node retains its object, its
 * Spawn and its play action, and releases them when destroyed.
 */
#include "editor-support/studio/scene/ActionNode.h"

#include <cstdlib>
#include <cstring>

#include <rapidjson/document.h>

#include "core/Utils.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/scene/ActionManagerEx.h"
#include "effects/ActionSequence.h"
#include "ui/Helper.h"
#include "ui/Layout.h"

using namespace tessera;

namespace studio {

namespace {

// Returned for an out-of-range type, so getFrames can always hand back a reference.
const Vector<ActionFrame*> kNoFrames;

// 256 gives 0, and -1 gives 255.
uint8_t lowByte(int value) { return static_cast<uint8_t>(value & 0xFF); }

// The caller gets the reference that new created; each caller adds the frame and then releases its
// own reference.
template <typename Frame> Frame* newFrame(int index, int easing, const std::vector<float>& parameters)
{
    auto* frame = new Frame();
    frame->setFrameIndex(index);
    frame->setEasingType(easing);
    frame->setEasingParameter(parameters);
    return frame;
}

} // namespace

ActionNode::ActionNode() = default;

ActionNode::~ActionNode()
{
    if (_action)
        _action->release();
    if (_actionSpawn)
        _actionSpawn->release();
    if (_object)
        _object->release();
}

// Frames with a type outside 0 to _frameArrayNum - 1 are dropped silently. Frames keep the order
// they were added in, not the order of their indices, and durations are taken from that order.
void ActionNode::addFrame(ActionFrame* frame)
{
    if (!frame || frame->getFrameType() < 0 || frame->getFrameType() >= _frameArrayNum)
        return;
    _frameArray[frame->getFrameType()].pushBack(frame);
}

void ActionNode::insertFrame(int index, ActionFrame* frame)
{
    if (!frame || frame->getFrameType() < 0 || frame->getFrameType() >= _frameArrayNum)
        return;
    auto& frames = _frameArray[frame->getFrameType()];
    // An out-of-range index appends; with 3 frames, index 7 becomes 3.
    if (index < 0 || index > frames.size())
        index = static_cast<int>(frames.size());
    frames.insert(index, frame);
}

void ActionNode::deleteFrame(ActionFrame* frame)
{
    if (!frame || frame->getFrameType() < 0 || frame->getFrameType() >= _frameArrayNum)
        return;
    _frameArray[frame->getFrameType()].eraseObject(frame);
}

void ActionNode::clearAllFrame()
{
    for (auto& frames : _frameArray)
        frames.clear();
}

const Vector<ActionFrame*>& ActionNode::getFrames(int frameType) const
{
    return frameType >= 0 && frameType < _frameArrayNum ? _frameArray[frameType] : kNoFrames;
}

void ActionNode::initWithDictionary(const rapidjson::Value& dic, Ref* root)
{
    // Without a widget root nothing is read, not even the action tag.
    auto* rootWidget = dynamic_cast<ui::Widget*>(root);
    if (!rootWidget)
        return;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    setActionTag(json->getIntValue_json(dic, "ActionTag"));
    ui::Widget* widget = ui::Helper::seekActionWidgetByActionTag(rootWidget, _actionTag);
    // The parent offset below applies only to a widget that was found and is not a Layout.
    const bool offset = widget && !dynamic_cast<ui::Layout*>(widget);

    const int count = json->getArrayCount_json(dic, "actionframelist");
    for (int i = 0; i < count; ++i)
    {
        const rapidjson::Value& entry = json->getDictionaryFromArray_json(dic, "actionframelist", i);
        const int index = json->getIntValue_json(entry, "frameid");
        const int easing = json->getIntValue_json(entry, "tweenType");
        std::vector<float> parameters;
        const int parameterCount = json->getArrayCount_json(entry, "tweenParameter");
        for (int j = 0; j < parameterCount; ++j)
            parameters.push_back(json->getFloatValueFromArray_json(entry, "tweenParameter", j));

        // One entry can give up to five keyframes, one per kind present, and they all share the
        // same index, easing and parameters.
        if (json->checkObjectExist_json(entry, "positionx"))
        {
            Vec2 position(json->getFloatValue_json(entry, "positionx"), json->getFloatValue_json(entry, "positiony"));
            // For versions of 1599 or lower, the parent's anchor point in points is added. A
            // 200x100 parent with anchor (0.5, 0.5) adds (100, 50). The version comes from the
            // shared manager, which stores it when it reads a JSON file.
            if (offset && widget->getParent() && ActionManagerEx::getInstance()->getStudioVersionNumber() <= 1599)
                position += widget->getParent()->getAnchorPointInPoints();
            auto* frame = newFrame<ActionMoveFrame>(index, easing, parameters);
            frame->setPosition(position);
            addFrame(frame);
            frame->release();
        }
        if (json->checkObjectExist_json(entry, "scalex"))
        {
            auto* frame = newFrame<ActionScaleFrame>(index, easing, parameters);
            frame->setScaleX(json->getFloatValue_json(entry, "scalex"));
            frame->setScaleY(json->getFloatValue_json(entry, "scaley"));
            addFrame(frame);
            frame->release();
        }
        if (json->checkObjectExist_json(entry, "rotation"))
        {
            auto* frame = newFrame<ActionRotationFrame>(index, easing, parameters);
            frame->setRotation(json->getFloatValue_json(entry, "rotation"));
            addFrame(frame);
            frame->release();
        }
        if (json->checkObjectExist_json(entry, "opacity"))
        {
            auto* frame = newFrame<ActionFadeFrame>(index, easing, parameters);
            frame->setOpacity(json->getIntValue_json(entry, "opacity"));
            addFrame(frame);
            frame->release();
        }
        if (json->checkObjectExist_json(entry, "colorr"))
        {
            auto* frame = newFrame<ActionTintFrame>(index, easing, parameters);
            // Each colour component keeps only its low byte.
            frame->setColor(Color3B(lowByte(json->getIntValue_json(entry, "colorr")),
                                    lowByte(json->getIntValue_json(entry, "colorg")),
                                    lowByte(json->getIntValue_json(entry, "colorb"))));
            addFrame(frame);
            frame->release();
        }
    }
    // Binds the widget only after the keyframes are read; the JSON path looks the widget up twice.
    initActionNodeFromRoot(root);
}

void ActionNode::initWithBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, Ref* root)
{
    // A null loader or node reads nothing and binds no widget.
    if (!cocoLoader || !cocoNode)
        return;
    stExpCocoNode* children = cocoNode->GetChildArray(cocoLoader);
    stExpCocoNode* frameList = nullptr;
    for (int i = 0; i < cocoNode->GetChildNum(); ++i)
    {
        const char* key = children[i].GetName(cocoLoader);
        if (std::strcmp(key, "ActionTag") == 0)
            setActionTag(std::atoi(children[i].GetValue(cocoLoader)));
        else if (std::strcmp(key, "actionframelist") == 0)
            frameList = &children[i];
    }

    if (frameList)
    {
        // Index, easing, x and sx carry over from one keyframe node to the next when a node lacks them.
        int index = 0;
        int easing = 0;
        float x = 0.0f;
        float sx = 0.0f;
        stExpCocoNode* frameNodes = frameList->GetChildArray(cocoLoader);
        for (int i = 0; i < frameList->GetChildNum(); ++i)
        {
            stExpCocoNode* fields = frameNodes[i].GetChildArray(cocoLoader);
            std::vector<float> parameters;
            // Green and blue are reset for each keyframe node; one not read before "colorr" stays
            // -1, which lowByte turns into 255.
            int green = -1;
            int blue = -1;
            for (int j = 0; j < frameNodes[i].GetChildNum(); ++j)
            {
                const char* key = fields[j].GetName(cocoLoader);
                const char* value = fields[j].GetValue(cocoLoader);
                ActionFrame* frame = nullptr;
                // The node's key order matters. A keyframe is built when "positiony", "scaley",
                // "rotation", "opacity" or "colorr" is met, using only the values read before it.
                // So "positionx" must come before "positiony".
                if (std::strcmp(key, "frameid") == 0)
                    index = std::atoi(value);
                else if (std::strcmp(key, "tweenType") == 0)
                    easing = std::atoi(value);
                else if (std::strcmp(key, "tweenParameter") == 0)
                {
                    // Parameters build up within the node, and a keyframe built earlier keeps only
                    // the parameters read up to that point.
                    stExpCocoNode* items = fields[j].GetChildArray(cocoLoader);
                    for (int k = 0; k < fields[j].GetChildNum(); ++k)
                        parameters.push_back(static_cast<float>(utils::atof(items[k].GetValue(cocoLoader))));
                }
                else if (std::strcmp(key, "positionx") == 0)
                    x = static_cast<float>(utils::atof(value));
                else if (std::strcmp(key, "positiony") == 0)
                {
                    auto* move = newFrame<ActionMoveFrame>(index, easing, parameters);
                    move->setPosition(Vec2(x, static_cast<float>(utils::atof(value))));
                    frame = move;
                }
                else if (std::strcmp(key, "scalex") == 0)
                    sx = static_cast<float>(utils::atof(value));
                else if (std::strcmp(key, "scaley") == 0)
                {
                    auto* scale = newFrame<ActionScaleFrame>(index, easing, parameters);
                    scale->setScaleX(sx);
                    scale->setScaleY(static_cast<float>(utils::atof(value)));
                    frame = scale;
                }
                else if (std::strcmp(key, "rotation") == 0)
                {
                    auto* rotation = newFrame<ActionRotationFrame>(index, easing, parameters);
                    rotation->setRotation(static_cast<float>(utils::atof(value)));
                    frame = rotation;
                }
                else if (std::strcmp(key, "opacity") == 0)
                {
                    auto* fade = newFrame<ActionFadeFrame>(index, easing, parameters);
                    fade->setOpacity(std::atoi(value));
                    frame = fade;
                }
                else if (std::strcmp(key, "colorg") == 0)
                    green = std::atoi(value);
                else if (std::strcmp(key, "colorb") == 0)
                    blue = std::atoi(value);
                else if (std::strcmp(key, "colorr") == 0)
                {
                    auto* tint = newFrame<ActionTintFrame>(index, easing, parameters);
                    tint->setColor(Color3B(lowByte(std::atoi(value)), lowByte(green), lowByte(blue)));
                    frame = tint;
                }
                // Frames of any other key leave frame null, so nothing is added.
                if (frame)
                {
                    addFrame(frame);
                    frame->release();
                }
            }
        }
    }
    initActionNodeFromRoot(root);
}

void ActionNode::initActionNodeFromRoot(Ref* root)
{
    auto* rootWidget = dynamic_cast<ui::Widget*>(root);
    if (!rootWidget)
        return;
    // With no widget for the tag, the previously bound object is kept.
    if (ui::Widget* widget = ui::Helper::seekActionWidgetByActionTag(rootWidget, _actionTag))
        setObject(widget);
}

void ActionNode::setUnitTime(float unitTime)
{
    _unitTime = unitTime;
    // Durations are frame gaps times the unit time, so the Spawn is rebuilt.
    refreshActionProperty();
}

void ActionNode::setObject(Ref* object)
{
    // Retaining before releasing keeps the object alive when the same object is set twice.
    if (object)
        object->retain();
    if (_object)
        _object->release();
    _object = object;
}

// Null when the object is not a Node.
Node* ActionNode::getActionNode() { return dynamic_cast<Node*>(_object); }

Spawn* ActionNode::refreshActionProperty()
{
    if (!_object)
        return nullptr;
    Vector<FiniteTimeAction*> sequences;
    for (const auto& frames : _frameArray)
    {
        if (frames.empty())
            continue;
        Vector<FiniteTimeAction*> steps;
        if (frames.size() == 1)
        {
            // A single keyframe gives a zero-duration action, which snaps to its state.
            if (ActionInterval* action = frames.at(0)->getAction(0))
                steps.pushBack(action);
        }
        else
        {
            // Frame i's action runs from frame i-1 over the index gap times the unit time. Indices
            // 0, 10 and 30 with a unit of 0.1 give steps of 1.0 s and 2.0 s, so the first frame is
            // only the start point.
            for (ssize_t i = 1; i < frames.size(); ++i)
            {
                const float duration = (frames.at(i)->getFrameIndex() - frames.at(i - 1)->getFrameIndex()) * _unitTime;
                if (ActionInterval* action = frames.at(i)->getAction(duration))
                    steps.pushBack(action);
            }
        }
        if (Sequence* sequence = steps.empty() ? nullptr : Sequence::create(steps))
            sequences.pushBack(sequence);
    }

    // The play sequence wraps the Spawn being replaced, so it is dropped; a new playAction is
    // needed to run the new one.
    if (_action)
    {
        _action->release();
        _action = nullptr;
    }
    if (_actionSpawn)
        _actionSpawn->release();
    _actionSpawn = sequences.empty() ? nullptr : Spawn::create(sequences);
    if (_actionSpawn)
        _actionSpawn->retain();
    return _actionSpawn;
}

void ActionNode::playAction()
{
    // Does nothing when no object is bound or no keyframe produced an action.
    if (!_object || !_actionSpawn)
        return;
    if (_action)
        _action->release();
    // A fresh Sequence for each play, so stopAction stops exactly the action that this call ran.
    _action = Sequence::create(_actionSpawn, nullptr);
    if (_action)
        _action->retain();
    runAction();
}

void ActionNode::runAction()
{
    Node* node = getActionNode();
    if (node && _action)
        node->runAction(_action);
}

void ActionNode::stopAction()
{
    Node* node = getActionNode();
    if (node && _action)
        node->stopAction(_action);
}

// The smallest first index across the types. It relies on each type's frames being in index order,
// and gives 0 when there are no frames.
int ActionNode::getFirstFrameIndex()
{
    int first = 99999;
    bool any = false;
    for (const auto& frames : _frameArray)
    {
        if (frames.empty())
            continue;
        any = true;
        const int index = frames.at(0)->getFrameIndex();
        if (index < first)
            first = index;
    }
    return any ? first : 0;
}

// The largest last index across the types, or 0 when there are no frames.
int ActionNode::getLastFrameIndex()
{
    int last = -1;
    bool any = false;
    for (const auto& frames : _frameArray)
    {
        if (frames.empty())
            continue;
        any = true;
        const int index = frames.back()->getFrameIndex();
        if (index > last)
            last = index;
    }
    return any ? last : 0;
}

// For each type, finds the first keyframe at or after time and poses the widget there. The result
// is the outcome of the last type that has such a keyframe; types whose keyframes all end before
// time leave it as it was.
bool ActionNode::updateActionToTimeLine(float time)
{
    bool reached = false;
    for (const auto& frames : _frameArray)
    {
        for (ssize_t i = 0; i < frames.size(); ++i)
        {
            ActionFrame* frame = frames.at(i);
            const float frameTime = frame->getFrameIndex() * _unitTime;
            if (frameTime == time)
            {
                // A progress of 1.0 applies the keyframe's end state.
                easingToFrame(1.0f, 1.0f, nullptr, frame);
                reached = true;
                break;
            }
            if (frameTime > time)
            {
                if (i == 0)
                {
                    // Before the first keyframe the widget is snapped to it, and this type counts
                    // as not reached.
                    easingToFrame(1.0f, 1.0f, nullptr, frame);
                    reached = false;
                }
                else
                {
                    ActionFrame* source = frames.at(i - 1);
                    const float duration = (frame->getFrameIndex() - source->getFrameIndex()) * _unitTime;
                    // Source index 10, frame index 20, unit 0.1 and time 1.5 give duration 1.0 and
                    // delay 0.5. The widget is first posed at the source, then moved halfway along
                    // the action from the source to the frame.
                    const float delay = time - source->getFrameIndex() * _unitTime;
                    easingToFrame(duration, 1.0f, nullptr, source);
                    // A zero duration, as with two keyframes at the same index, takes the full
                    // progress of 1.0.
                    easingToFrame(duration, duration > 0.0f ? delay / duration : 1.0f, source, frame);
                    reached = true;
                }
                break;
            }
        }
    }
    return reached;
}

void ActionNode::easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame)
{
    // The action is started on the node and updated once, with delayTime as its progress from 0 to
    // 1; the scheduler never runs it.
    ActionInterval* action = destFrame->getAction(duration, srcFrame);
    Node* node = getActionNode();
    if (!action || !node)
        return;
    action->startWithTarget(node);
    action->update(delayTime);
}

// True when nothing has been played yet.
bool ActionNode::isActionDoneOnce() { return _action ? _action->isDone() : true; }

} // namespace studio
