/*
 * Drives one OpenAL source for one sound. play2d either attaches the cache's whole buffer or
 * queues three buffers filled from the cache's pre-decoded chunks and starts rotateBufferThread,
 * which decodes on its own and refills each buffer the source has finished. setTime and setLoop
 * only set atomics the thread reads at its next refill, and wakeupRotateThread cuts its 25 ms
 * sleep short. destroy waits for loading and any play2d in progress, ends and joins the thread,
 * then detaches all buffers.
 */
#include "audio/AudioPlayer.h"

#include <chrono>
#include <cstdlib>
#include <vector>

#include "audio/AudioCache.h"
#include "audio/AudioDecoder.h"
#include "audio/AudioLog.h"

namespace tessera {
namespace experimental {

namespace {

const char* const kTag = "AudioPlayer";
const char* const kPlay2d = "bool tessera::experimental::AudioPlayer::play2d()";

} // namespace

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer()
{
    destroy();
    if (_buffersGenerated)
        alDeleteBuffers(3, _bufferIds);
}

void AudioPlayer::destroy()
{
    // Only the first call goes on; later ones return at once.
    if (_isDestroyed.exchange(true))
        return;

    do
    {
        if (_audioCache)
        {
            // A cache still INITIAL skips every wait below, the join included, and goes straight
            // to stopping the source.
            if (_audioCache->getState() == AudioCache::State::INITIAL)
                break;
            // Polls every 5 ms until the cache's loading finishes.
            while (!_audioCache->_isLoadingFinished)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }

        // A start in progress completes first.
        {
            // play2d holds this mutex for its whole run, so taking and dropping it waits for a
            // start in progress; since _isDestroyed is already set, a later play2d stops before
            // queueing buffers or creating a thread.
            std::lock_guard<std::mutex> lock(_play2dMutex);
        }

        if (_streamingSource && _rotateBufferThread)
        {
            // The thread sees _isDestroyed only at its checks, so it is woken every 5 ms until it
            // reports its exit.
            while (!_isRotateThreadExited)
            {
                _sleepCondition.notify_one();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (_rotateBufferThread->joinable())
                _rotateBufferThread->join();
            delete _rotateBufferThread;
            _rotateBufferThread = nullptr;
        }
    } while (false);

    // Stopping marks every queued buffer processed, so the source gives them all back without
    // waiting for them to play out (which never happens while no context is current).
    alSourceStop(_alSource);
    alSourcei(_alSource, AL_BUFFER, 0);
    _removeByAudioEngine = true;
    _ready = false;
}

bool AudioPlayer::play2d()
{
    std::lock_guard<std::mutex> lock(_play2dMutex);
    bool ret = false;
    do
    {
        if (!_audioCache || _audioCache->getState() != AudioCache::State::READY)
        {
            audio::audioLog('E', kTag, 175, "alBuffer isn't ready for play!");
            break;
        }

        // Detaches whatever buffer a previous sound left on the reused source.
        alSourcei(_alSource, AL_BUFFER, 0);
        alSourcef(_alSource, AL_PITCH, 1.0f);
        alSourcef(_alSource, AL_GAIN, _volume);
        alSourcei(_alSource, AL_LOOPING, AL_FALSE);

        // No queue-buffer frames means the cache holds the whole sound in one buffer, so looping
        // is left to OpenAL; otherwise the sound streams.
        if (_audioCache->_queBufferFrames == 0)
        {
            if (_loop)
                alSourcei(_alSource, AL_LOOPING, AL_TRUE);
        }
        else
        {
            alGetError();
            alGenBuffers(3, _bufferIds);
            const ALenum error = alGetError();
            if (error != AL_NO_ERROR)
            {
                audio::audioLog('E', kTag, 206, "%s:alGenBuffers error code:%x\n", kPlay2d, error);
                break;
            }
            _buffersGenerated = true;
            for (int index = 0; index < 3; ++index)
            {
                alBufferData(_bufferIds[index], _audioCache->_format, _audioCache->_queBuffers[index],
                             _audioCache->_queBufferSize[index], _audioCache->_sampleRate);
            }
            _streamingSource = true;
        }

        {
            std::unique_lock<std::mutex> sleepLock(_sleepMutex);
            // A destroy that began meanwhile stops the start here, before any buffer is queued or
            // thread created.
            if (_isDestroyed)
                break;
            if (_streamingSource)
            {
                alSourceQueueBuffers(_alSource, 3, _bufferIds);
                // The thread goes on with the frame right after the three decoded chunks.
                const int offsetFrame = static_cast<int>(_audioCache->_queBufferFrames * 3);
                _rotateBufferThread = new std::thread(&AudioPlayer::rotateBufferThread, this, offsetFrame);
            }
            else
            {
                alSourcei(_alSource, AL_BUFFER, static_cast<ALint>(_audioCache->_alBufferId));
            }
            alGetError();
            alSourcePlay(_alSource);
        }

        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
        {
            audio::audioLog('E', kTag, 236, "%s:alSourcePlay error code:%x\n", kPlay2d, error);
            break;
        }

        ALint state = 0;
        alGetSourcei(_alSource, AL_SOURCE_STATE, &state);
        _ready = true;
        ret = true;
    } while (false);

    // Any failure marks the player for removal by the engine.
    if (!ret)
        _removeByAudioEngine = true;
    return ret;
}

void AudioPlayer::rotateBufferThread(int offsetFrame)
{
    // The thread decodes with its own decoder from the cached file's path, one chunk at a time
    // into scratch.
    AudioDecoder decoder;
    std::vector<char> scratch;
    do
    {
        if (!decoder.open(_audioCache->_fileFullPath.c_str()))
            break;
        const uint32_t framesToRead = _audioCache->_queBufferFrames;
        const uint32_t bytesPerFrame = decoder.getBytesPerFrame();
        const ALenum format = _audioCache->_format;
        const float duration = _audioCache->_duration;
        scratch.assign(static_cast<size_t>(framesToRead) * bytesPerFrame, 0);
        if (offsetFrame != 0)
            decoder.seek(static_cast<uint32_t>(offsetFrame));

        bool needToExitThread = false;
        while (!_isDestroyed)
        {
            ALint sourceState = 0;
            alGetSourcei(_alSource, AL_SOURCE_STATE, &sourceState);
            // Buffers are refilled only while the source plays; a paused or stopped source leaves
            // them queued.
            if (sourceState == AL_PLAYING)
            {
                ALint bufferProcessed = 0;
                alGetSourcei(_alSource, AL_BUFFERS_PROCESSED, &bufferProcessed);
                while (bufferProcessed > 0)
                {
                    --bufferProcessed;
                    // A pending setTime wins: the decoder jumps to time x sample rate, e.g. 1.5 s
                    // at 44100 Hz to frame 66150. Otherwise _currTime advances one step, wrapping
                    // to 0 when looping or holding at the duration.
                    if (_timeDirty.exchange(false))
                    {
                        decoder.seek(static_cast<uint32_t>(_currTime.load() * decoder.getSampleRate()));
                    }
                    else
                    {
                        float time = _currTime.load() + AudioCache::QUEUEBUFFER_TIME_STEP;
                        if (time > duration)
                            time = _loop ? 0.0f : duration;
                        _currTime = time;
                    }

                    uint32_t framesRead = decoder.readFixedFrames(framesToRead, scratch.data());
                    if (framesRead == 0)
                    {
                        // At the end of the data a looping sound restarts from frame 0; a
                        // non-looping one ends the thread.
                        if (_loop)
                        {
                            decoder.seek(0);
                            framesRead = decoder.readFixedFrames(framesToRead, scratch.data());
                        }
                        // Nothing at all from the start either: the file holds no sound to loop.
                        if (framesRead == 0)
                        {
                            needToExitThread = true;
                            break;
                        }
                    }

                    ALuint bid = 0;
                    // Takes back one finished buffer, fills it with only the frames read (a last
                    // chunk may be short) and queues it behind the others.
                    alSourceUnqueueBuffers(_alSource, 1, &bid);
                    alBufferData(bid, format, scratch.data(), static_cast<ALsizei>(framesRead * bytesPerFrame),
                                 static_cast<ALsizei>(decoder.getSampleRate()));
                    alSourceQueueBuffers(_alSource, 1, &bid);
                }
            }

            // The exit checks run under the sleep mutex that wakeupRotateThread also takes, so a
            // wake-up set before the wait is seen by the flag test.
            std::unique_lock<std::mutex> lock(_sleepMutex);
            if (_isDestroyed || needToExitThread)
                break;
            if (!_needWakeupRotateThread.load(std::memory_order_acquire))
                _sleepCondition.wait_for(lock, std::chrono::milliseconds(25));
            _needWakeupRotateThread = false;
        }
    } while (false);

    decoder.close();
    // Tells destroy it may stop waking the thread and join it.
    _isRotateThreadExited = true;
}

void AudioPlayer::wakeupRotateThread()
{
    {
        // Under the sleep mutex, so a wake-up between the thread's look at the flag and its wait is
        // not lost.
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _needWakeupRotateThread.store(true, std::memory_order_release);
    }
    _sleepCondition.notify_all();
}

bool AudioPlayer::setLoop(bool loop)
{
    if (!_isDestroyed)
    {
        _loop = loop;
        return true;
    }
    return false;
}

bool AudioPlayer::setTime(float time)
{
    // The refills notice the new time through _timeDirty at the next finished buffer.
    if (!_isDestroyed && _audioCache && time >= 0.0f && time < _audioCache->_duration)
    {
        _currTime = time;
        _timeDirty = true;
        return true;
    }
    return false;
}

} // namespace experimental
} // namespace tessera
