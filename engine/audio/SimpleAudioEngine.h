#pragma once

namespace SimpleAudio {

// The simple music-and-effects interface of game code and scripts: one background music track and
// effects named by file path. Paths are resolved through the engine's file lookup; nothing of the
// audio stack is made before the first preload or play, and until then the other operations do
// nothing and the queries answer false or 0. Main thread only.
class SimpleAudioEngine
{
public:
    static SimpleAudioEngine* getInstance();
    // The instance when it exists; never makes one.
    static SimpleAudioEngine* existingInstance();
    // Destroys the shared instance and, when some file was preloaded or played, the audio stack.
    static void end();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // releaseData is not used: the music's player is kept for the next play.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Clamped to 0..1 (NaN becomes 1).
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    // The OpenAL source playing the effect, or 0xFEEDBAB (refused, or the file cannot be loaded) or
    // 0xFEEDFAC (no source); the id means the effect only while that source plays it.
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                    float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);
    virtual ~SimpleAudioEngine();

protected:
    SimpleAudioEngine();
};

} // namespace SimpleAudio
