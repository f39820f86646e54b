#pragma once

#include <AL/al.h>

namespace tessera {

// Result codes of the sound engine's play and source-choice operations; any other value is an
// OpenAL source name.
constexpr ALuint kCDResultNoSource = 0xFEEDFAC; // no source could be had, or OpenAL refused to start it
constexpr ALuint kCDResultMuted = 0xFEEDBAB;    // refused: engine, group or buffer not ready

// Notifications of the older sound engine (posted through the platform notification centre).
extern const char* const kCDN_BadAlContext;
extern const char* const kCDN_AsynchLoadComplete;
extern const char* const kCDN_AudioManagerInitialised;

// Mute and enable, as every object of the older sound engine answers them.
class CDAudioInterruptProtocol
{
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool muteValue) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabledValue) = 0;
};

// Transport of a playable sound; each answers whether it worked.
class CDAudioTransportProtocol
{
public:
    virtual ~CDAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

} // namespace tessera
