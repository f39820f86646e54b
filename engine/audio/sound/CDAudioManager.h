#pragma once

#include <string>
#include <vector>

#include "audio/sound/CDAudioInterruptProtocol.h"
#include "audio/sound/CDLongAudioSource.h"
#include "core/Ref.h"
#include "platform/linux/NotificationCenter.h"

namespace tessera {

class CDSoundEngine;

typedef void (Ref::*SEL_CallFunc)();

// Manager modes: what the game's music may do beside other audio on the device.
constexpr int kCDModeEffectsOnly = 0;
constexpr int kCDModeEffectsAndMusic = 1;
constexpr int kCDModeEffectsAndMusicIfNoOtherAudio = 2;
constexpr int kCDModeMediaPlayback = 3;
constexpr int kCDModePlayAndRecord = 4;

// What resigning active does.
constexpr int kCDResignNone = 0;
constexpr int kCDResignPause = 1;
constexpr int kCDResignStop = 2;

// Shared manager states.
constexpr int kCDManagerUninitialised = 0;
constexpr int kCDManagerInitialising = 1;
constexpr int kCDManagerInitialised = 2;

// Long-sound channels.
constexpr int kASC_Left = 0;
constexpr int kASC_Right = 1;

// Owner of the older audio stack: the sound engine for effects and two long-sound channels (0 is
// the background music), the audio-session category of its mode, interruptions, a lost OpenAL
// context and, when asked, the application resigning and regaining active.
class CDAudioManager : public Ref, public CDAudioInterruptProtocol, public CDLongAudioSourceDelegate
{
public:
    // The mode the shared manager is made with.
    static void configure(int mode);
    // Made on first use (mode 2 unless configured); posts "kCDN_AudioManagerInitialised".
    static CDAudioManager* sharedManager();
    // The shared manager when it exists; never makes one.
    static CDAudioManager* existingManager();
    static int sharedManagerState();
    // Makes the shared manager on a thread of its own (once, while uninitialised).
    static void initAsynchronously(int mode);
    // Releases the shared manager; the next sharedManager makes a new one.
    static void end();
    // A manager of its own: refused while the shared one exists ("Attempted to allocate a second
    // instance of a singleton.").
    static CDAudioManager* create(int mode);

    ~CDAudioManager() override;

    CDSoundEngine* soundEngine() const { return _soundEngine; }
    CDLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    // Channel 0 or 1; none (and a log line) for another index.
    CDLongAudioSource* audioSourceForChannel(int channel);
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    void setMode(int mode);
    int mode() const { return _mode; }
    bool isOtherAudioPlaying();
    bool isDeviceMuted();
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionSetActive(bool active);

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    void setBackgroundMusicCompletionListener(Ref* listener, SEL_CallFunc selector);

    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    void setResignBehavior(int resignBehavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    void handleInterruption(const platform::NotificationCenter::UserInfo* userInfo);
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();

    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;

private:
    CDAudioManager() = default;
    bool init(int mode);

    CDSoundEngine* _soundEngine = nullptr;
    CDLongAudioSource* _backgroundMusic = nullptr;
    CDLongAudioSource* audioSourceChannels[2] = {nullptr, nullptr};
    int _mode = kCDModeEffectsAndMusicIfNoOtherAudio;
    SEL_CallFunc backgroundMusicCompletionSelector = nullptr;
    Ref* backgroundMusicCompletionListener = nullptr;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool enabled_ = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = kCDResignNone;
    std::vector<int> _observers;
};

// The operation that makes the shared manager off the main thread.
class CDAsynchInitialiser
{
public:
    void main();
};

} // namespace tessera
