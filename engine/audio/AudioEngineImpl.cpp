/*
 * Drives the OpenAL back end. init takes the shared device and context, generates
 * MAX_AUDIOINSTANCES sources into an unused pool and registers a buffers-processed notification on
 * each. play2d takes a source from the pool, builds a player on the file's cache from preload, and
 * queues _play2d as that cache's play callback. update is scheduled every 0.05 s while players
 * exist; it deletes players that are flagged or stopped, returns their sources to the pool and
 * runs finish callbacks. _threadMutex guards _audioPlayers against the other threads that read it,
 * and s_generation keeps main-thread posts from an ended back end away from a later one's ids.
 */
#include "audio/AudioEngineImpl.h"

#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "audio/AudioCache.h"
#include "audio/AudioEngine.h"
#include "audio/AudioEngineSessionHandler.h"
#include "audio/AudioLog.h"
#include "audio/AudioPlayer.h"
#include "audio/OpenALDevice.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/FileUtils.h"

namespace tessera {
namespace experimental {

// Shared with the session handler, which makes s_ALContext current again after an interruption.
// Both are set from OpenALDevice in init and nulled by the destructor.
ALCdevice* s_ALDevice = nullptr;
ALCcontext* s_ALContext = nullptr;

namespace {

const char* const kTag = "AudioEngine-inl";

// Made by init if none exists and deleted by the destructor, so at most one lives at a time.
AudioEngineSessionHandler* s_AudioEngineSessionHandler = nullptr;
// The live back end, read by the OpenAL notification callback. That callback is registered with a
// null userData and has no other way to reach it.
AudioEngineImpl* s_instance = nullptr;
// Tells a state change posted by one back end from the ids of a later one.
std::atomic<unsigned int> s_generation{0};

// Signatures of the alSourceAddNotification extension, which is looked up at run time by name
// rather than linked.
typedef ALenum (*alSourceNotificationProc)(ALuint sid, ALuint notificationID, void* userData);
typedef ALenum (*alSourceAddNotificationProcPtr)(ALuint sid, ALuint notificationID, alSourceNotificationProc notifyProc,
                                                 void* userData);

// Caches the looked-up pointer. A null result, where the extension is absent, is stored as null,
// so every later call tries the lookup again.
alSourceAddNotificationProcPtr sourceAddNotification()
{
    static std::atomic<alSourceAddNotificationProcPtr> cached{nullptr};
    alSourceAddNotificationProcPtr function = cached.load();
    if (!function)
    {
        function =
            reinterpret_cast<alSourceAddNotificationProcPtr>(alcGetProcAddress(nullptr, "alSourceAddNotification"));
        cached.store(function);
    }
    return function;
}

// Adapts the member callback to the extension's signature and always reports AL_NO_ERROR.
ALenum notificationThunk(ALuint sid, ALuint notificationID, void* userData)
{
    AudioEngineImpl::myAlSourceNotificationCallback(sid, notificationID, userData);
    return AL_NO_ERROR;
}

} // namespace

// Registers itself as s_instance and takes a fresh generation. Main-thread tasks posted by an
// earlier back end then see a mismatch and do nothing.
AudioEngineImpl::AudioEngineImpl()
{
    s_instance = this;
    _generation = ++s_generation;
}

AudioEngineImpl::~AudioEngineImpl()
{
    // _scheduler is set only as the last step of a successful init, so a back end whose init
    // failed has nothing scheduled to remove.
    if (_scheduler)
        _scheduler->unschedule(CC_SCHEDULE_SELECTOR(AudioEngineImpl::update), this);

    // Every player ends (its streaming thread joined) before the caches it reads go.
    for (auto& entry : _audioPlayers)
        entry.second->destroy();
    for (auto& entry : _audioPlayers)
        delete entry.second;
    _audioPlayers.clear();

    // Sources and caches are released here only while a context exists. Otherwise the caches are
    // left to the member's own destructor.
    if (s_ALContext)
    {
        // Deletes sources only if alGenSources succeeded; an init that broke out earlier never
        // made them.
        if (_sourcesGenerated)
            alDeleteSources(MAX_AUDIOINSTANCES, _alSources);
        _audioCaches.clear();
    }
    // Releases only a device this instance acquired, so a failed acquire is not released.
    if (_deviceAcquired)
        audio::OpenALDevice::release();
    s_ALContext = nullptr;
    s_ALDevice = nullptr;

    delete s_AudioEngineSessionHandler;
    s_AudioEngineSessionHandler = nullptr;
    s_instance = nullptr;
}

// do/while(false) lets each failed step break out with ret still false. Partial progress stays
// recorded in _deviceAcquired and _sourcesGenerated, which the destructor uses to undo only what
// was done.
bool AudioEngineImpl::init()
{
    bool ret = false;
    do
    {
        if (!s_AudioEngineSessionHandler)
            s_AudioEngineSessionHandler = new (std::nothrow) AudioEngineSessionHandler();

        if (!audio::OpenALDevice::acquire())
            break;
        _deviceAcquired = true;
        s_ALDevice = audio::OpenALDevice::device();
        s_ALContext = audio::OpenALDevice::context();

        // Clears any pending error so the check below sees only the error from alGenSources.
        alGetError();
        alGenSources(MAX_AUDIOINSTANCES, _alSources);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
        {
            audio::audioLog('E', kTag, 301, "%s:generating sources failed! error = %x\n",
                            "bool tessera::experimental::AudioEngineImpl::init()", error);
            break;
        }
        _sourcesGenerated = true;

        // Every generated source starts in the unused pool. The notification is registered only
        // when the extension exists; without it, this callback never wakes streaming players.
        for (ALuint source : _alSources)
        {
            _unusedSourcesPool.push_back(source);
            if (alSourceAddNotificationProcPtr addNotification = sourceAddNotification())
                addNotification(source, AL_BUFFERS_PROCESSED, notificationThunk, nullptr);
        }

        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alDeleteBuffers(1, &buffer);

        // Taken last, so a non-null _scheduler means init got this far.
        _scheduler = Director::getInstance()->getScheduler();
        ret = true;
        audio::audioLog('I', kTag, 373, "OpenAL was initialized successfully!");
    } while (false);
    return ret;
}

// Returns the single cache for a path. On the first request it creates the cache and queues its
// read on a decoding thread; later requests only add the callback. The pointer refers to an
// element of _audioCaches and stays valid until uncache or uncacheAll erases it.
AudioCache* AudioEngineImpl::preload(const std::string& filePath, std::function<void(bool)> callback)
{
    AudioCache* audioCache = nullptr;
    auto it = _audioCaches.find(filePath);
    if (it == _audioCaches.end())
    {
        // piecewise_construct builds the AudioCache in place, with no constructor arguments.
        audioCache =
            &_audioCaches.emplace(std::piecewise_construct, std::forward_as_tuple(filePath), std::forward_as_tuple())
                 .first->second;
        audioCache->_fileFullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
        // Listed before the task is queued: a decoding thread that wins the race must not turn the
        // callback into a call from inside preload, ahead of any uncache the caller makes next.
        if (callback)
            audioCache->addLoadCallback(callback);
        // The id and the shared destroyed flag are copied out, so the task checks the flag through
        // its own shared_ptr before reading any data.
        const unsigned int cacheId = audioCache->_id;
        std::shared_ptr<std::atomic<bool>> isDestroyed = audioCache->_isDestroyed;
        AudioEngine::addTask(
            [audioCache, cacheId, isDestroyed]() {
                if (*isDestroyed)
                {
                    audioCache->_isSkipReadDataTask = true;
                    return;
                }
                audioCache->readDataTask(cacheId);
            },
            [audioCache]() { audioCache->_isSkipReadDataTask = true; });
    }
    else
    {
        audioCache = &it->second;
        if (callback)
            audioCache->addLoadCallback(callback);
    }
    return audioCache;
}

// Returns INVALID_AUDIO_ID when there is no device, when all sources are in use, or when
// allocation fails. Each failure after a source is taken puts that source back at the front of the
// pool. On success the id is returned at once, while the sound itself starts later, when the cache
// runs its play callbacks.
int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume)
{
    if (s_ALDevice == nullptr)
        return AudioEngine::INVALID_AUDIO_ID;

    const ALint alSource = findValidSource();
    if (alSource == AL_INVALID)
        return AudioEngine::INVALID_AUDIO_ID;

    auto* player = new (std::nothrow) AudioPlayer();
    if (player == nullptr)
    {
        _unusedSourcesPool.push_front(static_cast<ALuint>(alSource));
        return AudioEngine::INVALID_AUDIO_ID;
    }
    player->_alSource = static_cast<ALuint>(alSource);
    player->_loop = loop;
    player->_volume = volume;

    AudioCache* audioCache = preload(filePath, nullptr);
    if (audioCache == nullptr)
    {
        delete player;
        _unusedSourcesPool.push_front(static_cast<ALuint>(alSource));
        return AudioEngine::INVALID_AUDIO_ID;
    }
    player->setCache(audioCache);

    // Ids grow by one with each successful play and restart at 0 in a new back end. The
    // post-increment in the return statement hands out this same value.
    const int audioID = _currentAudioID;
    {
        // Locked because _play2d and the notification callback read this map under the same mutex.
        std::lock_guard<std::mutex> lock(_threadMutex);
        _audioPlayers.emplace(audioID, player);
    }
    audioCache->addPlayCallback([this, audioCache, audioID]() { _play2d(audioCache, audioID); });

    // Schedules update only for the first player after the map was empty. update unschedules
    // itself and sets this flag again once the map empties.
    if (_lazyInitLoop)
    {
        _lazyInitLoop = false;
        _scheduler->schedule(CC_SCHEDULE_SELECTOR(AudioEngineImpl::update), this, 0.05f, false);
    }
    return _currentAudioID++;
}

// If the cache was destroyed or is not READY, the player is flagged so the next update deletes it
// and frees its source. If play2d starts the player, the PLAYING state is set later on the main
// thread.
void AudioEngineImpl::_play2d(AudioCache* cache, int audioID)
{
    if (*cache->_isDestroyed || cache->getState() != AudioCache::State::READY)
    {
        audio::audioLog('D', kTag, 472, "AudioEngineImpl::_play2d, cache was destroyed or not ready!");
        std::lock_guard<std::mutex> lock(_threadMutex);
        auto it = _audioPlayers.find(audioID);
        if (it != _audioPlayers.end())
            it->second->_removeByAudioEngine = true;
        return;
    }

    std::lock_guard<std::mutex> lock(_threadMutex);
    auto it = _audioPlayers.find(audioID);
    if (it != _audioPlayers.end() && it->second->play2d())
    {
        // Snapshot of this back end's generation. After end and a new lazyInit, s_generation
        // differs, so the post is dropped; ids restart at 0 and could otherwise name a different
        // sound.
        const unsigned int generation = _generation;
        _scheduler->performFunctionInMainThread([audioID, generation]() {
            if (generation != s_generation.load())
                return;
            auto info = AudioEngine::_audioIDInfoMap.find(audioID);
            if (info != AudioEngine::_audioIDInfoMap.end())
                info->second.state = AudioEngine::PLAYING;
        });
    }
}

// Takes sources from the front. Failed plays push their source back to the front, and finished
// players push theirs to the back.
ALint AudioEngineImpl::findValidSource()
{
    if (_unusedSourcesPool.empty())
        return AL_INVALID;
    const ALuint source = _unusedSourcesPool.front();
    _unusedSourcesPool.pop_front();
    return static_cast<ALint>(source);
}

// The volume is always stored on the player, but it is sent to OpenAL only once the player is
// ready.
void AudioEngineImpl::setVolume(int audioID, float volume)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return;
    AudioPlayer* player = it->second;
    player->_volume = volume;
    if (player->_ready)
    {
        alSourcef(player->_alSource, AL_GAIN, volume);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            audio::audioLog('E', kTag, 503, "%s: audio id = %d, error = %x\n",
                            "void tessera::experimental::AudioEngineImpl::setVolume(int, float)", audioID, error);
    }
}

