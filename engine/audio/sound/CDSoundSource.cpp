/*
 * Wraps one OpenAL source that the engine hands out for direct control. init binds the source
 * name, slot index and engine and registers the object in the engine's set of sound sources; the
 * destructor gives it back through the engine. Each OpenAL call is followed by _recordError, so
 * lastError reports the latest call. While muted, the source's real gain stays at 0 and gain and
 * setGain work on _preMuteGain instead.
 */
#include "audio/sound/CDSoundSource.h"

#include <AL/alc.h>

#include <new>

#include "audio/sound/CDSoundEngine.h"
#include "platform/linux/NotificationCenter.h"

namespace tessera {

CDSoundSource* CDSoundSource::create(ALuint sourceId, int sourceIndex, CDSoundEngine* engine)
{
    return createWith(new (std::nothrow) CDSoundSource(),
                      [&](CDSoundSource* source) { return source->init(sourceId, sourceIndex, engine); });
}

bool CDSoundSource::init(ALuint sourceId, int sourceIndex, CDSoundEngine* engine)
{
    // Without an engine there is no slot to hand back later, so creation fails.
    if (!engine)
        return false;
    _sourceId = sourceId;
    _sourceIndex = sourceIndex;
    _engine = engine;
    _engine->_soundSources.insert(this);
    // Seeds the pre-mute gain with the source's current gain, so unmuting before any setGain
    // restores it.
    alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    _recordError();
    enabled_ = true;
    mute_ = false;
    return true;
}

CDSoundSource::~CDSoundSource() { _detach(); }

void CDSoundSource::_detach()
{
    if (_engine)
        _engine->_soundSourcePreRelease(this);
    _engine = nullptr;
}

void CDSoundSource::_recordError() { lastError_ = alGetError(); }

bool CDSoundSource::play()
{
    // Only play checks the enabled flag; pause, stop and rewind still reach the source.
    if (!enabled_)
        return false;
    alSourcePlay(_sourceId);
    _recordError();
    // A failure with no current context means the shared OpenAL context is gone, and
    // kCDN_BadAlContext tells listeners so.
    if (lastError_ != AL_NO_ERROR && alcGetCurrentContext() == nullptr)
        platform::NotificationCenter::defaultCenter()->postNotification(kCDN_BadAlContext, nullptr);
    return lastError_ == AL_NO_ERROR;
}

bool CDSoundSource::pause()
{
    alSourcePause(_sourceId);
    _recordError();
    return lastError_ == AL_NO_ERROR;
}

bool CDSoundSource::stop()
{
    alSourceStop(_sourceId);
    _recordError();
    return lastError_ == AL_NO_ERROR;
}

bool CDSoundSource::rewind()
{
    alSourceRewind(_sourceId);
    _recordError();
    return lastError_ == AL_NO_ERROR;
}

float CDSoundSource::pitch()
{
    float value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    _recordError();
    return value;
}

void CDSoundSource::setPitch(float pitchValue)
{
    alSourcef(_sourceId, AL_PITCH, pitchValue);
    _recordError();
}

float CDSoundSource::gain()
{
    if (mute_)
        return _preMuteGain;
    float value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    _recordError();
    return value;
}

void CDSoundSource::setGain(float gainValue)
{
    if (mute_)
    {
        _preMuteGain = gainValue;
        return;
    }
    alSourcef(_sourceId, AL_GAIN, gainValue);
    _recordError();
}

float CDSoundSource::pan()
{
    float position[3] = {0.0f, 0.0f, 0.0f};
    alGetSourcefv(_sourceId, AL_POSITION, position);
    _recordError();
    // setPan writes y and z as 0, and pan reads back x only.
    return position[0];
}

void CDSoundSource::setPan(float panValue)
{
    const float position[3] = {panValue, 0.0f, 0.0f};
    alSourcefv(_sourceId, AL_POSITION, position);
    _recordError();
}

bool CDSoundSource::looping()
{
    float value = 0.0f;
    ALint looping = 0;
    alGetSourcei(_sourceId, AL_LOOPING, &looping);
    value = static_cast<float>(looping);
    _recordError();
    return value != 0.0f;
}

void CDSoundSource::setLooping(bool loopingValue)
{
    alSourcei(_sourceId, AL_LOOPING, loopingValue ? AL_TRUE : AL_FALSE);
    _recordError();
}

bool CDSoundSource::isPlaying()
{
    ALint state = 0;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    _recordError();
    return state == AL_PLAYING;
}

void CDSoundSource::setSoundId(int soundId)
{
    // The engine does the attaching; this method never changes _soundId itself, so with no engine
    // the call does nothing.
    if (_engine)
        _engine->_soundSourceAttachToBuffer(this, soundId);
}

float CDSoundSource::durationInSeconds() { return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f; }

void CDSoundSource::setMute(bool muteValue)
{
    if (muteValue == mute_)
        return;
    if (muteValue)
    {
        // Order matters: the gain is read while mute_ is still false so it comes from OpenAL, and
        // setGain(0) runs before the flag is set so it reaches the source instead of only the
        // stored value.
        _preMuteGain = gain();
        setGain(0.0f);
        mute_ = true;
    }
    else
    {
        // The flag is cleared first so setGain writes the stored gain to the source.
        mute_ = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabledValue)
{
    enabled_ = enabledValue;
    // Re-enabling does not restart playback.
    if (!enabled_)
        stop();
}

} // namespace tessera
