/*
 * Runs an OpenAL sound engine made of a table of buffers indexed by sound id, a fixed set of
 * sources made at start-up, and source groups that share those sources out. Start-up acquires the
 * device at the mixer sample rate, makes the buffers and sources, and puts every source in one
 * group. If OpenAL cannot start, the engine stays non-functioning and buffer loads retry the
 * start-up. Playing a sound picks a source of its group round-robin, binds the sound's buffer and
 * plays it, and sound source objects lock a source out of that rotation until they are released.
 * Buffer work runs under a recursive mutex, and batch loads run on threads that the engine joins
 * on destruction.
 */
#include "audio/sound/CDSoundEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "audio/OpenALDevice.h"
#include "audio/sound/CDAsynchBufferLoader.h"
#include "audio/sound/CDOpenALSupport.h"
#include "audio/sound/CDSoundSource.h"
#include "audio/sound/CDUtilities.h"
#include "core/Log.h"
#include "core/Value.h"
#include "platform/linux/NotificationCenter.h"

namespace tessera {

// kCDN_BadAlContext is posted when a play fails while no OpenAL context is current.
const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";
const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

namespace {

// The mutex is allocated once and never deleted, so it stays usable by an engine made or destroyed
// during program exit.
std::mutex& mixerMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
// Set by setMixerSampleRate; until then, start-up uses 44100 Hz.
bool _mixerRateSet = false;
float _mixerSampleRate = 0.0f;

} // namespace

// The rate is read only when an engine opens the device, so it counts for start-ups after this
// call.
void CDSoundEngine::setMixerSampleRate(float sampleRate)
{
    std::lock_guard<std::mutex> lock(mixerMutex());
    _mixerRateSet = true;
    _mixerSampleRate = sampleRate;
}

CDSoundEngine* CDSoundEngine::create()
{
    return createWith(new (std::nothrow) CDSoundEngine(), [](CDSoundEngine* engine) { return engine->init(); });
}

bool CDSoundEngine::init()
{
    bufferTotal_ = CD_BUFFERS_START;
    _buffers.assign(static_cast<size_t>(bufferTotal_), _bufferInfo());
    asynchLoadProgress_ = 0.0f;
    // A failure to start OpenAL still yields an engine, which reports non-functioning; later loads
    // try again.
    _lazyInitialise();
    return true;
}

CDSoundEngine::~CDSoundEngine()
{
    // Loader threads read the table: they end first.
    for (std::thread& loader : _loaders)
    {
        if (loader.joinable())
            loader.join();
    }
    // Each sound source still registered has its engine pointer cleared before the engine goes.
    for (CDSoundSource* soundSource : _soundSources)
        soundSource->_engine = nullptr;
    _soundSources.clear();

    if (functioning_)
        stopAllSounds();
    _sourceGroups.clear();
    _sourceGroupTotal = 0;
    if (context)
    {
        // Each source's buffer is detached before deletion, since OpenAL will not delete a buffer
        // still attached to a source.
        for (int index = 0; index < sourceTotal_; ++index)
        {
            alSourcei(_sources[index].alSourceName, AL_BUFFER, 0);
            alDeleteSources(1, &_sources[index].alSourceName);
            lastErrorCode_ = alGetError();
        }
        for (_bufferInfo& buffer : _buffers)
        {
            if (buffer.alBufferName != 0 && alIsBuffer(buffer.alBufferName))
                alDeleteBuffers(1, &buffer.alBufferName);
        }
    }
    _buffers.clear();
    _sources.clear();
    // The device is released only if this engine acquired it.
    if (_deviceAcquired)
        audio::OpenALDevice::release();
    context = nullptr;
}

void CDSoundEngine::_lazyInitialise()
{
    // When the engine is already running there is nothing to do, so callers may call this before
    // every buffer load.
    if (functioning_)
        return;
    if (!_initOpenAL())
        return;
    // Every source that was made goes into a single group, group 0, until defineSourceGroups is
    // called again.
    const int definitions[1] = {sourceTotal_};
    defineSourceGroups(definitions, 1);
    functioning_ = true;
    _preMuteGain = masterGain();
    mute_ = false;
    enabled_ = true;
    // Probes whether reading back a source gain returns the value written, and keeps the answer in
    // getGainWorks_.
    _testGetGain();
}

bool CDSoundEngine::_initOpenAL()
{
    context = nullptr;
    float rate = 0.0f;
    {
        std::lock_guard<std::mutex> lock(mixerMutex());
        if (!_mixerRateSet)
            _mixerSampleRate = 44100.0f;
        rate = _mixerSampleRate;
    }
    // The mixer rate is the context's output frequency (it counts when this engine opens the
    // device). A device without a context cannot play: the start-up fails, the device is closed.
    if (!_deviceAcquired)
    {
        // _deviceAcquired keeps a retried start-up from acquiring the device a second time.
        if (!audio::OpenALDevice::acquire(static_cast<int>(rate)))
            return false;
        _deviceAcquired = true;
    }
    context = audio::OpenALDevice::context();
    // Every slot of the buffer table gets an OpenAL name; slots whose generation fails are marked
    // failed, not removed.
    _generateBuffers(0, bufferTotal_ - 1);
    _generateSources();
    // Clears any error left by generation, so the first later check reads only its own error.
    alGetError();
    return true;
}

void CDSoundEngine::_generateBuffers(int startIndex, int endIndex)
{
    // The range is inclusive: (0, 15) makes 16 buffers.
    for (int index = startIndex; index <= endIndex; ++index)
    {
        alGetError();
        alGenBuffers(1, &_buffers[index].alBufferName);
        _buffers[index].state = alGetError() == AL_NO_ERROR ? kCDBufferEmpty : kCDBufferFailed;
    }
}

bool CDSoundEngine::_generateSources()
{
    _sources.assign(CD_SOURCE_LIMIT, _sourceInfo());
    sourceTotal_ = 0;
    alGetError();
    // Sources are made one at a time until OpenAL refuses or the limit is reached, so sourceTotal_
    // is how many the device gave; only the first sourceTotal_ entries are usable.
    while (sourceTotal_ < CD_SOURCE_LIMIT)
    {
        _sourceInfo& source = _sources[sourceTotal_];
        alGenSources(1, &source.alSourceName);
        if (alGetError() != AL_NO_ERROR)
            break;
        alSourcei(source.alSourceName, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR)
        {
            // A source that cannot take an empty buffer is deleted and ends the run.
            alDeleteSources(1, &source.alSourceName);
            break;
        }
        source.usable = true;
        ++sourceTotal_;
    }
    for (int index = sourceTotal_; index < CD_SOURCE_LIMIT; ++index)
        _sources[index].usable = false;
    return sourceTotal_ > 0;
}

void CDSoundEngine::_testGetGain()
{
    if (sourceTotal_ == 0)
        return;
    const ALuint source = _sources[0].alSourceName;
    // The gain is set to 0 first, so a read of 0.7 cannot be a value left from before. The compare
    // is exact, so a device that rounds gains reports getGainWorks_ false.
    alSourcef(source, AL_GAIN, 0.0f);
    const float testValue = 0.7f;
    alSourcef(source, AL_GAIN, testValue);
    float gainValue = 0.0f;
    alGetSourcef(source, AL_GAIN, &gainValue);
    getGainWorks_ = gainValue == testValue;
}

void CDSoundEngine::defineSourceGroups(const std::vector<Value>& sourceGroupDefinitions)
{
    std::vector<int> counts;
    counts.reserve(sourceGroupDefinitions.size());
    for (const Value& definition : sourceGroupDefinitions)
    {
        const bool isNumber = definition.getType() == Value::Type::INTEGER ||
                              definition.getType() == Value::Type::UNSIGNED ||
                              definition.getType() == Value::Type::FLOAT || definition.getType() == Value::Type::DOUBLE;
        // An entry that is not a number counts as a group of 0 sources: [4, "x", 2.0] defines
        // groups of 4, 0 and 2.
        counts.push_back(isNumber ? definition.asInt() : 0);
    }
    defineSourceGroups(counts.data(), static_cast<int>(counts.size()));
}

void CDSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, int total)
{
    TS_RETURN_VOID_IF(total < 0 || (total > 0 && !sourceGroupDefinitions),
                      "tessera: CDSoundEngine: %d source group definitions refused", total);
    // The counts are summed in long long, so many large counts cannot overflow before the check
    // against sourceTotal_.
    long long sum = 0;
    for (int index = 0; index < total; ++index)
    {
        TS_RETURN_VOID_IF(sourceGroupDefinitions[index] < 0,
                          "tessera: CDSoundEngine: source group %d of %d sources refused", index,
                          sourceGroupDefinitions[index]);
        sum += sourceGroupDefinitions[index];
    }
    // All definitions are checked before anything changes, so a refused call leaves the old groups
    // in place.
    TS_RETURN_VOID_IF(sum > sourceTotal_,
                      "tessera: CDSoundEngine: source groups of %lld sources refused, %d sources exist", sum,
                      sourceTotal_);

    // Regrouping stops every source first, since the slots and locks of the old groups are
    // dropped.
    if (!_sourceGroups.empty())
    {
        stopAllSounds();
        _sourceGroups.clear();
    }
    _sourceGroups.resize(static_cast<size_t>(total));
    int base = 0;
    for (int index = 0; index < total; ++index)
    {
        _sourceGroup& group = _sourceGroups[index];
        group.sourceCount = sourceGroupDefinitions[index];
        group.slots.resize(static_cast<size_t>(group.sourceCount));
        for (int slot = 0; slot < group.sourceCount; ++slot)
            group.slots[slot] = (base + slot) << 1;
        base += group.sourceCount;
    }
    _sourceGroupTotal = static_cast<uint64_t>(total);
}

