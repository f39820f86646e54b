#pragma once

#include <memory>
#include <string>

namespace tessera {

class AVPlayerViewController;

namespace experimental {
namespace ui {
class VideoPlayer;
}
} // namespace experimental

// The video player's native side: owns the player view controller and, once
// a source is set, its player; calls back into the widget through a plain
// pointer it does not retain. Main thread only; the end of the item, which the
// player finds on its decode thread, is handled on the main thread.
class UIVideoViewWrapperIos
{
public:
    enum class PlayerState
    {
        INITIAL = 0,
        PAUSED = 1,
        STOPPED = 2,
        PLAYING = 3,
        COMPLETED = 4,
    };

    explicit UIVideoViewWrapperIos(experimental::ui::VideoPlayer* videoPlayer);
    ~UIVideoViewWrapperIos();

    UIVideoViewWrapperIos(const UIVideoViewWrapperIos&) = delete;
    UIVideoViewWrapperIos& operator=(const UIVideoViewWrapperIos&) = delete;

    // `source` 1: a URL; otherwise a file path. An empty one makes no player.
    void setURL(int source, const std::string& url);
    void clean();
    void setFrame(int left, int top, int width, int height);
    void setVisible(bool visible);
    void showPlaybackControls(bool value);
    void setRepeatEnabled(bool enabled);
    void setUserInteractionEnabled(bool enabled);
    void setKeepRatioEnabled(bool enabled);
    void setFullScreenEnabled(bool /*enabled*/) {}
    bool isFullScreenEnabled() const { return false; }
    void play();
    void pause();
    void resume();
    void stop();
    void seekTo(float seconds);
    void videoFinished();

    PlayerState getState() const { return _state; }
    AVPlayerViewController* getPlayerController() const { return _playerController.get(); }

private:
    // Shared with the end observer, which runs on the decode thread: the main
    // thread's handler finds the wrapper through it only while the wrapper and
    // the source it was posted for still exist.
    struct Link
    {
        UIVideoViewWrapperIos* wrapper;
        unsigned source;
    };

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    bool _repeatEnabled = false;
    bool _showPlaybackControls = true;
    bool _userInteractionEnabled = true;
    PlayerState _state = PlayerState::INITIAL;
    experimental::ui::VideoPlayer* _videoPlayer;
    std::unique_ptr<AVPlayerViewController> _playerController;
    std::shared_ptr<Link> _link;
    int _endObserver = 0;
};

} // namespace tessera