// Before the player is ready only _loop is stored. Once ready, a streaming player handles looping
// itself, while a static source is set through AL_LOOPING.
void AudioEngineImpl::setLoop(int audioID, bool loop)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return;
    AudioPlayer* player = it->second;
    if (player->_ready)
    {
        if (player->_streamingSource)
        {
            player->setLoop(loop);
        }
        else
        {
            alSourcei(player->_alSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
            const ALenum error = alGetError();
            if (error != AL_NO_ERROR)
                audio::audioLog('E', kTag, 524, "%s: audio id = %d, error = %x\n",
                                "void tessera::experimental::AudioEngineImpl::setLoop(int, bool)", audioID, error);
        }
    }
    else
    {
        player->_loop = loop;
    }
}

// Returns false for an unknown id or an OpenAL error. The state record in AudioEngine is not
// changed here.
bool AudioEngineImpl::pause(int audioID)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return false;
    alSourcePause(it->second->_alSource);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
    {
        audio::audioLog('E', kTag, 541, "%s: audio id = %d, error = %x\n",
                        "bool tessera::experimental::AudioEngineImpl::pause(int)", audioID, error);
        return false;
    }
    return true;
}

bool AudioEngineImpl::resume(int audioID)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return false;
    alSourcePlay(it->second->_alSource);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
    {
        audio::audioLog('E', kTag, 555, "%s: audio id = %d, error = %x\n",
                        "bool tessera::experimental::AudioEngineImpl::resume(int)", audioID, error);
        return false;
    }
    return true;
}

