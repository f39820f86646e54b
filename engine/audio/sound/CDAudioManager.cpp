/*
 * Owns the older audio stack: a CDSoundEngine for effects, two CDLongAudioSource channels with
 * channel 0 as background music, and the audio-session category for the chosen mode. A
 * process-wide Shared record, guarded by one recursive mutex, holds the singleton, its configured
 * mode, its state and an optional initialiser thread. sharedManager builds the manager lazily on
 * whichever thread asks, initAsynchronously runs that on a new thread, and end joins the thread
 * before releasing. Once built, the manager reacts to notifications for session interruptions, a
 * lost OpenAL context and, when asked, the application resigning, returning and terminating.
 */
#include "audio/sound/CDAudioManager.h"

#include <AL/alc.h>

#include <chrono>
#include <mutex>
#include <new>
#include <thread>

#include "audio/sound/CDSoundEngine.h"
#include "core/Log.h"
#include "platform/linux/AVAudioSession.h"
#include "platform/linux/UIApplication.h"

namespace tessera {

namespace {

struct Shared
{
    // Recursive because initAsynchronously calls configure while already holding it.
    std::recursive_mutex lock;
    CDAudioManager* manager = nullptr;
    bool configured = false;
    int configuredMode = kCDModeEffectsAndMusicIfNoOtherAudio;
    int state = kCDManagerUninitialised;
    // The thread started by initAsynchronously, kept so a later start or end() can join it.
    std::thread initialiser;
};

Shared& shared()
{
    // Never deleted, so it is not destroyed at static teardown and stays valid for calls made
    // then.
    static Shared* instance = new Shared();
    return *instance;
}

const char* const kSecondInstance = "Attempted to allocate a second instance of a singleton.";
const int kSessionRetries = 10;

} // namespace

void CDAudioManager::configure(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(shared().lock);
    shared().configuredMode = mode;
    shared().configured = true;
}

CDAudioManager* CDAudioManager::sharedManager()
{
    Shared& s = shared();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (!s.manager)
    {
        // An earlier configure wins; otherwise mode 2, which plays music only when no other audio
        // is playing.
        if (!s.configured)
            s.configuredMode = kCDModeEffectsAndMusicIfNoOtherAudio;
        // Made directly, not autoreleased: this may run on the initialiser's thread.
        auto* manager = new (std::nothrow) CDAudioManager();
        if (!manager)
            return nullptr;
        // On failure nothing is stored, so a later call tries the whole build again.
        if (!manager->init(s.configuredMode))
        {
            delete manager;
            return nullptr;
        }
        s.manager = manager;
        s.state = kCDManagerInitialised;
        // Posted with the lock still held, on the calling thread; for an asynchronous start that
        // is the initialiser's thread.
        platform::NotificationCenter::defaultCenter()->postNotification(kCDN_AudioManagerInitialised, nullptr);
    }
    return s.manager;
}

CDAudioManager* CDAudioManager::existingManager()
{
    std::lock_guard<std::recursive_mutex> lock(shared().lock);
    return shared().manager;
}

int CDAudioManager::sharedManagerState()
{
    std::lock_guard<std::recursive_mutex> lock(shared().lock);
    return shared().state;
}

void CDAudioManager::initAsynchronously(int mode)
{
    Shared& s = shared();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    // Only the first call made while uninitialised starts a thread; later calls return at once.
    if (s.state != kCDManagerUninitialised)
        return;
    s.state = kCDManagerInitialising;
    configure(mode);
    // An earlier thread is joined first, because assigning to a joinable std::thread calls
    // std::terminate.
    if (s.initialiser.joinable())
        s.initialiser.join();
    // The new thread's sharedManager blocks on the lock until this function returns and releases
    // it.
    s.initialiser = std::thread([]() {
        CDAsynchInitialiser initialiser;
        initialiser.main();
    });
}

void CDAsynchInitialiser::main() { CDAudioManager::sharedManager(); }

void CDAudioManager::end()
{
    Shared& s = shared();
    std::thread initialiser;
    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        initialiser.swap(s.initialiser);
    }
    // The initialiser takes the class lock: wait for it outside.
    if (initialiser.joinable())
        initialiser.join();
    CDAudioManager* manager = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        manager = s.manager;
        // Cleared under the lock but released after it, so the destructor's observer removal and
        // session calls run unlocked.
        s.manager = nullptr;
    }
    if (manager)
        manager->release();
}

