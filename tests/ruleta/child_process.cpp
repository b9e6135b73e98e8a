// Child-process plumbing shared by the whole-game tests.
#include "child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void drain(int fd, std::string* into, bool* open)
{
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        into->append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        *open = false;
    }
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const std::string& input,
                      const std::vector<std::string>& environment, int seconds)
{
    ChildResult result;
    // A game that stops reading early must not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    int to_child[2];
    int from_child[2];
    int err_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0 || pipe(err_child) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        dup2(err_child[1], STDERR_FILENO);
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], err_child[0], err_child[1]}) {
            close(fd);
        }
        for (const std::string& entry : environment) {
            putenv(const_cast<char*>(entry.c_str()));
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    close(err_child[1]);
    fcntl(to_child[1], F_SETFL, O_NONBLOCK);

    size_t written = 0;
    bool in_open = true;
    bool out_open = true;
    bool err_open = true;
    if (input.empty()) {
        close(to_child[1]);
        in_open = false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (out_open || err_open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3] = {{from_child[0], POLLIN, 0}, {err_child[0], POLLIN, 0},
                         {in_open ? to_child[1] : -1, POLLOUT, 0}};
        if (!out_open) {
            fds[0].fd = -1;
        }
        if (!err_open) {
            fds[1].fd = -1;
        }
        if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents != 0) {
            drain(from_child[0], &result.out, &out_open);
        }
        if (fds[1].revents != 0) {
            drain(err_child[0], &result.err, &err_open);
        }
        if (in_open && fds[2].revents != 0) {
            const ssize_t put = write(to_child[1], input.data() + written, input.size() - written);
            if (put > 0) {
                written += static_cast<size_t>(put);
            }
            if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                close(to_child[1]);
                in_open = false;
            }
        }
    }
    if (in_open) {
        close(to_child[1]);
    }
    close(from_child[0]);
    close(err_child[0]);
    waitpid(pid, &result.status, 0);
    return result;
}

ChildResult run_game_at(const std::string& frozen, const std::string& input, int seconds)
{
    // The sanitizer runtime insists on being first in the link order; libfaketime is preloaded
    // ahead of it, which is harmless here.
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* old = std::getenv("ASAN_OPTIONS")) {
        asan += std::string(":") + old;
    }
    // An absolute time in FAKETIME freezes the clock there.
    return run_child({RULETA_EXE}, input,
                     {"TZ=UTC", asan, "LD_PRELOAD=" FAKETIME_LIBRARY, "FAKETIME=" + frozen}, seconds);
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