// update runs at once, so a player that is flagged or stopped after destroy is removed without
// waiting for the next tick.
void AudioEngineImpl::stop(int audioID)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return;
    it->second->destroy();
    update(0.0f);
}

void AudioEngineImpl::stopAll()
{
    for (auto& entry : _audioPlayers)
        entry.second->destroy();
    update(0.0f);
}

// Returns TIME_UNKNOWN until the player is ready and still holds a cache.
float AudioEngineImpl::getDuration(int audioID)
{
    auto it = _audioPlayers.find(audioID);
    if (it != _audioPlayers.end() && it->second->_ready && it->second->_audioCache)
        return it->second->_audioCache->_duration;
    return AudioEngine::TIME_UNKNOWN;
}

// Returns 0 for an unknown or not-yet-ready id. A streaming player reports its own time, and a
// static one asks OpenAL for the source offset.
float AudioEngineImpl::getCurrentTime(int audioID)
{
    float ret = 0.0f;
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return ret;
    AudioPlayer* player = it->second;
    if (player->_ready)
    {
        if (player->_streamingSource)
        {
            ret = player->getTime();
        }
        else
        {
            alGetSourcef(player->_alSource, AL_SEC_OFFSET, &ret);
            const ALenum error = alGetError();
            if (error != AL_NO_ERROR)
                audio::audioLog('E', kTag, 603, "%s, audio id:%d,error code:%x\n",
                                "float tessera::experimental::AudioEngineImpl::getCurrentTime(int)", audioID, error);
        }
    }
    return ret;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float time)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return false;
    AudioPlayer* player = it->second;
    if (!player->_ready || !player->_audioCache)
        return false;
    if (player->_streamingSource)
        return player->setTime(time);

    const AudioCache* cache = player->_audioCache;
    // While a static sound is still being decoded, a seek past the frames read so far is refused.
    // For example, at 44100 Hz with 22050 frames read, time 0.6 gives 26460 > 22050 and fails,
    // while time 0.5 passes.
    if (cache->_framesRead != cache->_totalFrames && (time * cache->_sampleRate) > cache->_framesRead)
    {
        audio::audioLog('E', kTag, 628, "%s: audio id = %d\n",
                        "bool tessera::experimental::AudioEngineImpl::setCurrentTime(int, float)", audioID);
        return false;
    }
    alSourcef(player->_alSource, AL_SEC_OFFSET, time);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
    {
        audio::audioLog('E', kTag, 636, "%s: audio id = %d, error = %x\n",
                        "bool tessera::experimental::AudioEngineImpl::setCurrentTime(int, float)", audioID, error);
        return false;
    }
    return true;
}

