/*
 * Keeps a video widget's settings and mirrors each one onto a native video view wrapper that the
 * widget owns and creates in its constructor. Setters store the value and then forward it, while
 * play, pause, resume, stop and seek are forwarded only once a source string is set. Whenever the
 * transform is dirty, draw recomputes the native view's frame from the widget's world rectangle.
 * The native view is shown only while the widget is visible and in a running scene. Playback
 * events come back through onPlayEvent, which updates the playing flag and then calls the single
 * listener.
 */
#include "ui/VideoPlayer.h"

#include "core/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "ui/UIVideoViewWrapperIos.h"

namespace tessera {
namespace experimental {
namespace ui {

// The body runs after every member is initialised, so it pushes the initial style and input
// settings (NONE and false) to the new native view and the two start out in step.
VideoPlayer::VideoPlayer() : _videoView(std::make_unique<UIVideoViewWrapperIos>(this))
{
    setStyle(_styleType);
    setUserInputEnabled(_isUserInputEnabled);
}

VideoPlayer::~VideoPlayer() = default;

// With std::nothrow, an allocation failure hands a null pointer to createWith instead of throwing.
VideoPlayer* VideoPlayer::create() { return createWith(new (std::nothrow) VideoPlayer()); }

// The clone is a fresh player with default settings; copySpecialProperties then copies the model's
// settings into it.
tessera::ui::Widget* VideoPlayer::createCloneInstance() { return create(); }

void VideoPlayer::setFileName(const std::string& videoPath)
{
    // The name is resolved through FileUtils and stored in the same field that setURL uses, so
    // getFileName and getURL always return the same string. If the name resolves to an empty path,
    // the player has no source and the playback commands do nothing.
    _videoURL = FileUtils::getInstance()->fullPathForFilename(videoPath);
    _videoSource = Source::FILENAME;
    // The source kind is passed as its enum value: FILENAME is 0 and URL is 1.
    _videoView->setURL(int(_videoSource), _videoURL);
    followVisibility();
}

void VideoPlayer::setURL(const std::string& videoURL)
{
    // The URL is stored exactly as given, with no path resolution.
    _videoURL = videoURL;
    _videoSource = Source::URL;
    _videoView->setURL(int(_videoSource), _videoURL);
    followVisibility();
}

void VideoPlayer::setLooping(bool looping)
{
    _isLooping = looping;
    _videoView->setRepeatEnabled(looping);
}

void VideoPlayer::setUserInputEnabled(bool enableInput)
{
    _isUserInputEnabled = enableInput;
    _videoView->setUserInteractionEnabled(enableInput);
}

void VideoPlayer::setStyle(StyleType style)
{
    _styleType = style;
    if (style == StyleType::DEFAULT)
        _videoView->showPlaybackControls(true);
    else if (style == StyleType::NONE)
        _videoView->showPlaybackControls(false);
}

// Setting the same value again returns early and sends nothing to the native view, unlike
// setLooping and setUserInputEnabled, which always forward.
void VideoPlayer::setKeepAspectRatioEnabled(bool enable)
{
    if (_keepAspectRatioEnabled == enable)
        return;
    _keepAspectRatioEnabled = enable;
    _videoView->setKeepRatioEnabled(enable);
}

// Full-screen state has no field of its own, so the getter asks the wrapper each time.
void VideoPlayer::setFullScreenEnabled(bool fullscreen) { _videoView->setFullScreenEnabled(fullscreen); }

bool VideoPlayer::isFullScreenEnabled() const { return _videoView->isFullScreenEnabled(); }

// With no source set, this command and each one below it does nothing.
void VideoPlayer::play()
{
    if (!_videoURL.empty())
        _videoView->play();
}

void VideoPlayer::pause()
{
    if (!_videoURL.empty())
        _videoView->pause();
}

void VideoPlayer::resume()
{
    if (!_videoURL.empty())
        _videoView->resume();
}

void VideoPlayer::stop()
{
    if (!_videoURL.empty())
        _videoView->stop();
}

void VideoPlayer::seekTo(float sec)
{
    if (!_videoURL.empty())
        _videoView->seekTo(sec);
}

void VideoPlayer::addEventListener(const ccVideoPlayerCallback& callback) { _eventCallback = callback; }

void VideoPlayer::onPlayEvent(int event)
{
    // The int is cast straight to EventType, so the native side must send 0 to 3 in the enum's
    // order. Only PLAYING sets the flag, and any other event, COMPLETED included, clears it. The
    // flag is updated before the listener runs, so isPlaying() inside the listener already
    // reflects this event.
    const auto type = static_cast<EventType>(event);
    _isPlaying = type == EventType::PLAYING;
    if (!_eventCallback)
        return;
    Hold hold(this);
    _eventCallback(this, type);
}

void VideoPlayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    // The native frame is recomputed only when the transform is dirty. Example: a win size of
    // 960x640, a frame of 1920x1280, scaleX and scaleY of 2, a content scale factor of 2 and world
    // corners (100,100) and (300,250) give left 100, top 390, width 200 and height 150. Top is
    // measured down from the top of the frame, and every value is truncated to int.
    if (!(flags & VISIT_TRANSFORM_DIRTY))
        return;
    Director* director = Director::getInstance();
    GLView* glview = director->getOpenGLView();
    if (!glview)
        return;
    const Size& frameSize = glview->getFrameSize();
    const float scaleFactor = glview->getContentScaleFactor();
    const float scaleX = glview->getScaleX();
    const float scaleY = glview->getScaleY();
    const Size& winSize = director->getWinSize();
    const Vec2 leftBottom = convertToWorldSpace(Vec2::ZERO);
    const Vec2 rightTop = convertToWorldSpace(Vec2(_contentSize.width, _contentSize.height));
    const float left = (frameSize.width / 2 + (leftBottom.x - winSize.width / 2) * scaleX) / scaleFactor;
    const float top = (frameSize.height / 2 - (rightTop.y - winSize.height / 2) * scaleY) / scaleFactor;
    _videoView->setFrame(int(left), int(top), int((rightTop.x - leftBottom.x) * scaleX / scaleFactor),
                         int((rightTop.y - leftBottom.y) * scaleY / scaleFactor));
}

void VideoPlayer::followVisibility() { _videoView->setVisible(isVisible() && isRunning()); }

void VideoPlayer::setVisible(bool visible)
{
    // Hiding always reaches the native view, but showing waits until the widget is running;
    // onEnter shows the view then.
    Widget::setVisible(visible);
    if (!visible || isRunning())
        _videoView->setVisible(visible);
}

void VideoPlayer::onEnter()
{
    Widget::onEnter();
    if (isVisible())
        _videoView->setVisible(true);
}

void VideoPlayer::onExit()
{
    Widget::onExit();
    // Only the native view is hidden here; the widget's visible flag is left alone, so entering a
    // scene again shows the view.
    _videoView->setVisible(false);
}

void VideoPlayer::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<VideoPlayer*>(widget);
    // A model that is not a VideoPlayer leaves the clone unchanged.
    if (!model)
        return;
    // The clone plays its own copy of the source, from the start, not playing.
    _isPlaying = false;
    setLooping(model->_isLooping);
    setUserInputEnabled(model->_isUserInputEnabled);
    setKeepAspectRatioEnabled(model->_keepAspectRatioEnabled);
    setStyle(model->_styleType);
    _videoURL = model->_videoURL;
    _videoSource = model->_videoSource;
    _eventCallback = model->_eventCallback;
    // The URL and source are assigned directly, so they reach the native view only when non-empty;
    // an empty model leaves the clone with no source.
    if (!_videoURL.empty())
    {
        _videoView->setURL(int(_videoSource), _videoURL);
        followVisibility();
    }
}

} // namespace ui
} // namespace experimental
} // namespace tessera
