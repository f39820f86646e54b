/*
 * Plays a URL through a decoder thread that reads units from the video decoder library, fills a
 * fixed set of picture slots, and pushes sound into an AVPlayerSound tied to the shared clock. The
 * caller's thread calls dueFrame to take the newest picture that the clock has reached. One mutex
 * guards all state, and the thread drops it around every library call (open, seek, read, close).
 * After each call it compares a generation counter, so a seek or restart that happens during a
 * read throws that read away. A slot goes from Free to Filling to Ready to Shown and back to Free.
 * The clock starts only after preroll, and the end comes once decoding stopped, the clock reached
 * the end time and heard sound drained.
 */
#include "platform/linux/AVPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Log.h"
#include "platform/linux/AVPlayerSound.h"
#include "platform/linux/NotificationCenter.h"
#include "platform/linux/VideoDecoderLibrary.h"

namespace tessera {

const char* const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";

namespace {

// Network reads that stall this long end the source (what arrived still plays).
constexpr int kNetworkTimeoutSeconds = 10;
// Pictures and sound within this of a time count as at that time.
constexpr double kTimeSlack = 1e-4;
// Decoding waits until the sound queue has room for a run of this many frames.
constexpr int kSoundRoomFrames = 8192;

} // namespace

// Without the library the item fails at once and no thread starts. _source stays null, so the
// destructor neither interrupts nor joins.
AVPlayer::AVPlayer(const NSURL& url, const std::string& extraCAFile) : _url(url), _caFile(extraCAFile)
{
    _module = VideoDecoderLibrary::get();
    if (!_module)
    {
        _item.status = AVPlayerItem::Status::Failed;
        return;
    }
    // The thread opens the source itself, so construction never waits on a file or the network.
    _thread = std::thread([this] { run(); });
}

AVPlayer::~AVPlayer()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
        // run checks _quit right after storing _source under this same lock. Whichever side gets
        // the lock first, a blocked read or seek is interrupted.
        if (_source)
            _module->interrupt(_source);
    }
    _wake.notify_all();
    if (_thread.joinable())
        _thread.join();
}

void AVPlayer::play()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_playing)
        return;
    // Playing again from the end starts over.
    if (_endReached)
    {
        _pendingSeek = 0.0;
        // The new generation makes the thread drop a read still in flight. A _pendingSeek of 0
        // sends it back to the start.
        ++_generation;
        _clock.set(0.0);
        _prerolled = false;
        for (Slot& slot : _slots)
            if (slot.state == Slot::State::Ready)
                slot.state = Slot::State::Free;
        _endReached = false;
        _decodeEnded = false;
        if (_sound)
            _sound->flush();
    }
    _playing = true;
    // Starts the clock only if something is already prerolled; otherwise prerolledLocked starts it
    // later.
    startClockLocked();
    if (_sound)
        _sound->setPlaying(_rate == 1.0f);
    _wake.notify_all();
}

void AVPlayer::pause()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _playing = false;
    _clock.stop();
    if (_sound)
        _sound->setPlaying(false);
    _wake.notify_all();
}

float AVPlayer::rate() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _playing ? _rate : 0.0f;
}

void AVPlayer::setRate(float rate)
{
    // The negated test also sends NaN to pause, along with zero and negative rates.
    if (!(rate > 0.0f))
    {
        pause();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _rate = rate;
        _clock.setRate(rate);
    }
    play();
}

void AVPlayer::seekToTime(CMTime time)
{
    double seconds = time.seconds();
    std::lock_guard<std::mutex> lock(_mutex);
    // NaN, infinite and negative times become 0. With a known duration the time is capped, so 95 s
    // on a 90 s item seeks to 90. Before the source opens the duration is 0, and run clamps the
    // time later.
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    if (_item.duration > 0.0)
        seconds = std::min(seconds, _item.duration);
    _pendingSeek = seconds;
    ++_generation;
    // The clock stays stopped at the target until prerolledLocked restarts it.
    _clock.stop();
    _clock.set(seconds);
    _prerolled = false;
    _endReached = false;
    _decodeEnded = false;
    // Only Ready slots are freed. The Shown slot keeps the caller's picture until a newer one is
    // due, and a Filling slot is dropped by the generation check.
    for (Slot& slot : _slots)
        if (slot.state == Slot::State::Ready)
            slot.state = Slot::State::Free;
    if (_sound)
        _sound->flush();
    _wake.notify_all();
}

