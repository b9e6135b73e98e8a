// Child processes for the guide's tests: fork and exec with a prepared environment, waits with a
// deadline.
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs child programs with a changed copy of this process's environment and collects their output
// and wait status within a time limit. A full run spawns the child, drains its output pipe, then
// waits for it and kills it if it is still there. Reading comes before waiting because a child
// that fills the pipe blocks and cannot exit. The status is the raw value from waitpid, which
// callers take apart with WIFEXITED and WEXITSTATUS.
extern char **environ;

namespace {

// A change has the form NAME=value. The name is compared together with its '=', so PATH=x replaces
// PATH=/bin but leaves PATHEXT=y alone. A bare NAME= removes the variable.
std::vector<std::string> mergedEnvironment(const std::vector<std::string> &changes)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry)
        result.emplace_back(*entry);
    for (const std::string &change : changes) {
        const std::string name = change.substr(0, change.find('=') + 1);
        std::erase_if(result, [&](const std::string &kept) { return kept.rfind(name, 0) == 0; });
        if (change.size() > name.size())
            result.push_back(change);
    }
    return result;
}

} // namespace

Spawned spawnProcess(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                     bool captureOutput, int extraFd)
{
    // The pointer arrays refer into env and argv, which therefore must stay unchanged until the
    // exec.
    std::vector<std::string> env = mergedEnvironment(environment);
    std::vector<char *> argp;
    for (const std::string &arg : argv)
        argp.push_back(const_cast<char *>(arg.c_str()));
    argp.push_back(nullptr);
    std::vector<char *> envp;
    for (std::string &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // Close-on-exec drops the child's original pipe ends at exec; the dup2 copies on 1 and 2 do
    // not inherit the flag and stay open.
    if (captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};

    const pid_t pid = fork();
    if (pid == 0) {
        // A test killed at its timeout takes its X server and program with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (captureOutput) {
            dup2(pipeFds[1], 1);
            dup2(pipeFds[1], 2);
        }
        if (extraFd != -1) {
            // dup2 onto the same number does nothing and would leave close-on-exec set, so that
            // case clears the flag itself.
            if (extraFd == 3)
                fcntl(3, F_SETFD, 0);
            else
                dup2(extraFd, 3);
        }
        execvpe(argp[0], argp.data(), envp.data());
        // Reached only if exec failed. _exit skips the exit handlers and stdio buffers copied from
        // the parent; 127 is the shell's code for a command not found.
        _exit(127);
    }
    Spawned spawned;
    spawned.pid = pid;
    if (captureOutput) {
        // While the parent held a write end, the reader would never see end of file.
        close(pipeFds[1]);
        spawned.output = pipeFds[0];
    }
    return spawned;
}

std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // Polls every 5 ms. The child is checked before the deadline, so even a zero timeout gets
        // one look.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void killProcess(pid_t pid)
{
    // To kill(), 0 or a negative pid means a process group or every process.
    if (pid <= 0)
        return;
    int status = 0;
    // A child that has already ended is reaped here; otherwise the blocking wait below reaps it
    // after the kill, so no zombie stays behind.
    if (waitpid(pid, &status, WNOHANG) == pid)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

namespace {

// Waits until fd has something to read or the deadline passes.
bool readable(int fd, std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Also keeps a negative timeout from poll, which would take it as no limit.
    if (left.count() <= 0)
        return false;
    pollfd waiting = {fd, POLLIN, 0};
    return poll(&waiting, 1, static_cast<int>(left.count())) > 0;
}

} // namespace

// Takes over fd and closes it. A hang-up also wakes poll; read then returns 0, which ends the
// loop. At the deadline the text so far is returned.
std::string readAll(int fd, std::chrono::milliseconds timeout)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    ssize_t got = 0;
    while (readable(fd, deadline) && (got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

// Reads single bytes so that nothing after the newline is consumed, and leaves fd open for further
// calls. At end of file or the deadline the partial line is returned.
std::string readLine(int fd, std::chrono::milliseconds timeout)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char c = 0;
    while (readable(fd, deadline) && read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

RunResult runProcess(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                     std::chrono::milliseconds timeout)
{
    const auto start = std::chrono::steady_clock::now();
    const Spawned child = spawnProcess(argv, environment, true);
    if (child.pid < 0)
        return {};
    RunResult result;
    result.output = readAll(child.output, timeout);
    const auto left = timeout - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // A child whose output used up the whole timeout still gets 100 ms to exit before it is
    // killed.
    result.status = waitForExit(child.pid, std::max(left, std::chrono::milliseconds(100)));
    if (!result.status)
        killProcess(child.pid);
    return result;
}
