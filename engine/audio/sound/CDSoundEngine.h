#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound/CDAudioInterruptProtocol.h"
#include "core/Ref.h"

namespace tessera {

class CDBufferLoadRequest;
class CDSoundSource;
class Value;

// Buffer slot states.
constexpr int kCDBufferEmpty = 0;
constexpr int kCDBufferLoaded = 1;
constexpr int kCDBufferFailed = 2;

// One decoded sound per sound id.
struct _bufferInfo
{
    ALuint alBufferName = 0;
    int state = kCDBufferEmpty;
    int format = 0;
    int size = 0;
    int frequency = 0;
};

struct _sourceInfo
{
    bool usable = false;
    ALuint alSourceName = 0;
    ALuint attachedBuffer = 0;
};

// A run of sources that plays requests of one group; each slot word is the source index shifted left
// by one, bit 0 locking it for a sound source object.
struct _sourceGroup
{
    int nextIndex = 0;
    int scanIndex = 0;
    int sourceCount = 0;
    bool enabled = false; // true silences the group
    bool nonInterruptible = false;
    std::vector<int> slots;
};

// The effect engine of the older audio stack: decoded sounds by small integer sound id, up to 32
// OpenAL sources of the process's shared context, split into source groups; a play picks a source
// of the group and answers its OpenAL name (or kCDResultMuted / kCDResultNoSource).
class CDSoundEngine : public Ref, public CDAudioInterruptProtocol
{
public:
    static constexpr int CD_SOURCE_LIMIT = 32;
    static constexpr int CD_BUFFERS_START = 64;
    static constexpr int CD_BUFFERS_INCREMENT = 16;
    // Sound ids above this are refused: the table grows to cover the id.
    static constexpr int CD_MAX_SOUND_ID = 65535;

    // The mixer output frequency the next OpenAL start-up asks for.
    static void setMixerSampleRate(float sampleRate);

    static CDSoundEngine* create();
    bool init();
    ~CDSoundEngine() override;

    // Replaces the partition of the sources into groups (counts in group order). Counts adding up
    // to more than the usable sources are refused; the partition in force stays then.
    void defineSourceGroups(const std::vector<Value>& sourceGroupDefinitions);
    void defineSourceGroups(const int* sourceGroupDefinitions, int total);

    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, void* soundData, ALenum format, ALsizei size, ALsizei freq);
    // Loads the requests in order on a thread of their own; "kCDN_AsynchLoadComplete" when done.
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest*>& loadRequests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    ALsizei bufferSizeInBytes(int soundId);
    ALsizei bufferFrequencyInHertz(int soundId);

    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId);

    float masterGain();
    void setMasterGain(float newGainValue);
    bool mute() const override { return mute_; }
    void setMute(bool newMuteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    int sourceGroupTotal() const { return static_cast<int>(_sourceGroupTotal); }
    int sourceTotal() const { return sourceTotal_; }
    bool functioning() const { return functioning_; }
    ALenum lastErrorCode() const { return lastErrorCode_; }
    bool getGainWorks() const { return getGainWorks_; }
    ALCcontext* openALContext() const { return context; }
    float asynchLoadProgress() const { return asynchLoadProgress_.load(); }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_ = progress; }
    int bufferTotal() const;
    // The slot's record (a copy), for tools and tests; an empty record outside the table.
    _bufferInfo bufferInfo(int soundId) const;
    // The OpenAL name of source `index` (0 outside the usable ones).
    ALuint sourceName(int index) const;

    // Used by CDSoundSource.
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    void _lockSource(int sourceIndex, bool lock);
    ALuint _getSourceIndexForSourceGroup(int sourceGroupId);

protected:
    CDSoundEngine() = default;

private:
    void _lazyInitialise();
    bool _initOpenAL();
    void _generateBuffers(int startIndex, int endIndex);
    bool _generateSources();
    void _testGetGain();
    bool _bufferReady(int soundId) const;

    std::vector<_bufferInfo> _buffers;
    std::vector<_sourceInfo> _sources;
    std::vector<_sourceGroup> _sourceGroups;
    ALCcontext* context = nullptr;
    uint64_t _sourceGroupTotal = 0;
    float _preMuteGain = 1.0f;
    // Serialises loads, and keeps the table still while a play, a check or a duration reads it.
    mutable std::recursive_mutex _mutexBufferLoad;
    std::mutex _engineLock;
    bool mute_ = false;
    bool enabled_ = true;
    ALenum lastErrorCode_ = AL_NO_ERROR;
    bool functioning_ = false;
    std::atomic<float> asynchLoadProgress_{0.0f};
    bool getGainWorks_ = false;
    int sourceTotal_ = 0;
    int bufferTotal_ = 0;
    bool _deviceAcquired = false;
    std::vector<std::thread> _loaders;
    std::set<CDSoundSource*> _soundSources;

    friend class CDSoundSource;
    friend class CDAudioManager;
};

} // namespace tessera
