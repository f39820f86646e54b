/*
 * Shows an AVPlayer's pictures in a black view and draws an optional playback bar over the view's
 * bottom edge. A per-frame scheduler callback runs update(). That lays out the bar, refreshes its
 * play state and progress, and takes any newly due picture from the player. placePicture() then
 * maps the picture into the view, letterboxed or cropped by the video gravity. The view's frame
 * and visibility changes call back into the controller, so the bar and the picture follow the
 * view.
 */
#include "platform/linux/AVPlayerViewController.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/linux/CCEAGLView.h"

namespace tessera {

const char* const AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";

namespace {

void fillRect(platform::TextRenderer::Canvas& canvas, int x0, int y0, int x1, int y1, const uint8_t rgba[4])
{
    // Clipped to the canvas. For example, fillRect(-5, 0, 10, 4) on a 300×30 canvas paints x 0 to
    // 9 of rows 0 to 3.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, canvas.width);
    y1 = std::min(y1, canvas.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            std::memcpy(canvas.pixels + (size_t(y) * canvas.width + x) * 4, rgba, 4);
}

} // namespace

void AVPlaybackControlsView::touchesBegan(const std::vector<UITouch>& /*touches*/) { _pressed = true; }

// A tap toggles only when the press began on the bar and one of the ending touches lies inside its
// bounds.
void AVPlaybackControlsView::touchesEnded(const std::vector<UITouch>& touches)
{
    if (!_pressed)
        return;
    _pressed = false;
    for (const UITouch& touch : touches)
        if (getBounds().containsPoint(Vec2(touch.x, touch.y)))
        {
            _controller->togglePlayback();
            return;
        }
}

void AVPlaybackControlsView::touchesCancelled(const std::vector<UITouch>& /*touches*/) { _pressed = false; }

bool AVPlaybackControlsView::hitTest(const Vec2& point) const
{
    // The bar ignores touches whenever the player's view has interaction turned off.
    return _controller->view()->isUserInteractionEnabled() && UIView::hitTest(point);
}

void AVPlaybackControlsView::show(bool playing, float progress)
{
    // The position moves in steps of a bar pixel at most; finer changes are not redrawn.
    progress = std::round(std::min(std::max(progress, 0.0f), 1.0f) * 1000.0f) / 1000.0f;
    // _progress starts at -1, so the first call always redraws.
    if (playing == _playing && progress == _progress)
        return;
    _playing = playing;
    _progress = progress;
    setNeedsDisplay();
}

void AVPlaybackControlsView::drawRect(platform::TextRenderer::Canvas& canvas, float /*scale*/)
{
    static const uint8_t kShade[4] = {0, 0, 0, 160};
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    static const uint8_t kTrack[4] = {96, 96, 96, 255};
    const int w = canvas.width;
    const int h = canvas.height;
    fillRect(canvas, 0, 0, w, h, kShade);
    // The button: two bars while playing (pause), a triangle while paused (play).
    const int unit = std::max(h / 6, 1);
    if (_playing)
    {
        fillRect(canvas, h / 2 - 2 * unit, 2 * unit, h / 2 - unit / 2, h - 2 * unit, kWhite);
        fillRect(canvas, h / 2 + unit / 2, 2 * unit, h / 2 + 2 * unit, h - 2 * unit, kWhite);
    }
    else
    {
        const int top = 2 * unit;
        const int bottom = h - 2 * unit;
        const int span = std::max(bottom - top, 1);
        for (int y = top; y < bottom; ++y)
        {
            // The triangle widens to its middle row and narrows again. With h 30, top 10, bottom
            // 20 and span 10, row 14 has half 4, giving width 1 + 4·4·5·2/10 = 17 from x 5.
            const int half = std::min(y - top, bottom - 1 - y);
            fillRect(canvas, h / 2 - 2 * unit, y, h / 2 - 2 * unit + 1 + half * 4 * unit * 2 / span, y + 1, kWhite);
        }
    }
    // The position: a track and its played part.
    const int left = h;
    const int right = w - unit * 2;
    if (right <= left)
        return;
    const int mid = h / 2;
    fillRect(canvas, left, mid - unit / 2 - 1, right, mid + unit / 2 + 1, kTrack);
    fillRect(canvas, left, mid - unit / 2 - 1, left + int((right - left) * _progress), mid + unit / 2 + 1, kWhite);
}

void AVPlayerViewController::PlayerView::setFrame(const Rect& frame)
{
    UIView::setFrame(frame);
    // The picture is placed again because both the letterbox rectangle and the fill crop depend on
    // the view's bounds.
    _controller->placePicture();
    _controller->layoutControls();
}

void AVPlayerViewController::PlayerView::setHidden(bool hidden)
{
    UIView::setHidden(hidden);
    _controller->layoutControls();
}

AVPlayerViewController::AVPlayerViewController()
    : _view(this), _controls(this), _videoGravity(AVLayerVideoGravityResizeAspect)
{
    _view.setBackgroundColor(UIColor::blackColor());
    _view.setOpaque(true);
    _controls.setHidden(true);
    // Without a Director nothing is scheduled, and _scheduled keeps the destructor from
    // unscheduling.
    if (Director* director = Director::getInstance())
    {
        director->getScheduler()->schedulePerFrame([this](float) { update(); }, this, 0, false);
        _scheduled = true;
    }
}

AVPlayerViewController::~AVPlayerViewController()
{
    // Unscheduled first so that update() cannot run on a half-destroyed controller. The player is
    // freed last, after _lastPicture, which points into its memory, is cleared.
    if (_scheduled)
        Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    _controls.removeFromSuperview();
    _view.removeFromSuperview();
    _lastPicture = nullptr;
    _player.reset();
}

void AVPlayerViewController::setPlayer(std::unique_ptr<AVPlayer> player)
{
    // The last picture points into the old player's frame memory, so it is dropped before that
    // player is freed.
    _lastPicture = nullptr;
    _view.clearContents();
    _player = std::move(player);
}

void AVPlayerViewController::setShowsPlaybackControls(bool shows)
{
    _showsPlaybackControls = shows;
    layoutControls();
}

void AVPlayerViewController::setVideoGravity(const std::string& gravity)
{
    // Unknown gravity strings are ignored, and the current gravity is kept.
    if (gravity != AVLayerVideoGravityResizeAspect && gravity != AVLayerVideoGravityResizeAspectFill)
        return;
    _videoGravity = gravity;
    placePicture();
}

void AVPlayerViewController::togglePlayback()
{
    if (!_player)
        return;
    // A rate of 0 also covers a player paused at the item's end, so a tap there plays again.
    if (_player->rate() > 0.0f)
        _player->pause();
    else
        _player->play();
}

void AVPlayerViewController::layoutControls()
{
    CCEAGLView* superview = _view.getSuperview();
    // The bar shows only when the view is in a superview, controls are wanted and the view is
    // visible.
    const bool shown = superview && _showsPlaybackControls && !_view.isHidden();
    _controls.setHidden(!shown);
    if (!superview)
    {
        _controls.removeFromSuperview();
        return;
    }
    // The bar sits right above the picture.
    const std::vector<UIView*>& subviews = superview->getSubviews();
    const auto viewAt = std::find(subviews.begin(), subviews.end(), &_view);
    const auto barAt = std::find(subviews.begin(), subviews.end(), &_controls);
    // The bar is added again when it is missing from the superview or is ordered before the
    // player's view.
    if (barAt == subviews.end() || barAt < viewAt)
        superview->addSubview(&_controls);
    const Rect& frame = _view.getFrame();
    // The bar is at most kHeight tall and never taller than the view. For a frame at (0,0) of
    // 320×240 it becomes (0, 210, 320, 30).
    const float height = std::min(AVPlaybackControlsView::kHeight, frame.size.height);
    _controls.setFrame(Rect(frame.origin.x, frame.origin.y + frame.size.height - height, frame.size.width, height));
}

void AVPlayerViewController::update()
{
    layoutControls();
    if (!_player)
        return;
    if (!_controls.isHidden())
    {
        const AVPlayerItem item = _player->itemSnapshot();
        const double duration = item.duration;
        // Progress is the played fraction; it is 0 while the duration is unknown.
        _controls.show(_player->rate() > 0.0f, duration > 0.0 ? float(_player->currentSeconds() / duration) : 0.0f);
    }
    int width = 0;
    int height = 0;
    const uint8_t* picture = _player->dueFrame(&width, &height);
    // With no newer picture, the last one placed stays on the view.
    if (!picture)
        return;
    showPicture(picture, width, height);
}

void AVPlayerViewController::showPicture(const uint8_t* rgba, int width, int height)
{
    _lastPicture = rgba;
    _pictureWidth = width;
    _pictureHeight = height;
    placePicture();
}

// Letterboxed: the whole picture, as large as fits, centred on black. Filled:
// the middle of the picture in the view's shape, over the whole view.
void AVPlayerViewController::placePicture()
{
    // Nothing to place until a picture of non-zero size exists and the view has area.
    if (!_lastPicture || _pictureWidth <= 0 || _pictureHeight <= 0)
        return;
    const Size bounds = _view.getBounds().size;
    if (bounds.width <= 0.0f || bounds.height <= 0.0f)
        return;
    const float w = float(_pictureWidth);
    const float h = float(_pictureHeight);
    if (_videoGravity == AVLayerVideoGravityResizeAspect)
    {
        // For example, a 640×360 picture in 320×240 bounds gets scale min(0.5, 0.667) = 0.5. It is
        // shown at 320×180, offset 30 from the top.
        const float scale = std::min(bounds.width / w, bounds.height / h);
        const Size shown(w * scale, h * scale);
        _view.setContentsRect(
            Rect((bounds.width - shown.width) / 2, (bounds.height - shown.height) / 2, shown.width, shown.height));
        _view.setContents(_lastPicture, _pictureWidth, _pictureHeight);
        return;
    }
    const float scale = std::max(bounds.width / w, bounds.height / h);
    // Filling uses the larger scale and copies out the middle part the view can show. The same
    // 640×360 in 320×240 gets scale 0.667 and a 480×360 crop from x0 80, y0 0. Each size is
    // clamped to between 1 pixel and the picture's size.
    const int cropWidth = std::min(std::max(int(std::lround(bounds.width / scale)), 1), _pictureWidth);
    const int cropHeight = std::min(std::max(int(std::lround(bounds.height / scale)), 1), _pictureHeight);
    const int x0 = (_pictureWidth - cropWidth) / 2;
    const int y0 = (_pictureHeight - cropHeight) / 2;
    _cropped.resize(size_t(cropWidth) * cropHeight * 4);
    for (int y = 0; y < cropHeight; ++y)
        std::memcpy(_cropped.data() + size_t(y) * cropWidth * 4,
                    _lastPicture + (size_t(y0 + y) * _pictureWidth + x0) * 4, size_t(cropWidth) * 4);
    _view.setContentsRect(Rect::ZERO);
    _view.setContents(_cropped.data(), cropWidth, cropHeight);
}

} // namespace tessera
