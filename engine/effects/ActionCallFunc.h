#pragma once

#include <functional>

#include "effects/ActionInstant.h"

namespace tessera {

typedef void (Ref::*SEL_CallFunc)();
typedef void (Ref::*SEL_CallFuncN)(Node*);

// Calls a function once when it runs (in a Sequence: when its place in the
// timeline is reached; in a Repeat: once per repetition). A member function
// on a retained selector target takes precedence over the function object.
class CallFunc : public ActionInstant
{
public:
    CallFunc() = default;
    static CallFunc* create(const std::function<void()>& func);

    // Runs the selector on its target, else the function, else nothing.
    virtual void execute();

    void update(float time) override;
    CallFunc* reverse() const override;
    // With a selector target set, the copy shares target and selector and
    // drops the function object.
    CallFunc* clone() const override;

    Ref* getTargetCallback() { return _selectorTarget; }
    // Retained.
    void setTargetCallback(Ref* sel);

    bool initWithFunction(const std::function<void()>& func);
    bool initWithTarget(Ref* target);

protected:
    ~CallFunc() override;

    Ref* _selectorTarget = nullptr;
    SEL_CallFunc _callFunc = nullptr;
    std::function<void()> _function;
};

// A CallFunc whose function receives the target node; the call-function
// action of the script interface.
class CallFuncN : public CallFunc
{
public:
    static CallFuncN* create(const std::function<void(Node*)>& func);

    void execute() override;
    CallFuncN* clone() const override;

    bool initWithFunction(const std::function<void(Node*)>& func);

protected:
    CallFuncN() = default;
    ~CallFuncN() override = default;

    SEL_CallFuncN _callFuncN = nullptr;
    std::function<void(Node*)> _functionN;
};

} // namespace tessera
