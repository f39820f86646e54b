#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace tessera {
namespace platform {

class AVAudioPlayer;

// The player's delegate; every call comes on the main thread.
class AVAudioPlayerDelegate
{
public:
    virtual ~AVAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AVAudioPlayer* player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(AVAudioPlayer* player) = 0;
    virtual void audioPlayerEndInterruption(AVAudioPlayer* player) = 0;
};

// Stand-in for the device's audio player of long sounds: decodes the file with libsndfile and
// streams it in 0.05 s buffers through an OpenAL source of the process's shared context, from a
// thread of its own. An audio-session interruption pauses it and tells the delegate.
class AVAudioPlayer
{
public:
    // The player, or null with *error set (libsndfile's error number, or -1 for more than two
    // channels).
    static std::unique_ptr<AVAudioPlayer> initWithContentsOfURL(const std::string& path, int* error);
    ~AVAudioPlayer();
    AVAudioPlayer(const AVAudioPlayer&) = delete;
    AVAudioPlayer& operator=(const AVAudioPlayer&) = delete;

    // Takes a source and buffers of the shared OpenAL context; false when there is none.
    bool prepareToPlay();
    bool play();
    // Playing stops; the position stays.
    void pause();
    void stop();
    bool isPlaying() const { return _playing.load(); }

    double currentTime() const;
    void setCurrentTime(double time);
    double duration() const;
    float volume() const { return _volume; }
    void setVolume(float volume);
    // 0 plays once, a negative count for ever, n plays n more times.
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops);
    void setDelegate(AVAudioPlayerDelegate* delegate) { _delegate = delegate; }

    // The OpenAL source (0 before prepareToPlay), for tools and tests.
    ALuint source() const { return _source; }

private:
    AVAudioPlayer() = default;

    struct Queued
    {
        ALuint buffer;
        int64_t firstFrame;
        int frames;
    };

    void thread();
    // With the mutex held.
    void flushLocked();
    bool fillLocked(ALuint buffer);
    void reclaimLocked();
    void postToDelegate(int call, bool flag);
    void onInterruption(long long type);

    SNDFILE* _file = nullptr;
    int _channels = 0;
    int _sampleRate = 0;
    int64_t _frames = 0;
    int _chunkFrames = 0;
    std::vector<short> _scratch;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::thread _thread;
    bool _quit = false;
    bool _prepared = false;
    bool _acquired = false;
    ALuint _source = 0;
    ALuint _buffers[3] = {0, 0, 0};
    std::vector<ALuint> _freeBuffers;
    std::deque<Queued> _queue;
    int64_t _decodePosition = 0;
    int64_t _pausedPosition = 0;
    bool _atEnd = false;
    std::atomic<bool> _playing{false};
    float _volume = 1.0f;
    long _numberOfLoops = 0;
    long _loopsLeft = 0;
    AVAudioPlayerDelegate* _delegate = nullptr;
    std::atomic<bool> _interrupted{false};
    std::shared_ptr<AVAudioPlayer*> _alive;
    int _observer = 0;
};

} // namespace platform
} // namespace tessera
