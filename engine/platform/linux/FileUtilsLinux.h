#pragma once

#include "platform/FileUtils.h"

namespace tessera {

// The file back end on Linux, standing in for the device's bundle and Documents folder:
// relative names are looked up in the bundle folder given at start (AppPaths), absolute
// ones on the file system; the writable folder defaults to AppPaths' one. Property lists
// are read (XML or binary) and written (XML) with libplist.
class FileUtilsLinux : public FileUtils
{
public:
    // The synchronous overrides below would hide the asynchronous overloads.
    using FileUtils::createDirectory;
    using FileUtils::removeDirectory;
    using FileUtils::writeValueMapToFile;
    using FileUtils::writeValueVectorToFile;

    std::string getWritablePath() const override;
    std::string getBundlePath() const override;
    // A folder found below a relative search path is answered as its full path in the bundle.
    std::string fullPathForDirectory(const std::string& dirPath) const override;

    ValueMap getValueMapFromFile(const std::string& filename) const override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) const override;
    ValueVector getValueVectorFromFile(const std::string& filename) const override;
    bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) const override;
    bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) const override;
    void valueMapCompact(ValueMap& valueMap) const override;
    void valueVectorCompact(ValueVector& valueVector) const override;

    bool createDirectory(const std::string& dirPath) const override;
    bool removeDirectory(const std::string& dirPath) const override;

protected:
    friend class FileUtils;
    FileUtilsLinux();

    bool isFileExistInternal(const std::string& filePath) const override;
    // Relative folders are looked for in the bundle, as relative file names are.
    bool isDirectoryExistInternal(const std::string& dirPath) const override;
    std::string getFullPathForFilenameWithinDirectory(const std::string& directory,
                                                      const std::string& filename) const override;
};

} // namespace tessera
