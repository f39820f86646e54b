/*
 * Actions that make one call each time they are updated: a member function on a retained target
 * object when both target and selector are set, otherwise a stored function object. CallFuncN
 * passes that call the node the action runs on. update forwards to the virtual execute, so
 * CallFuncN reaches its own execute through the inherited update. Copies made by clone are
 * autoreleased and keep either the target and selector or the function, never both.
 */
#include "effects/ActionCallFunc.h"

#include <new>

#include "effects/ActionRetain.h"

namespace tessera {

CallFunc* CallFunc::create(const std::function<void()>& func)
{
    return createWith(new (std::nothrow) CallFunc(),
                      [&func](CallFunc* action) { return action->initWithFunction(func); });
}

CallFunc::~CallFunc()
{
    // Balances the retain taken when setTargetCallback stored the target.
    if (_selectorTarget)
        _selectorTarget->release();
}

bool CallFunc::initWithFunction(const std::function<void()>& func)
{
    _function = func;
    return true;
}

bool CallFunc::initWithTarget(Ref* target)
{
    setTargetCallback(target);
    return true;
}

void CallFunc::setTargetCallback(Ref* sel) { action_detail::replaceRetained(_selectorTarget, sel); }

void CallFunc::execute()
{
    // Both a selector and a target are needed; a target alone falls through to the function
    // object, which may be empty, in which case nothing is called.
    if (_callFunc && _selectorTarget)
        (_selectorTarget->*_callFunc)();
    else if (_function)
        _function();
}

void CallFunc::update(float time)
{
    ActionInstant::update(time);
    execute();
}

// A single call has no direction, so the reverse is just a copy.
CallFunc* CallFunc::reverse() const { return clone(); }

CallFunc* CallFunc::clone() const
{
    auto* copy = new (std::nothrow) CallFunc();
    if (!copy)
        return nullptr;
    if (_selectorTarget)
    {
        copy->initWithTarget(_selectorTarget);
        copy->_callFunc = _callFunc;
    }
    else
        copy->initWithFunction(_function);
    copy->autorelease();
    return copy;
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func)
{
    return createWith(new (std::nothrow) CallFuncN(),
                      [&func](CallFuncN* action) { return action->initWithFunction(func); });
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func)
{
    _functionN = func;
    return true;
}

void CallFuncN::execute()
{
    if (_callFuncN && _selectorTarget)
        (_selectorTarget->*_callFuncN)(_target);
    else if (_functionN)
        _functionN(_target);
}

CallFuncN* CallFuncN::clone() const
{
    auto* copy = new (std::nothrow) CallFuncN();
    if (!copy)
        return nullptr;
    if (_selectorTarget)
    {
        copy->initWithTarget(_selectorTarget);
        copy->_callFuncN = _callFuncN;
    }
    else
        copy->initWithFunction(_functionN);
    copy->autorelease();
    return copy;
}

} // namespace tessera
