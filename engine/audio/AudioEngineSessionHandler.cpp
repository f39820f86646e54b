/*
 * Keeps OpenAL usable across audio-session interruptions and changes in application activity. When
 * the system's major version is below 6, it registers a listener with the session; otherwise it
 * observes the interruption, became-active and will-resign-active notifications and routes all
 * three to handleInterruption. An interruption detaches the OpenAL context, and its end
 * reactivates the session and makes s_ALContext current again. When the application is not in the
 * right state for this, two flags defer the work to the next activity change. All three flags are
 * file-wide atomics shared by every handler instance.
 */
#include "audio/AudioEngineSessionHandler.h"

#include <AL/alc.h>

#include <atomic>
#include <cstdlib>

#include "audio/AudioEngineImpl.h"
#include "audio/AudioLog.h"
#include "core/Director.h"
#include "platform/linux/AVAudioSession.h"
#include "platform/linux/DeviceSettings.h"
#include "platform/linux/SystemLog.h"
#include "platform/linux/UIApplication.h"

namespace tessera {
namespace experimental {

namespace {

const char* const kTag = "AudioEngine-inl";

// Shared by every call, as the session's state is.
std::atomic<bool> isAudioSessionInterrupted{false};
std::atomic<bool> resumeOnBecomingActive{false};
std::atomic<bool> pauseOnResignActive{false};

bool applicationIsActive()
{
    return platform::UIApplication::sharedApplication()->applicationState() == platform::UIApplicationStateActive;
}

} // namespace

AudioEngineSessionHandler::AudioEngineSessionHandler()
{
    // atoi reads the leading integer of the version string, so "5.1" gives 5 and takes the
    // listener path.
    const int majorVersion = std::atoi(platform::deviceSettings().systemVersion.c_str());
    if (majorVersion < 6)
    {
        platform::AudioSessionInitialize(AudioEngineInterruptionListenerCallback, this);
    }
    else
    {
        auto* center = platform::NotificationCenter::defaultCenter();
        auto handler = [this](const std::string& name, void* object,
                              const platform::NotificationCenter::UserInfo* userInfo) {
            handleInterruption(name, object, userInfo);
        };
        // Tokens are kept so the destructor can remove each observer, and the destructor skips any
        // token that is 0.
        _observerTokens[0] = center->addObserverWithInfo(platform::AVAudioSessionInterruptionNotification, handler);
        _observerTokens[1] = center->addObserverWithInfo(platform::UIApplicationDidBecomeActiveNotification, handler);
        _observerTokens[2] = center->addObserverWithInfo(platform::UIApplicationWillResignActiveNotification, handler);
    }
    // Both paths set the ambient category, and a failure here is only logged.
    if (!platform::AVAudioSession::sharedInstance()->setCategory(platform::AVAudioSessionCategoryAmbient))
        audio::audioLog('E', kTag, 122, "Fail to set audio session.");
}

AudioEngineSessionHandler::~AudioEngineSessionHandler()
{
    for (int token : _observerTokens)
    {
        if (token != 0)
            platform::NotificationCenter::defaultCenter()->removeObserver(token);
    }
    // The version is read again so the teardown takes the same path as the constructor, passing
    // nulls to unregister the listener.
    const int majorVersion = std::atoi(platform::deviceSettings().systemVersion.c_str());
    if (majorVersion < 6)
        platform::AudioSessionInitialize(nullptr, nullptr);
}

void AudioEngineSessionHandler::handleInterruption(const std::string& name, void* object,
                                                   const platform::NotificationCenter::UserInfo* userInfo)
{
    auto* session = platform::AVAudioSession::sharedInstance();
    if (name == platform::AVAudioSessionInterruptionNotification)
    {
        // Accepted only from the shared session and only when the notice carries an interruption
        // type.
        if (object != session || !userInfo)
            return;
        auto typeEntry = userInfo->find(platform::AVAudioSessionInterruptionTypeKey);
        if (typeEntry == userInfo->end())
            return;
        const long long type = typeEntry->second;
        if (type == platform::AVAudioSessionInterruptionTypeBegan)
        {
            isAudioSessionInterrupted = true;
            // If the interruption begins while the application is inactive, the context is
            // detached now. If it begins while active, detaching waits for the resign-active
            // notice.
            if (!applicationIsActive())
            {
                audio::audioLog('D', kTag, 142,
                                "AVAudioSessionInterruptionTypeBegan, application != UIApplicationStateActive, "
                                "alcMakeContextCurrent(nullptr)");
                alcMakeContextCurrent(nullptr);
            }
            else
            {
                audio::audioLog('D', kTag, 147,
                                "AVAudioSessionInterruptionTypeBegan, application == UIApplicationStateActive, "
                                "pauseOnResignActive = true");
                pauseOnResignActive = true;
            }
        }
        else if (type == platform::AVAudioSessionInterruptionTypeEnded)
        {
            isAudioSessionInterrupted = false;
            // If the interruption ends while inactive, reactivation waits for the became-active
            // notice.
            if (!applicationIsActive())
            {
                audio::audioLog('D', kTag, 175,
                                "AVAudioSessionInterruptionTypeEnded, application != UIApplicationStateActive, "
                                "resumeOnBecomingActive = true");
                resumeOnBecomingActive = true;
            }
            else
            {
                audio::audioLog('D', kTag, 158,
                                "AVAudioSessionInterruptionTypeEnded, application == UIApplicationStateActive, "
                                "alcMakeContextCurrent(s_ALContext)");
                // The session must be active again before the context is made current. On failure
                // the context stays detached.
                int errorCode = 0;
                if (!session->setActive(true, &errorCode))
                {
                    audio::audioLog('E', kTag, 162,
                                    "AVAudioSessionInterruptionTypeEnded, AVAudioSession setActive fail, %d\n",
                                    errorCode);
                    return;
                }
                alcMakeContextCurrent(s_ALContext);
                // Resumes a director that the became-active branch below paused while the
                // interruption lasted.
                if (Director::getInstance()->isPaused())
                {
                    audio::audioLog('D', kTag, 169,
                                    "AVAudioSessionInterruptionTypeEnded, director was paused, try to resume it.");
                    Director::getInstance()->resume();
                }
            }
        }
    }
    else if (name == platform::UIApplicationWillResignActiveNotification)
    {
        audio::audioLog('D', kTag, 182, "UIApplicationWillResignActiveNotification");
        // Acts only when an interruption began while the application was active.
        if (pauseOnResignActive)
        {
            pauseOnResignActive = false;
            audio::audioLog('D', kTag, 186,
                            "UIApplicationWillResignActiveNotification, alcMakeContextCurrent(nullptr)");
            alcMakeContextCurrent(nullptr);
        }
    }
    else if (name == platform::UIApplicationDidBecomeActiveNotification)
    {
        audio::audioLog('D', kTag, 192, "UIApplicationDidBecomeActiveNotification");
        // Acts only after an interruption ended while the application was inactive. The category
        // is set again before the session is reactivated, and either failure leaves the context
        // detached.
        if (resumeOnBecomingActive)
        {
            resumeOnBecomingActive = false;
            audio::audioLog('D', kTag, 196,
                            "UIApplicationDidBecomeActiveNotification, alcMakeContextCurrent(s_ALContext)");
            if (!session->setCategory(platform::AVAudioSessionCategoryAmbient))
            {
                audio::audioLog('E', kTag, 200, "Fail to set audio session.");
                return;
            }
            int errorCode = 0;
            if (!session->setActive(true, &errorCode))
            {
                audio::audioLog('E', kTag, 205,
                                "UIApplicationDidBecomeActiveNotification, AVAudioSession setActive fail, %d\n",
                                errorCode);
                return;
            }
            alcMakeContextCurrent(s_ALContext);
        }
        else if (isAudioSessionInterrupted)
        {
            audio::audioLog('D', kTag, 212, "Audio session is still interrupted, pause director!");
            Director::getInstance()->pause();
        }
    }
}

// Listener for the old-version path. Begin detaches the context, and end reactivates the session
// and makes the context current even if activation returned a nonzero code.
void AudioEngineInterruptionListenerCallback(void* /*userData*/, uint32_t interruptionState)
{
    if (interruptionState == platform::kAudioSessionBeginInterruption)
    {
        alcMakeContextCurrent(nullptr);
    }
    else if (interruptionState == platform::kAudioSessionEndInterruption)
    {
        const int result = platform::AudioSessionSetActive(true);
        if (result != 0)
            platform::systemLog("Error setting audio session active! %d\n", result);
        alcMakeContextCurrent(s_ALContext);
    }
}

} // namespace experimental
} // namespace tessera