double AVPlayer::currentSeconds() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    double now = std::max(0.0, _clock.now());
    // Once decoding ended, the time stops at the end even if the clock runs on. For example, a
    // clock at 12.3 s with an end time of 12.0 s reports 12.0.
    if (_endReached || (_decodeEnded && now > _endTime))
        now = std::min(now, _endTime);
    return now;
}

// 1.2345 s becomes 740.7 ticks of 1/600 s, rounded to 741.
CMTime AVPlayer::currentTime() const { return CMTimeMake(int64_t(std::llround(currentSeconds() * 600.0)), 600); }

AVPlayerActionAtItemEnd AVPlayer::actionAtItemEnd() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _actionAtEnd;
}

void AVPlayer::setActionAtItemEnd(AVPlayerActionAtItemEnd action)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _actionAtEnd = action;
}

AVPlayerItem AVPlayer::itemSnapshot() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _item;
}

bool AVPlayer::hasSoundOutput() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _sound && _sound->isOpen();
}

double AVPlayer::shownFrameTime() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _shownTime;
}

const uint8_t* AVPlayer::dueFrame(int* width, int* height)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const double now = _clock.now() + kTimeSlack;
    int due = -1;
    for (int i = 0; i < kSlots; ++i)
    {
        const Slot& slot = _slots[i];
        // Picks the newest Ready picture at or before now. With pictures at 1.00, 1.04 and 1.08
        // and the clock at 1.05, the picture at 1.04 is chosen.
        if (slot.state == Slot::State::Ready && slot.time <= now && (due < 0 || slot.time > _slots[due].time))
            due = i;
    }
    if (due < 0)
        return nullptr;
    // Frees the previously shown picture and every due picture up to the chosen one, the chosen
    // slot included, before marking that slot Shown.
    for (Slot& slot : _slots)
        if (slot.state == Slot::State::Shown || (slot.state == Slot::State::Ready && slot.time <= _slots[due].time))
            slot.state = Slot::State::Free;
    _slots[due].state = Slot::State::Shown;
    _shown = due;
    _shownTime = _slots[due].time;
    // Wakes the thread if it waits in acquireSlot for a free slot.
    _wake.notify_all();
    if (width)
        *width = _item.width;
    if (height)
        *height = _item.height;
    // The slot stays Shown, with its pixels untouched, until a later dueFrame finds a newer
    // picture.
    return _slots[due].pixels.data();
}

bool AVPlayer::open(TesseraVideoSource** source, TesseraVideoInfo* info)
{
    TesseraVideoOpenOptions options{};
    const std::string url = _url.absoluteString();
    options.url = url.c_str();
    options.protocolWhitelist = _url.isFileURL() ? kFileProtocols : kNetworkProtocols;
    options.tlsVerify = 1;
    options.caFile = _caFile.c_str();
    options.networkTimeout = kNetworkTimeoutSeconds;
    char error[256] = "";
    // A URL given as text names its scheme; only http and https are taken.
    const std::string scheme = _url.scheme();
    if (!_url.isFileURL() && scheme != "http" && scheme != "https")
    {
        tessera::log("tessera: AVPlayer: refusing %s (only http and https)", url.c_str());
        return false;
    }
    *source = _module->open(&options, info, error, sizeof(error));
    TS_RETURN_IF(!*source, false, "tessera: AVPlayer: %s: %s", url.c_str(), error);
    return true;
}

// Frees pictures that a newer due picture already replaced, when nobody shows them.
void AVPlayer::recycleSupersededLocked()
{
    // With Ready pictures at 2.0, 2.04 and 2.08 and the clock at 2.05, the picture at 2.0 is
    // freed. The one at 2.04 stays for dueFrame.
    const double now = _clock.now() + kTimeSlack;
    double newestDue = -1.0;
    for (const Slot& slot : _slots)
        if (slot.state == Slot::State::Ready && slot.time <= now)
            newestDue = std::max(newestDue, slot.time);
    for (Slot& slot : _slots)
        if (slot.state == Slot::State::Ready && slot.time < newestDue)
            slot.state = Slot::State::Free;
}

