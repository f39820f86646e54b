/*
 * Keeps the process-wide audio session, whose answers are scripted through methods such as
 * failNextActivations and setOtherAudioPlaying. setCategory and setActive succeed unless a failure
 * count is positive; each refused call uses up one failure and reports the stored error code. Each
 * piece of session state sits behind one mutex, and the request counters record how many calls
 * arrived, including refused ones. The C functions answer from the same singleton, while the
 * single interruption listener lives in a separately locked record that postInterruption reads and
 * reset clears.
 */
#include "platform/linux/AVAudioSession.h"

#include "platform/linux/NotificationCenter.h"

namespace tessera {
namespace platform {

const char* const AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
const char* const AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
const char* const AVAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";

namespace {

// Holds the one listener set by AudioSessionInitialize, and a later call replaces it. Its own
// mutex keeps it apart from the session's _mutex.
struct Listener
{
    std::mutex mutex;
    AudioSessionInterruptionListener function = nullptr;
    void* userData = nullptr;
};

Listener& listener()
{
    // Allocated on first use and never deleted, so calls made late in program exit still find it.
    static Listener* instance = new Listener();
    return *instance;
}

} // namespace

AVAudioSession* AVAudioSession::sharedInstance()
{
    static AVAudioSession* session = new AVAudioSession();
    return session;
}

bool AVAudioSession::setCategory(const std::string& category, int* errorCode)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Counted before the failure check, so refused requests count too.
    ++_categoryRequests;
    // For example, after failNextCategoryChanges(2, 7) the next two calls return false with
    // *errorCode set to 7 and keep the old category. The third call succeeds.
    if (_categoryFailures > 0)
    {
        --_categoryFailures;
        if (errorCode)
            *errorCode = _categoryError;
        return false;
    }
    _category = category;
    return true;
}

bool AVAudioSession::setActive(bool active, int* errorCode)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Deactivation is never refused, and failNextActivations does not affect it.
    if (!active)
    {
        ++_deactivationRequests;
        _active = false;
        return true;
    }
    ++_activationRequests;
    if (_activationFailures > 0)
    {
        --_activationFailures;
        if (errorCode)
            *errorCode = _activationError;
        return false;
    }
    _active = true;
    return true;
}

std::string AVAudioSession::category() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _category;
}

bool AVAudioSession::isActive() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _active;
}

void AVAudioSession::failNextCategoryChanges(int count, int errorCode)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Replaces any remaining count instead of adding to it. A count of zero or less turns failures
    // off.
    _categoryFailures = count;
    _categoryError = errorCode;
}

void AVAudioSession::failNextActivations(int count, int errorCode)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _activationFailures = count;
    _activationError = errorCode;
}

void AVAudioSession::setOtherAudioPlaying(bool playing)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _otherAudioPlaying = playing;
}

bool AVAudioSession::isOtherAudioPlaying() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _otherAudioPlaying;
}

void AVAudioSession::setAudioRoute(const std::string& route)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _route = route;
}

std::string AVAudioSession::audioRoute() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _route;
}

int AVAudioSession::categoryRequests() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _categoryRequests;
}

int AVAudioSession::activationRequests() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _activationRequests;
}

int AVAudioSession::deactivationRequests() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _deactivationRequests;
}

void AVAudioSession::postInterruption(AVAudioSessionInterruptionType type)
{
    // The listener is copied under its lock and called after the lock is released, so a listener
    // that calls AudioSessionInitialize or reset does not block on the same mutex.
    AudioSessionInterruptionListener function = nullptr;
    void* userData = nullptr;
    {
        std::lock_guard<std::mutex> lock(listener().mutex);
        function = listener().function;
        userData = listener().userData;
    }
    if (function)
        function(userData, type == AVAudioSessionInterruptionTypeBegan ? kAudioSessionBeginInterruption
                                                                       : kAudioSessionEndInterruption);
    // The type is stored as a long long. The notification goes out whether or not a listener is
    // registered.
    const NotificationCenter::UserInfo info = {{AVAudioSessionInterruptionTypeKey, static_cast<long long>(type)}};
    NotificationCenter::defaultCenter()->postNotification(AVAudioSessionInterruptionNotification, this, &info);
}

void AVAudioSession::reset()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _category.clear();
        _active = false;
        _categoryFailures = _activationFailures = 0;
        _categoryError = _activationError = 0;
        _otherAudioPlaying = false;
        _route = "Speaker";
        _categoryRequests = _activationRequests = _deactivationRequests = 0;
    }
    // After this, interruptions reach only notification observers until AudioSessionInitialize is
    // called again.
    std::lock_guard<std::mutex> lock(listener().mutex);
    listener().function = nullptr;
    listener().userData = nullptr;
}

int AudioSessionInitialize(AudioSessionInterruptionListener function, void* userData)
{
    std::lock_guard<std::mutex> lock(listener().mutex);
    listener().function = function;
    listener().userData = userData;
    return kAudioSessionNoError;
}

int AudioSessionSetActive(bool active)
{
    int error = 0;
    // When activation is refused, this returns the code given to failNextActivations.
    return AVAudioSession::sharedInstance()->setActive(active, &error) ? kAudioSessionNoError : error;
}

int AudioSessionGetProperty(uint32_t property, uint32_t* size, void* data)
{
    // A null pointer is reported as a size error, not as an unsupported property.
    if (!size || !data)
        return kAudioSessionBadPropertySizeError;
    switch (property)
    {
    case kAudioSessionProperty_OtherAudioIsPlaying:
        // On entry *size is the caller's buffer size, and on return it is the number of bytes
        // written.
        if (*size < sizeof(uint32_t))
            return kAudioSessionBadPropertySizeError;
        *static_cast<uint32_t*>(data) = AVAudioSession::sharedInstance()->isOtherAudioPlaying() ? 1 : 0;
        *size = sizeof(uint32_t);
        return kAudioSessionNoError;
    case kAudioSessionProperty_AudioRoute:
        // data must point at a constructed std::string, which is assigned to rather than filled
        // byte by byte.
        if (*size < sizeof(std::string))
            return kAudioSessionBadPropertySizeError;
        *static_cast<std::string*>(data) = AVAudioSession::sharedInstance()->audioRoute();
        *size = sizeof(std::string);
        return kAudioSessionNoError;
    default:
        return kAudioSessionUnsupportedPropertyError;
    }
}

} // namespace platform
} // namespace tessera
