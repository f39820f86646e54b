#pragma once

#include <AL/al.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tessera {
namespace experimental {

class AudioEngineImpl;
class AudioPlayer;

// The decoded sound of one file, shared by every player of it: a short sound in one OpenAL
// buffer; a long one (more than 1 MiB of PCM) as its first three 0.05 s chunks, the players
// decoding the rest while they stream. Filled once by readDataTask on a decoding thread.
class AudioCache
{
public:
    enum class State
    {
        INITIAL = 0,
        LOADING = 1,
        READY = 2,
        FAILED = 3,
    };

    static constexpr uint32_t QUEUEBUFFER_NUM = 3;
    static constexpr float QUEUEBUFFER_TIME_STEP = 0.05f;
    static constexpr uint64_t PCMDATA_CACHEMAXSIZE = 1048576;
    // Frames a decoder delivers past the length its file reports are kept up to this many bytes.
    static constexpr uint64_t EXTRA_DATA_MAXSIZE = 1048576;

    AudioCache();
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // The decoding task (a decoding thread); `selfId` is the cache's id.
    void readDataTask(unsigned int selfId);

    // Called at once (under the play-callback mutex) when decoding has ended, else when it ends.
    void addPlayCallback(const std::function<void()>& callback);
    // Main thread: called with the result at once when decoding has ended, else on the main thread
    // when it ends.
    void addLoadCallback(const std::function<void(bool)>& callback);

    State getState() const { return _state.load(); }

    ALenum _format = -1;
    ALsizei _sampleRate = 0;
    float _duration = 0.0f;
    uint32_t _totalFrames = 0;
    uint32_t _framesRead = 0;
    ALuint _alBufferId = 0xFFFFFFFFu;
    char* _pcmData = nullptr;
    char* _queBuffers[QUEUEBUFFER_NUM] = {nullptr, nullptr, nullptr};
    ALsizei _queBufferSize[QUEUEBUFFER_NUM] = {0, 0, 0};
    uint32_t _queBufferFrames = 0;

    std::string _fileFullPath;
    const unsigned int _id;
    std::shared_ptr<std::atomic<bool>> _isDestroyed;
    std::atomic<bool> _isLoadingFinished{false};
    std::atomic<bool> _isSkipReadDataTask{false};

private:
    void invokingPlayCallbacks();
    void invokingLoadCallbacks();
    void setState(State state);

    std::mutex _playCallbackMutex;
    std::vector<std::function<void()>> _playCallbacks;
    std::vector<std::function<void(bool)>> _loadCallbacks;
    std::mutex _readDataTaskMutex;
    std::atomic<State> _state{State::INITIAL};

    friend class AudioEngineImpl;
    friend class AudioPlayer;
};

} // namespace experimental
} // namespace tessera
