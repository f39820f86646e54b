#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/Widget.h"

namespace tessera {

class UIVideoViewWrapperIos;

namespace experimental {
namespace ui {

// Plays a video file or stream in a native view laid over the GL view at the
// widget's screen rectangle. The widget draws nothing itself: it keeps the
// settings, forwards commands to its native wrapper and reports playback
// changes to one event callback, always on the main thread.
class VideoPlayer : public tessera::ui::Widget
{
public:
    enum class EventType
    {
        PLAYING = 0,
        PAUSED,
        STOPPED,
        COMPLETED,
    };
    enum class StyleType
    {
        DEFAULT = 0,
        NONE,
    };
    enum class Source
    {
        FILENAME = 0,
        URL,
    };
    using ccVideoPlayerCallback = std::function<void(Ref*, EventType)>;

    static VideoPlayer* create();

    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Playback only: the widget's actions and scheduled callbacks are not paused or resumed.
    void resume() override;
    void pause() override;

    virtual void setFileName(const std::string& videoPath);
    virtual const std::string& getFileName() const { return _videoURL; }
    virtual void setURL(const std::string& videoURL);
    virtual const std::string& getURL() const { return _videoURL; }
    virtual void setLooping(bool looping);
    virtual void setUserInputEnabled(bool enableInput);
    virtual void setStyle(StyleType style);
    virtual void play();
    virtual void stop();
    virtual void seekTo(float sec);
    virtual bool isPlaying() const { return _isPlaying; }
    virtual bool isLooping() const { return _isLooping; }
    virtual bool isUserInputEnabled() const { return _isUserInputEnabled; }
    virtual void setKeepAspectRatioEnabled(bool enable);
    virtual bool isKeepAspectRatioEnabled() const { return _keepAspectRatioEnabled; }
    virtual void setFullScreenEnabled(bool fullscreen);
    virtual bool isFullScreenEnabled() const;
    virtual void addEventListener(const ccVideoPlayerCallback& callback);
    virtual void onPlayEvent(int event);

    StyleType getStyle() const { return _styleType; }
    Source getSource() const { return _videoSource; }
    UIVideoViewWrapperIos* getVideoView() const { return _videoView.get(); }

    // Not initialised: create runs init as well.
    VideoPlayer();
    ~VideoPlayer() override;

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    // Shows the native view only while the widget is visible in a running scene.
    void followVisibility();

    bool _isPlaying = false;
    bool _isLooping = false;
    bool _isUserInputEnabled = false;
    bool _keepAspectRatioEnabled = false;
    StyleType _styleType = StyleType::NONE;
    std::string _videoURL;
    Source _videoSource = Source::FILENAME;
    ccVideoPlayerCallback _eventCallback;
    std::unique_ptr<UIVideoViewWrapperIos> _videoView;
};

} // namespace ui
} // namespace experimental
} // namespace tessera
