/*
 * Keeps static bookkeeping for every sound instance and forwards each call to a lazily created
 * AudioEngineImpl back end. play2d first checks the enable flag, the global and per-profile
 * instance limits and the profile's minimum delay. It then records the back end's id in three
 * places: _audioIDInfoMap for the per-instance record, _audioPathIDMap for the ids of each file,
 * and the profile helper's id list. remove, stopAll and uncache undo these entries together, since
 * each record points into the other two. Calls with an unknown id are ignored or return a default
 * value.
 */
#include "audio/AudioEngine.h"

#include <new>

#include "audio/AudioEngineImpl.h"
#include "audio/AudioEngineThreadPool.h"
#include "audio/AudioVolume.h"
#include "core/Log.h"
#include "core/Utils.h"
#include "platform/FileUtils.h"

namespace tessera {
namespace experimental {

namespace {
const int kMaxAudioInstances = 24;
const double kTimeEpsilon = 0.0001;
} // namespace

std::unordered_map<int, AudioEngine::AudioInfo> AudioEngine::_audioIDInfoMap;
// AudioInfo::filePath points at a key of this map; unordered_map keys keep their address across
// rehashing, so the pointer stays valid until that entry is erased.
std::unordered_map<std::string, std::list<int>> AudioEngine::_audioPathIDMap;
// Helpers for named profiles, keyed by name; they survive stopAll, so their last play time still
// counts.
std::unordered_map<std::string, AudioEngine::ProfileHelper> AudioEngine::_audioPathProfileHelperMap;
int AudioEngine::_maxInstances = kMaxAudioInstances;
AudioEngine::ProfileHelper* AudioEngine::_defaultProfileHelper = nullptr;
AudioEngineImpl* AudioEngine::_audioEngineImpl = nullptr;
AudioEngineThreadPool* AudioEngine::s_threadPool = nullptr;
bool AudioEngine::_isEnabled = true;

// Returns false only when the back end cannot be made or initialised, leaving it null so the next
// call tries again. A failed pool allocation still returns true.
bool AudioEngine::lazyInit()
{
    if (_audioEngineImpl == nullptr)
    {
        _audioEngineImpl = new (std::nothrow) AudioEngineImpl();
        if (!_audioEngineImpl)
            return false;
        if (!_audioEngineImpl->init())
        {
            delete _audioEngineImpl;
            _audioEngineImpl = nullptr;
            return false;
        }
    }
    if (_audioEngineImpl && s_threadPool == nullptr)
        s_threadPool = new (std::nothrow) AudioEngineThreadPool(4);
    return true;
}

void AudioEngine::end()
{
    // A record left behind would name a player of the released back end, and its id would
    // collide with the next back end's ids.
    stopAll();

    delete s_threadPool;
    s_threadPool = nullptr;

    // Deleted only after stopAll, which does nothing once _audioEngineImpl is null.
    delete _audioEngineImpl;
    _audioEngineImpl = nullptr;

    delete _defaultProfileHelper;
    _defaultProfileHelper = nullptr;
}

AudioProfile* AudioEngine::getDefaultProfile()
{
    // Until this runs, play2d with no profile uses no helper and so no profile limits.
    if (_defaultProfileHelper == nullptr)
        _defaultProfileHelper = new (std::nothrow) ProfileHelper();
    return _defaultProfileHelper ? &_defaultProfileHelper->profile : nullptr;
}

AudioProfile* AudioEngine::getProfile(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.profileHelper)
        return &it->second.profileHelper->profile;
    return nullptr;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName)
{
    auto it = _audioPathProfileHelperMap.find(profileName);
    if (it != _audioPathProfileHelperMap.end())
        return &it->second.profile;
    return nullptr;
}

// True only for profile objects this engine owns; a caller's own object gives false even when its
// name is stored.
bool AudioEngine::holdsProfile(const AudioProfile* profile)
{
    if (!profile)
        return false;
    if (_defaultProfileHelper && profile == &_defaultProfileHelper->profile)
        return true;
    for (const auto& entry : _audioPathProfileHelperMap)
    {
        if (profile == &entry.second.profile)
            return true;
    }
    return false;
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile)
{
    if (!_isEnabled || !lazyInit() || !FileUtils::getInstance()->isFileExist(filePath))
        return INVALID_AUDIO_ID;

    // A null profile or the default one uses the default helper. Any other profile is copied into
    // the helper stored under its name on every play, so profiles sharing a name share one helper
    // and instance count, and the latest copy wins.
    ProfileHelper* profileHelper = _defaultProfileHelper;
    if (profile && (!_defaultProfileHelper || profile != &_defaultProfileHelper->profile))
    {
        profileHelper = &_audioPathProfileHelperMap[profile->name];
        profileHelper->profile = *profile;
    }

    // Counts every record, paused ones included, against the global limit of at most 24.
    if (static_cast<int>(_audioIDInfoMap.size()) >= _maxInstances)
    {
        tessera::log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    if (profileHelper)
    {
        // A profile maxInstances of 0 means no per-profile limit.
        if (profileHelper->profile.maxInstances != 0 &&
            profileHelper->audioIDs.size() >= profileHelper->profile.maxInstances)
        {
            tessera::log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
        // Example: with minDelay 0.1 and a last play at 10.00, a play at 10.05 is refused and one
        // at 10.11 goes ahead; a lastPlayTime of 0 means no play yet.
        if (profileHelper->profile.minDelay > kTimeEpsilon)
        {
            const double now = utils::gettime();
            if (profileHelper->lastPlayTime > kTimeEpsilon &&
                now - profileHelper->lastPlayTime <= profileHelper->profile.minDelay)
            {
                tessera::log("Fail to play %s cause by limited minimum delay", filePath.c_str());
                return INVALID_AUDIO_ID;
            }
        }
    }

    volume = audio::clampVolume(volume);

    const int audioID = _audioEngineImpl->play2d(filePath, loop, volume);
    if (audioID == INVALID_AUDIO_ID)
        return INVALID_AUDIO_ID;

    // The path entry is created on the first play of a file and kept, possibly empty, until
    // stopAll or uncache.
    auto pathEntry = _audioPathIDMap.find(filePath);
    if (pathEntry == _audioPathIDMap.end())
        pathEntry = _audioPathIDMap.emplace(filePath, std::list<int>()).first;
    pathEntry->second.push_back(audioID);

    AudioInfo& info = _audioIDInfoMap[audioID];
    // Resets any record left under the same id before filling it in.
    info = AudioInfo();
    info.volume = volume;
    info.loop = loop;
    info.filePath = &pathEntry->first;

    if (profileHelper)
    {
        // The profile's time and id list change only after the back end has accepted the play.
        profileHelper->lastPlayTime = utils::gettime();
        profileHelper->audioIDs.push_back(audioID);
    }
    info.profileHelper = profileHelper;
    return audioID;
}

void AudioEngine::setLoop(int audioID, bool loop)
{
    auto it = _audioIDInfoMap.find(audioID);
    // Forwarded only on a change.
    if (it != _audioIDInfoMap.end() && it->second.loop != loop)
    {
        _audioEngineImpl->setLoop(audioID, loop);
        it->second.loop = loop;
    }
}

bool AudioEngine::isLoop(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end())
        return it->second.loop;
    tessera::log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
    return false;
}

void AudioEngine::setVolume(int audioID, float volume)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end())
        return;
    volume = audio::clampVolume(volume);
    if (it->second.volume != volume)
    {
        _audioEngineImpl->setVolume(audioID, volume);
        it->second.volume = volume;
    }
}

