// The game on a real pseudo-terminal: the clear sequence at the top of each pass, the silent key
// wait at the end, and the terminal's settings afterwards, also when a signal ends or suspends the wait.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string CLEAR = "\033[H\033[2J";
const std::string FAREWELL = "\r\n\r\nGracias por su visita.";

size_t count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

[[noreturn]] void exec_game()
{
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    execl(RULETA_EXE, RULETA_EXE, static_cast<char*>(nullptr));
    _exit(127);
}

// A shell's part of job control, no more: the game runs in a process group of its own in the
// foreground of the terminal, and every stop, resume and end of it is written to `report`, the game's
// pid first. The game's group has a parent in the same session, so the kernel lets it stop; the
// session leader that forkpty makes has none, and a stop signal sent to it is dropped.
[[noreturn]] void run_shell(int report)
{
    const pid_t game = fork();
    if (game == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        exec_game();
    }
    setpgid(game, game);
    if (write(report, &game, sizeof game) != sizeof game) {
        _exit(1);
    }
    int status = 0;
    while (waitpid(game, &status, WUNTRACED | WCONTINUED) == game) {
        if (write(report, &status, sizeof status) != sizeof status) {
            _exit(1);
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            _exit(0);
        }
    }
    _exit(1);
}

// One run of the game on a fresh pseudo-terminal. The terminal's side of the game is opened a second
// time so that its settings can be read while the game runs.
class TerminalTest : public testing::Test {
protected:
    void SetUp() override
    {
        start(false);
    }

    // Starts the game on the terminal directly, or under the job-control shell above.
    void start(bool under_shell)
    {
        int pipe_ends[2] = {-1, -1};
        if (under_shell) {
            ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0) << std::strerror(errno);
        }
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0) << std::strerror(errno);
        if (pid == 0) {
            if (under_shell) {
                run_shell(pipe_ends[1]);
            }
            exec_game();
        }
        if (under_shell) {
            close(pipe_ends[1]);
            reports = pipe_ends[0];
        }
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
    }

    void TearDown() override
    {
        if (game > 0 && !game_ended) {
            kill(game, SIGKILL);
        }
        if (reports >= 0) {
            close(reports);
        }
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (slave >= 0) {
            close(slave);
        }
        if (master >= 0) {
            close(master);
        }
    }

    // Collects output until `text` has appeared; false after a few seconds without it.
    bool wait_for(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            read_some(100);
        }
        return true;
    }

    bool read_some(int milliseconds)
    {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, milliseconds) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        output.append(buffer, static_cast<size_t>(got));
        return true;
    }

    void type(const std::string& keys)
    {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    termios settings()
    {
        termios now{};
        EXPECT_EQ(tcgetattr(slave, &now), 0);
        return now;
    }

    // Waits until the game has put the terminal into its key-wait mode.
    bool wait_for_key_mode()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((settings().c_lflag & ICANON) != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Reaps the game, reading what it still prints; returns its wait status.
    int finish()
    {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            read_some(20);
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the game did not end";
                return -1;
            }
        }
        while (read_some(20)) {
        }
        reaped = true;
        return status;
    }

    void expect_settings(const termios& expected)
    {
        const termios now = settings();
        EXPECT_EQ(now.c_lflag, expected.c_lflag);
        EXPECT_EQ(now.c_iflag, expected.c_iflag);
        EXPECT_EQ(now.c_oflag, expected.c_oflag);
        EXPECT_EQ(now.c_cc[VMIN], expected.c_cc[VMIN]);
        EXPECT_EQ(now.c_cc[VTIME], expected.c_cc[VTIME]);
    }

    pid_t pid = -1;  // the game, or the shell it runs under
    pid_t game = -1;  // the game when it runs under the shell
    bool game_ended = false;
    int reports = -1;
    int master = -1;
    int slave = -1;
    bool reaped = false;
    std::string output;
};

TEST_F(TerminalTest, ClearsAtTheTopOfEveryPass)
{
    ASSERT_TRUE(wait_for("Opcion: "));
    EXPECT_EQ(output.rfind(CLEAR, 0), 0u) << "the first thing on screen is the clear sequence";
    type("9\n");
    ASSERT_TRUE(wait_for("9\r\n" + CLEAR));
    type("5\n");
    ASSERT_TRUE(wait_for(FAREWELL));
    EXPECT_EQ(count(output, CLEAR), 2u);
    ASSERT_TRUE(wait_for_key_mode());
    type("x");
    EXPECT_EQ(finish(), 0);
}

// How the key wait ends, and what the game and the terminal look like afterwards.
struct WaitCase {
    const char* name;
    const char* keys;  // typed during the wait, or nothing
    int signal;        // sent during the wait when no keys are typed
    int ends_by;       // the signal that ends the game, or 0 for exit status 0
};

const WaitCase WAIT_CASES[] = {
    {"OneKeyEndsTheGame", "x", 0, 0},
    {"EnterEndsTheGame", "\r", 0, 0},
    {"ArrowKeyEndsTheGame", "\033[A", 0, 0},
    {"CtrlCEndsByInterrupt", "\003", 0, SIGINT},
    {"CtrlBackslashEndsByQuit", "\034", 0, SIGQUIT},
    {"TerminateSignal", "", SIGTERM, SIGTERM},
    {"HangupSignal", "", SIGHUP, SIGHUP},
};

void PrintTo(const WaitCase& row, std::ostream* out)
{
    *out << row.name;
}

