/*
 * Test helpers for the downloader: Journal records every callback a Downloader reports, pumpUntil
 * drives the main-thread scheduler so those callbacks run, and DownloadTest gives each test its
 * own local server and temporary directory. A test can attach a Journal, start tasks on the
 * server's URLs, pump until ended holds the expected identifiers, then check data, files, errors
 * or progress.
 */
#pragma once

#include <gtest/gtest.h>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "network/Downloader.h"
#include "network/DownloadTestServer.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace download_test {

using tessera::network::Downloader;
using tessera::network::DownloaderHints;
using tessera::network::DownloadTask;

// Everything a downloader reported, by task identifier, in order.
struct Journal
{
    struct Error
    {
        std::string id;
        int code = 0;
        int internal = 0;
        std::string text;
    };
    struct Progress
    {
        std::string id;
        int64_t bytes = 0;
        int64_t total = 0;
        int64_t expected = 0;
    };

    // One entry per finished task, success or error, in the order the callbacks ran; progress is
    // kept apart because a task may report it many times.
    std::vector<std::string> ended;
    // Keyed by identifier, so a second data success with the same identifier replaces the first
    // bytes while ended lists both.
    std::map<std::string, std::string> data;
    std::vector<std::string> files;
    std::vector<Error> errors;
    std::vector<Progress> progress;

    // The callbacks capture this, so the Journal must outlive any callback the downloader can
    // still run; attaching replaces whatever those four members held before.
    void attach(Downloader& downloader)
    {
        downloader.onDataTaskSuccess = [this](const DownloadTask& task, std::vector<unsigned char>& bytes) {
            ended.push_back(task.identifier);
            data[task.identifier] = std::string(bytes.begin(), bytes.end());
        };
        downloader.onFileTaskSuccess = [this](const DownloadTask& task) {
            ended.push_back(task.identifier);
            files.push_back(task.identifier);
        };
        downloader.onTaskError = [this](const DownloadTask& task, int code, int internal, const std::string& text) {
            ended.push_back(task.identifier);
            errors.push_back({task.identifier, code, internal, text});
        };
        downloader.onTaskProgress = [this](const DownloadTask& task, int64_t bytes, int64_t total, int64_t expected) {
            progress.push_back({task.identifier, bytes, total, expected});
        };
    }

    // Returns the first error for the identifier, or nullptr; the pointer becomes invalid once
    // errors grows.
    const Error* errorOf(const std::string& id) const
    {
        for (const Error& error : errors)
            if (error.id == id)
                return &error;
        return nullptr;
    }

    std::vector<Progress> progressOf(const std::string& id) const
    {
        std::vector<Progress> result;
        for (const Progress& step : progress)
            if (step.id == id)
                result.push_back(step);
        return result;
    }
};

// Runs main-thread frames (the scheduler's queued functions) until `done` or the time is up.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15))
{
    tessera::Scheduler* scheduler = tessera::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // done is checked before every frame, so a condition already true returns at once without a
    // frame; each frame advances the scheduler by a sixtieth of a second and then sleeps 1 ms.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        scheduler->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Frames for a while, to show that nothing more arrives.
inline void pumpFor(std::chrono::milliseconds time)
{
    // The condition never holds, so this always runs for the full time and the false result is
    // dropped.
    pumpUntil([] { return false; }, time);
}

inline bool fileExists(const std::string& path)
{
    struct stat info;
    // True for anything stat can reach, a directory included.
    return ::stat(path.c_str(), &info) == 0;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class DownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // server is built with default arguments before SetUp runs, so it speaks plain HTTP;
        // ASSERT_TRUE ends the test here if binding failed.
        ASSERT_TRUE(server.running()) << "the local server did not start";
        // Made here, on the main thread, before any worker looks for its scheduler.
        tessera::Director::getInstance();
    }

    DownloadTestServer server;
    tessera_test::TempDir dir;
};

} // namespace download_test
