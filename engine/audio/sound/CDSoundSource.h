#pragma once

#include <AL/al.h>

#include "audio/sound/CDAudioInterruptProtocol.h"
#include "core/Ref.h"

namespace tessera {

class CDSoundEngine;

// One source of the sound engine held for direct, long-lived control: its slot is locked against
// play requests until the object is released.
class CDSoundSource : public Ref, public CDAudioInterruptProtocol, public CDAudioTransportProtocol
{
public:
    static CDSoundSource* create(ALuint sourceId, int sourceIndex, CDSoundEngine* engine);
    ~CDSoundSource() override;

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    float pitch();
    void setPitch(float pitchValue);
    float gain();
    void setGain(float gainValue);
    float pan();
    void setPan(float panValue);
    bool looping();
    void setLooping(bool loopingValue);
    bool isPlaying();
    int soundId() const { return _soundId; }
    void setSoundId(int soundId);
    float durationInSeconds();
    ALenum lastError() const { return lastError_; }
    ALuint sourceId() const { return _sourceId; }

    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

protected:
    CDSoundSource() = default;
    bool init(ALuint sourceId, int sourceIndex, CDSoundEngine* engine);

private:
    // Unlocks the slot and lets go of the engine.
    void _detach();
    void _recordError();

    ALenum lastError_ = AL_NO_ERROR;
    ALuint _sourceId = 0;
    int _sourceIndex = 0;
    CDSoundEngine* _engine = nullptr;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool enabled_ = true;
    bool mute_ = false;

    friend class CDSoundEngine;
};

} // namespace tessera
