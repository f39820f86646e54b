/*
 * Decodes one sound file on a worker thread. A short sound goes into a single OpenAL buffer. A
 * sound whose PCM would exceed PCMDATA_CACHEMAXSIZE goes into three zero-padded queue chunks that
 * players stream from. readDataTask holds _readDataTaskMutex for its whole run and moves _state
 * from LOADING to READY or FAILED, and the destructor takes the same mutex, so buffers are not
 * freed mid-decode. Play callbacks are kept and run under _playCallbackMutex, while load callbacks
 * are posted to the main thread. The shared _isDestroyed flag stops both the decode loop and
 * posted tasks once destruction begins.
 */
#include "audio/AudioCache.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "audio/AudioDecoder.h"
#include "audio/AudioLog.h"
#include "core/Director.h"
#include "core/Scheduler.h"

namespace tessera {
namespace experimental {

namespace {

const char* const kTag = "AudioCache";
// Pre-incremented in the constructor, so the first cache gets id 1.
std::atomic<unsigned int> s_nextCacheId{0};

} // namespace

// _isDestroyed lives behind a shared_ptr so a main-thread task posted by invokingLoadCallbacks can
// still read it after this object is gone.
AudioCache::AudioCache() : _id(++s_nextCacheId), _isDestroyed(std::make_shared<std::atomic<bool>>(false)) {}

AudioCache::~AudioCache()
{
    *_isDestroyed = true;
    // _isDestroyed is set first so a running readDataTask leaves its read loop early; the wait
    // below then polls every 5 ms.
    if (!_isLoadingFinished)
    {
        // The task either runs to its end or reports that it was never run.
        while (!_isSkipReadDataTask)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (_isLoadingFinished)
                break;
        }
    }