void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    auto it = _audioPlayers.find(audioID);
    if (it != _audioPlayers.end())
        it->second->_finishCallback = callback;
}

// Clearing the cache pointer after destroy keeps these players from reaching a cache that is about
// to be erased.
void AudioEngineImpl::detachPlayersOf(AudioCache* cache)
{
    for (auto& entry : _audioPlayers)
    {
        if (entry.second->_audioCache == cache)
        {
            entry.second->destroy();
            entry.second->setCache(nullptr);
        }
    }
}

void AudioEngineImpl::uncache(const std::string& filePath)
{
    auto it = _audioCaches.find(filePath);
    if (it == _audioCaches.end())
        return;
    // Players are detached before the erase, because erasing destroys the cache they read.
    detachPlayersOf(&it->second);
    _audioCaches.erase(it);
}

// Every player is detached, whatever its file, before all the caches go.
void AudioEngineImpl::uncacheAll()
{
    for (auto& entry : _audioPlayers)
    {
        entry.second->destroy();
        entry.second->setCache(nullptr);
    }
    _audioCaches.clear();
}

// Walks the players once. Flagged players are removed at once. Ready players whose source has
// stopped are ended, their finish callback is taken, and they are removed. Each removal drops the
// id from AudioEngine's records and recycles the source. Players that are not ready, or are still
// playing or paused, are kept.
void AudioEngineImpl::update(float /*dt*/)
{
    struct Finished
    {
        int audioID;
        std::string filePath;
        std::function<void(int, const std::string&)> callback;
    };
    std::vector<Finished> finished;

    for (auto it = _audioPlayers.begin(); it != _audioPlayers.end();)
    {
        const int audioID = it->first;
        AudioPlayer* player = it->second;
        const ALuint alSource = player->_alSource;
        ALint sourceState = 0;
        // The source is read before any branch, because the player is deleted before its source
        // goes back to the pool.
        alGetSourcei(alSource, AL_SOURCE_STATE, &sourceState);

        if (player->_removeByAudioEngine)
        {
            // The player is erased under the mutex and deleted after, so other threads never find
            // a deleted pointer in the map.
            AudioEngine::remove(audioID);
            {
                std::lock_guard<std::mutex> lock(_threadMutex);
                it = _audioPlayers.erase(it);
            }
            delete player;
            _unusedSourcesPool.push_back(alSource);
        }
        else if (player->_ready && sourceState == AL_STOPPED)
        {
            // The path is copied before AudioEngine::remove drops the record that the filePath
            // pointer belongs to.
            Finished done{audioID, std::string(), nullptr};
            if (player->_finishCallback)
            {
                auto info = AudioEngine::_audioIDInfoMap.find(audioID);
                if (info != AudioEngine::_audioIDInfoMap.end() && info->second.filePath)
                    done.filePath = *info->second.filePath;
                done.callback = std::move(player->_finishCallback);
            }
            // A looping stream can stop on an underrun with its thread still reading the cache.
            player->destroy();
            player->setCache(nullptr);
            AudioEngine::remove(audioID);
            {
                std::lock_guard<std::mutex> lock(_threadMutex);
                it = _audioPlayers.erase(it);
            }
            delete player;
            _unusedSourcesPool.push_back(alSource);
            if (done.callback)
                finished.push_back(std::move(done));
        }
        else
        {
            ++it;
        }
    }

    // With no players left, the tick is unscheduled and _lazyInitLoop is set, so the next play2d
    // schedules it again.
    if (_audioPlayers.empty() && !_lazyInitLoop)
    {
        _lazyInitLoop = true;
        _scheduler->unschedule(CC_SCHEDULE_SELECTOR(AudioEngineImpl::update), this);
    }

    // After the walk: a callback may play, stop or uncache, which changes the players map.
    for (Finished& done : finished)
        done.callback(done.audioID, done.filePath);
}

// May run off the main thread. It holds the mutex while searching the map and wakes only a
// streaming player on the notified source.
void AudioEngineImpl::myAlSourceNotificationCallback(ALuint sid, ALuint notificationID, void* /*userData*/)
{
    if (notificationID != AL_BUFFERS_PROCESSED || s_instance == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_instance->_threadMutex);
    for (auto& entry : s_instance->_audioPlayers)
    {
        AudioPlayer* player = entry.second;
        if (player->_alSource == sid && player->_streamingSource)
            player->wakeupRotateThread();
    }
}

ALuint AudioEngineImpl::getSourceForTesting(int audioID) const
{
    auto it = _audioPlayers.find(audioID);
    return it != _audioPlayers.end() ? it->second->_alSource : 0;
}

} // namespace experimental
} // namespace tessera
