/*
 * Plays a sound file through OpenAL, decoding it with libsndfile into three rotating buffers on a
 * background thread. initWithContentsOfURL opens the file and checks its format. prepareToPlay
 * acquires the shared device, creates the source and buffers and starts the thread. play, pause,
 * stop and setCurrentTime then change shared state under _mutex and wake the thread. The thread
 * reclaims played buffers, refills them in chunks of about 50 ms and keeps the source playing; at
 * the end it rewinds and reports to the delegate on the main thread. _queue records the frames
 * each queued buffer holds, and the current position is derived from it.
 */
#include "platform/linux/AVAudioPlayer.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>

#include "audio/OpenALDevice.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/linux/AVAudioSession.h"
#include "platform/linux/NotificationCenter.h"

namespace tessera {
namespace platform {

namespace {

// Selects which delegate method the main-thread callback in postToDelegate calls.
enum DelegateCall
{
    kFinished,
    kBeginInterruption,
    kEndInterruption,
};

} // namespace

std::unique_ptr<AVAudioPlayer> AVAudioPlayer::initWithContentsOfURL(const std::string& path, int* error)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
    {
        // If sf_error reports no error after a failed open, the error is set to "unrecognised
        // format", so the caller never sees 0 on failure.
        if (error)
            *error = sf_error(nullptr) != 0 ? sf_error(nullptr) : SF_ERR_UNRECOGNISED_FORMAT;
        return nullptr;
    }
    // Only mono or stereo files with a positive rate and length are accepted; anything else
    // returns null with error -1.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0)
    {
        sf_close(file);
        if (error)
            *error = -1;
        return nullptr;
    }
    std::unique_ptr<AVAudioPlayer> player(new AVAudioPlayer());
    player->_file = file;
    player->_channels = info.channels;
    player->_sampleRate = info.samplerate;
    player->_frames = info.frames;
    // A chunk is 50 ms of frames, so 44100 Hz gives 2205 frames. The minimum of 1 frame still lets
    // very low rates read.
    player->_chunkFrames = std::max(1, static_cast<int>(info.samplerate * 0.05));
    // The scratch buffer holds one chunk of interleaved 16-bit samples, e.g. 2205 × 2 = 4410
    // shorts for stereo.
    player->_scratch.resize(static_cast<size_t>(player->_chunkFrames) * info.channels);
    // A shared cell holding this player. Callbacks queued for the main thread hold a weak_ptr to
    // it and do nothing once the destructor resets it.
    player->_alive = std::make_shared<AVAudioPlayer*>(player.get());
    AVAudioPlayer* self = player.get();
    // The callback captures the raw pointer; the destructor removes the observer before tearing
    // anything down.
    player->_observer = NotificationCenter::defaultCenter()->addObserverWithInfo(
        AVAudioSessionInterruptionNotification,
        [self](const std::string&, void*, const NotificationCenter::UserInfo* userInfo) {
            if (!userInfo)
                return;
            auto type = userInfo->find(AVAudioSessionInterruptionTypeKey);
            if (type != userInfo->end())
                self->onInterruption(type->second);
        });
    if (error)
        *error = 0;
    return player;
}

AVAudioPlayer::~AVAudioPlayer()
{
    NotificationCenter::defaultCenter()->removeObserver(_observer);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // _quit is set under the lock, so the thread cannot miss it between its check and its
        // wait.
        _quit = true;
    }
    _wake.notify_all();
    // The thread is joined before the OpenAL objects are deleted, because it uses them until it
    // exits.
    if (_thread.joinable())
        _thread.join();
    if (_prepared)
    {
        alSourceStop(_source);
        // Detaching all buffers from the source lets them be deleted.
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
        alDeleteBuffers(3, _buffers);
    }
    // The device is released only if this player acquired it.
    if (_acquired)
        audio::OpenALDevice::release();
    sf_close(_file);
    _alive.reset();
}

bool AVAudioPlayer::prepareToPlay()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // A second call does nothing, so the thread is started only once.
    if (_prepared)
        return true;
    if (!_acquired)
    {
        if (!audio::OpenALDevice::acquire())
            return false;
        _acquired = true;
    }
    // Clears any earlier error, so the checks below see only the errors of these calls.
    alGetError();
    alGenSources(1, &_source);
    if (alGetError() != AL_NO_ERROR)
        return false;
    alGenBuffers(3, _buffers);
    if (alGetError() != AL_NO_ERROR)
    {
        alDeleteSources(1, &_source);
        _source = 0;
        return false;
    }
    // A volume set before preparing takes effect here.
    alSourcef(_source, AL_GAIN, _volume);
    // All three buffers start free, and the thread fills them.
    _freeBuffers.assign(_buffers, _buffers + 3);
    _prepared = true;
    // The thread starts while this call still holds _mutex, so it blocks on the lock until this
    // function returns.
    _thread = std::thread(&AVAudioPlayer::thread, this);
    return true;
}

