#pragma once

#include <vector>

#include "audio/sound/CDAudioInterruptProtocol.h"
#include "core/Ref.h"

namespace tessera {

// Passes mute and enable on to every object in it; a target added takes the group's flags.
class CDAudioInterruptTargetGroup : public Ref, public CDAudioInterruptProtocol
{
public:
    static CDAudioInterruptTargetGroup* create();
    ~CDAudioInterruptTargetGroup() override;

    // The target must be an engine object (it is retained while in the group).
    void addAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget);
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget);

    bool mute() const override { return mute_; }
    void setMute(bool newMuteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool newEnabledValue) override;

protected:
    CDAudioInterruptTargetGroup() = default;
    bool init();

private:
    struct Target
    {
        Ref* object;
        CDAudioInterruptProtocol* interrupt;
    };
    bool mute_ = false;
    bool enabled_ = true;
    std::vector<Target> children_;
};

} // namespace tessera