float AudioEngine::getVolume(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end())
        return it->second.volume;
    tessera::log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
    return 0.0f;
}

void AudioEngine::pause(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    // Only PLAYING becomes PAUSED; other states, such as INITIALIZING, stay as they are.
    if (it != _audioIDInfoMap.end() && it->second.state == PLAYING)
    {
        _audioEngineImpl->pause(audioID);
        it->second.state = PAUSED;
    }
}

void AudioEngine::pauseAll()
{
    for (auto& entry : _audioIDInfoMap)
    {
        if (entry.second.state == PLAYING)
        {
            _audioEngineImpl->pause(entry.first);
            entry.second.state = PAUSED;
        }
    }
}

void AudioEngine::resume(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.state == PAUSED)
    {
        _audioEngineImpl->resume(audioID);
        it->second.state = PLAYING;
    }
}

void AudioEngine::resumeAll()
{
    for (auto& entry : _audioIDInfoMap)
    {
        if (entry.second.state == PAUSED)
        {
            _audioEngineImpl->resume(entry.first);
            entry.second.state = PLAYING;
        }
    }
}

void AudioEngine::stop(int audioID)
{
    if (_audioIDInfoMap.find(audioID) != _audioIDInfoMap.end())
    {
        _audioEngineImpl->stop(audioID);
        // remove unlinks the id from its profile helper and path list before erasing the record,
        // whose pointers lead to both.
        remove(audioID);
    }
}

void AudioEngine::remove(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end())
        return;
    if (it->second.profileHelper)
        it->second.profileHelper->audioIDs.remove(audioID);
    if (it->second.filePath)
        _audioPathIDMap[*it->second.filePath].remove(audioID);
    _audioIDInfoMap.erase(audioID);
}

