#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/AVPlayer.h"
#include "platform/linux/UIView.h"

namespace tessera {

extern const char* const AVLayerVideoGravityResizeAspect;     // "AVLayerVideoGravityResizeAspect"
extern const char* const AVLayerVideoGravityResizeAspectFill; // "AVLayerVideoGravityResizeAspectFill"

class AVPlayerViewController;

// The bar of the playback controls: a play/pause button and the position,
// over the bottom of the player's view while the controls are shown. A tap
// on it toggles the player, as the platform's controls do.
class AVPlaybackControlsView : public UIView
{
public:
    explicit AVPlaybackControlsView(AVPlayerViewController* controller) : _controller(controller) {}
    static constexpr float kHeight = 30.0f;

    void touchesBegan(const std::vector<UITouch>& touches) override;
    void touchesEnded(const std::vector<UITouch>& touches) override;
    void touchesCancelled(const std::vector<UITouch>& touches) override;
    // Takes touches only while the player's view does.
    bool hitTest(const Vec2& point) const override;
    // What the bar shows; redrawn only when it changes.
    void show(bool playing, float progress);

protected:
    void drawRect(platform::TextRenderer::Canvas& canvas, float scale) override;

private:
    AVPlayerViewController* _controller;
    bool _pressed = false;
    bool _playing = false;
    float _progress = -1.0f;
};

// Stand-in for the device's player view controller: a view over the GL view
// that shows the player's pictures (letterboxed or filled by the video
// gravity) and, when asked, the playback controls. The pictures are taken
// from the player once a frame on the main thread.
class AVPlayerViewController
{
public:
    AVPlayerViewController();
    ~AVPlayerViewController();

    AVPlayerViewController(const AVPlayerViewController&) = delete;
    AVPlayerViewController& operator=(const AVPlayerViewController&) = delete;

    UIView* view() { return &_view; }
    AVPlaybackControlsView* controlsView() { return &_controls; }
    AVPlayer* player() const { return _player.get(); }
    // Takes the player (the previous one is stopped and freed first).
    void setPlayer(std::unique_ptr<AVPlayer> player);
    bool showsPlaybackControls() const { return _showsPlaybackControls; }
    void setShowsPlaybackControls(bool shows);
    const std::string& videoGravity() const { return _videoGravity; }
    void setVideoGravity(const std::string& gravity);

    // Keeps the controls bar on the view's frame, visibility and superview.
    void layoutControls();
    // Takes a due picture from the player into the view (called every frame).
    void update();
    void togglePlayback();

private:
    // The view follows its controller: frame and visibility changes reach the bar.
    class PlayerView : public UIView
    {
    public:
        explicit PlayerView(AVPlayerViewController* controller) : _controller(controller) {}
        void setFrame(const Rect& frame) override;
        void setHidden(bool hidden) override;

    private:
        AVPlayerViewController* _controller;
    };

    void showPicture(const uint8_t* rgba, int width, int height);
    void placePicture();

    PlayerView _view;
    AVPlaybackControlsView _controls;
    std::unique_ptr<AVPlayer> _player;
    bool _showsPlaybackControls = true;
    std::string _videoGravity;
    bool _scheduled = false;
    int _pictureWidth = 0;
    int _pictureHeight = 0;
    // Premultiplied (video pictures are opaque, so as decoded) and, when
    // filling, cropped to the view's shape.
    std::vector<uint8_t> _picture;
    std::vector<uint8_t> _cropped;
    const uint8_t* _lastPicture = nullptr;
};

} // namespace tessera
