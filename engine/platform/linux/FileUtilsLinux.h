#pragma once

#include "platform/FileUtils.h"

namespace tessera {

// The file back end on Linux, standing in for the device's bundle and Documents folder:
// relative names are looked up in the bundle folder given at start (AppPaths), absolute
// ones on the file system; the writable folder defaults to AppPaths' one.
class FileUtilsLinux : public FileUtils
{
public:
    std::string getWritablePath() const override;
    std::string getBundlePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) const override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) const override;

protected:
    friend class FileUtils;
    FileUtilsLinux();

    bool isFileExistInternal(const std::string& filePath) const override;
    std::string getFullPathForFilenameWithinDirectory(const std::string& directory,
                                                      const std::string& filename) const override;
};

} // namespace tessera
