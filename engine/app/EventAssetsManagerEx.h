/*
 * Declares the event sent for each step of a hot update: an EventCode, the manager that sent it,
 * overall and per-file percentages, an optional asset id and message, and two curl codes. The
 * total byte and file counts are not constructor arguments; setExtraInfo fills them afterwards,
 * and until then both read 0.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/EventCustom.h"

namespace tessera {
namespace extension {

// Only a pointer to the manager is kept, so a declaration is enough here.
class AssetsManagerEx;

// One step of a hot update, sent under the manager's event name.
class EventAssetsManagerEx : public EventCustom
{
public:
    // Scripts compare against the numbers.
    enum class EventCode
    {
        NOT_INITIALIZED = 0,
        VERSION_DOWNLOAD_FAILED = 1,
        NEW_VERSION = 2,
        ALREADY_UP_TO_DATE = 3,
        CHECK_MESSAGE = 4,
        PROGRESS = 5,
        FILE_UPDATED = 6,
        FILE_ERROR = 7,
        FINISHED = 8,
        UPDATE_FAILED = 9,
        UNZIP_ERROR = 10, // never sent: updates are never archives
    };

    // Every argument after the code defaults to zero or an empty string, so a plain step event
    // gives only the name, manager and code.
    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, const EventCode& code,
                         float percent = 0, float percentByFile = 0, const std::string& assetId = "",
                         const std::string& message = "", int curleCode = 0, int curlmCode = 0);

    EventCode getEventCode() const { return _eventCode; }
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    const std::string& getMessage() const { return _message; }
    const std::string& getAssetId() const { return _assetId; }
    int getCURLECode() const { return _curleCode; }
    int getCURLMCode() const { return _curlmCode; }
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }
    int32_t getTotalBytes() const { return _totalBytes; }
    int32_t getTotalFiles() const { return _totalFiles; }

    // Set after construction; a listener reads both as 0 unless the sender calls this.
    void setExtraInfo(int32_t totalBytes, int32_t totalFiles)
    {
        _totalBytes = totalBytes;
        _totalFiles = totalFiles;
    }

private:
    EventCode _eventCode;
    AssetsManagerEx* _manager;
    std::string _message;
    std::string _assetId;
    int _curleCode;
    int _curlmCode;
    float _percent;
    float _percentByFile;
    int32_t _totalBytes = 0;
    int32_t _totalFiles = 0;
};

} // namespace extension
} // namespace tessera