    // Blocks until readDataTask returns, so the buffer and queue chunks are not freed while it
    // still writes them.
    std::lock_guard<std::mutex> lock(_readDataTaskMutex);
    if (_state == State::READY)
    {
        if (_alBufferId != 0xFFFFFFFFu && alIsBuffer(_alBufferId))
        {
            alDeleteBuffers(1, &_alBufferId);
            _alBufferId = 0xFFFFFFFFu;
        }
    }
    else
    {
        audio::audioLog('W', kTag, 144, "AudioCache (%p), id=%u, buffer isn't ready, state=%d\n", this, _id,
                        static_cast<int>(_state.load()));
    }
    // Queue chunks exist only in the streaming case; slots left null by a failed allocation are
    // passed to free as null, which does nothing.
    if (_queBufferFrames > 0)
    {
        for (char*& buffer : _queBuffers)
        {
            std::free(buffer);
            buffer = nullptr;
        }
    }
}

void AudioCache::setState(State state)
{
    // Under the play-callback mutex: a play callback added now is either listed before the state
    // changes or called at once after it.
    std::lock_guard<std::mutex> lock(_playCallbackMutex);
    _state = state;
}

// Every exit from the do-while block falls through to the shared cleanup, which frees the PCM
// block, closes the decoder and turns any state other than READY into FAILED.
void AudioCache::readDataTask(unsigned int selfId)
{
    std::lock_guard<std::mutex> lock(_readDataTaskMutex);
    _state = State::LOADING;

    AudioDecoder decoder;
    do
    {
        if (!decoder.open(_fileFullPath.c_str()))
            break;

        const uint32_t originalTotalFrames = decoder.getTotalFrames();
        const uint32_t bytesPerFrame = decoder.getBytesPerFrame();
        const uint32_t sampleRate = decoder.getSampleRate();
        const uint32_t channelCount = decoder.getChannelCount();

        uint32_t totalFrames = originalTotalFrames;
        // Kept in 64 bits: a length near UINT32_MAX times 4 bytes per frame would overflow 32
        // bits.
        uint64_t dataSize = static_cast<uint64_t>(totalFrames) * bytesPerFrame;
        _format = channelCount > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        _sampleRate = static_cast<ALsizei>(sampleRate);
        _duration = 1.0f * totalFrames / sampleRate;
        _totalFrames = totalFrames;

        // Checked against the reported length only. At 44100 Hz stereo (4 bytes per frame), more
        // than 262144 frames (about 5.9 s) streams. A sound under the limit is loaded whole even
        // if extra frames push it past, up to PCMDATA_CACHEMAXSIZE plus EXTRA_DATA_MAXSIZE bytes.
        if (dataSize > PCMDATA_CACHEMAXSIZE)
        {
            // At 44100 Hz this is 2205 frames, or 8820 bytes in stereo; rates under 20 Hz give 0.
            _queBufferFrames = static_cast<uint32_t>(sampleRate * QUEUEBUFFER_TIME_STEP);
            if (_queBufferFrames == 0)
            {
                audio::audioLog('E', kTag, 284, "(_queBufferFrames == 0) failed, message: _queBufferFrames == 0");
                break;
            }
            const size_t queBufferBytes = static_cast<size_t>(_queBufferFrames) * bytesPerFrame;
            bool allocated = true;
            for (uint32_t index = 0; index < QUEUEBUFFER_NUM; ++index)
            {
                _queBuffers[index] = static_cast<char*>(std::malloc(queBufferBytes));
                if (!_queBuffers[index])
                {
                    allocated = false;
                    break;
                }
                _queBufferSize[index] = static_cast<ALsizei>(queBufferBytes);
                decoder.readFixedFrames(_queBufferFrames, _queBuffers[index]);
            }
            // After a failed allocation the state stays LOADING, so cleanup marks the cache
            // FAILED; chunks already allocated are freed by the destructor.
            if (!allocated)
                break;
            // Streaming caches get no OpenAL buffer; callbacks queued so far run after cleanup.
            setState(State::READY);
            break;
        }

        // At least one frame: below 7 Hz the three chunks' time holds none, and nothing would be read.
        const uint32_t framesToReadOnce = std::min(
            totalFrames, std::max(1u, static_cast<uint32_t>(sampleRate * QUEUEBUFFER_TIME_STEP * QUEUEBUFFER_NUM)));
        // framesToReadOnce is three chunks' worth (6615 frames at 44100 Hz), capped at the sound's
        // length.
        if (!decoder.seek(totalFrames))
        {
            audio::audioLog('E', kTag, 192,
                            "(!decoder.seek(totalFrames)) failed, message: AudioDecoder::seek(%u) error\n",
                            totalFrames);
            break;
        }

        // Frames the decoder finds past the reported length belong to the sound too.
        std::vector<char> extraData;
        uint32_t adjustFrames = 0;
        {
            std::vector<char> scratch(static_cast<size_t>(framesToReadOnce) * bytesPerFrame);
            while (extraData.size() < EXTRA_DATA_MAXSIZE)
            {
                const uint32_t frames = decoder.read(framesToReadOnce, scratch.data());
                if (frames == 0)
                    break;
                // Whole frames that still fit under EXTRA_DATA_MAXSIZE; any surplus from a read is
                // dropped and collection stops.
                const uint64_t room = (EXTRA_DATA_MAXSIZE - extraData.size()) / bytesPerFrame;
                const uint32_t kept = static_cast<uint32_t>(std::min<uint64_t>(frames, room));
                extraData.insert(extraData.end(), scratch.data(),
                                 scratch.data() + static_cast<size_t>(kept) * bytesPerFrame);
                adjustFrames += kept;
                if (kept < frames)
                    break;
            }
        }
        if (adjustFrames > 0)
        {
            totalFrames += adjustFrames;
            dataSize = static_cast<uint64_t>(totalFrames) * bytesPerFrame;
            _totalFrames = totalFrames;
        }

        if (!decoder.seek(0))
        {
            audio::audioLog('E', kTag, 224, "(!decoder.seek(0)) failed, message: AudioDecoder::seek(0) failed!");
            break;
        }

        _pcmData = static_cast<char*>(std::calloc(static_cast<size_t>(dataSize), 1));
        if (!_pcmData)
            break;
        // The extra frames follow the reported length. With 1000 reported frames of 4 bytes and 50
        // extra frames, dataSize is 4200 and they land at offset 4000.
        if (adjustFrames > 0)
            std::memcpy(_pcmData + (dataSize - extraData.size()), extraData.data(), extraData.size());

        // Breaking on destruction leaves the state LOADING, which cleanup turns into FAILED.
        if (*_isDestroyed)
            break;

        // The extra frames are in place already: read up to the reported length only.
        _framesRead = decoder.readFixedFrames(std::min(originalTotalFrames, framesToReadOnce), _pcmData);
        if (*_isDestroyed)
            break;

        while (_framesRead < originalTotalFrames)
        {
            const uint32_t frames = std::min(originalTotalFrames - _framesRead, framesToReadOnce);
            const uint32_t got = decoder.read(frames, _pcmData + static_cast<size_t>(_framesRead) * bytesPerFrame);
            if (got == 0)
                break;
            _framesRead += got;
            if (*_isDestroyed)
                break;
        }
        if (*_isDestroyed)
            break;
        if (_framesRead < originalTotalFrames)
        {
            // The file ended early: the rest is silence.
            std::memset(_pcmData + static_cast<size_t>(_framesRead) * bytesPerFrame, 0,
                        static_cast<size_t>(originalTotalFrames - _framesRead) * bytesPerFrame);
        }
        // Now counts the reported frames decoded plus the extra frames placed earlier.
        _framesRead += adjustFrames;

        alGenBuffers(1, &_alBufferId);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
        {
            audio::audioLog('E', kTag, 271, "%s: attaching audio to buffer fail: %x\n",
                            "void tessera::experimental::AudioCache::readDataTask(unsigned int)", error);
            _alBufferId = 0xFFFFFFFFu;
            break;
        }
        alBufferData(_alBufferId, _format, _pcmData, static_cast<ALsizei>(dataSize), static_cast<ALsizei>(sampleRate));
        setState(State::READY);
        invokingPlayCallbacks();
    } while (false);

    // Reached on success and every failure alike; in the whole-sound case alBufferData has already
    // been given the samples.
    std::free(_pcmData);
    _pcmData = nullptr;
    decoder.close();

    {
        // The final state is set before the last invocation, so no play callback is left behind.
        std::lock_guard<std::mutex> callbackLock(_playCallbackMutex);
        if (_state != State::READY)
        {
            _state = State::FAILED;
            if (_alBufferId != 0xFFFFFFFFu && alIsBuffer(_alBufferId))
            {
                alDeleteBuffers(1, &_alBufferId);
                _alBufferId = 0xFFFFFFFFu;
            }
        }
    }
    (void)selfId;
    invokingPlayCallbacks();
    invokingLoadCallbacks();
    // Set last: the destructor's wait ends on this flag, then takes _readDataTaskMutex, released
    // when this function returns.
    _isLoadingFinished = true;
}

// Callbacks run while _playCallbackMutex is held, here and in invokingPlayCallbacks. A callback
// must therefore not call addPlayCallback or setState on the same cache, since std::mutex is not
// recursive.
void AudioCache::addPlayCallback(const std::function<void()>& callback)
{
    std::lock_guard<std::mutex> lock(_playCallbackMutex);
    switch (_state.load())
    {
    case State::INITIAL:
    case State::LOADING:
        _playCallbacks.push_back(callback);
        break;
    case State::READY:
    case State::FAILED:
        callback();
        break;
    default:
        audio::audioLog('E', kTag, 344, "Invalid state: %d\n", static_cast<int>(_state.load()));
        break;
    }
}

void AudioCache::invokingPlayCallbacks()
{
    std::lock_guard<std::mutex> lock(_playCallbackMutex);
    for (auto& callback : _playCallbacks)
        callback();
    _playCallbacks.clear();
}

void AudioCache::addLoadCallback(const std::function<void(bool)>& callback)
{
    // Takes no lock: apart from this method, the list is touched only inside the main-thread task
    // posted by invokingLoadCallbacks.
    switch (_state.load())
    {
    case State::INITIAL:
    case State::LOADING:
        _loadCallbacks.push_back(callback);
        break;
    case State::READY:
        callback(true);
        break;
    case State::FAILED:
        callback(false);
        break;
    default:
        audio::audioLog('E', kTag, 378, "Invalid state: %d\n", static_cast<int>(_state.load()));
        break;
    }
}

void AudioCache::invokingLoadCallbacks()
{
    // The copied shared_ptr keeps the flag alive, so a task that runs after destruction returns
    // without touching this.
    if (*_isDestroyed)
        return;
    std::shared_ptr<std::atomic<bool>> isDestroyed = _isDestroyed;
    Director::getInstance()->getScheduler()->performFunctionInMainThread([this, isDestroyed]() {
        if (*isDestroyed)
            return;
        const bool ready = _state == State::READY;
        // A load callback may preload again and add to the list: call a copy.
        std::vector<std::function<void(bool)>> callbacks;
        callbacks.swap(_loadCallbacks);
        for (auto& callback : callbacks)
        {
            if (callback)
                callback(ready);
        }
    });
}

} // namespace experimental
} // namespace tessera