AVPlayer::Slot* AVPlayer::acquireSlot(std::unique_lock<std::mutex>& lock, uint64_t generation)
{
    for (;;)
    {
        // Returns null on quit, on a pending seek or when the generation has moved on, so run
        // loops back and handles that first.
        if (_quit || _pendingSeek >= 0.0 || generation != _generation)
            return nullptr;
        recycleSupersededLocked();
        // Any read may return sound instead of a picture, so a slot is handed out only while heard
        // sound also has room.
        const bool soundRoom = !soundHeardLocked() || _sound->room() >= kSoundRoomFrames;
        for (Slot& slot : _slots)
            if (slot.state == Slot::State::Free && soundRoom)
                return &slot;
        // Also wakes every 5 ms, because the clock moving on frees slots through recycling without
        // notifying anyone.
        _wake.wait_for(lock, std::chrono::milliseconds(5));
    }
}

// Time runs while playing once something to show or hear is ready (after the
// source opened or a seek), so that the first pictures are not already late.
void AVPlayer::startClockLocked()
{
    if (_playing && _prerolled)
        _clock.start();
}

void AVPlayer::prerolledLocked()
{
    if (_prerolled)
        return;
    _prerolled = true;
    startClockLocked();
}

// Sound is heard at the normal rate only; at other rates it is dropped.
bool AVPlayer::soundHeardLocked() const { return _sound && _sound->isOpen() && _rate == 1.0f; }

void AVPlayer::checkEndLocked()
{
    // The end is checked only after decoding stopped, once, and while playing.
    if (!_decodeEnded || _endReached || !_playing)
        return;
    if (_clock.now() + kTimeSlack < _endTime)
        return;
    // Queued sound must finish playing before the end is declared.
    if (soundHeardLocked() && !_sound->drained())
        return;
    handleEndLocked();
}

void AVPlayer::handleEndLocked()
{
    _endReached = true;
    _clock.set(_endTime);
    if (_actionAtEnd == AVPlayerActionAtItemEnd::Pause)
    {
        _playing = false;
        _clock.stop();
        if (_sound)
            _sound->setPlaying(false);
    }
}

