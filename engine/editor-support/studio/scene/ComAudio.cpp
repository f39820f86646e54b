/*
 * Wraps the shared simple audio engine for one scene object; nearly every method forwards to the
 * engine singleton, so its effects reach all users of that engine. The component keeps one file
 * path and a loop flag, set by the preload calls and setters, which the no-argument play methods
 * and start() use. serialize() reads a component entry and, by its class name, either preloads and
 * plays background music or preloads an effect. Leaving the scene or removing the component stops
 * the background music, releasing its data, and stops every effect.
 */
#include "editor-support/studio/scene/ComAudio.h"

#include <new>

#include "audio/SimpleAudioEngine.h"
#include "editor-support/studio/scene/ComponentEntry.h"
#include "platform/FileUtils.h"

using namespace tessera;
using SimpleAudio::SimpleAudioEngine;

namespace studio {

const std::string ComAudio::COMPONENT_NAME = "CCComAudio";
ObjectFactory::TInfo ComAudio::Type("ComAudio", &ComAudio::createInstance);

ComAudio::ComAudio() { _name = COMPONENT_NAME; }

ComAudio::~ComAudio() = default;

ComAudio* ComAudio::create() { return createWith(new (std::nothrow) ComAudio()); }

Ref* ComAudio::createInstance() { return create(); }

bool ComAudio::init() { return true; }

// Entering the scene or being added starts nothing; sound only begins through serialize or
// explicit calls.
void ComAudio::onEnter() {}

void ComAudio::onAdd() {}

void ComAudio::onExit()
{
    // These calls act on the shared engine, so music and effects started by other objects stop
    // too.
    stopBackgroundMusic(true);
    stopAllEffects();
}

void ComAudio::onRemove()
{
    stopBackgroundMusic(true);
    stopAllEffects();
}

bool ComAudio::serialize(void* data)
{
    ComponentEntry entry;
    // The same entry checks as the attribute component; a failure returns false before the name is
    // set.
    if (!entry.read(static_cast<SerializeData*>(data), 4) || !entry.hasClassName || !entry.hasFileData ||
        !entry.hasPath || entry.resourceType != 0)
        return false;
    setName(entry.name.empty() ? entry.className : entry.name);
    // With no path, only the name is set and the entry's binary flag is returned.
    if (entry.path.empty())
        return entry.binary;
    const std::string filePath = FileUtils::getInstance()->fullPathForFilename(entry.path);
    if (entry.className == "CCBackgroundAudio")
    {
        preloadBackgroundMusic(filePath.c_str());
        // Must come after the preload, which resets the loop flag to false.
        setLoop(entry.loop != 0);
        playBackgroundMusic(filePath.c_str(), _loop);
        return true;
    }
    if (entry.className == COMPONENT_NAME)
    {
        preloadEffect(filePath.c_str());
        return true;
    }
    // Other class names only set the name.
    return entry.binary;
}

// Shuts down the shared engine, not just this component's sounds.
void ComAudio::end() { SimpleAudioEngine::end(); }

void ComAudio::preloadBackgroundMusic(const char* pszFilePath)
{
    SimpleAudioEngine::getInstance()->preloadBackgroundMusic(pszFilePath);
    // Preloading records the path for the no-argument play methods and clears the loop flag.
    setFile(pszFilePath);
    setLoop(false);
}

void ComAudio::playBackgroundMusic(const char* pszFilePath, bool bLoop)
{
    SimpleAudioEngine::getInstance()->playBackgroundMusic(pszFilePath, bLoop);
}

void ComAudio::playBackgroundMusic(const char* pszFilePath)
{
    // Never loops and leaves the stored path unchanged.
    SimpleAudioEngine::getInstance()->playBackgroundMusic(pszFilePath, false);
}

void ComAudio::playBackgroundMusic()
{
    // Uses the path and loop flag stored by a preload or setters.
    SimpleAudioEngine::getInstance()->playBackgroundMusic(_filePath.c_str(), _loop);
}

void ComAudio::stopBackgroundMusic(bool bReleaseData)
{
    SimpleAudioEngine::getInstance()->stopBackgroundMusic(bReleaseData);
}

// Stops without releasing the loaded data.
void ComAudio::stopBackgroundMusic() { SimpleAudioEngine::getInstance()->stopBackgroundMusic(false); }

void ComAudio::pauseBackgroundMusic() { SimpleAudioEngine::getInstance()->pauseBackgroundMusic(); }

void ComAudio::resumeBackgroundMusic() { SimpleAudioEngine::getInstance()->resumeBackgroundMusic(); }

void ComAudio::rewindBackgroundMusic() { SimpleAudioEngine::getInstance()->rewindBackgroundMusic(); }

bool ComAudio::willPlayBackgroundMusic() { return SimpleAudioEngine::getInstance()->willPlayBackgroundMusic(); }

bool ComAudio::isBackgroundMusicPlaying() { return SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying(); }

float ComAudio::getBackgroundMusicVolume() { return SimpleAudioEngine::getInstance()->getBackgroundMusicVolume(); }

void ComAudio::setBackgroundMusicVolume(float volume)
{
    SimpleAudioEngine::getInstance()->setBackgroundMusicVolume(volume);
}

float ComAudio::getEffectsVolume() { return SimpleAudioEngine::getInstance()->getEffectsVolume(); }

void ComAudio::setEffectsVolume(float volume) { SimpleAudioEngine::getInstance()->setEffectsVolume(volume); }

unsigned int ComAudio::playEffect(const char* pszFilePath, bool bLoop)
{
    // Returns the engine's id for this play, which pauseEffect, resumeEffect and stopEffect take.
    return SimpleAudioEngine::getInstance()->playEffect(pszFilePath, bLoop, 1.0f, 0.0f, 1.0f);
}

unsigned int ComAudio::playEffect(const char* pszFilePath) { return playEffect(pszFilePath, false); }

// Plays the stored path with the stored loop flag.
unsigned int ComAudio::playEffect() { return playEffect(_filePath.c_str(), _loop); }

void ComAudio::pauseEffect(unsigned int nSoundId) { SimpleAudioEngine::getInstance()->pauseEffect(nSoundId); }

void ComAudio::pauseAllEffects() { SimpleAudioEngine::getInstance()->pauseAllEffects(); }

void ComAudio::resumeEffect(unsigned int nSoundId) { SimpleAudioEngine::getInstance()->resumeEffect(nSoundId); }

void ComAudio::resumeAllEffects() { SimpleAudioEngine::getInstance()->resumeAllEffects(); }

void ComAudio::stopEffect(unsigned int nSoundId) { SimpleAudioEngine::getInstance()->stopEffect(nSoundId); }

void ComAudio::stopAllEffects() { SimpleAudioEngine::getInstance()->stopAllEffects(); }

void ComAudio::preloadEffect(const char* pszFilePath)
{
    SimpleAudioEngine::getInstance()->preloadEffect(pszFilePath);
    setFile(pszFilePath);
    setLoop(false);
}

void ComAudio::unloadEffect(const char* pszFilePath) { SimpleAudioEngine::getInstance()->unloadEffect(pszFilePath); }

// A null path is stored as an empty string.
void ComAudio::setFile(const char* pszFilePath) { _filePath = pszFilePath ? pszFilePath : ""; }

// Keeps only the latest id: a second start() replaces the first, which stop() can then no longer
// reach.
void ComAudio::start() { _startedSoundId = playEffect(); }

// Before any start() this stops id 0.
void ComAudio::stop() { SimpleAudioEngine::getInstance()->stopEffect(_startedSoundId); }

} // namespace studio
