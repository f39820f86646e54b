/*
 * Drives a native player view controller for a VideoPlayer widget. setURL first tears down any
 * earlier source with clean, then builds a player for a URL or a file path, reapplies the stored
 * display settings, adds the view to the GL view and registers an end-of-item observer. The
 * playback calls move _state between PLAYING, PAUSED, STOPPED and COMPLETED and report each change
 * to the widget while its pointer is set. The observer reaches videoFinished only through a weak
 * Link, so a late notification for a replaced or destroyed source is dropped.
 */
#include "ui/UIVideoViewWrapperIos.h"

#include <algorithm>
#include <cmath>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "network/HttpClient.h"
#include "platform/GLView.h"
#include "platform/linux/AVPlayerViewController.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/NotificationCenter.h"
#include "ui/VideoPlayer.h"

namespace tessera {

using experimental::ui::VideoPlayer;

namespace {

// The largest time a seek is asked for when the length is not known yet.
constexpr double kLongestSeek = 1.0e9;

} // namespace

UIVideoViewWrapperIos::UIVideoViewWrapperIos(VideoPlayer* videoPlayer)
    : _videoPlayer(videoPlayer), _playerController(std::make_unique<AVPlayerViewController>())
{}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos()
{
    // Cleared before clean so the stop inside it raises no STOPPED event into a widget that is
    // going away.
    _videoPlayer = nullptr;
    clean();
    // Reset only after clean, which still uses the controller.
    _playerController.reset();
}

void UIVideoViewWrapperIos::setURL(int source, const std::string& url)
{
    // Runs before the empty check, so an empty URL still leaves the wrapper with no player.
    clean();
    if (url.empty())
        return;
    const NSURL address = source == 1 ? NSURL::URLWithString(url) : NSURL::fileURLWithPath(url);
    _playerController->setPlayer(std::make_unique<AVPlayer>(address, network::HttpClient::getInstance()->getCAFile()));

    // Reapplies the stored settings to the new player; called before any player exists,
    // setRepeatEnabled only stores its flag.
    setRepeatEnabled(_repeatEnabled);
    setKeepRatioEnabled(_keepRatioEnabled);
    setUserInteractionEnabled(_userInteractionEnabled);
    showPlaybackControls(_showPlaybackControls);

    GLView* glview = Director::getInstance()->getOpenGLView();
    if (auto* eaglview = glview ? static_cast<CCEAGLView*>(glview->getEAGLView()) : nullptr)
        eaglview->addSubview(_playerController->view());
    _playerController->layoutControls();

    // Numbers each source with a counter shared by all wrappers, so a queued handler carries the
    // source it was made for.
    static unsigned s_sources = 0;
    _link = std::make_shared<Link>(Link{this, ++s_sources});
    // Kept only to compare addresses: every player's item posts the same notification.
    const void* item = _playerController->player()->currentItem();
    std::weak_ptr<Link> link = _link;
    const unsigned sourceId = _link->source;
    // The observer is removed before the player's threads are joined (clean),
    // so the scheduler it posts to outlives every call of it.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Posted on the decode thread; handled on the main thread, and only while
    // this wrapper still plays that source.
    _endObserver = platform::NotificationCenter::defaultCenter()->addObserver(
        AVPlayerItemDidPlayToEndTimeNotification, [item, link, sourceId, scheduler](const std::string&, void* object) {
            if (object != item)
                return;
            // The wrapper is looked up again on the main thread because it may have been cleaned
            // or destroyed after the post.
            scheduler->performFunctionInMainThread([link, sourceId] {
                std::shared_ptr<Link> current = link.lock();
                // lock fails once clean or the destructor has reset _link.
                if (current && current->source == sourceId)
                    current->wrapper->videoFinished();
            });
        });
}

void UIVideoViewWrapperIos::clean()
{
    // Stops first, so the widget gets STOPPED while the player still exists.
    stop();
    if (_endObserver)
        platform::NotificationCenter::defaultCenter()->removeObserver(_endObserver);
    _endObserver = 0;
    // Dropping the Link voids every handler already queued on the main thread.
    _link.reset();
    if (!_playerController)
        return;
    _playerController->view()->removeFromSuperview();
    _playerController->layoutControls();
    // Joins the player's threads and frees its source and sound.
    _playerController->setPlayer(nullptr);
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height)
{
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    _playerController->view()->setFrame(Rect(float(left), float(top), float(width), float(height)));
}

void UIVideoViewWrapperIos::setVisible(bool visible) { _playerController->view()->setHidden(!visible); }

void UIVideoViewWrapperIos::showPlaybackControls(bool value)
{
    _showPlaybackControls = value;
    _playerController->setShowsPlaybackControls(value);
}

void UIVideoViewWrapperIos::setRepeatEnabled(bool enabled)
{
    _repeatEnabled = enabled;
    if (AVPlayer* player = _playerController->player())
        player->setActionAtItemEnd(enabled ? AVPlayerActionAtItemEnd::None : AVPlayerActionAtItemEnd::Pause);
}

void UIVideoViewWrapperIos::setUserInteractionEnabled(bool enabled)
{
    _userInteractionEnabled = enabled;
    _playerController->view()->setUserInteractionEnabled(enabled);
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled)
{
    _keepRatioEnabled = enabled;
    _playerController->setVideoGravity(enabled ? AVLayerVideoGravityResizeAspect : AVLayerVideoGravityResizeAspectFill);
}

void UIVideoViewWrapperIos::play()
{
    AVPlayer* player = _playerController->player();
    // An already playing player raises no second PLAYING event; from STOPPED or COMPLETED it
    // starts again.
    if (!player || _state == PlayerState::PLAYING)
        return;
    player->play();
    _state = PlayerState::PLAYING;
    if (_videoPlayer)
        _videoPlayer->onPlayEvent(int(VideoPlayer::EventType::PLAYING));
}

void UIVideoViewWrapperIos::pause()
{
    AVPlayer* player = _playerController->player();
    if (!player || _state != PlayerState::PLAYING)
        return;
    player->pause();
    _state = PlayerState::PAUSED;
    if (_videoPlayer)
        _videoPlayer->onPlayEvent(int(VideoPlayer::EventType::PAUSED));
}

void UIVideoViewWrapperIos::resume()
{
    // Only a PAUSED player resumes; after stop or the end of the item, play is needed.
    if (_playerController->player() && _state == PlayerState::PAUSED)
        play();
}

void UIVideoViewWrapperIos::stop()
{
    AVPlayer* player = _playerController ? _playerController->player() : nullptr;
    if (!player || _state == PlayerState::STOPPED)
        return;
    // Paused first: a seek while playing lets the decoder restart the clock once it has the new
    // first picture, before the pause could stop it.
    player->pause();
    // Stopping rewinds to the start.
    seekTo(0.0f);
    _state = PlayerState::STOPPED;
    if (_videoPlayer)
        _videoPlayer->onPlayEvent(int(VideoPlayer::EventType::STOPPED));
}

void UIVideoViewWrapperIos::seekTo(float seconds)
{
    AVPlayer* player = _playerController->player();
    if (!player)
        return;
    // Clamped to [0, duration] before the truncation to whole seconds, so that
    // the cast is defined; NaN counts as 0.
    const double duration = player->itemSnapshot().duration;
    // For a 10-second item, 12.7 becomes 10 and -3 becomes 0; with the length unknown (0), 12.7
    // stays 12.7 and is truncated to 12.
    const double target =
        std::isnan(seconds) ? 0.0 : std::min(std::max(double(seconds), 0.0), duration > 0.0 ? duration : kLongestSeek);
    player->seekToTime(CMTimeMake(int64_t(target), 1));
}

void UIVideoViewWrapperIos::videoFinished()
{
    if (!_videoPlayer)
        return;
    _videoPlayer->onPlayEvent(int(VideoPlayer::EventType::COMPLETED));
    // Set after the event; since it is no longer PLAYING, the play below goes ahead and raises
    // PLAYING again.
    _state = PlayerState::COMPLETED;
    if (_repeatEnabled)
    {
        seekTo(0.0f);
        play();
    }
}

} // namespace tessera