CDAudioManager* CDAudioManager::create(int mode)
{
    Shared& s = shared();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    TS_RETURN_IF(s.manager != nullptr, nullptr, "%s", kSecondInstance);
    // A manager made here is not stored in Shared and stays separate from the one sharedManager
    // gives.
    return createWith(new (std::nothrow) CDAudioManager(),
                      [&](CDAudioManager* manager) { return manager->init(mode); });
}

bool CDAudioManager::init(int mode)
{
    auto* center = platform::NotificationCenter::defaultCenter();
    // Added before anything can fail, so the token is already in _observers for the destructor to
    // remove if init returns false. Only notifications whose object is the shared session are
    // handled.
    _observers.push_back(center->addObserverWithInfo(
        platform::AVAudioSessionInterruptionNotification,
        [this](const std::string&, void* object, const platform::NotificationCenter::UserInfo* userInfo) {
            if (object == platform::AVAudioSession::sharedInstance())
                handleInterruption(userInfo);
        }));

    _mode = mode;
    backgroundMusicCompletionSelector = nullptr;
    backgroundMusicCompletionListener = nullptr;
    enabled_ = true;
    _isObservingAppEvents = false;
    _mute = false;
    _resigned = false;
    _interrupted = false;
    // Sets _willPlayBackgroundMusic and the session category before the sound engine exists.
    setMode(mode);

    _soundEngine = new (std::nothrow) CDSoundEngine();
    // The destructor checks each pointer before using it, so a manager left half built here can
    // still be deleted by sharedManager.
    if (!_soundEngine || !_soundEngine->init())
        return false;
    for (int channel = 0; channel < 2; ++channel)
    {
        audioSourceChannels[channel] = new (std::nothrow) CDLongAudioSource();
        if (!audioSourceChannels[channel])
            return false;
    }
    // Channel 0 becomes the music, and this manager its delegate, so its completion reaches
    // cdAudioSourceDidFinishPlaying.
    audioSourceChannels[kASC_Left]->setBackgroundMusic(true);
    _backgroundMusic = audioSourceChannels[kASC_Left];
    _backgroundMusic->setDelegate(this);

    // Added last, so only a manager that built fully reacts to a bad context.
    _observers.push_back(
        center->addObserver(kCDN_BadAlContext, [this](const std::string&, void*) { badAlContextHandler(); }));
    return true;
}

CDAudioManager::~CDAudioManager()
{
    // Music is stopped while the channel still exists, before the sound engine and channels are
    // released.
    if (_backgroundMusic)
        stopBackgroundMusic();
    if (_soundEngine)
        _soundEngine->release();
    _soundEngine = nullptr;
    for (int token : _observers)
        platform::NotificationCenter::defaultCenter()->removeObserver(token);
    _observers.clear();
    audioSessionSetActive(false);
    for (CDLongAudioSource*& channel : audioSourceChannels)
    {
        if (channel)
            channel->release();
        channel = nullptr;
    }
    _backgroundMusic = nullptr;
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel)
{
    // Any index other than 0 or 1 logs and gives null, and audioSourceLoad then loads nothing.
    TS_RETURN_IF(channel < 0 || channel > 1, nullptr, "tessera: CDAudioManager: no long-sound channel %d (0 or 1)",
                 channel);
    return audioSourceChannels[channel];
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel)
{
    CDLongAudioSource* audioSource = audioSourceForChannel(channel);
    if (audioSource)
        audioSource->load(filePath);
    return audioSource;
}

