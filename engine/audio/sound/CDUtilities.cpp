/*
 * Turns a relative resource path into the path of the matching regular file inside the application
 * bundle, and otherwise hands the input back unchanged.
 */
#include "audio/sound/CDUtilities.h"

#include <sys/stat.h>

#include <vector>

#include "platform/AppPaths.h"

namespace tessera {

std::string CDUtilities::fullPathFromRelativePath(const std::string& relPath)
{
    if (!relPath.empty() && relPath[0] == '/')
        return relPath;

    std::vector<std::string> components;
    size_t start = 0;
    // Empty pieces are skipped, so "a//b/" splits into "a" and "b"; the loop ends after the piece
    // with no slash behind it.
    while (start <= relPath.size())
    {
        const size_t slash = relPath.find('/', start);
        const size_t end = slash == std::string::npos ? relPath.size() : slash;
        if (end > start)
            components.push_back(relPath.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (components.empty())
        return relPath;

    // The bundle's own resources only: a path that climbs out of the bundle is not one.
    for (const std::string& component : components)
    {
        if (component == "..")
            return relPath;
    }
    const std::string name = components.back();
    components.pop_back();
    std::string folder;
    for (const std::string& component : components)
        folder += component + "/";
    // For example, "sfx/boom.wav" becomes the bundle path followed by "sfx/boom.wav"; a directory
    // or missing file there leaves the input as given.
    const std::string candidate = platform::getBundlePath() + folder + name;
    struct stat info = {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return candidate;
    return relPath;
}

} // namespace tessera