class KeyWaitTest : public TerminalTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(KeyWaitTest, RestoresTheTerminal)
{
    const WaitCase& row = GetParam();
    ASSERT_TRUE(wait_for("Opcion: "));
    const termios before = settings();
    ASSERT_NE(before.c_lflag & ICANON, 0u);
    ASSERT_NE(before.c_lflag & ECHO, 0u);
    type("5\n");
    ASSERT_TRUE(wait_for(FAREWELL));
    ASSERT_TRUE(wait_for_key_mode());
    const termios during = settings();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << "one key, not a line, and no echo";
    EXPECT_NE(during.c_lflag & ISIG, 0u) << "Ctrl-C must still interrupt";

    // The game stays in its wait until something happens.
    read_some(200);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);

    if (row.signal != 0) {
        kill(pid, row.signal);
    } else {
        type(row.keys);
    }
    const int status = finish();
    if (row.ends_by == 0) {
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string tail = output.substr(output.rfind(FAREWELL) + FAREWELL.size());
        EXPECT_EQ(tail, "\r\n") << "the key is not echoed; one line break ends the game";
    } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), row.ends_by);
    }

    expect_settings(before);
}

INSTANTIATE_TEST_SUITE_P(Endings, KeyWaitTest, testing::ValuesIn(WAIT_CASES),
                         [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// Straight under forkpty nobody could resume a stopped game, and the kernel drops the stop: the
// game must not be left waiting in a terminal that echoes and reads whole lines.
TEST_F(TerminalTest, SuspendWithNobodyToResumeKeepsWaiting)
{
    ASSERT_TRUE(wait_for("Opcion: "));
    const termios before = settings();
    type("5\n");
    ASSERT_TRUE(wait_for(FAREWELL));
    ASSERT_TRUE(wait_for_key_mode());
    kill(pid, SIGTSTP);
    read_some(200);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG | WUNTRACED), 0) << "the game neither stopped nor ended";
    EXPECT_EQ(settings().c_lflag & (ICANON | ECHO), 0u) << "still one key, not a line, and no echo";
    type("x");
    const int status = finish();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output.substr(output.rfind(FAREWELL) + FAREWELL.size()), "\r\n");
    expect_settings(before);
}

// How the key wait is stopped and resumed under job control.
struct StopCase {
    const char* name;
    const char* keys;      // typed to stop the game, or nothing
    int signal;            // sent to stop the game when no keys are typed
    int stops_by;          // the signal the game stops by
    bool restores_itself;  // false when no handler can run: the shell then sets the terminal itself
};

const StopCase STOP_CASES[] = {
    {"CtrlZ", "\032", 0, SIGTSTP, true},
    {"SuspendSignal", "", SIGTSTP, SIGTSTP, true},
    {"StopSignalThenShellResetsTerminal", "", SIGSTOP, SIGSTOP, false},
};

void PrintTo(const StopCase& row, std::ostream* out)
{
    *out << row.name;
}

class JobControlTest : public TerminalTest, public testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override
    {
        start(true);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(next_report(&game, 10000)) << "the shell did not start the game";
    }

    // Reads the next value the shell reports, collecting the game's output meanwhile; false when
    // none comes within `milliseconds`.
    template <typename Value>
    bool next_report(Value* value, int milliseconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fds[2] = {{reports, POLLIN, 0}, {master, POLLIN, 0}};
            if (poll(fds, 2, 20) <= 0) {
                continue;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                read_some(0);
            }
            if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
                return read(reports, value, sizeof *value) == static_cast<ssize_t>(sizeof *value);
            }
        }
        return false;
    }

    // The next change in the game: stopped, continued or ended.
    int next_status()
    {
        int status = -1;
        EXPECT_TRUE(next_report(&status, 10000)) << "the game did not change";
        game_ended = WIFEXITED(status) || WIFSIGNALED(status);
        return status;
    }
};

TEST_P(JobControlTest, ResumedWaitEndsOnOneKey)
{
    const StopCase& row = GetParam();
    ASSERT_TRUE(wait_for("Opcion: "));
    const termios before = settings();
    type("5\n");
    ASSERT_TRUE(wait_for(FAREWELL));
    ASSERT_TRUE(wait_for_key_mode());

    // Twice, because the second stop finds out whether the game still handles it after a resume.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("stop " + std::to_string(round));
        if (row.signal != 0) {
            kill(game, row.signal);
        } else {
            type(row.keys);
        }
        int status = next_status();
        ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
        EXPECT_EQ(WSTOPSIG(status), row.stops_by);
        if (row.restores_itself) {
            expect_settings(before);
        } else {
            ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
        }

        kill(game, SIGCONT);
        status = next_status();
        ASSERT_TRUE(WIFCONTINUED(status)) << "status " << status;
        ASSERT_TRUE(wait_for_key_mode());
        EXPECT_EQ(settings().c_lflag & (ICANON | ECHO), 0u) << "one key, not a line, and no echo";
    }

    int status = 0;
    EXPECT_FALSE(next_report(&status, 200)) << "the resumed game waits for its key";
    type("x");
    status = next_status();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(finish(), 0) << "the shell saw the game end";
    EXPECT_EQ(output.substr(output.rfind(FAREWELL) + FAREWELL.size()), "\r\n")
        << "neither the stop nor the key is echoed; one line break ends the game";
    expect_settings(before);
}

INSTANTIATE_TEST_SUITE_P(Stops, JobControlTest, testing::ValuesIn(STOP_CASES),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

}  // namespace
