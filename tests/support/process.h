// Child processes for the tests and benchmarks: starting them with a prepared environment,
// waiting for them, reading what they print, always with a deadline so that no test waits
// without end, and ending every one of them by its process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct Spawned {
    pid_t pid = -1;
    int output = -1; // read end of the child's stdout and stderr together, or -1
};

// Starts argv[0] (searched in PATH) with the current environment plus `environment` ("NAME=value";
// "NAME=" with nothing after it removes NAME). With captureOutput, the child's stdout and stderr go
// to one pipe returned in Spawned::output. extraFd, when not -1, is passed to the child as fd 3.
Spawned spawnProcess(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                     bool captureOutput, int extraFd = -1);

// Starts a server that writes one line on fd 3 once it is ready (Xvfb's -displayfd, dbus-daemon's
// --print-address=3), and reads that line, waiting no longer than `timeout`: an empty line means
// it did not say it was ready. The caller ends the server.
struct Announced {
    Spawned process;
    std::string line;
};
Announced spawnAnnouncing(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                          std::chrono::milliseconds timeout);

// Waits up to `timeout` for the child to end; returns its wait status, or nullopt if it still runs.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout);

// Kills the child (SIGKILL) if it still runs and reaps it.
void killProcess(pid_t pid);

// Reads everything from fd until end of file or the deadline, then closes fd.
std::string readAll(int fd, std::chrono::milliseconds timeout);

// Reads one line (without its line feed) from fd, waiting no longer than `timeout`; fd stays open.
std::string readLine(int fd, std::chrono::milliseconds timeout);

// Runs a command to its end within `timeout`; returns its wait status (nullopt on timeout) and
// its output.
struct RunResult {
    std::optional<int> status;
    std::string output;
};
RunResult runProcess(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                     std::chrono::milliseconds timeout);

// Runs a command to its end within `timeout` with `input` on its stdin; returns its wait status
// (nullopt on timeout, after which it is killed) and its stdout and stderr apart.
struct SeparateRunResult {
    std::optional<int> status;
    std::string out;
    std::string err;
};
SeparateRunResult runProcessWithInput(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                                      const std::string &input, std::chrono::milliseconds timeout);

// Makes this process the one that inherits the orphans of its descendants, so that a helper
// which starts programs of its own (a bus launcher starting its bus) leaves nothing behind
// unseen: endOrphans() then finds them.
void adoptOrphans();

// Ends every child this process still has, its own and the adopted orphans: SIGTERM, then
// SIGKILL for those still there after `grace`; reaps them all.
void endOrphans(std::chrono::milliseconds grace);
