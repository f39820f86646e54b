#pragma once

#include <string>

#include "effects/ActionInterval.h"

namespace tessera {

// A node class whose float properties an ActionTween can animate by name.
class ActionTweenDelegate
{
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

// Animates the property `key` of a target that is an ActionTweenDelegate from
// `from` to `to` (exactly `to` at the last update); other targets receive
// nothing.
class ActionTween : public ActionInterval
{
public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);

    ActionTween* clone() const override;
    // From and to exchanged.
    ActionTween* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float dt) override;

    using ActionInterval::initWithDuration;
    bool initWithDuration(float duration, const std::string& key, float from, float to);

protected:
    ActionTween() = default;
    ~ActionTween() override = default;

    std::string _key;
    float _from = 0.0f;
    float _to = 0.0f;
    float _delta = 0.0f;
};

} // namespace tessera
