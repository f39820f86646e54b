#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"

namespace tessera {

class CDSoundEngine;

// One file to load into one sound id.
class CDBufferLoadRequest : public Ref
{
public:
    static CDBufferLoadRequest* create(int soundId, const std::string& filePath);
    int soundId() const { return _soundId; }
    const std::string& filePath() const { return _filePath; }

protected:
    CDBufferLoadRequest() = default;
    bool init(int soundId, const std::string& filePath);

private:
    std::string _filePath;
    int _soundId = -1;
};

// The asynchronous load of a list of requests into the engine, run on a loader thread: the
// requests are copied when it is made, and the engine waits for the thread before it goes.
class CDAsynchBufferLoader
{
public:
    CDAsynchBufferLoader(const std::vector<CDBufferLoadRequest*>& loadRequests, CDSoundEngine* theSoundEngine);
    // Loads every request in order, raising the engine's progress by 1/n each; then progress 1.0
    // and "kCDN_AsynchLoadComplete", posted from this thread.
    void main();

private:
    struct Request
    {
        int soundId;
        std::string filePath;
    };
    std::vector<Request> _loadRequests;
    CDSoundEngine* _soundEngine;
};

} // namespace tessera