// Picks a source for the group round-robin from nextIndex. It skips locked slots and, in a
// non-interruptible group, sources still playing. It returns an index into _sources, or
// kCDResultNoSource when every slot is skipped.
ALuint CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId)
{
    if (sourceGroupId < 0 || static_cast<uint64_t>(sourceGroupId) >= _sourceGroupTotal)
        return kCDResultNoSource;
    _sourceGroup& group = _sourceGroups[sourceGroupId];
    if (group.sourceCount <= 0)
        return kCDResultNoSource;
    if (group.nextIndex >= group.sourceCount)
        group.nextIndex = 0;
    const int start = group.nextIndex;
    for (int step = 0; step < group.sourceCount; ++step)
    {
        group.scanIndex = (start + step) % group.sourceCount;
        const int word = group.slots[group.scanIndex];
        if (word & 1)
            continue;
        const int sourceIndex = word >> 1;
        if (group.nonInterruptible)
        {
            ALint state = 0;
            alGetSourcei(_sources[sourceIndex].alSourceName, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING)
                continue;
        }
        // The search resumes after the slot taken. With 3 slots and nextIndex 1, a locked slot 1
        // is skipped, slot 2 is returned and nextIndex wraps to 0.
        group.nextIndex = group.scanIndex + 1;
        if (group.nextIndex >= group.sourceCount)
            group.nextIndex = 0;
        return static_cast<ALuint>(sourceIndex);
    }
    if (group.nextIndex >= group.sourceCount)
        group.nextIndex = 0;
    return kCDResultNoSource;
}

