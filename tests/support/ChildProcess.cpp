/*
 * Runs this executable again as a child limited to the tests of one GoogleTest filter, with the
 * given "NAME=value" entries placed after the parent's own environment, and gathers the child's
 * standard output and error through one pipe. The parent polls the pipe in waits of at most 100 ms
 * until the deadline. After each read it appends the bytes and asks killWhen about the whole
 * output so far. It sends SIGKILL when killWhen answers true or when time runs out, then reaps the
 * child and records how it ended. If readlink, pipe2 or fork fails, the result keeps all its
 * defaults.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessera_test {

ChildRun runChildTest(const std::string& filter, const std::vector<std::string>& environment, int timeoutMs,
                      const std::function<bool(const std::string& output)>& killWhen)
{
    ChildRun run;
    char exe[4096];
    // readlink does not write a terminating NUL, so one byte is kept free for it.
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length <= 0)
        return run;
    exe[length] = '\0';

    // Everything the child needs is built before fork: between fork and exec a child of a
    // threaded process may only make async-signal-safe calls.
    const std::string filterArg = "--gtest_filter=" + filter;
    std::vector<char*> argv = {exe, const_cast<char*>(filterArg.c_str()), nullptr};
    // The strings are copied so that envp can hold non-const pointers into them, and the copies
    // must live until execve.
    std::vector<std::string> envStrings(environment);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (std::string& e : envStrings)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    int pipeFds[2];
    // O_CLOEXEC closes both pipe ends in the child at exec, except the copies dup2 makes on
    // descriptors 1 and 2, which dup2 leaves open across exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    const pid_t pid = ::fork();
    if (pid < 0)
    {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return run;
    }
    // In the child, both output streams go into the pipe; exit code 127 means execve itself
    // failed.
    if (pid == 0)
    {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::execve(exe, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);

    // The parent has closed its write end, so once the child and its inherited descriptors are
    // gone, read returns 0 and the loop ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool killed = false;
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            // The killed flag keeps a child already killed through killWhen from getting a second
            // signal.
            if (!killed)
                ::kill(pid, SIGKILL);
            killed = true;
            run.timedOut = true;
            break;
        }
        pollfd fd = {pipeFds[0], POLLIN, 0};
        // Waits 100 ms at most, or the time left if that is shorter. For example, with 40 ms left
        // it waits 40.
        const int ready = ::poll(&fd, 1, static_cast<int>(left < 100 ? left : 100));
        if (ready < 0 && errno != EINTR)
            break;
        // A timeout or an EINTR only loops back, so the deadline is checked again.
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof(buffer));
        if (got <= 0)
            break;
        run.output.append(buffer, static_cast<size_t>(got));
        // killWhen is asked only until the first kill. Reading goes on after the kill, until end
        // of file or the deadline.
        if (!killed && killWhen && killWhen(run.output))
        {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    ::close(pipeFds[0]);

    int status = 0;
    // Retrying on EINTR makes sure the child is reaped before its status is read.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {}
    if (WIFEXITED(status))
    {
        run.exited = true;
        run.exitCode = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
    {
        run.signaled = true;
        run.signal = WTERMSIG(status);
    }
    return run;
}

} // namespace tessera_test