void CDAudioManager::setMode(int mode)
{
    _mode = mode;
    const char* category = platform::AVAudioSessionCategorySoloAmbient;
    switch (mode)
    {
    case kCDModeEffectsOnly:
        category = platform::AVAudioSessionCategoryAmbient;
        _willPlayBackgroundMusic = false;
        break;
    case kCDModeEffectsAndMusic:
        category = platform::AVAudioSessionCategorySoloAmbient;
        _willPlayBackgroundMusic = true;
        break;
    case kCDModeMediaPlayback:
        category = platform::AVAudioSessionCategoryPlayback;
        _willPlayBackgroundMusic = true;
        break;
    case kCDModePlayAndRecord:
        category = platform::AVAudioSessionCategoryPlayAndRecord;
        _willPlayBackgroundMusic = true;
        break;
    default:
        // Mode 2 and any unrecognised value: with other audio playing the category is Ambient and
        // music is off; otherwise SoloAmbient with music on.
        if (isOtherAudioPlaying())
        {
            category = platform::AVAudioSessionCategoryAmbient;
            _willPlayBackgroundMusic = false;
        }
        else
        {
            category = platform::AVAudioSessionCategorySoloAmbient;
            _willPlayBackgroundMusic = true;
        }
        break;
    }
    audioSessionSetCategory(category);
}

bool CDAudioManager::isOtherAudioPlaying()
{
    // Starts at 0, so the answer is false unless the query writes a nonzero value.
    uint32_t isPlaying = 0;
    uint32_t size = sizeof(isPlaying);
    platform::AudioSessionGetProperty(platform::kAudioSessionProperty_OtherAudioIsPlaying, &size, &isPlaying);
    return isPlaying != 0;
}

bool CDAudioManager::isDeviceMuted()
{
    std::string route;
    uint32_t size = sizeof(route);
    platform::AudioSessionGetProperty(platform::kAudioSessionProperty_AudioRoute, &size, &route);
    return route.empty();
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category)
{
    return platform::AVAudioSession::sharedInstance()->setCategory(category);
}

bool CDAudioManager::audioSessionSetActive(bool active)
{
    return platform::AVAudioSession::sharedInstance()->setActive(active);
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) { audioSourceLoad(filePath, kASC_Left); }

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop)
{
    audioSourceLoad(filePath, kASC_Left);
    // -1 loops forever and 0 plays once.
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // With music off for the mode, or muted, the track is still loaded and its loop count set, but
    // play is not called.
    if (_willPlayBackgroundMusic && !_mute)
        _backgroundMusic->play();
}

void CDAudioManager::stopBackgroundMusic() { _backgroundMusic->stop(); }

void CDAudioManager::pauseBackgroundMusic() { _backgroundMusic->pause(); }

void CDAudioManager::resumeBackgroundMusic()
{
    // The same gate as play. Only a paused track is resumed, so a stopped one stays stopped.
    if (!_willPlayBackgroundMusic || _mute)
        return;
    if (_backgroundMusic->paused())
        _backgroundMusic->resume();
}

void CDAudioManager::rewindBackgroundMusic() { _backgroundMusic->rewind(); }

bool CDAudioManager::isBackgroundMusicPlaying() { return _backgroundMusic->isPlaying(); }

void CDAudioManager::setBackgroundMusicCompletionListener(Ref* listener, SEL_CallFunc selector)
{
    backgroundMusicCompletionListener = listener;
    backgroundMusicCompletionSelector = selector;
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*)
{
    // Both must be set. The call goes through the member pointer on the stored listener, which is
    // held without a retain.
    if (backgroundMusicCompletionSelector && backgroundMusicCompletionListener)
        (backgroundMusicCompletionListener->*backgroundMusicCompletionSelector)();
}

void CDAudioManager::setMute(bool muteValue)
{
    // A repeated value returns early; otherwise the sound engine and both channels all get the
    // same flag.
    if (muteValue == _mute)
        return;
    _mute = muteValue;
    _soundEngine->setMute(muteValue);
    for (CDLongAudioSource* channel : audioSourceChannels)
        channel->setMute(muteValue);
}

