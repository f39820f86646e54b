#pragma once

#include <string>

#include <rapidjson/fwd.h>

#include "core/Ref.h"
#include "core/Vector.h"
#include "editor-support/studio/scene/ActionNode.h"

namespace tessera {
class CallFunc;
class Scheduler;
} // namespace tessera

namespace studio {

// One named animation of an older UI file: the keyframes of its widgets, played together, with a
// per-frame check that loops the run or reports its end.
class ActionObject : public tessera::Ref
{
public:
    ActionObject();
    ~ActionObject() override;

    void setName(const char* name) { _name = name ? name : ""; }
    const char* getName() const { return _name.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    // Given to every node, which rebuilds its actions.
    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    void setCurrentTime(float time) { _currentTime = time; }
    float getCurrentTime() const { return _currentTime; }
    float getTotalTime() const { return _totalTime; }
    bool isPlaying() const { return _playing; }

    void initWithDictionary(const rapidjson::Value& dic, tessera::Ref* root);
    void initWithBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, tessera::Ref* root);

    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);
    const tessera::Vector<ActionNode*>& getActionNodes() const { return _actionNodeList; }

    void play();
    // The callback is kept (retained) for later runs started by play().
    void play(tessera::CallFunc* func);
    void pause();
    void stop();
    void updateToFrameByTime(float time);
    void simulationActionUpdate(float dt);

private:
    void computeTotalTime();

    tessera::Vector<ActionNode*> _actionNodeList;
    std::string _name;
    bool _loop = false;
    bool _pause = false;
    bool _playing = false;
    float _unitTime = 0.1f;
    float _currentTime = 0.0f;
    tessera::Scheduler* _scheduler = nullptr;
    tessera::CallFunc* _callback = nullptr;
    float _totalTime = 0.0f;
};

} // namespace studio