bool CDSoundEngine::_bufferReady(int soundId) const
{
    return soundId >= 0 && soundId < bufferTotal_ && _buffers[soundId].state == kCDBufferLoaded;
}

ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop)
{
    // The lock is held for the whole play, so a load or unload on another thread cannot change the
    // buffer between the readiness check and the binding.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!enabled_ || !functioning_ || !_bufferReady(soundId) || sourceGroupId < 0 ||
        static_cast<uint64_t>(sourceGroupId) >= _sourceGroupTotal || _sourceGroups[sourceGroupId].enabled)
        return kCDResultMuted;

    const ALuint sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == kCDResultNoSource)
        return kCDResultNoSource;

    // OpenAL refuses these values and the source would keep the ones of its last sound: a value
    // that is not a number, a negative pitch and an endless pan are the plain play's instead, a
    // negative gain is 0.
    if (!(pitch >= 0.0f))
        pitch = 1.0f;
    if (!std::isfinite(pan))
        pan = 0.0f;
    if (std::isnan(gain))
        gain = 1.0f;
    else if (gain < 0.0f)
        gain = 0.0f;

    // sourceIndex indexes _sources, while the caller gets the OpenAL source name.
    _sourceInfo& info = _sources[sourceIndex];
    const ALuint source = info.alSourceName;
    const ALuint buffer = _buffers[soundId].alBufferName;
    alGetError();
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A playing source is stopped first, since OpenAL refuses a new buffer on a playing source.
    if (state == AL_PLAYING)
        alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    // Pan becomes the source's x position, with y and z at 0.
    const float position[3] = {pan, 0.0f, 0.0f};
    alSourcefv(source, AL_POSITION, position);
    // Errors from setting properties are cleared, so lastErrorCode_ reflects only the play call.
    alGetError();

    alSourcePlay(source);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ == AL_NO_ERROR)
    {
        // attachedBuffer lets unloadBuffer find and detach the sources that still use a buffer.
        info.attachedBuffer = buffer;
        return source;
    }
    // A failed play with no current context is announced through kCDN_BadAlContext, and the call
    // still returns kCDResultNoSource.
    if (alcGetCurrentContext() == nullptr)
        platform::NotificationCenter::defaultCenter()->postNotification(kCDN_BadAlContext, nullptr);
    return kCDResultNoSource;
}

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    // An empty resolved path fails before any decoding.
    if (path.empty())
        return false;
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei freq = 0;
    void* data = CDGetOpenALAudioData(path, &size, &format, &freq);
    // A null block from the decoder reaches loadBufferFromData, which marks the id failed. The
    // block is freed here either way, since OpenAL keeps its own copy after alBufferData.
    const bool result = loadBufferFromData(soundId, data, format, size, freq);
    std::free(data);
    return result;
}

