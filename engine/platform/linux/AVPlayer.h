#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/CMTime.h"
#include "platform/linux/MediaClock.h"
#include "platform/linux/NSURL.h"
#include "platform/linux/VideoDecoderModule.h"

namespace tessera {

class AVPlayerSound;

// Posted (through platform::NotificationCenter, on the player's decode thread)
// with the player's current item as object when playback reaches its end.
extern const char* const AVPlayerItemDidPlayToEndTimeNotification;

enum class AVPlayerActionAtItemEnd
{
    Advance = 0,
    Pause = 1,
    None = 2,
};

// The media a player plays: what is known of it once the decode thread opened it.
struct AVPlayerItem
{
    enum class Status
    {
        Unknown,
        ReadyToPlay,
        Failed,
    };
    Status status = Status::Unknown;
    int width = 0;
    int height = 0;
    double duration = 0.0;
    bool hasSound = false;
};

// Stand-in for the device's media player, over the video decoder module. One
// decode thread per player opens the source, demuxes and decodes it and keeps
// a few pictures (RGBA) ready; the sound streams through an OpenAL source on a
// device and context of the player's own (AVPlayerSound), so it never disturbs
// the audio engines. Time follows the sound while there is sound, else the
// steady clock. Seeks are frame-accurate: back to the key frame, then decoded
// forward to the time asked for.
//
// Commands and dueFrame are for the main thread; the end notification is posted
// from the decode thread. The destructor joins both threads and frees the source.
class AVPlayer
{
public:
    // Protocols a source may use: a file URL only "file"; other URLs only http
    // and https (with what they run over).
    static constexpr const char* kFileProtocols = "file";
    static constexpr const char* kNetworkProtocols = "http,https,tcp,tls";

    // `extraCAFile`: a PEM file trusted for https instead of the system store.
    explicit AVPlayer(const NSURL& url, const std::string& extraCAFile = std::string());
    ~AVPlayer();

    AVPlayer(const AVPlayer&) = delete;
    AVPlayer& operator=(const AVPlayer&) = delete;

    void play();
    void pause();
    // The playing rate (1 unless set), 0 when paused (also by the end of the item).
    float rate() const;
    // A rate above 0 plays at that speed (the sound only at 1); 0 or less pauses.
    void setRate(float rate);
    void seekToTime(CMTime time);
    CMTime currentTime() const;
    double currentSeconds() const;
    AVPlayerActionAtItemEnd actionAtItemEnd() const;
    void setActionAtItemEnd(AVPlayerActionAtItemEnd action);
    // A snapshot of the item (copied under the player's lock).
    AVPlayerItem itemSnapshot() const;
    // The object the end notification is posted with.
    const void* currentItem() const { return this; }
    const NSURL& getURL() const { return _url; }

    // The newest picture that is due by now: its pixels (RGBA, width x height,
    // rows from the top), valid until the next call; null when none is newer
    // than the one returned last.
    const uint8_t* dueFrame(int* width, int* height);
    // The time of the picture dueFrame returned last; negative before the first.
    double shownFrameTime() const;
    // The sound's own context (for tests: it must not be the shared one).
    bool hasSoundOutput() const;

private:
    struct Slot
    {
        enum class State
        {
            Free,
            Filling,
            Ready,
            Shown,
        };
        std::vector<uint8_t> pixels;
        double time = 0.0;
        State state = State::Free;
    };
    static constexpr int kSlots = 4;

    void run();
    bool open(TesseraVideoSource** source, TesseraVideoInfo* info);
    // Waits for a picture slot and room for sound; false when told to stop or seek.
    Slot* acquireSlot(std::unique_lock<std::mutex>& lock, uint64_t generation);
    void recycleSupersededLocked();
    void startClockLocked();
    void prerolledLocked();
    bool soundHeardLocked() const;
    void checkEndLocked();
    void handleEndLocked();

    const NSURL _url;
    const std::string _caFile;
    const TesseraVideoModule* _module = nullptr;
    TesseraVideoSource* _source = nullptr;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _quit = false;
    bool _playing = false;
    float _rate = 1.0f;
    AVPlayerActionAtItemEnd _actionAtEnd = AVPlayerActionAtItemEnd::Pause;
    AVPlayerItem _item;
    double _frameDuration = 0.0;
    // Seeks: the time asked for (negative: none waiting) and a count that tells
    // units decoded before the latest seek from those after it.
    double _pendingSeek = -1.0;
    uint64_t _generation = 0;
    bool _prerolled = false;
    bool _decodeEnded = false;
    double _endTime = 0.0;
    bool _endReached = false;
    Slot _slots[kSlots];
    int _shown = -1;
    double _shownTime = -1.0;
    MediaClock _clock;
    std::unique_ptr<AVPlayerSound> _sound;
    std::thread _thread;
};

} // namespace tessera
