#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tessera_test {

// How a child test program ended.
struct ChildRun
{
    bool exited = false; // ended by itself, with exitCode
    int exitCode = -1;
    bool signaled = false; // ended by a signal (signal)
    int signal = 0;
    bool timedOut = false; // still running at the time limit, then killed
    std::string output;    // standard output and error together
};

// Runs this test program again with only the tests matching `filter` (a GoogleTest filter) and
// `environment` ("NAME=value") added to its own. After each piece of output, `killWhen` is asked
// with the output so far; when it answers true the child gets SIGKILL. A child still running
// after timeoutMs is killed too.
ChildRun runChildTest(const std::string& filter, const std::vector<std::string>& environment, int timeoutMs,
                      const std::function<bool(const std::string& output)>& killWhen = nullptr);

} // namespace tessera_test
