// Whole games: the built program run through pipes with its clock frozen by libfaketime, its output
// compared byte for byte with stored, reviewed transcripts (data/NAME.in is what the player types,
// data/NAME.out what the game prints). At a frozen second the layout and every spin are fixed, so the
// transcripts also pin down the order of the generator's draws.
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <vector>

#include "child_process.h"

namespace {

const std::string FAREWELL = "\n\nGracias por su visita.";
const std::string ASK_STAKE = "\nIntroduce tu apuesta (el saldo minimo es -10000): ";

std::string data_file(const std::string& name)
{
    return read_file(std::string(RULETA_DATA) + "/" + name);
}

void expect_clean_exit(const ChildResult& run)
{
    EXPECT_FALSE(run.timed_out) << "the game did not end";
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.err, "");
}

// Every whole game here runs at a frozen clock, so each test is skipped where libfaketime is missing.
class FrozenClockTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(FAKETIME_LIBRARY).empty()) {
            GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
        }
    }
};

// The menu exactly as the first pass prints it: the leave-at-once transcript without its farewell.
std::string first_menu()
{
    const std::string leave = data_file("leave_at_once.out");
    return leave.substr(0, leave.size() - FAREWELL.size());
}

struct TranscriptCase {
    const char* name;    // data/NAME.in and data/NAME.out
    const char* frozen;  // the clock's second for the whole run
};

const TranscriptCase TRANSCRIPTS[] = {
    {"leave_at_once", "2026-03-01 12:00:00"},
    {"menu_refused_choices", "2026-03-01 12:00:00"},
    {"three_bets_then_decline", "2026-03-01 12:00:00"},
    {"largest_stake_lost_retires", "2026-03-01 12:00:00"},
    {"largest_stake_won_triples", "2026-03-01 12:00:00"},
    {"tiny_prize_and_fractions", "2026-03-01 12:00:00"},
    {"replay_five_ends", "2026-03-01 12:00:00"},
    {"green_minus_one_asks_nothing", "2026-03-01 12:00:01"},
    {"green_zero_asks_nothing", "2026-03-01 12:00:22"},
    {"typed_ahead_on_one_line", "2026-03-01 12:00:02"},
    {"low_high_line", "2026-03-01 12:00:08"},
    {"letters_everywhere", "2026-03-01 12:00:00"},
    {"huge_numbers", "2026-03-01 12:00:00"},
    {"binary_bytes", "2026-03-01 12:00:00"},
    {"eof_at_menu", "2026-03-01 12:00:00"},
    {"eof_at_stake", "2026-03-01 12:00:00"},
    {"eof_at_entry", "2026-03-01 12:00:00"},
    {"eof_at_replay", "2026-03-01 12:00:00"},
    {"eof_after_refused_stake", "2026-03-01 12:00:00"},
    {"eof_inside_token", "2026-03-01 12:00:00"},
};

void PrintTo(const TranscriptCase& row, std::ostream* out)
{
    *out << row.name;
}

class TranscriptTest : public FrozenClockTest, public testing::WithParamInterface<TranscriptCase> {};

TEST_P(TranscriptTest, MatchesStoredTranscript)
{
    const TranscriptCase& row = GetParam();
    const ChildResult run = run_game_at(row.frozen, data_file(std::string(row.name) + ".in"));
    expect_clean_exit(run);
    EXPECT_EQ(run.out, data_file(std::string(row.name) + ".out"));
}

INSTANTIATE_TEST_SUITE_P(Games, TranscriptTest, testing::ValuesIn(TRANSCRIPTS),
                         [](const testing::TestParamInfo<TranscriptCase>& info) { return info.param.name; });

// The end of the input at any read ends the game there: cut a rich game's input after each of its
// tokens, and the output must be the full game's output up to that point, then the farewell.
using EndOfInput = FrozenClockTest;

TEST_F(EndOfInput, AtEveryReadEndsTheGameWhereItStands)
{
    const std::string input = data_file("three_bets_then_decline.in");
    const std::string full = data_file("three_bets_then_decline.out");
    for (size_t cut = 0; cut <= input.size(); ++cut) {
        if (cut < input.size() && input[cut] != ' ' && input[cut] != '\n') {
            continue;
        }
        const ChildResult run = run_game_at("2026-03-01 12:00:00", input.substr(0, cut));
        expect_clean_exit(run);
        ASSERT_GE(run.out.size(), FAREWELL.size());
        const std::string before = run.out.substr(0, run.out.size() - FAREWELL.size());
        EXPECT_EQ(run.out.substr(before.size()), FAREWELL) << "cut at " << cut;
        EXPECT_EQ(full.substr(0, before.size()), before) << "cut at " << cut;
        // The read that met the end printed its prompt and nothing after it.
        EXPECT_EQ(before.substr(before.size() - 2), ": ") << "cut at " << cut;
    }
}

// Oversized and binary input: each row must end cleanly with exactly the expected output.
struct HostileCase {
    const char* name;
    std::string input;
    int menus;    // menus printed, all at the starting balance
    int stakes;   // stake prompts after the last menu
};

std::string block(size_t size, const char* alphabet)
{
    const std::string letters(alphabet);
    std::string text(size, ' ');
    for (size_t i = 0; i < size; ++i) {
        text[i] = letters[i % letters.size()];
    }
    return text;
}

std::string binary_without_blanks_or_digits(size_t size)
{
    std::string bytes;
    for (int value = 0; bytes.size() < size; value = (value + 1) % 256) {
        const char c = static_cast<char>(value);
        if (std::string(" \t\n\v\f\r+-.0123456789").find(c) == std::string::npos) {
            bytes += c;
        }
    }
    return bytes;
}

const HostileCase HOSTILE_CASES[] = {
    {"MegabyteOfLettersIsOneRefusedToken", block(1 << 20, "abcxyz") + "\n5\n", 2, 0},
    {"MegabyteOfDigitsIsOutOfRange", block(1 << 20, "9") + "\n5\n", 2, 0},
    {"MegabyteOfZerosBeforeFiveLeaves", block(1 << 20, "0") + "5\n", 1, 0},
    {"MegabyteOfBinaryIsOneRefusedToken", binary_without_blanks_or_digits(1 << 20) + "\n5\n", 2, 0},
    {"ManyShortTokensEachRedrawTheMenu", block(20000, "q ") + "5", 10001, 0},
    {"MegabyteOfStakeDigitsIsRefused", "1\n" + block(1 << 20, "1"), 1, 2},
    {"NulBytesBetweenChoices", std::string("\0\0\0\n\0 5", 7), 3, 0},
};

void PrintTo(const HostileCase& row, std::ostream* out)
{
    *out << row.name;
}

class HostileTest : public FrozenClockTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileTest, EndsCleanly)
{
    const HostileCase& row = GetParam();
    const ChildResult run = run_game_at("2026-03-01 12:00:00", row.input, 60);
    expect_clean_exit(run);
    std::string expected;
    for (int i = 0; i < row.menus; ++i) {
        expected += first_menu();
    }
    for (int i = 0; i < row.stakes; ++i) {
        expected += ASK_STAKE;
    }
    expected += FAREWELL;
    EXPECT_EQ(run.out.size(), expected.size());
    EXPECT_TRUE(run.out == expected);
}

INSTANTIATE_TEST_SUITE_P(Input, HostileTest, testing::ValuesIn(HOSTILE_CASES),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
