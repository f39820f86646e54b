#pragma once

#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace tessera {
namespace experimental {

class AudioEngineImpl;
class AudioEngineThreadPool;

// Limits shared by the sounds played under one profile.
class AudioProfile
{
public:
    // Key among the named profiles.
    std::string name;
    // At most this many live audio ids under the profile; 0: no limit.
    unsigned int maxInstances = 0;
    // Seconds that must pass between two accepted plays; 0.0001 or less: no limit.
    double minDelay = 0.0;
};

// Front of the OpenAL audio engine: plays files and hands out audio ids, keeps one record per live
// id, the ids per file path, the profiles and the limits. Static operations only, main thread only.
// The OpenAL back end and the decoding threads are made on first use.
class AudioEngine
{
public:
    enum AudioInstanceState
    {
        ERROR = -1,
        INITIALIZING = 0,
        PLAYING = 1,
        PAUSED = 2,
    };

    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr float TIME_UNKNOWN = -1.0f;

    static bool lazyInit();
    // Stops every sound, then releases the decoding threads, the back end and the default profile.
    static void end();

    static AudioProfile* getDefaultProfile();
    static AudioProfile* getProfile(int audioID);
    static AudioProfile* getProfile(const std::string& profileName);
    // Whether the engine keeps `profile` (the default one or a named one): a profile handed out
    // before `end` may be gone since.
    static bool holdsProfile(const AudioProfile* profile);

    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);

    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    static void stop(int audioID);
    static void stopAll();
    static bool setCurrentTime(int audioID, float sec);
    static float getCurrentTime(int audioID);
    static float getDuration(int audioID);
    static int getState(int audioID);
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);

    static int getMaxAudioInstance();
    static bool setMaxAudioInstance(int maxInstances);

    static void uncache(const std::string& filePath);
    static void uncacheAll();

    static void preload(const std::string& filePath) { preload(filePath, nullptr); }
    static void preload(const std::string& filePath, std::function<void(bool isSuccess)> callback);

    // Runs `task` on a decoding thread; `skipped` is called instead when the threads end first.
    static void addTask(const std::function<void()>& task, const std::function<void()>& skipped = nullptr);

    // Live ids in any state.
    static int getPlayingAudioCount();
    static void setEnabled(bool isEnabled);
    static bool isEnabled();

protected:
    static void remove(int audioID);

    struct ProfileHelper
    {
        AudioProfile profile;
        std::list<int> audioIDs;
        double lastPlayTime = 0.0;
    };

    struct AudioInfo
    {
        const std::string* filePath = nullptr;
        ProfileHelper* profileHelper = nullptr;
        float volume = 1.0f;
        bool loop = false;
        float duration = TIME_UNKNOWN;
        int state = INITIALIZING;
    };

    static std::unordered_map<int, AudioInfo> _audioIDInfoMap;
    static std::unordered_map<std::string, std::list<int>> _audioPathIDMap;
    static std::unordered_map<std::string, ProfileHelper> _audioPathProfileHelperMap;
    static int _maxInstances;
    static ProfileHelper* _defaultProfileHelper;
    static AudioEngineImpl* _audioEngineImpl;
    static AudioEngineThreadPool* s_threadPool;
    static bool _isEnabled;

    friend class AudioEngineImpl;

private:
    AudioEngine() = delete;
};

} // namespace experimental
} // namespace tessera
