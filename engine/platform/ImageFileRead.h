#pragma once

#include <string>

#include "core/Data.h"

namespace tessera
{

// Whole-file read for image loading. Stands in for FileUtils' unpacking reads until the file layer
// is in place; it then forwards to FileUtils::getDataFromFile. Null Data for a missing or empty file.
Data readImageFile(const std::string& fullPath);

// Lower-cased extension with its dot ("" without one), as FileUtils::getFileExtension gives it.
std::string imageFileExtension(const std::string& path);

} // namespace tessera
