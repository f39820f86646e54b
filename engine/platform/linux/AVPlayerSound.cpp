/*
 * Plays one player's interleaved 16-bit stereo sound on a thread of its own. push() fills a ring
 * buffer of at most one second under the mutex. The thread wakes every 5 ms, or when notified, to
 * move whole 1024-frame chunks from the ring into a small pool of OpenAL buffers queued on one
 * source. It recycles played buffers, starts or pauses the source to match setPlaying(), and
 * drives the media clock from the source's sample offset. flush() and the destructor reach that
 * thread only through flags read under the same mutex.
 */
#include "platform/linux/AVPlayerSound.h"

#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/Log.h"
#include "platform/linux/MediaClock.h"

namespace tessera {

namespace {

// Looked up once and cached; null when the OpenAL implementation lacks per-thread contexts, in
// which case no device is opened.
PFNALCSETTHREADCONTEXTPROC setThreadContext()
{
    static auto function =
        reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    return function;
}

// A second of sound waits for the source at most.
constexpr int kRingSeconds = 1;

} // namespace

AVPlayerSound::AVPlayerSound(MediaClock* clock, int sampleRate) : _clock(clock), _sampleRate(sampleRate)
{
    // Out-of-range rates leave the object closed. The ring stays empty, so room() is 0 and push()
    // drops everything.
    if (sampleRate <= 0 || sampleRate > 384000)
        return;
    TS_RETURN_VOID_IF(!setThreadContext(), "tessera: video sound: OpenAL has no thread-local contexts");
    _device = alcOpenDevice(nullptr);
    TS_RETURN_VOID_IF(!_device, "tessera: video sound: no OpenAL device");
    _context = alcCreateContext(_device, nullptr);
    if (!_context)
    {
        // The device is closed again so that a failed open holds nothing; isOpen() reports false
        // from the null context.
        tessera::log("tessera: video sound: no OpenAL context (error 0x%x)", alcGetError(_device));
        alcCloseDevice(_device);
        _device = nullptr;
        return;
    }
    // Capacity is kRingSeconds of frames, two samples each: at 48000 Hz that is 96000 int16
    // values.
    _ring.assign(size_t(sampleRate) * kRingSeconds * 2, 0);
    _chunk.assign(size_t(kChunkFrames) * 2, 0);
    _freeBuffers.reserve(kBuffers);
    _queued.reserve(kBuffers);
    // Started last, after every buffer the thread reads has been sized.
    _thread = std::thread([this] { run(); });
}

AVPlayerSound::~AVPlayerSound()
{
    {
        // The thread sees _quit on its next 5 ms poll or on the notify. It is joined before the
        // context is destroyed, because it deletes its source and buffers in that context.
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    if (_thread.joinable())
        _thread.join();
    if (_context)
        alcDestroyContext(_context);
    if (_device)
        alcCloseDevice(_device);
}

int AVPlayerSound::room() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Frames still free in the ring; 0 while closed.
    return int(_ring.size() / 2 - _frames);
}

void AVPlayerSound::push(const int16_t* samples, int frames, double time)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const size_t capacity = _ring.size() / 2;
    if (!samples || frames <= 0 || capacity == 0)
        return;
    // A run's start time counts only when the ring is empty; later runs are taken to follow on
    // without a gap.
    if (_frames == 0)
        _readTime = time;
    // What does not fit is dropped. For example, with capacity 48000 and 47000 frames held, a push
    // of 2000 keeps 1000.
    const size_t count = std::min(size_t(frames), capacity - _frames);
    for (size_t i = 0; i < count; ++i)
    {
        // Writes continue after the unread frames and wrap at capacity.
        const size_t at = (_readFrame + _frames + i) % capacity;
        _ring[at * 2] = samples[i * 2];
        _ring[at * 2 + 1] = samples[i * 2 + 1];
    }
    _frames += count;
    // New sound cancels an earlier finish(), so a short tail is not flushed out early.
    _finished = false;
}

void AVPlayerSound::finish()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _finished = true;
    }
    _wake.notify_all();
}