void AVPlayer::run()
{
    TesseraVideoSource* source = nullptr;
    TesseraVideoInfo info{};
    // open runs without the mutex, because a network open can block for up to the timeout.
    const bool opened = open(&source, &info);
    std::unique_lock<std::mutex> lock(_mutex);
    if (!opened)
    {
        // The thread ends here. The destructor still joins it.
        _item.status = AVPlayerItem::Status::Failed;
        return;
    }
    _source = source;
    // Covers a destructor that ran while open was blocked and found _source still null.
    if (_quit)
        _module->interrupt(_source);
    _item.width = info.width;
    _item.height = info.height;
    _item.duration = info.duration;
    _frameDuration = info.frameDuration;
    for (Slot& slot : _slots)
        slot.pixels.assign(size_t(info.width) * size_t(info.height) * 4, 0);
    if (info.hasAudio)
    {
        // AVPlayerSound is built without the lock, so the controls and dueFrame are not held up
        // while it opens.
        lock.unlock();
        auto sound = std::make_unique<AVPlayerSound>(&_clock, info.sampleRate);
        lock.lock();
        _sound = std::move(sound);
        _item.hasSound = _sound->isOpen();
        // Carries over any play, pause or rate set before sound existed.
        _sound->setPlaying(_playing && _rate == 1.0f);
    }
    // A seek asked for before the source opened is clamped now that the length is known.
    if (_pendingSeek > 0.0 && _item.duration > 0.0)
        _pendingSeek = std::min(_pendingSeek, _item.duration);
    _item.status = AVPlayerItem::Status::ReadyToPlay;

    // skipUntil is the time sought; held is the last picture decoded before it; lastEnd is the
    // latest end of any unit read.
    double skipUntil = 0.0;
    Slot* held = nullptr;
    double heldTime = 0.0;
    double lastEnd = 0.0;
    while (!_quit)
    {
        if (_pendingSeek >= 0.0)
        {
            // Any negative _pendingSeek means no seek is waiting.
            skipUntil = _pendingSeek;
            _pendingSeek = -1.0;
            if (held)
                held->state = Slot::State::Free;
            held = nullptr;
            lastEnd = 0.0;
            lock.unlock();
            _module->seek(_source, skipUntil);
            lock.lock();
            continue;
        }
        if (_decodeEnded)
        {
            checkEndLocked();
            if (_endReached && !_quit)
            {
                // Posted without the lock so observers can call back into the player.
                const void* item = currentItem();
                lock.unlock();
                platform::NotificationCenter::defaultCenter()->postNotification(
                    AVPlayerItemDidPlayToEndTimeNotification, const_cast<void*>(item));
                lock.lock();
                // Nothing more until a seek or play starts the source over.
                while (!_quit && _endReached && _pendingSeek < 0.0)
                    _wake.wait(lock);
                continue;
            }
            // Waits for the clock to reach the end time and for sound to drain.
            _wake.wait_for(lock, std::chrono::milliseconds(5));
            continue;
        }

        const uint64_t generation = _generation;
        // A picture kept while skipping lends its slot to the next read.
        Slot* slot = held ? held : acquireSlot(lock, generation);
        if (!slot)
            continue;
        const bool reusingHeld = slot == held;
        // Filling keeps dueFrame and recycling away from the slot while the library writes it
        // without the lock.
        slot->state = Slot::State::Filling;
        held = nullptr;
        lock.unlock();
        TesseraVideoUnit unit{};
        const int kind = _module->read(_source, &unit, slot->pixels.data(), info.width * 4);
        lock.lock();
        // The data belongs to the old position and is dropped.
        if (generation != _generation)
        {
            slot->state = Slot::State::Free;
            continue;
        }
        if (kind == TESSERA_VIDEO_UNIT_PICTURE)
        {
            const double end = unit.time + unit.duration;
            lastEnd = std::max(lastEnd, end);
            // Pictures before the time sought are decoded but not shown; the last
            // one is kept in case nothing reaches that time.
            if (end <= skipUntil + kTimeSlack)
            {
                // For example, seeking to 5.0 with 0.04 s pictures: the picture at 4.96 ends at
                // 5.00, within the slack, so it is held. The one at 5.00 ends at 5.04 and is
                // shown.
                held = slot;
                heldTime = unit.time;
                continue;
            }
            slot->time = unit.time;
            slot->state = Slot::State::Ready;
            // Clearing skipUntil means later units are never skipped.
            skipUntil = 0.0;
            prerolledLocked();
            continue;
        }
        // Not a picture: the slot is untouched, so a kept picture stays kept.
        if (reusingHeld)
            held = slot;
        else
            slot->state = Slot::State::Free;
        if (kind == TESSERA_VIDEO_UNIT_SOUND)
        {
            lastEnd = std::max(lastEnd, unit.time + unit.duration);
            int skip = 0;
            // A unit at 4.9 s at 48000 Hz with a seek to 5.0 skips about 4800 frames and pushes
            // the rest, stamped 5.0.
            if (unit.time < skipUntil)
                skip = int(std::min(double(unit.frames), (skipUntil - unit.time) * info.sampleRate));
            if (soundHeardLocked() && unit.frames > skip)
            {
                // The offset doubles skip, as each frame carries two interleaved samples.
                _sound->push(unit.samples + size_t(skip) * 2, unit.frames - skip,
                             unit.time + double(skip) / info.sampleRate);
                prerolledLocked();
            }
            continue;
        }
        // The end, or a read that failed (a cut-off file): what was decoded plays out.
        if (held)
        {
            held->time = heldTime;
            held->state = Slot::State::Ready;
            held = nullptr;
            // Pulling the clock back to the kept picture's time makes it due, so it is shown.
            _clock.set(std::min(_clock.now(), heldTime));
        }
        _decodeEnded = true;
        // Falls back to the target time when a seek went past every unit read.
        _endTime = std::max(lastEnd, skipUntil);
        skipUntil = 0.0;
        prerolledLocked();
        // Lets the sound output play out what is queued, so drained() can turn true.
        if (_sound)
            _sound->finish();
    }
    if (held)
        held->state = Slot::State::Free;
    _sound.reset();
    TesseraVideoSource* closing = _source;
    _source = nullptr;
    lock.unlock();
    // Closed without the lock, after _source was cleared, so the destructor cannot interrupt a
    // closed source.
    _module->close(closing);
}

} // namespace tessera
