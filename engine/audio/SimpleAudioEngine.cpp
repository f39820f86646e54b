/*
 * Forwards the game-facing music and effects calls to the platform-level
 * tessera::SimpleAudioEngine, resolving each path through FileUtils first. A file-static flag
 * records whether any preload or play has happened. Path-taking preload and play calls set it and
 * fetch the platform facade. Every other call gets null from platformEngine until then, so it does
 * nothing or answers false or 0. end() deletes the wrapper singleton, tears down the platform
 * engine only when the flag is set, and clears the flag so the next preload or play starts afresh.
 */
#include "audio/SimpleAudioEngine.h"

#include <new>
#include <string>

#include "audio/AudioVolume.h"
#include "audio/sound/CDAudioInterruptProtocol.h"
#include "audio/sound/SimpleAudioEngine.h"
#include "platform/FileUtils.h"

namespace SimpleAudio {

// The wrapper singleton: made by getInstance and deleted by end. The class has no data members of
// its own.
static SimpleAudioEngine* s_pEngine = nullptr;
// Set by the first operation that takes a path: only then does the audio stack exist.
static bool __isAudioPreloadOrPlayed = false;

namespace {

std::string fullPath(const char* filePath)
{
    // A null path becomes an empty string before lookup, so fullPathForFilename never receives
    // null.
    return tessera::FileUtils::getInstance()->fullPathForFilename(filePath ? filePath : "");
}

// The platform facade once a path-taking operation has run; null before.
tessera::SimpleAudioEngine* platformEngine()
{
    return __isAudioPreloadOrPlayed ? tessera::SimpleAudioEngine::sharedEngine() : nullptr;
}

tessera::SimpleAudioEngine* startedPlatformEngine()
{
    // Setting the flag here is what lets later stop, pause, query and volume calls reach the
    // platform engine, and it makes end() tear that engine down.
    __isAudioPreloadOrPlayed = true;
    return tessera::SimpleAudioEngine::sharedEngine();
}

} // namespace

SimpleAudioEngine::SimpleAudioEngine() = default;

SimpleAudioEngine::~SimpleAudioEngine() = default;

SimpleAudioEngine* SimpleAudioEngine::getInstance()
{
    // Allocated with nothrow: a failed allocation leaves s_pEngine null, and the next call tries
    // again.
    if (!s_pEngine)
        s_pEngine = new (std::nothrow) SimpleAudioEngine();
    return s_pEngine;
}

SimpleAudioEngine* SimpleAudioEngine::existingInstance() { return s_pEngine; }

void SimpleAudioEngine::end()
{
    if (s_pEngine)
    {
        delete s_pEngine;
        s_pEngine = nullptr;
    }
    // Only a preload or play brings the platform engine into use, so without one there is nothing
    // to end here.
    if (__isAudioPreloadOrPlayed)
        tessera::SimpleAudioEngine::end();
    // Cleared after the teardown, so platformEngine answers null until the next preload or play.
    __isAudioPreloadOrPlayed = false;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath)
{
    // Preloading counts as first use: the flag is set whether or not the file then loads.
    const std::string path = fullPath(filePath);
    if (auto* engine = startedPlatformEngine())
        engine->preloadBackgroundMusic(path);
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop)
{
    const std::string path = fullPath(filePath);
    if (auto* engine = startedPlatformEngine())
        engine->playBackgroundMusic(path, loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool /*releaseData*/)
{
    if (auto* engine = platformEngine())
        engine->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    if (auto* engine = platformEngine())
        engine->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    if (auto* engine = platformEngine())
        engine->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    if (auto* engine = platformEngine())
        engine->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    auto* engine = platformEngine();
    // Before any preload or play this answers false without bringing up the audio stack.
    return engine ? engine->willPlayBackgroundMusic() : false;
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    auto* engine = platformEngine();
    return engine ? engine->isBackgroundMusicPlaying() : false;
}

float SimpleAudioEngine::getBackgroundMusicVolume()
{
    auto* engine = platformEngine();
    // Answers 0 before first use, not a volume read from the platform engine.
    return engine ? engine->backgroundMusicVolume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    // The value is clamped even with no engine, but before the first preload or play it goes
    // nowhere, so a volume set that early does not carry over.
    volume = tessera::audio::clampVolume(volume);
    if (auto* engine = platformEngine())
        engine->setBackgroundMusicVolume(volume);
}

float SimpleAudioEngine::getEffectsVolume()
{
    auto* engine = platformEngine();
    return engine ? engine->effectsVolume() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    volume = tessera::audio::clampVolume(volume);
    if (auto* engine = platformEngine())
        engine->setEffectsVolume(volume);
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain)
{
    const std::string path = fullPath(filePath);
    auto* engine = startedPlatformEngine();
    // With no facade the answer is kCDResultMuted, the same code the sound engine gives for a
    // refused play.
    return engine ? engine->playEffect(path, loop, pitch, pan, gain) : tessera::kCDResultMuted;
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId)
{
    if (auto* engine = platformEngine())
        engine->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    if (auto* engine = platformEngine())
        engine->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId)
{
    if (auto* engine = platformEngine())
        engine->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects()
{
    if (auto* engine = platformEngine())
        engine->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId)
{
    if (auto* engine = platformEngine())
        engine->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects()
{
    if (auto* engine = platformEngine())
        engine->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath)
{
    const std::string path = fullPath(filePath);
    if (auto* engine = startedPlatformEngine())
        engine->preloadEffect(path);
}

void SimpleAudioEngine::unloadEffect(const char* filePath)
{
    // Unloading does not count as first use, so with nothing preloaded or played the platform
    // engine is not brought up for it.
    const std::string path = fullPath(filePath);
    if (auto* engine = platformEngine())
        engine->unloadEffect(path);
}

} // namespace SimpleAudio