bool CDSoundEngine::loadBufferFromData(int soundId, void* soundData, ALenum format, ALsizei size, ALsizei freq)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // Retries a start-up that failed before, so a load can bring a non-functioning engine up.
    _lazyInitialise();
    if (soundId < 0 || !functioning_)
        return false;
    TS_RETURN_IF(soundId > CD_MAX_SOUND_ID, false, "tessera: CDSoundEngine: sound id %d refused (0 to %d)", soundId,
                 CD_MAX_SOUND_ID);

    // With a step of 16 and a table of 64 slots, id 64 adds 16 (table of 80) and id 80 adds 32
    // (table of 96); the new slots get OpenAL names at once.
    if (soundId >= bufferTotal_)
    {
        // Steps of 16 that always take the id in (an id 16 past the end needs two).
        const int increment =
            ((soundId - bufferTotal_) / CD_BUFFERS_INCREMENT) * CD_BUFFERS_INCREMENT + CD_BUFFERS_INCREMENT;
        const int oldTotal = bufferTotal_;
        _buffers.resize(static_cast<size_t>(oldTotal + increment));
        bufferTotal_ = oldTotal + increment;
        _generateBuffers(oldTotal, bufferTotal_ - 1);
    }

    // Missing data still claims the slot and marks it failed, so validateBufferId reports it
    // unusable.
    if (soundData == nullptr)
    {
        _buffers[soundId].state = kCDBufferFailed;
        return false;
    }
    // A slot that held a sound or failed is reset through unloadBuffer, which gives it a fresh
    // OpenAL name; if that reset fails, the load fails.
    if (_buffers[soundId].state != kCDBufferEmpty && !unloadBuffer(soundId))
        return false;

    alGetError();
    alBufferData(_buffers[soundId].alBufferName, format, soundData, size, freq);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR)
    {
        _buffers[soundId].state = kCDBufferFailed;
        return false;
    }
    _buffers[soundId].format = format;
    _buffers[soundId].size = size;
    _buffers[soundId].frequency = freq;
    // Format, size and frequency are kept for bufferDurationInSeconds and the size queries.
    _buffers[soundId].state = kCDBufferLoaded;
    return true;
}

void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest*>& loadRequests)
{
    std::lock_guard<std::mutex> lock(_engineLock);
    asynchLoadProgress_ = 0.0f;
    auto loader = std::make_shared<CDAsynchBufferLoader>(loadRequests, this);
    // The operation queue: a thread of its own; the engine joins it before it goes.
    _loaders.emplace_back([loader]() { loader->main(); });
}

