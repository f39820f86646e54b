#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/TempDir.h"

namespace files_test {

// A fresh FileUtils singleton over a bundle folder and a writable folder of its own.
class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tessera::FileUtils::destroyInstance();
        tessera::FileUtils::setResourceKey(nullptr, 0);
        tessera::platform::setBundlePath(bundle.path());
        tessera::platform::setWritablePath(writable.path());
        fu = tessera::FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
        fu->setPopupNotify(true);
    }

    void TearDown() override
    {
        tessera::FileUtils::destroyInstance();
        tessera::FileUtils::setResourceKey(nullptr, 0);
    }

    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    tessera::FileUtils* fu = nullptr;
};

// Log lines written while `fn` runs.
template <typename Fn> std::string captureLog(Fn&& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

// A back end that records every directory probe of the lookup.
class RecordingFileUtils : public tessera::FileUtilsLinux
{
public:
    RecordingFileUtils() { init(); }

    mutable std::vector<std::string> probes; // directory + file as asked

protected:
    std::string getFullPathForFilenameWithinDirectory(const std::string& directory,
                                                      const std::string& filename) const override
    {
        probes.push_back(directory + filename);
        return FileUtilsLinux::getFullPathForFilenameWithinDirectory(directory, filename);
    }
};

} // namespace files_test
