// Child processes for the tests and benchmarks: fork and exec with a prepared environment, waits
// and reads with a deadline, and the orphans of helpers that start programs of their own.
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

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

// The argument and environment arrays execvpe() takes, made before fork() so that the child only
// calls what is safe between fork() and exec().
struct ExecArguments {
    ExecArguments(const std::vector<std::string> &argv, const std::vector<std::string> &environment)
        : env(mergedEnvironment(environment))
    {
        for (const std::string &arg : argv)
            argp.push_back(const_cast<char *>(arg.c_str()));
        argp.push_back(nullptr);
        for (std::string &entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }

    std::vector<std::string> env;
    std::vector<char *> argp;
    std::vector<char *> envp;
};

} // namespace

Spawned spawnProcess(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                     bool captureOutput, int extraFd)
{
    ExecArguments exec(argv, environment);

    int pipeFds[2] = {-1, -1};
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
            if (extraFd == 3)
                fcntl(3, F_SETFD, 0);
            else
                dup2(extraFd, 3);
        }
        execvpe(exec.argp[0], exec.argp.data(), exec.envp.data());
        _exit(127);
    }
    Spawned spawned;
    spawned.pid = pid;
    if (captureOutput) {
        close(pipeFds[1]);
        spawned.output = pipeFds[0];
    }
    return spawned;
}

Announced spawnAnnouncing(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                          std::chrono::milliseconds timeout)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return {};
    Announced announced;
    announced.process = spawnProcess(argv, environment, false, ready[1]);
    close(ready[1]);
    if (announced.process.pid > 0)
        announced.line = readLine(ready[0], timeout);
    close(ready[0]);
    return announced;
}

std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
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
    if (pid <= 0)
        return;
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // Already reaped (ECHILD): the id may belong to another process by now.
    if (done == pid || (done < 0 && errno == ECHILD))
        return;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

namespace {

// Waits until fd has something to read or the deadline passes.
bool readable(int fd, std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    pollfd waiting = {fd, POLLIN, 0};
    return poll(&waiting, 1, static_cast<int>(left.count())) > 0;
}

} // namespace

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
    result.status = waitForExit(child.pid, std::max(left, std::chrono::milliseconds(100)));
    if (!result.status)
        killProcess(child.pid);
    return result;
}

SeparateRunResult runProcessWithInput(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                                      const std::string &input, std::chrono::milliseconds timeout)
{
    ExecArguments exec(argv, environment);

    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            if (fd != -1)
                close(fd);
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execvpe(exec.argp[0], exec.argp.data(), exec.envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    SeparateRunResult result;
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return result;
    }

    // Feeding stdin and draining both outputs in one loop: a child that writes much before it
    // reads all its input must not stall on a full pipe while we still write.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    int writeFd = in[1];
    if (input.empty()) {
        close(writeFd);
        writeFd = -1;
    }
    int readFds[2] = {out[0], err[0]};
    std::string *targets[2] = {&result.out, &result.err};
    // A child that ignores its stdin and has gone leaves a broken pipe; the write fails with
    // EPIPE instead of ending the test program.
    std::signal(SIGPIPE, SIG_IGN);
    while (writeFd != -1 || readFds[0] != -1 || readFds[1] != -1) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd waiting[3] = {{writeFd, POLLOUT, 0}, {readFds[0], POLLIN, 0}, {readFds[1], POLLIN, 0}};
        if (poll(waiting, 3, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (writeFd != -1 && (waiting[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t put = write(writeFd, input.data() + written, input.size() - written);
            if (put > 0)
                written += static_cast<std::size_t>(put);
            if (put < 0 && errno != EAGAIN && errno != EINTR)
                written = input.size();
            if (written == input.size()) {
                close(writeFd);
                writeFd = -1;
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (readFds[i] == -1 || !(waiting[i + 1].revents & (POLLIN | POLLERR | POLLHUP)))
                continue;
            char buffer[65536];
            const ssize_t got = read(readFds[i], buffer, sizeof buffer);
            if (got > 0) {
                targets[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(readFds[i]);
                readFds[i] = -1;
            }
        }
    }
    for (int fd : {writeFd, readFds[0], readFds[1]})
        if (fd != -1)
            close(fd);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    result.status = waitForExit(pid, std::max(left, std::chrono::milliseconds(100)));
    if (!result.status)
        killProcess(pid);
    return result;
}

void adoptOrphans()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

namespace {

// The process ids whose parent is this process, read from /proc.
std::vector<pid_t> childProcesses()
{
    std::vector<pid_t> children;
    DIR *proc = opendir("/proc");
    if (!proc)
        return children;
    const pid_t self = getpid();
    while (const dirent *entry = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string path = "/proc/" + std::string(entry->d_name) + "/stat";
        FILE *stat = std::fopen(path.c_str(), "r");
        if (!stat)
            continue;
        char line[1024];
        const bool got = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        // "pid (command) state ppid ...": the command may hold blanks and parentheses, so the
        // fields are counted from the last closing parenthesis.
        const char *close = got ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        int parent = 0;
        if (close && std::sscanf(close + 1, " %c %d", &state, &parent) == 2 && parent == self && state != 'Z')
            children.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return children;
}

} // namespace

void endOrphans(std::chrono::milliseconds grace)
{
    for (const pid_t pid : childProcesses())
        kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!childProcesses().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const pid_t pid : childProcesses())
        kill(pid, SIGKILL);
    // Reaps every child that has ended, ours and adopted alike.
    int status = 0;
    while (waitpid(-1, &status, WNOHANG) > 0 || !childProcesses().empty()) {
        if (std::chrono::steady_clock::now() > deadline + std::chrono::seconds(5))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
}
