#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/sound/CDAudioInterruptProtocol.h"
#include "audio/sound/CDPropertyModifier.h"
#include "core/Ref.h"
#include "platform/linux/AVAudioPlayer.h"

namespace tessera {

class CDLongAudioSource;

// Told when a long sound ends or changes its file; both optional.
class CDLongAudioSourceDelegate
{
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* /*audioSource*/) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* /*audioSource*/) {}
};

// A channel for a long sound (music): one platform audio player over the file last loaded.
class CDLongAudioSource : public Ref, public CDAudioInterruptProtocol, public platform::AVAudioPlayerDelegate
{
public:
    static CDLongAudioSource* create();
    ~CDLongAudioSource() override;

    // Loading the path already loaded restarts it from the beginning.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying();

    float volume() const { return _volume; }
    void setVolume(float newVolume);
    int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int64_t loops);
    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool value) { _systemPaused = value; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double location) { _systemPauseLocation = location; }
    int state() const { return _state; }
    platform::AVAudioPlayer* audioSourcePlayer() const { return _audioSourcePlayer.get(); }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }
    CDLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { _delegate = delegate; }

    void audioPlayerDidFinishPlaying(platform::AVAudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(platform::AVAudioPlayer* player) override;
    void audioPlayerEndInterruption(platform::AVAudioPlayer* player) override;

    // Made directly (not autoreleased) by the audio manager, which may be made off the main thread.
    CDLongAudioSource() = default;

private:
    std::unique_ptr<platform::AVAudioPlayer> _audioSourcePlayer;
    std::string _audioSourceFilePath;
    int64_t _numberOfLoops = 0;
    float _volume = 1.0f;
    CDLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool enabled_ = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = 0;
};

// Fades a long sound's volume; stopping it pauses the sound.
class CDLongAudioSourceFader : public CDPropertyModifier
{
public:
    static CDLongAudioSourceFader* create(Ref* target, int interpolationType, float startVal, float endVal);

protected:
    CDLongAudioSourceFader() = default;
    void _setTargetProperty(float newVal) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const char* _allowableType() const override { return "CDLongAudioSource"; }
};

} // namespace tessera