bool AVAudioPlayer::play()
{
    // prepareToPlay takes and releases the lock itself, so it must run before the lock below is
    // taken.
    if (!prepareToPlay())
        return false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_playing)
            return true;
        _playing = true;
        ALint state = 0;
        alGetSourcei(_source, AL_SOURCE_STATE, &state);
        // A paused source resumes here at once. Otherwise the thread starts the source after it
        // queues buffers.
        if (state == AL_PAUSED)
            alSourcePlay(_source);
    }
    _wake.notify_all();
    return true;
}

void AVAudioPlayer::pause()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Pausing keeps the queued buffers, so play resumes at the same sample.
    _playing = false;
    if (_prepared)
        alSourcePause(_source);
}

void AVAudioPlayer::stop()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _playing = false;
    if (!_prepared)
        return;
    flushLocked();
}

void AVAudioPlayer::flushLocked()
{
    // Where the sound is now becomes where it goes on.
    int64_t position = _decodePosition;
    if (!_queue.empty())
    {
        ALint offset = 0;
        // AL_SAMPLE_OFFSET counts from the start of the first queued buffer. With buffers starting
        // at 4410, 6615 and 8820 (2205 frames each) and an offset of 3000, the first buffer is
        // passed (3000 - 2205 = 795), so position = 6615 + 795 = 7410.
        alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
        position = _queue.front().firstFrame;
        for (const Queued& queued : _queue)
        {
            if (offset < queued.frames)
            {
                position = queued.firstFrame + offset;
                break;
            }
            offset -= queued.frames;
            // If the offset lies past every queued buffer, the position ends up at the end of the
            // last one.
            position = queued.firstFrame + queued.frames;
        }
    }
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
    _queue.clear();
    _freeBuffers.assign(_buffers, _buffers + 3);
    // Clamped to the file length, so the seek below stays in range.
    _decodePosition = std::min(position, _frames);
    sf_seek(_file, _decodePosition, SEEK_SET);
    _atEnd = false;
}

double AVAudioPlayer::currentTime() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // With nothing queued, the decode position is where playback will start.
    if (_queue.empty())
        return static_cast<double>(_decodePosition) / _sampleRate;
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    for (const Queued& queued : _queue)
    {
        if (offset < queued.frames)
            return static_cast<double>(queued.firstFrame + offset) / _sampleRate;
        offset -= queued.frames;
    }
    const Queued& last = _queue.back();
    return static_cast<double>(last.firstFrame + last.frames) / _sampleRate;
}

void AVAudioPlayer::setCurrentTime(double time)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The time is converted to a frame and clamped to [0, _frames]; 2.5 s at 44100 Hz gives
        // frame 110250.
        const int64_t frame =
            std::min<int64_t>(std::max<int64_t>(0, static_cast<int64_t>(time * _sampleRate)), _frames);
        if (_prepared)
        {
            // Buffers queued for the old position are dropped so the thread refills from the new
            // one. The source stays stopped until the thread starts it.
            alSourceStop(_source);
            alSourcei(_source, AL_BUFFER, 0);
            _queue.clear();
            _freeBuffers.assign(_buffers, _buffers + 3);
        }
        _decodePosition = frame;
        sf_seek(_file, frame, SEEK_SET);
        _atEnd = false;
    }
    // Wakes the thread so that, when playing, it refills at once.
    _wake.notify_all();
}

double AVAudioPlayer::duration() const { return static_cast<double>(_frames) / _sampleRate; }

void AVAudioPlayer::setVolume(float volume)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _volume = volume;
    if (_prepared)
        alSourcef(_source, AL_GAIN, volume);
}

void AVAudioPlayer::setNumberOfLoops(long loops)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _numberOfLoops = loops;
    // _loopsLeft counts the loops still owed in this run, and the thread resets it when playback
    // ends. A negative value never reaches zero, so the sound repeats until stopped.
    _loopsLeft = loops;
}

