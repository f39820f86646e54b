#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace httplib {
class Server;
}

namespace tessera {
class CCEAGLView;
}

namespace shell_test {

// One POST the report server received.
struct Post
{
    std::string path;
    std::map<std::string, std::string> fields; // form fields that are not files
    std::map<std::string, std::string> files;  // file parts: field name -> bytes
    std::map<std::string, std::string> fileNames;
};

// A report server on 127.0.0.1 and a free port: records every multipart POST and answers with a
// body and status of the test's choosing, after an optional delay.
class ReportServer
{
public:
    ReportServer();
    ~ReportServer();
    ReportServer(const ReportServer&) = delete;
    ReportServer& operator=(const ReportServer&) = delete;

    bool start();
    void stop();
    // "http://127.0.0.1:PORT" + path.
    std::string url(const std::string& path = "") const;

    void answer(const std::string& body, int status = 200);
    void setDelay(std::chrono::milliseconds delay) { _delay = delay; }

    std::vector<Post> posts() const;
    // Waits until at least n posts arrived.
    bool waitForPosts(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(15)) const;

private:
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = -1;
    mutable std::mutex _mutex;
    std::vector<Post> _posts;
    std::string _body = "0123456789abcdef";
    int _status = 200;
    std::chrono::milliseconds _delay{0};
};

// A property list of string, integer and boolean entries, in the XML form the bundle carries.
std::string plist(const std::vector<std::pair<std::string, std::string>>& entries);
// An integer entry for plist(): the value written as <integer>.
std::string integerEntry(int value);

// How a program run by runProgram ended.
struct ProgramRun
{
    bool exited = false;
    int exitCode = -1;
    bool timedOut = false;
    std::string output; // standard output and error together
};

// Runs a program with arguments and extra environment ("NAME=value", before the inherited ones)
// and waits at most timeoutMs for it (then kills it).
ProgramRun runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int timeoutMs);

// Copies a folder tree (files and folders) into another, which is created.
void copyTree(const std::string& from, const std::string& to);

// The Director's headless view (made once per process), with its platform view.
tessera::CCEAGLView* headlessEaglView();

// Runs fn with standard output captured; returns what it printed.
std::string captureLog(const std::function<void()>& fn);

// Whole file, or "" when missing.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
std::vector<std::string> listFolder(const std::string& path);

// Fresh bundle, writable (Documents) and caches folders per test, with fresh saved settings and
// file utilities.
class ShellFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Forgets the saved settings and file utilities, as a new process would.
    void relaunch();

    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    tessera_test::TempDir caches;
};

} // namespace shell_test
