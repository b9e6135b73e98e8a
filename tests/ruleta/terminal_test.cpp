// The game on a real pseudo-terminal: the clear sequence at the top of each pass, the silent key
// wait at the end, and the terminal's settings afterwards, also when a signal ends the wait.
#include <gtest/gtest.h>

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

// One run of the game on a fresh pseudo-terminal. The terminal's side of the game is opened a second
// time so that its settings can be read while the game runs.
class TerminalTest : public testing::Test {
protected:
    void SetUp() override
    {
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0) << std::strerror(errno);
        if (pid == 0) {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            execl(RULETA_EXE, RULETA_EXE, static_cast<char*>(nullptr));
            _exit(127);
        }
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
    }

    void TearDown() override
    {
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

    pid_t pid = -1;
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

    const termios after = settings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

INSTANTIATE_TEST_SUITE_P(Endings, KeyWaitTest, testing::ValuesIn(WAIT_CASES),
                         [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

}  // namespace