bool CDSoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= bufferTotal_)
        return false;
    _bufferInfo& buffer = _buffers[soundId];
    // Every source still holding the buffer is stopped and detached first; a source whose detach
    // fails keeps its attachedBuffer.
    for (int index = 0; index < sourceTotal_; ++index)
    {
        _sourceInfo& source = _sources[index];
        if (source.attachedBuffer != buffer.alBufferName)
            continue;
        alSourceStop(source.alSourceName);
        lastErrorCode_ = alGetError();
        alSourcei(source.alSourceName, AL_BUFFER, 0);
        lastErrorCode_ = alGetError();
        if (lastErrorCode_ == AL_NO_ERROR)
            source.attachedBuffer = 0;
    }
    // The buffer name is deleted and a new one generated, so the slot stays usable as empty; a
    // failure at either step marks the slot failed.
    alDeleteBuffers(1, &buffer.alBufferName);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR)
    {
        buffer.state = kCDBufferFailed;
        return false;
    }
    alGenBuffers(1, &buffer.alBufferName);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR)
    {
        buffer.state = kCDBufferFailed;
        return false;
    }
    buffer.state = kCDBufferEmpty;
    return true;
}

bool CDSoundEngine::validateBufferId(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // Only a loaded buffer gives true; an empty, failed or out-of-range id gives false.
    return _bufferReady(soundId);
}

float CDSoundEngine::bufferDurationInSeconds(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!_bufferReady(soundId))
        return -1.0f;
    const _bufferInfo& buffer = _buffers[soundId];
    // The factor is one over the bytes per frame. For example, 176400 bytes of 16-bit stereo at
    // 44100 Hz give 0.25 × 176400 / 44100 = 1 second, and an unknown format gives 0.
    float factor = 0.0f;
    switch (buffer.format)
    {
    case AL_FORMAT_MONO8:
        factor = 1.0f;
        break;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8:
        factor = 0.5f;
        break;
    case AL_FORMAT_STEREO16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    return factor * (static_cast<float>(buffer.size) / static_cast<float>(buffer.frequency));
}

ALsizei CDSoundEngine::bufferSizeInBytes(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return _bufferReady(soundId) ? _buffers[soundId].size : -1;
}

ALsizei CDSoundEngine::bufferFrequencyInHertz(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return _bufferReady(soundId) ? _buffers[soundId].frequency : -1;
}

int CDSoundEngine::bufferTotal() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return bufferTotal_;
}

_bufferInfo CDSoundEngine::bufferInfo(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // An out-of-range id gives a default-constructed entry rather than an error.
    if (soundId < 0 || soundId >= bufferTotal_)
        return _bufferInfo();
    return _buffers[soundId];
}

ALuint CDSoundEngine::sourceName(int index) const
{
    return index >= 0 && index < sourceTotal_ ? _sources[index].alSourceName : 0;
}

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!functioning_)
        return nullptr;
    const ALuint sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == kCDResultNoSource)
        return nullptr;
    CDSoundSource* result =
        CDSoundSource::create(_sources[sourceIndex].alSourceName, static_cast<int>(sourceIndex), this);
    if (!result)
        return nullptr;
    // The chosen source is locked in its group, so playSound and later requests skip it until the
    // sound source is released.
    _lockSource(static_cast<int>(sourceIndex), true);
    if (!_soundSourceAttachToBuffer(result, soundId))
    {
        // When the attach fails, the new sound source is detached and null is returned.
        result->_detach();
        return nullptr;
    }
    // Properties are reset so nothing from the source's last sound carries over.
    result->setPitch(1.0f);
    result->setPan(0.0f);
    result->setGain(1.0f);
    result->setLooping(false);
    return result;
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!soundSource || soundId < 0 || soundId >= bufferTotal_)
        return false;
    const ALuint source = soundSource->_sourceId;
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        alSourceStop(source);
    alGetError();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(_buffers[soundId].alBufferName));
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR)
        return false;
    _sources[soundSource->_sourceIndex].attachedBuffer = _buffers[soundId].alBufferName;
    soundSource->_soundId = soundId;
    return true;
}