void CDAudioManager::setEnabled(bool enabledValue)
{
    if (enabledValue == enabled_)
        return;
    enabled_ = enabledValue;
    _soundEngine->setEnabled(enabledValue);
    for (CDLongAudioSource* channel : audioSourceChannels)
        channel->setEnabled(enabledValue);
}

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle)
{
    _resignBehavior = resignBehavior;
    // Observers are added only once. Later calls change the behaviour but add no more observers,
    // and autoHandle false does not remove those already added.
    if (!autoHandle || _isObservingAppEvents)
        return;
    auto* center = platform::NotificationCenter::defaultCenter();
    _observers.push_back(center->addObserver(platform::UIApplicationWillResignActiveNotification,
                                             [this](const std::string&, void*) { applicationWillResignActive(); }));
    _observers.push_back(center->addObserver(platform::UIApplicationDidBecomeActiveNotification,
                                             [this](const std::string&, void*) { applicationDidBecomeActive(); }));
    _observers.push_back(center->addObserver(platform::UIApplicationWillTerminateNotification,
                                             [this](const std::string&, void*) { applicationWillTerminate(); }));
    _isObservingAppEvents = true;
}

void CDAudioManager::applicationWillResignActive()
{
    _resigned = true;
    // Ambient while inactive; applicationDidBecomeActive restores the mode's category through
    // setMode.
    audioSessionSetCategory(platform::AVAudioSessionCategoryAmbient);
    switch (_resignBehavior)
    {
    case kCDResignStop:
        for (CDLongAudioSource* channel : audioSourceChannels)
            channel->stop();
        break;
    case kCDResignPause:
        for (CDLongAudioSource* channel : audioSourceChannels)
        {
            // A channel already marked is left alone, so a second resign keeps its saved position.
            if (channel->systemPaused())
                continue;
            // Playing channels are paused and marked with their position; idle ones are stopped
            // and unmarked, so becoming active resumes only what was playing.
            if (channel->isPlaying())
            {
                channel->setSystemPaused(true);
                channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
                channel->pause();
            }
            else
            {
                channel->setSystemPaused(false);
                channel->stop();
            }
        }
        break;
    default:
        break;
    }
}

void CDAudioManager::applicationDidBecomeActive()
{
    // Acts only after a recorded resign; a become-active with none before it does nothing.
    if (!_resigned)
        return;
    _resigned = false;
    setMode(_mode);
    // With stop or no resign behaviour, or music off for the mode, the channels are left as they
    // are.
    if (_resignBehavior != kCDResignPause || !_willPlayBackgroundMusic)
        return;
    for (CDLongAudioSource* channel : audioSourceChannels)
    {
        if (channel->systemPaused())
        {
            channel->resume();
            channel->setSystemPaused(false);
        }
    }
}

void CDAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }

void CDAudioManager::handleInterruption(const platform::NotificationCenter::UserInfo* userInfo)
{
    if (!userInfo)
        return;
    auto type = userInfo->find(platform::AVAudioSessionInterruptionTypeKey);
    // A missing key gives -1, which matches neither type and falls through to the log line.
    const long long value = type != userInfo->end() ? type->second : -1;
    if (value == platform::AVAudioSessionInterruptionTypeEnded)
        audioSessionResumed();
    else if (value == platform::AVAudioSessionInterruptionTypeBegan)
        audioSessionInterrupted();
    else
        tessera::log("Audio Session Interruption Notification case default.");
}

void CDAudioManager::audioSessionInterrupted()
{
    // Guards against a repeated began, so the context is dropped only once per interruption.
    if (_interrupted)
        return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext())
    {
        // Detaches the context, then alGetError clears any pending OpenAL error so a later check
        // does not see it.
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void CDAudioManager::audioSessionResumed()
{
    if (!_interrupted)
        return;
    _interrupted = false;
    bool activated = audioSessionSetActive(true);
    // Up to 10 retries 500 ms apart, which can block the calling thread for about 5 seconds. The
    // context below is restored whether or not activation succeeded.
    for (int retry = 0; !activated && retry < kSessionRetries; ++retry)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        activated = audioSessionSetActive(true);
    }
    if (alcGetCurrentContext() == nullptr)
    {
        // The sound engine's context is reattached only when none is current.
        alcMakeContextCurrent(_soundEngine->openALContext());
        alGetError();
    }
}

void CDAudioManager::badAlContextHandler()
{
    // Acts only during an interruption with no current context, running the same restore as a
    // session resume.
    if (_interrupted && alcGetCurrentContext() == nullptr)
        audioSessionResumed();
}

} // namespace tessera