void AVPlayerSound::setPlaying(bool playing)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _playing = playing;
    }
    _wake.notify_all();
}

void AVPlayerSound::flush()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _flush = true;
        // The ring is emptied at once. The queued OpenAL buffers are dropped by the thread on its
        // next pass, which is why drained() stays false until _flush clears.
        _frames = 0;
        _readFrame = 0;
        _finished = false;
    }
    _wake.notify_all();
}

bool AVPlayerSound::drained() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return !_flush && _frames == 0 && _queued.empty();
}

void AVPlayerSound::run()
{
    // Makes the private context current on this thread only; the source and buffers must be
    // created and deleted here.
    setThreadContext()(_context);
    alGenSources(1, &_source);
    alGenBuffers(kBuffers, _buffers);
    _freeBuffers.assign(_buffers, _buffers + kBuffers);
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_quit)
    {
        serviceLocked();
        // The 5 ms timeout keeps buffers refilled and the clock updated even when nobody notifies.
        _wake.wait_for(lock, std::chrono::milliseconds(5));
    }
    lock.unlock();
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
    alDeleteSources(1, &_source);
    alDeleteBuffers(kBuffers, _buffers);
    setThreadContext()(nullptr);
}

void AVPlayerSound::serviceLocked()
{
    ALint state = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (_flush)
    {
        // Stopping and detaching every buffer returns all of them to the free pool. The state is
        // then treated as stopped, so playback restarts below once new sound is queued.
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        _queued.clear();
        _freeBuffers.assign(_buffers, _buffers + kBuffers);
        _flush = false;
        state = AL_STOPPED;
    }

    // The offset counts from the oldest buffer still queued, played or not.
    if (state == AL_PLAYING && !_queued.empty())
    {
        ALint offset = 0;
        alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
        // Sound time is the start time of the oldest queued buffer plus the samples played into
        // it. For example, 0.5 s plus 22050 samples at 44100 Hz gives 1.0 s.
        _clock->follow(_queued.front().time + double(offset) / _sampleRate);
    }
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    // Clamped so that no more buffers are unqueued than this object has recorded as queued.
    processed = std::min<ALint>(processed, ALint(_queued.size()));
    if (processed > 0)
    {
        ALuint done[kBuffers];
        alSourceUnqueueBuffers(_source, processed, done);
        _freeBuffers.insert(_freeBuffers.end(), done, done + processed);
        _queued.erase(_queued.begin(), _queued.begin() + processed);
    }

    const size_t capacity = _ring.size() / 2;
    // Only full chunks are queued, except that after finish() the remainder goes out even if
    // short.
    while (!_freeBuffers.empty() && (_frames >= size_t(kChunkFrames) || (_finished && _frames > 0)))
    {
        const size_t count = std::min(_frames, size_t(kChunkFrames));
        for (size_t i = 0; i < count; ++i)
        {
            const size_t at = (_readFrame + i) % capacity;
            _chunk[i * 2] = _ring[at * 2];
            _chunk[i * 2 + 1] = _ring[at * 2 + 1];
        }
        const ALuint buffer = _freeBuffers.back();
        _freeBuffers.pop_back();
        alBufferData(buffer, AL_FORMAT_STEREO16, _chunk.data(), ALsizei(count * 2 * sizeof(int16_t)), _sampleRate);
        alSourceQueueBuffers(_source, 1, &buffer);
        // Each buffer remembers the time of its first frame; _readTime then advances by its
        // length, 1024 / 44100 ≈ 23 ms at 44100 Hz.
        _queued.push_back({buffer, _readTime});
        _readFrame = (_readFrame + count) % capacity;
        _frames -= count;
        _readTime += double(count) / _sampleRate;
    }

    // Play is only started with something queued, so an empty source is never set playing.
    if (_playing && state != AL_PLAYING && !_queued.empty())
        alSourcePlay(_source);
    else if (!_playing && state == AL_PLAYING)
        alSourcePause(_source);
}

} // namespace tessera
