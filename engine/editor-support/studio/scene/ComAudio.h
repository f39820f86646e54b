/*
 * Declares the audio component for scene objects, registered with the object factory. It stores
 * one file path and a loop flag used by the no-argument play calls and by start()/stop(). Every
 * other call acts on the single shared audio engine.
 */
#pragma once

#include <string>

#include "core/ObjectFactory.h"
#include "effects/PlayableProtocol.h"
#include "scene/Component.h"

namespace studio {

// Background music or sound effects of a scene object, through the shared simple audio engine.
class ComAudio : public tessera::Component, public tessera::PlayableProtocol
{
public:
    // The class name that serialize() treats as an effect to preload; it is also the component's
    // default name.
    static const std::string COMPONENT_NAME;
    // Registers createInstance under "ComAudio" so the factory can build this component by name.
    static tessera::ObjectFactory::TInfo Type;

    static ComAudio* create();
    static tessera::Ref* createInstance();

    ComAudio();
    ~ComAudio() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;
    // `data` is a SerializeData.
    bool serialize(void* data) override;

    // Shuts down the whole shared engine.
    void end();
    void preloadBackgroundMusic(const char* pszFilePath);
    void playBackgroundMusic(const char* pszFilePath, bool bLoop);
    void playBackgroundMusic(const char* pszFilePath);
    void playBackgroundMusic();
    void stopBackgroundMusic(bool bReleaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect(const char* pszFilePath, bool bLoop);
    unsigned int playEffect(const char* pszFilePath);
    unsigned int playEffect();
    void pauseEffect(unsigned int nSoundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int nSoundId);
    void resumeAllEffects();
    void stopEffect(unsigned int nSoundId);
    void stopAllEffects();
    // Also stores the path and clears the loop flag.
    void preloadEffect(const char* pszFilePath);
    void unloadEffect(const char* pszFilePath);
    void setFile(const char* pszFilePath);
    const char* getFile() const { return _filePath.c_str(); }
    void setLoop(bool bLoop) { _loop = bLoop; }
    bool isLoop() const { return _loop; }

    // Plays the file as an effect; stop stops that effect.
    void start() override;
    void stop() override;

private:
    std::string _filePath;
    bool _loop = false;
    // Id returned by the latest start(), used by stop(); 0 until start() runs.
    unsigned int _startedSoundId = 0;
};

} // namespace studio
