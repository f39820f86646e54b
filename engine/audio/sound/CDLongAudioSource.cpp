/*
 * Plays one long sound file through a platform audio player. It keeps volume, mute, loop count and
 * enabled state on the source, so they outlive a change of file; load applies them to each new
 * player. The player reports finish and interruption back to this object, which passes them to an
 * optional delegate or resumes playback. A fader subclass drives the volume through the shared
 * property modifier. _state turns 1 at the first load and gates volume changes.
 */
#include "audio/sound/CDLongAudioSource.h"

#include <new>

#include "audio/sound/CDAudioManager.h"
#include "audio/sound/CDUtilities.h"
#include "core/Log.h"

namespace tessera {

CDLongAudioSource* CDLongAudioSource::create()
{
    return createWith(new (std::nothrow) CDLongAudioSource(), [](CDLongAudioSource*) { return true; });
}

CDLongAudioSource::~CDLongAudioSource() = default;

void CDLongAudioSource::load(const std::string& filePath)
{
    // When the same file is already loaded, the existing player is paused and then rewound instead
    // of being recreated, and rewind starts it again from zero.
    if (_state == 1 && filePath == _audioSourceFilePath)
    {
        pause();
        rewind();
    }
    else
    {
        // The old player goes before the new one is made. If creation fails, the source is left
        // with no player and every play call does nothing.
        _audioSourcePlayer.reset();
        _audioSourceFilePath = filePath;
        const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
        int error = 0;
        _audioSourcePlayer = platform::AVAudioPlayer::initWithContentsOfURL(path, &error);
        if (_audioSourcePlayer)
        {
            _audioSourcePlayer->prepareToPlay();
            _audioSourcePlayer->setDelegate(this);
            if (_delegate)
                _delegate->cdAudioSourceFileDidChange(this);
        }
        else
        {
            tessera::log("tessera: CDLongAudioSource: cannot play %s (error %d)", path.c_str(), error);
        }
    }
    // Both branches end here, so a volume (0 while muted) and a loop count set before a load reach
    // the new player.
    if (_audioSourcePlayer)
    {
        _audioSourcePlayer->setVolume(_mute ? 0.0f : _volume);
        _audioSourcePlayer->setNumberOfLoops(static_cast<long>(_numberOfLoops));
    }
    _state = 1;
}

void CDLongAudioSource::play()
{
    if (!enabled_)
        return;
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_audioSourcePlayer)
        _audioSourcePlayer->play();
}

void CDLongAudioSource::stop()
{
    _paused = false;
    _stopped = true;
    if (_audioSourcePlayer)
        _audioSourcePlayer->stop();
}

void CDLongAudioSource::pause()
{
    _paused = true;
    if (_audioSourcePlayer)
        _audioSourcePlayer->pause();
}

void CDLongAudioSource::rewind()
{
    _paused = false;
    if (_audioSourcePlayer)
    {
        _audioSourcePlayer->setCurrentTime(0.0);
        _audioSourcePlayer->play();
    }
    _stopped = false;
}

void CDLongAudioSource::resume()
{
    if (_stopped)
        return;
    _paused = false;
    if (_audioSourcePlayer)
        _audioSourcePlayer->play();
}

bool CDLongAudioSource::isPlaying()
{
    if (_state == 0 || !_audioSourcePlayer)
        return false;
    return _audioSourcePlayer->isPlaying();
}

void CDLongAudioSource::setVolume(float newVolume)
{
    _volume = newVolume;
    // Before the first load the value is only stored, and load applies it; while muted the player
    // stays at 0.
    if (_state == 1 && _audioSourcePlayer && !_mute)
        _audioSourcePlayer->setVolume(newVolume);
}

void CDLongAudioSource::setNumberOfLoops(int64_t loops)
{
    if (_audioSourcePlayer)
        _audioSourcePlayer->setNumberOfLoops(static_cast<long>(loops));
    _numberOfLoops = loops;
}

void CDLongAudioSource::setMute(bool muteValue)
{
    if (_mute == muteValue)
        return;
    if (_audioSourcePlayer)
        _audioSourcePlayer->setVolume(muteValue ? 0.0f : _volume);
    _mute = muteValue;
}

void CDLongAudioSource::setEnabled(bool enabledValue)
{
    if (enabled_ == enabledValue)
        return;
    enabled_ = enabledValue;
    // Disabling pauses the player and rewinds it to 0 rather than stopping it; play then refuses
    // until the source is enabled again.
    if (!enabled_ && _audioSourcePlayer)
    {
        _audioSourcePlayer->pause();
        _audioSourcePlayer->setCurrentTime(0.0);
        _paused = false;
        _stopped = false;
    }
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(platform::AVAudioPlayer*, bool)
{
    if (_delegate)
        _delegate->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerBeginInterruption(platform::AVAudioPlayer*) {}

void CDLongAudioSource::audioPlayerEndInterruption(platform::AVAudioPlayer* player)
{
    CDAudioManager* manager = CDAudioManager::existingManager();
    // Background music whose manager does not want it playing stays silent after an interruption;
    // other sources restart.
    if (_backgroundMusic && manager && !manager->willPlayBackgroundMusic())
        return;
    if (player)
        player->play();
}

CDLongAudioSourceFader* CDLongAudioSourceFader::create(Ref* target, int interpolationType, float startVal, float endVal)
{
    return createWith(new (std::nothrow) CDLongAudioSourceFader(), [&](CDLongAudioSourceFader* modifier) {
        return modifier->init(target, interpolationType, startVal, endVal);
    });
}

void CDLongAudioSourceFader::_setTargetProperty(float newVal)
{
    // A target that is not a long audio source is ignored, and the getter reads 0 for it.
    if (auto* source = dynamic_cast<CDLongAudioSource*>(target))
        source->setVolume(newVal);
}

float CDLongAudioSourceFader::_getTargetProperty()
{
    auto* source = dynamic_cast<CDLongAudioSource*>(target);
    return source ? source->volume() : 0.0f;
}

void CDLongAudioSourceFader::_stopTarget()
{
    if (auto* source = dynamic_cast<CDLongAudioSource*>(target))
        source->pause();
}

} // namespace tessera
