#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace tessera {
namespace platform {

// Names the device's audio session uses (categories, the interruption notification and its key).
extern const char* const AVAudioSessionCategoryAmbient;
extern const char* const AVAudioSessionCategorySoloAmbient;
extern const char* const AVAudioSessionCategoryPlayback;
extern const char* const AVAudioSessionCategoryPlayAndRecord;
extern const char* const AVAudioSessionInterruptionNotification;
extern const char* const AVAudioSessionInterruptionTypeKey;

enum AVAudioSessionInterruptionType
{
    AVAudioSessionInterruptionTypeEnded = 0,
    AVAudioSessionInterruptionTypeBegan = 1,
};

// Stand-in for the device's shared audio session. There is no other application here, so what
// the device would decide (whether activation succeeds, whether other audio plays, the output
// route, when an interruption comes) is set by tests and tools; by default every request succeeds,
// no other audio plays and the route is "Speaker".
class AVAudioSession
{
public:
    static AVAudioSession* sharedInstance();

    // False, with the session's error code in *errorCode, when the device refuses.
    bool setCategory(const std::string& category, int* errorCode = nullptr);
    bool setActive(bool active, int* errorCode = nullptr);
    std::string category() const;
    bool isActive() const;

    // The device's side.
    void failNextCategoryChanges(int count, int errorCode);
    void failNextActivations(int count, int errorCode);
    void setOtherAudioPlaying(bool playing);
    bool isOtherAudioPlaying() const;
    void setAudioRoute(const std::string& route);
    std::string audioRoute() const;
    // Requests seen so far: setCategory calls, setActive(true) and setActive(false) calls.
    int categoryRequests() const;
    int activationRequests() const;
    int deactivationRequests() const;
    // Posts the interruption notification (object: this session; user information: the type under
    // AVAudioSessionInterruptionTypeKey) and tells the listener of the older session interface.
    void postInterruption(AVAudioSessionInterruptionType type);
    // Back to the state of a freshly started device.
    void reset();

private:
    AVAudioSession() = default;

    mutable std::mutex _mutex;
    std::string _category;
    bool _active = false;
    int _categoryFailures = 0;
    int _categoryError = 0;
    int _activationFailures = 0;
    int _activationError = 0;
    bool _otherAudioPlaying = false;
    std::string _route = "Speaker";
    int _categoryRequests = 0;
    int _activationRequests = 0;
    int _deactivationRequests = 0;
};

// The older, C session interface, answered by the same session.
typedef void (*AudioSessionInterruptionListener)(void* userData, uint32_t interruptionState);
enum
{
    kAudioSessionEndInterruption = 0,
    kAudioSessionBeginInterruption = 1,
};
enum AudioSessionPropertyID : uint32_t
{
    kAudioSessionProperty_OtherAudioIsPlaying = 0x6f746872, // 'othr'
    kAudioSessionProperty_AudioRoute = 0x726f7574,          // 'rout'
};
constexpr int kAudioSessionNoError = 0;
constexpr int kAudioSessionUnsupportedPropertyError = 0x3f707274; // '?prt'
constexpr int kAudioSessionBadPropertySizeError = 0x2173697a;     // '!siz'

int AudioSessionInitialize(AudioSessionInterruptionListener listener, void* userData);
int AudioSessionSetActive(bool active);
// kAudioSessionProperty_OtherAudioIsPlaying fills a 4-byte integer; kAudioSessionProperty_AudioRoute
// fills a std::string (*size is sizeof(std::string)).
int AudioSessionGetProperty(uint32_t property, uint32_t* size, void* data);

} // namespace platform
} // namespace tessera
