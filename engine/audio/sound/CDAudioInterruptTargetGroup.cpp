/*
 * Broadcasts mute and enable changes to a list of targets. Each target is stored both as its Ref,
 * for retain and release, and as its protocol pointer, for the calls. The group's own flags are
 * what a newly added target is set to, so every member starts in step with the group.
 */
#include "audio/sound/CDAudioInterruptTargetGroup.h"

#include <algorithm>
#include <new>

#include "core/Log.h"

namespace tessera {

CDAudioInterruptTargetGroup* CDAudioInterruptTargetGroup::create()
{
    return createWith(new (std::nothrow) CDAudioInterruptTargetGroup(),
                      [](CDAudioInterruptTargetGroup* group) { return group->init(); });
}

bool CDAudioInterruptTargetGroup::init()
{
    // A capacity hint only: more than 32 targets still fit.
    children_.reserve(32);
    return true;
}

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup()
{
    // One release for each stored entry, matching the retain made when that entry was added.
    for (Target& target : children_)
        target.object->release();
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget)
{
    // The Ref side is needed to retain the target, and dynamic_cast finds it from the protocol
    // pointer. An object without it gives null and is refused with a log line.
    Ref* object = dynamic_cast<Ref*>(interruptibleTarget);
    TS_RETURN_VOID_IF(!object,
                      "tessera: CDAudioInterruptTargetGroup: a target that is not an engine object is refused");
    interruptibleTarget->setMute(mute_);
    interruptibleTarget->setEnabled(enabled_);
    object->retain();
    // Duplicates are not checked: adding the same target twice stores two entries and two retains,
    // and each removal takes out one of them.
    children_.push_back({object, interruptibleTarget});
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget)
{
    auto found = std::find_if(children_.begin(), children_.end(),
                              [&](const Target& target) { return target.interrupt == interruptibleTarget; });
    if (found == children_.end())
        return;
    Ref* object = found->object;
    // Erased before release, so if that release destroys the target the list no longer points at
    // it.
    children_.erase(found);
    object->release();
}

void CDAudioInterruptTargetGroup::setMute(bool newMuteValue)
{
    // An unchanged value returns early, so repeating the group's current value does not reset
    // targets whose own flag was changed directly.
    if (newMuteValue == mute_)
        return;
    mute_ = newMuteValue;
    for (Target& target : children_)
        target.interrupt->setMute(newMuteValue);
}

void CDAudioInterruptTargetGroup::setEnabled(bool newEnabledValue)
{
    if (newEnabledValue == enabled_)
        return;
    enabled_ = newEnabledValue;
    for (Target& target : children_)
        target.interrupt->setEnabled(newEnabledValue);
}

} // namespace tessera
