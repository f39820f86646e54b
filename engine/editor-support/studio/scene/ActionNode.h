#pragma once

#include <rapidjson/fwd.h>

#include "core/Ref.h"
#include "core/Vector.h"
#include "editor-support/studio/scene/ActionFrame.h"

namespace tessera {
class Action;
class Node;
class Spawn;
} // namespace tessera

namespace studio {

class CocoLoader;
struct stExpCocoNode;

// The keyframes of one animated widget in one named animation of an older UI file, one list per
// keyframe kind, and the engine actions built from them.
class ActionNode : public tessera::Ref
{
public:
    ActionNode();
    ~ActionNode() override;

    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    // Retained; null allowed.
    void setObject(tessera::Ref* object);
    tessera::Ref* getObject() const { return _object; }

    void insertFrame(int index, ActionFrame* frame);
    void addFrame(ActionFrame* frame);
    void deleteFrame(ActionFrame* frame);
    void clearAllFrame();
    // The keyframes of one kind (a FrameType), in file order; empty for other numbers.
    const tessera::Vector<ActionFrame*>& getFrames(int frameType) const;

    // 0 when there are no keyframes.
    int getFirstFrameIndex();
    int getLastFrameIndex();

    virtual bool updateActionToTimeLine(float time);
    virtual void playAction();
    virtual void stopAction();
    virtual void initWithDictionary(const rapidjson::Value& dic, tessera::Ref* root);
    virtual void initWithBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, tessera::Ref* root);
    virtual bool isActionDoneOnce();

protected:
    virtual tessera::Node* getActionNode();
    virtual tessera::Spawn* refreshActionProperty();
    virtual void runAction();
    virtual void initActionNodeFromRoot(tessera::Ref* root);
    virtual void easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame);

    int _currentFrameIndex = 0;
    int _destFrameIndex = 0;
    float _unitTime = 0.1f;
    int _actionTag = 0;
    tessera::Spawn* _actionSpawn = nullptr;
    tessera::Action* _action = nullptr;
    tessera::Ref* _object = nullptr;
    tessera::Vector<ActionFrame*> _frameArray[kKeyframeMax];
    int _frameArrayNum = kKeyframeMax;
};

} // namespace studio