void AudioEngine::stopAll()
{
    if (!_audioEngineImpl)
        return;
    _audioEngineImpl->stopAll();
    // Helpers outlive this call, so their lists are cleaned id by id; the path map and records are
    // simply cleared.
    for (auto& entry : _audioIDInfoMap)
    {
        if (entry.second.profileHelper)
            entry.second.profileHelper->audioIDs.remove(entry.first);
    }
    _audioPathIDMap.clear();
    _audioIDInfoMap.clear();
}

void AudioEngine::uncache(const std::string& filePath)
{
    if (!_audioEngineImpl)
        return;
    auto pathEntry = _audioPathIDMap.find(filePath);
    if (pathEntry != _audioPathIDMap.end())
    {
        // Records are erased directly rather than through remove, and the path entry only at the
        // end, because their filePath points at its key.
        const std::list<int> ids = pathEntry->second;
        for (int audioID : ids)
        {
            _audioEngineImpl->stop(audioID);
            auto it = _audioIDInfoMap.find(audioID);
            if (it != _audioIDInfoMap.end())
            {
                if (it->second.profileHelper)
                    it->second.profileHelper->audioIDs.remove(audioID);
                _audioIDInfoMap.erase(it);
            }
        }
        _audioPathIDMap.erase(filePath);
    }
    // The back end drops its cache even when no instance of the file was recorded.
    _audioEngineImpl->uncache(filePath);
}

void AudioEngine::uncacheAll()
{
    if (!_audioEngineImpl)
        return;
    // Every instance is stopped and its record removed before the back end drops all its caches.
    stopAll();
    _audioEngineImpl->uncacheAll();
}

float AudioEngine::getDuration(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.state != INITIALIZING)
    {
        // Asked of the back end until it gives something other than TIME_UNKNOWN, then cached in
        // the record.
        if (it->second.duration == TIME_UNKNOWN)
            it->second.duration = _audioEngineImpl->getDuration(audioID);
        return it->second.duration;
    }
    return TIME_UNKNOWN;
}

bool AudioEngine::setCurrentTime(int audioID, float sec)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.state != INITIALIZING)
        return _audioEngineImpl->setCurrentTime(audioID, sec);
    return false;
}

float AudioEngine::getCurrentTime(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.state != INITIALIZING)
        return _audioEngineImpl->getCurrentTime(audioID);
    return 0.0f;
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    if (_audioIDInfoMap.find(audioID) != _audioIDInfoMap.end())
        _audioEngineImpl->setFinishCallback(audioID, callback);
}

bool AudioEngine::setMaxAudioInstance(int maxInstances)
{
    // Accepts 1 to 24. Lowering it below the current count stops nothing; play2d refuses new
    // instances until enough have ended.
    if (maxInstances > 0 && maxInstances <= kMaxAudioInstances)
    {
        _maxInstances = maxInstances;
        return true;
    }
    return false;
}

int AudioEngine::getMaxAudioInstance() { return _maxInstances; }

int AudioEngine::getState(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end())
        return it->second.state;
    // ERROR for ids with no record.
    return ERROR;
}

void AudioEngine::preload(const std::string& filePath, std::function<void(bool isSuccess)> callback)
{
    if (!_isEnabled)
    {
        if (callback)
            callback(false);
        return;
    }
    lazyInit();
    if (_audioEngineImpl == nullptr)
        return;
    if (!FileUtils::getInstance()->isFileExist(filePath))
    {
        if (callback)
            callback(false);
        return;
    }
    _audioEngineImpl->preload(filePath, callback);
}

void AudioEngine::addTask(const std::function<void()>& task, const std::function<void()>& skipped)
{
    lazyInit();
    // Without a back end or a pool, the task never runs and skipped is called at once on the
    // caller's thread.
    if (_audioEngineImpl && s_threadPool)
    {
        s_threadPool->addTask(task, skipped);
        return;
    }
    if (skipped)
        skipped();
}

// Counts paused and not yet started records too.
int AudioEngine::getPlayingAudioCount() { return static_cast<int>(_audioIDInfoMap.size()); }

void AudioEngine::setEnabled(bool isEnabled)
{
    if (_isEnabled == isEnabled)
        return;
    _isEnabled = isEnabled;
    // Disabling stops and forgets every instance; enabling again resumes nothing.
    if (!_isEnabled)
        stopAll();
}

bool AudioEngine::isEnabled() { return _isEnabled; }

} // namespace experimental
} // namespace tessera
