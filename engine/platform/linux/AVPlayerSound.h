#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tessera {

class MediaClock;

// The sound of one media player: 16-bit stereo streamed through an OpenAL
// source on a device and context of its own, made current only on its own
// thread (alcSetThreadContext), so that the context the audio engines keep
// current stays theirs. While the source plays, the player's clock follows
// the sound's position.
class AVPlayerSound
{
public:
    AVPlayerSound(MediaClock* clock, int sampleRate);
    ~AVPlayerSound();

    AVPlayerSound(const AVPlayerSound&) = delete;
    AVPlayerSound& operator=(const AVPlayerSound&) = delete;

    // False when no device or context could be made (then nothing plays).
    bool isOpen() const { return _context != nullptr; }
    ALCcontext* context() const { return _context; }

    // Stereo frames that fit now.
    int room() const;
    // Appends what fits of the run, which starts at `time` seconds.
    void push(const int16_t* samples, int frames, double time);
    // No more sound follows: what is left is played out, short or not.
    void finish();
    void setPlaying(bool playing);
    // Drops all sound not yet heard (a seek).
    void flush();
    // Everything pushed has been played (or flushed).
    bool drained() const;

private:
    struct Queued
    {
        ALuint buffer;
        double time;
    };
    static constexpr int kBuffers = 8;
    static constexpr int kChunkFrames = 1024;

    void run();
    void serviceLocked();

    MediaClock* _clock;
    const int _sampleRate;
    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _quit = false;
    bool _playing = false;
    bool _flush = false;
    bool _finished = false;
    // Ring of interleaved samples not yet handed to OpenAL.
    std::vector<int16_t> _ring;
    size_t _readFrame = 0;
    size_t _frames = 0;
    double _readTime = 0.0;
    std::vector<int16_t> _chunk;
    ALuint _source = 0;
    ALuint _buffers[kBuffers] = {};
    std::vector<ALuint> _freeBuffers;
    std::vector<Queued> _queued;
    std::thread _thread;
};

} // namespace tessera
