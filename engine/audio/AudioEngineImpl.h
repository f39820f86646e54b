#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/Ref.h"

namespace tessera {

class Scheduler;

namespace experimental {

class AudioCache;
class AudioPlayer;
class AudioEngineSessionHandler;

// The OpenAL back end of AudioEngine: 24 sources, one decoded cache per file, one player per live
// audio id, and an update pass every 0.05 s while players exist that ends finished sounds and
// recycles their sources. Main thread, apart from the play callbacks decoding threads run.
class AudioEngineImpl : public Ref
{
public:
    static constexpr int MAX_AUDIOINSTANCES = 24;

    AudioEngineImpl();
    ~AudioEngineImpl() override;

    bool init();
    AudioCache* preload(const std::string& filePath, std::function<void(bool)> callback);
    int play2d(const std::string& filePath, bool loop, float volume);
    void setVolume(int audioID, float volume);
    void setLoop(int audioID, bool loop);
    bool pause(int audioID);
    bool resume(int audioID);
    void stop(int audioID);
    void stopAll();
    float getDuration(int audioID);
    float getCurrentTime(int audioID);
    bool setCurrentTime(int audioID, float time);
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    void uncache(const std::string& filePath);
    void uncacheAll();
    void update(float dt);

    // OpenAL's notice that a source has played buffers: wakes the streaming player of that source.
    static void myAlSourceNotificationCallback(ALuint sid, ALuint notificationID, void* userData);

    // The source an id plays on (0 when the id has no player); for tests and tools.
    ALuint getSourceForTesting(int audioID) const;
    // Sources not held by a player.
    size_t getFreeSourceCount() const { return _unusedSourcesPool.size(); }

private:
    void _play2d(AudioCache* cache, int audioID);
    ALint findValidSource();
    // Ends every player of `cache` (its streaming thread first) and lets go of the cache.
    void detachPlayersOf(AudioCache* cache);

    ALuint _alSources[MAX_AUDIOINSTANCES] = {};
    std::list<ALuint> _unusedSourcesPool;
    std::unordered_map<std::string, AudioCache> _audioCaches;
    std::unordered_map<int, AudioPlayer*> _audioPlayers;
    std::mutex _threadMutex;
    bool _lazyInitLoop = true;
    int _currentAudioID = 0;
    Scheduler* _scheduler = nullptr;
    bool _sourcesGenerated = false;
    bool _deviceAcquired = false;
    unsigned int _generation = 0;
};

} // namespace experimental
} // namespace tessera

namespace tessera {
namespace experimental {

// The OpenAL device and context the engine plays on (the process's shared ones), null before init.
extern ALCdevice* s_ALDevice;
extern ALCcontext* s_ALContext;

} // namespace experimental
} // namespace tessera