void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource)
{
    _soundSources.erase(soundSource);
    // Unlocks the source so its group can hand it out again.
    _lockSource(soundSource->_sourceIndex, false);
}

void CDSoundEngine::_lockSource(int sourceIndex, bool lock)
{
    for (_sourceGroup& group : _sourceGroups)
    {
        for (int& word : group.slots)
        {
            // Groups hold disjoint sources, so the first match is the only one; a source in no
            // group is left alone.
            if ((word >> 1) == sourceIndex)
            {
                word = lock ? (word | 1) : (word & ~1);
                return;
            }
        }
    }
}

void CDSoundEngine::stopSound(ALuint sourceId)
{
    if (!functioning_)
        return;
    alSourceStop(sourceId);
    // The error is cleared so a stop on an unknown name leaves nothing for the next check.
    alGetError();
}

void CDSoundEngine::pauseSound(ALuint sourceId)
{
    if (!functioning_)
        return;
    alSourcePause(sourceId);
    alGetError();
}

void CDSoundEngine::resumeSound(ALuint sourceId)
{
    if (!functioning_)
        return;
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only a paused source restarts; a stopped or never-played source stays silent.
    if (state == AL_PAUSED)
        alSourcePlay(sourceId);
    alGetError();
}

void CDSoundEngine::stopAllSounds()
{
    // Unlike the single-sound calls, this runs whether or not the engine is functioning; with no
    // sources it does nothing.
    for (int index = 0; index < sourceTotal_; ++index)
        alSourceStop(_sources[index].alSourceName);
    alGetError();
}

void CDSoundEngine::pauseAllSounds()
{
    for (int index = 0; index < sourceTotal_; ++index)
        pauseSound(_sources[index].alSourceName);
    alGetError();
}

void CDSoundEngine::resumeAllSounds()
{
    for (int index = 0; index < sourceTotal_; ++index)
        resumeSound(_sources[index].alSourceName);
    alGetError();
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId)
{
    if (!functioning_ || sourceGroupId < 0 || static_cast<uint64_t>(sourceGroupId) >= _sourceGroupTotal)
        return;
    // Stops every source of the group, locked ones included.
    for (int word : _sourceGroups[sourceGroupId].slots)
        alSourceStop(_sources[word >> 1].alSourceName);
    alGetError();
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible)
{
    if (sourceGroupId < 0 || static_cast<uint64_t>(sourceGroupId) >= _sourceGroupTotal)
        return;
    _sourceGroups[sourceGroupId].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled)
{
    if (sourceGroupId < 0 || static_cast<uint64_t>(sourceGroupId) >= _sourceGroupTotal)
        return;
    _sourceGroups[sourceGroupId].enabled = enabled;
    // Setting the flag also stops the group's sources.
    if (enabled)
        stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId)
{
    if (sourceGroupId < 0 || static_cast<uint64_t>(sourceGroupId) >= _sourceGroupTotal)
        return false;
    return _sourceGroups[sourceGroupId].enabled;
}

float CDSoundEngine::masterGain()
{
    // While muted the listener gain is 0, so the stored pre-mute gain is reported instead.
    if (mute_)
        return _preMuteGain;
    float gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float newGainValue)
{
    // While muted, a new gain is only stored and reaches the listener on unmute: gain 0.8, then
    // mute, then set 0.5, then unmute gives 0.5.
    if (mute_)
        _preMuteGain = newGainValue;
    else
        alListenerf(AL_GAIN, newGainValue);
}

void CDSoundEngine::setMute(bool newMuteValue)
{
    if (newMuteValue == mute_)
        return;
    if (newMuteValue)
    {
        // The current gain is saved before the listener drops to 0.
        _preMuteGain = masterGain();
        mute_ = true;
        alListenerf(AL_GAIN, 0.0f);
    }
    else
    {
        // mute_ is cleared before setMasterGain, so the stored gain goes to the listener instead
        // of back into storage.
        mute_ = false;
        setMasterGain(_preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabledValue)
{
    enabled_ = enabledValue;
    // Disabling stops every source, and playSound refuses until the engine is enabled again.
    if (!enabled_)
        stopAllSounds();
}

} // namespace tessera