bool AVAudioPlayer::fillLocked(ALuint buffer)
{
    int64_t firstFrame = _decodePosition;
    // Reads up to one chunk of frames, fewer near the end of the file.
    sf_count_t got = sf_readf_short(_file, _scratch.data(), _chunkFrames);
    // At the end of the file, playback either ends or wraps to frame 0 and reads again.
    if (got <= 0)
    {
        if (_loopsLeft == 0)
        {
            _atEnd = true;
            return false;
        }
        if (_loopsLeft > 0)
            --_loopsLeft;
        sf_seek(_file, 0, SEEK_SET);
        firstFrame = _decodePosition = 0;
        got = sf_readf_short(_file, _scratch.data(), _chunkFrames);
        if (got <= 0)
        {
            _atEnd = true;
            return false;
        }
    }
    // The byte size is frames × channels × 2 bytes per sample, so 2205 stereo frames give 8820
    // bytes.
    alBufferData(buffer, _channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, _scratch.data(),
                 static_cast<ALsizei>(got * _channels * 2), _sampleRate);
    alSourceQueueBuffers(_source, 1, &buffer);
    // The buffer's first frame and length are recorded for currentTime and flushLocked.
    _queue.push_back({buffer, firstFrame, static_cast<int>(got)});
    _decodePosition = firstFrame + got;
    return true;
}

void AVAudioPlayer::reclaimLocked()
{
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    // Buffers come off in the order they were queued, which matches the front of _queue.
    while (processed-- > 0 && !_queue.empty())
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        _queue.pop_front();
        _freeBuffers.push_back(buffer);
    }
}

void AVAudioPlayer::thread()
{
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_quit)
    {
        if (_playing)
        {
            reclaimLocked();
            // Fills free buffers until none is free or the file ends, so at most three chunks
            // (about 150 ms) are queued ahead.
            while (!_freeBuffers.empty() && !_atEnd)
            {
                // A buffer leaves the free list only after it was filled and queued.
                if (!fillLocked(_freeBuffers.back()))
                    break;
                _freeBuffers.pop_back();
            }
            ALint state = 0;
            alGetSourcei(_source, AL_SOURCE_STATE, &state);
            // This also restarts a source that ran dry and stopped before new buffers were queued.
            if (!_queue.empty() && state != AL_PLAYING)
                alSourcePlay(_source);
            if (_atEnd && _queue.empty())
            {
                // Played out: back to the start for the next play.
                _playing = false;
                _atEnd = false;
                _decodePosition = 0;
                sf_seek(_file, 0, SEEK_SET);
                _loopsLeft = _numberOfLoops;
                alSourceStop(_source);
                postToDelegate(kFinished, true);
            }
        }
        // Playing, it looks every 10 ms for played buffers; idle, it sleeps until told.
        if (_playing)
            _wake.wait_for(lock, std::chrono::milliseconds(10));
        else
            _wake.wait(lock, [this]() { return _quit || _playing; });
    }
}

void AVAudioPlayer::postToDelegate(int call, bool flag)
{
    // Only a weak reference goes into the callback, so the player may be destroyed before the
    // callback runs.
    std::weak_ptr<AVAudioPlayer*> alive = _alive;
    Director::getInstance()->getScheduler()->performFunctionInMainThread([alive, call, flag]() {
        std::shared_ptr<AVAudioPlayer*> player = alive.lock();
        if (!player || !(*player)->_delegate)
            return;
        AVAudioPlayerDelegate* delegate = (*player)->_delegate;
        if (call == kFinished)
            delegate->audioPlayerDidFinishPlaying(*player, flag);
        else if (call == kBeginInterruption)
            delegate->audioPlayerBeginInterruption(*player);
        else
            delegate->audioPlayerEndInterruption(*player);
    });
}

void AVAudioPlayer::onInterruption(long long type)
{
    if (type == AVAudioSessionInterruptionTypeBegan)
    {
        if (!_playing)
            return;
        pause();
        // An interruption is remembered only when it actually paused playback, so an end without a
        // matching begin sends no delegate call.
        _interrupted = true;
        postToDelegate(kBeginInterruption, false);
    }
    else if (type == AVAudioSessionInterruptionTypeEnded && _interrupted.exchange(false))
    {
        // exchange(false) clears the mark as it tests it, so one begin yields at most one end
        // call. Playback is not resumed here.
        postToDelegate(kEndInterruption, false);
    }
}

} // namespace platform
} // namespace tessera
