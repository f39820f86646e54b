#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tessera {
namespace experimental {

class AudioCache;
class AudioEngineImpl;

// Plays one audio id on a source the engine lends it: a short sound from its cache's buffer, a long
// one through three 0.05 s buffers that a thread of its own keeps refilled.
class AudioPlayer
{
public:
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Stops the source and ends the streaming thread (waiting for a start or decoding in progress).
    void destroy();
    // Starts the source once the cache is ready; false (and removal by the engine) otherwise.
    bool play2d();
    // Streaming players: the position the refills jump to; false outside 0 <= time < duration.
    bool setTime(float time);
    float getTime() const { return _currTime.load(); }
    bool setLoop(bool loop);
    void setCache(AudioCache* cache) { _audioCache = cache; }
    void wakeupRotateThread();

    // Read and written by the engine directly.
    float _volume = 1.0f;
    std::atomic<bool> _loop{false};
    std::function<void(int, const std::string&)> _finishCallback;
    std::atomic<bool> _removeByAudioEngine{false};
    std::atomic<bool> _ready{false};
    ALuint _alSource = 0;
    bool _streamingSource = false;

private:
    void rotateBufferThread(int offsetFrame);

    AudioCache* _audioCache = nullptr;
    std::atomic<bool> _isDestroyed{false};
    std::atomic<float> _currTime{0.0f};
    ALuint _bufferIds[3] = {0, 0, 0};
    bool _buffersGenerated = false;
    std::thread* _rotateBufferThread = nullptr;
    std::condition_variable _sleepCondition;
    std::mutex _sleepMutex;
    std::atomic<bool> _timeDirty{false};
    std::atomic<bool> _isRotateThreadExited{false};
    std::atomic<bool> _needWakeupRotateThread{false};
    std::mutex _play2dMutex;

    friend class AudioEngineImpl;
};

} // namespace experimental
} // namespace tessera
