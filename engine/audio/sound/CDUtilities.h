#pragma once

#include <string>

namespace tessera {

class CDUtilities
{
public:
    // An absolute path as it is; a relative one ("dir/name") becomes the application bundle's file
    // of that name in that folder when the bundle has it, else stays as given.
    static std::string fullPathFromRelativePath(const std::string& relPath);

private:
    CDUtilities() = delete;
};

} // namespace tessera
