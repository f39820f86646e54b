#pragma once

#include <AL/al.h>

#include <string>

#include "audio/sound/CDAudioInterruptProtocol.h"
#include "core/Ref.h"

namespace tessera {

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

// The platform side of the simple audio engine: effects by file path through the sound engine's
// source group 0 (paths become sound ids through a buffer manager), music on the audio manager's
// background-music channel.
class SimpleAudioEngine : public Ref, public CDAudioInterruptProtocol
{
public:
    // Made on first use (which makes the audio manager and starts OpenAL).
    static SimpleAudioEngine* sharedEngine();
    // Ends the audio manager and forgets the shared engine.
    static void end();
    // An engine of its own: refused while the shared one exists ("Attempted to allocate a second
    // instance of a singleton.").
    static SimpleAudioEngine* create();
    ~SimpleAudioEngine() override;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);

    ALuint playEffect(const std::string& filePath, bool loop);
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(ALuint soundId);
    void pauseEffect(ALuint soundId);
    void resumeEffect(ALuint soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    float effectsVolume();
    void setEffectsVolume(float volume);
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    static CDAudioManager* am;
    static CDSoundEngine* soundEngine;
    static CDBufferManager* bufferManager;

private:
    SimpleAudioEngine() = default;
    bool init();

    bool mute_ = false;
    bool enabled_ = true;
};

} // namespace tessera
