#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"

namespace tessera {

class CDSoundEngine;

// Sound ids of the sound engine by file path; released ids are handed out again first.
class CDBufferManager : public Ref
{
public:
    static CDBufferManager* create(CDSoundEngine* theSoundEngine);

    // The file's sound id; with `create`, the file is loaded into a new id first. -1 when it is not
    // loaded and not to be, or cannot be.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

protected:
    CDBufferManager() = default;
    bool initWithEngine(CDSoundEngine* theSoundEngine);

private:
    std::unordered_map<std::string, int> loadedBuffers;
    std::vector<int> freedBuffers;
    CDSoundEngine* soundEngine = nullptr;
    int nextBufferId = 0;
};

} // namespace tessera
