#pragma once

// Links between armature objects that do not hold their target (a bone's
// armature and parent, a tween's bone and animation ...). Scripts can set them
// to any object and drop that object afterwards, so the target keeps a list of
// the links aimed at it and clears them when it goes.

#include <algorithm>
#include <vector>

namespace studio {

class LinkBase;

// Base of every object a link may point at.
class LinkTarget
{
public:
    LinkTarget() = default;
    LinkTarget(const LinkTarget&) = delete;
    LinkTarget& operator=(const LinkTarget&) = delete;
    ~LinkTarget();

private:
    friend class LinkBase;
    std::vector<LinkBase*> _links;
};

class LinkBase
{
public:
    LinkBase() = default;
    LinkBase(const LinkBase&) = delete;
    LinkBase& operator=(const LinkBase&) = delete;
    ~LinkBase() { detach(); }

protected:
    friend class LinkTarget;
    void attach(LinkTarget* target)
    {
        detach();
        _target = target;
        if (_target)
            _target->_links.push_back(this);
    }
    void detach()
    {
        if (!_target)
            return;
        auto& links = _target->_links;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        _target = nullptr;
    }
    LinkTarget* _target = nullptr;
};

inline LinkTarget::~LinkTarget()
{
    for (LinkBase* link : _links)
        link->_target = nullptr;
}

// A pointer to a T (a LinkTarget) that reads null once the T is gone.
template <class T> class Link : public LinkBase
{
public:
    Link() = default;
    Link& operator=(T* object)
    {
        _object = object;
        attach(object);
        return *this;
    }
    T* get() const { return _target ? _object : nullptr; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    T* _object = nullptr;
};

} // namespace studio
