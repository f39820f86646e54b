#pragma once

#include <string>

namespace tessera_test {

// A fresh folder under /tmp, removed with everything in it when the object dies.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Ends with '/'.
    const std::string& path() const { return _path; }
    std::string file(const std::string& relative) const { return _path + relative; }

    // Writes bytes to path()+relative, creating parent folders.
    void write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;

private:
    std::string _path;
};

} // namespace tessera_test
