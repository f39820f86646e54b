/*
 * Loads one animation's nodes from JSON or binary data, gives each node the object's unit time,
 * and sets the total time to the longest node span times that unit. play() stops any earlier run,
 * moves every node to time zero, starts each node's action and schedules simulationActionUpdate
 * every frame. That update waits until every node reports its action done once, then runs the
 * stored callback and either replays (loop) or unschedules itself. The scheduler is taken once at
 * construction and held until the destructor.
 */
#include "editor-support/studio/scene/ActionObject.h"

#include <cstdlib>
#include <cstring>

#include <rapidjson/document.h>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "core/Utils.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "effects/ActionCallFunc.h"

using namespace tessera;

namespace studio {

ActionObject::ActionObject()
{
    // Kept with a retain so the destructor can still unschedule this object and then release it.
    _scheduler = Director::getInstance()->getScheduler();
    if (_scheduler)
        _scheduler->retain();
}

ActionObject::~ActionObject()
{
    _loop = false;
    if (_scheduler)
    {
        // Drops every callback aimed at this object, so the scheduler never calls
        // simulationActionUpdate on a destroyed object.
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
    if (_callback)
        _callback->release();
}

void ActionObject::setUnitTime(float unitTime)
{
    _unitTime = unitTime;
    for (ActionNode* node : _actionNodeList)
        node->setUnitTime(_unitTime);
}

void ActionObject::computeTotalTime()
{
    int maxLength = 0;
    for (ActionNode* node : _actionNodeList)
    {
        // Span in frame indices: a node with keyframes 2 to 12 gives 10; with unit time 0.1 the
        // total becomes 1.0. A node with no keyframes gives 0 - 0 = 0.
        const int length = node->getLastFrameIndex() - node->getFirstFrameIndex();
        if (length > maxLength)
            maxLength = length;
    }
    // An empty node list leaves the total at 0.
    _totalTime = maxLength * _unitTime;
}

void ActionObject::initWithDictionary(const rapidjson::Value& dic, Ref* root)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    setName(json->getStringValue_json(dic, "name"));
    setLoop(json->getBooleanValue_json(dic, "loop"));
    setUnitTime(json->getFloatValue_json(dic, "unittime"));
    const int count = json->getArrayCount_json(dic, "actionnodelist");
    for (int i = 0; i < count; ++i)
    {
        auto* node = new ActionNode();
        node->autorelease();
        node->initWithDictionary(json->getDictionaryFromArray_json(dic, "actionnodelist", i), root);
        // Set after the node has read its data, so every loaded node ends with this object's unit
        // time.
        node->setUnitTime(_unitTime);
        _actionNodeList.pushBack(node);
    }
    computeTotalTime();
}

void ActionObject::initWithBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, Ref* root)
{
    // A null loader or node leaves the object unchanged, total time included.
    if (!cocoLoader || !cocoNode)
        return;
    stExpCocoNode* children = cocoNode->GetChildArray(cocoLoader);
    stExpCocoNode* nodeList = nullptr;
    for (int i = 0; i < cocoNode->GetChildNum(); ++i)
    {
        const char* key = children[i].GetName(cocoLoader);
        const char* value = children[i].GetValue(cocoLoader);
        // Keys may come in any order; the node list is only remembered here and built after the
        // loop, so the unit time is already known. "loop" is true only when the text parses to 1.
        if (std::strcmp(key, "name") == 0)
            setName(value);
        else if (std::strcmp(key, "loop") == 0)
            setLoop(std::atoi(value) == 1);
        else if (std::strcmp(key, "unittime") == 0)
            setUnitTime(static_cast<float>(utils::atof(value)));
        else if (std::strcmp(key, "actionnodelist") == 0)
            nodeList = &children[i];
    }
    // No "actionnodelist" key returns early, so the total time is not recomputed.
    if (!nodeList)
        return;
    stExpCocoNode* nodes = nodeList->GetChildArray(cocoLoader);
    for (int i = 0; i < nodeList->GetChildNum(); ++i)
    {
        auto* node = new ActionNode();
        node->autorelease();
        node->initWithBinary(cocoLoader, &nodes[i], root);
        node->setUnitTime(_unitTime);
        _actionNodeList.pushBack(node);
    }
    computeTotalTime();
}

void ActionObject::addActionNode(ActionNode* node)
{
    if (!node)
        return;
    // Neither adding nor removing a node recomputes the total time.
    _actionNodeList.pushBack(node);
    node->setUnitTime(_unitTime);
}

void ActionObject::removeActionNode(ActionNode* node)
{
    if (node)
        _actionNodeList.eraseObject(node);
}

void ActionObject::play()
{
    // Stopping first removes the earlier per-frame update and clears the pause flag, so play
    // always restarts from time zero instead of resuming.
    stop();
    updateToFrameByTime(0.0f);
    _playing = true;
    for (ActionNode* node : _actionNodeList)
        node->playAction();
    if (_scheduler)
        _scheduler->schedule(CC_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this, 0.0f, false);
}

void ActionObject::play(CallFunc* func)
{
    play();
    // The new callback is retained before the old one is released, so passing the same callback
    // again does not free it. A null callback clears the stored one.
    if (func)
        func->retain();
    if (_callback)
        _callback->release();
    _callback = func;
}

void ActionObject::pause()
{
    // Only the flags change: node actions keep running and the per-frame check stays scheduled.
    _pause = true;
    _playing = false;
}

void ActionObject::stop()
{
    for (ActionNode* node : _actionNodeList)
        node->stopAction();
    _playing = false;
    if (_scheduler)
        _scheduler->unschedule(CC_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    _pause = false;
}

void ActionObject::updateToFrameByTime(float time)
{
    _currentTime = time;
    for (ActionNode* node : _actionNodeList)
        node->updateActionToTimeLine(time);
}

void ActionObject::simulationActionUpdate(float /*dt*/)
{
    for (ActionNode* node : _actionNodeList)
    {
        // Returns while any node is still running; with no nodes at all the run counts as finished
        // on the first frame.
        if (!node->isActionDoneOnce())
            return;
    }
    // The callback may stop, restart or drop this object: hold it (and the callback) for the call.
    retain();
    if (CallFunc* callback = _callback)
    {
        callback->retain();
        callback->execute();
        callback->release();
    }
    if (_loop)
        play();
    else
    {
        _playing = false;
        if (_scheduler)
            _scheduler->unschedule(CC_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    }
    release();
}

} // namespace studio
