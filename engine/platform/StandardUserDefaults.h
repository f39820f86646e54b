#pragma once

#include <mutex>
#include <string>

namespace tessera {
namespace platform {

// The device's standard user defaults: typed entries (bool, integer, real, string, data) kept in
// memory and stored as one XML property list, "UserDefault.plist" in the writable folder.
// synchronize() writes it atomically (temporary file, then rename); the process writes it once
// more when it exits. The file is read on first use. The Linux stand-in is
// platform/linux/StandardUserDefaults.cpp.
class StandardUserDefaults
{
public:
    static StandardUserDefaults* standard();
    // Writes pending changes and forgets the entries; the next standard() reads the file again, as
    // a new process would.
    static void reset();

    // Numbers (and numeric strings) converted as the device's number objects do; false when the
    // key is absent or holds something else.
    bool boolForKey(const std::string& key, bool* out) const;
    bool intForKey(const std::string& key, int* out) const;
    bool floatForKey(const std::string& key, float* out) const;
    bool doubleForKey(const std::string& key, double* out) const;
    // Strings as they are, numbers as their decimal text.
    bool stringForKey(const std::string& key, std::string* out) const;
    bool dataForKey(const std::string& key, std::string* out) const;

    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void setData(const std::string& key, const void* bytes, size_t length);
    void removeObjectForKey(const std::string& key);

    // Writes the entries when they changed since the last write; true when the file is current.
    bool synchronize();

    const std::string& filePath() const { return _path; }

    ~StandardUserDefaults();
    StandardUserDefaults(const StandardUserDefaults&) = delete;
    StandardUserDefaults& operator=(const StandardUserDefaults&) = delete;

private:
    explicit StandardUserDefaults(std::string path);
    void set(const std::string& key, void* node);
    bool synchronizeLocked();

    mutable std::mutex _mutex;
    std::string _path;
    void* _dict = nullptr; // plist_t dictionary
    bool _dirty = false;
};

} // namespace platform
} // namespace tessera
