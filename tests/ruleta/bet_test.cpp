// One bet at a time with a controlled pocket: a wheel whose pockets all hold the same number and
// colour makes every spin land on that number, with no hook in the game itself. The player's
// entries come from a scripted standard input and the bet's console output is compared exactly.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "entrada.h"
#include "ruleta_antigua.h"

namespace {

const std::string ASK_NUMBER = "Escribe el numero por el que apuestas (de 1 a 36): ";
const std::string ASK_COLOUR = "Escribe 0 para rojo y 1 para negro: ";
const std::string ASK_PARITY = "Escribe 0 para par y 1 para impar: ";
const std::string ASK_SIDE = "Escribe 0 para bajos y 1 para altos: ";
const std::string GREEN = "La bola ha caido en verde. Has perdido de inmediato.\n";

std::string result_line(int number, const char* tag)
{
    return "\tHa salido: " + std::to_string(number) + " " + tag;
}

// Gives standard input the bytes of `input` and captures standard output for one test.
class ConsoleTest : public testing::Test {
protected:
    void feed(const std::string& input)
    {
        std::string path = testing::TempDir() + "ruleta_input_XXXXXX";
        const int fd = mkstemp(path.data());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        close(fd);
        ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
        unlink(path.c_str());
        testing::internal::CaptureStdout();
    }

    std::string output() { return testing::internal::GetCapturedStdout(); }

    // Whatever the bet left unread.
    static std::string rest_of_input()
    {
        std::string rest;
        for (int c = std::getc(stdin); c != EOF; c = std::getc(stdin)) {
            rest += static_cast<char>(c);
        }
        return rest;
    }
};

struct BetCase {
    const char* name;
    std::int32_t drawn;   // the number in every pocket
    std::int32_t colour;  // the colour code of every pocket
    std::int32_t type;
    float stake;
    std::string input;
    std::string output;
    float prize;
    std::string rest;  // input the bet must leave for the game loop
};

const BetCase BET_CASES[] = {
    // Green pockets lose at once, ask nothing and tag the result green whatever the colour code.
    {"GreenZeroOnNumberBet", 0, NEGRO, APUESTA_NUMERO, 10, "5\n", GREEN + result_line(0, "(verde)"), 0, "5\n"},
    {"GreenZeroOnColourBet", 0, ROJO, APUESTA_COLOR, 10, "0\n", GREEN + result_line(0, "(verde)"), 0, "0\n"},
    {"GreenMinusOneOnParityBet", -1, NEGRO, APUESTA_PAR_IMPAR, 10, "1\n", GREEN + result_line(-1, "(verde)"), 0, "1\n"},
    {"GreenMinusOneOnSideBet", -1, ROJO, APUESTA_BAJOS_ALTOS, 10, "0\n", GREEN + result_line(-1, "(verde)"), 0, "0\n"},
    {"GreenOnTypeZero", 0, ROJO, 0, 10, "1\n", GREEN + result_line(0, "(verde)"), 0, "1\n"},
    // Types outside 1 to 4 ask nothing and lose; the tag still follows.
    {"TypeZeroAsksNothing", 7, ROJO, 0, 10, "7\n", result_line(7, "(rojo)"), 0, "7\n"},
    {"TypeFiveAsksNothing", 8, NEGRO, 5, 10, "8\n", result_line(8, "(negro)"), 0, "8\n"},
    // Number bet.
    {"NumberWonPaysThirtySixTimes", 17, NEGRO, APUESTA_NUMERO, 10, "17\n", ASK_NUMBER + result_line(17, "(negro)"), 360, "\n"},
    {"NumberLost", 17, NEGRO, APUESTA_NUMERO, 10, "16\n", ASK_NUMBER + result_line(17, "(negro)"), 0, "\n"},
    {"NumberRefusesZeroAndThirtySeven", 17, ROJO, APUESTA_NUMERO, 10, "0 37 17", ASK_NUMBER + ASK_NUMBER + ASK_NUMBER + result_line(17, "(rojo)"), 360, ""},
    {"NumberAcceptsOne", 1, ROJO, APUESTA_NUMERO, 2.5f, "1", ASK_NUMBER + result_line(1, "(rojo)"), 90, ""},
    {"NumberAcceptsThirtySix", 36, ROJO, APUESTA_NUMERO, 10, "36", ASK_NUMBER + result_line(36, "(rojo)"), 360, ""},
    // Colour bet: 0 wins exactly on a red tag, 1 exactly on a black one.
    {"ColourRedOnRedWins", 9, ROJO, APUESTA_COLOR, 10, "0", ASK_COLOUR + result_line(9, "(rojo)"), 20, ""},
    {"ColourBlackOnRedLoses", 9, ROJO, APUESTA_COLOR, 10, "1", ASK_COLOUR + result_line(9, "(rojo)"), 0, ""},
    {"ColourBlackOnBlackWins", 9, NEGRO, APUESTA_COLOR, 10, "1", ASK_COLOUR + result_line(9, "(negro)"), 20, ""},
    {"ColourRedOnBlackLoses", 9, NEGRO, APUESTA_COLOR, 10, "0", ASK_COLOUR + result_line(9, "(negro)"), 0, ""},
    {"ColourRefusesTwoAndMinusOne", 9, ROJO, APUESTA_COLOR, 10, "2 -1 0", ASK_COLOUR + ASK_COLOUR + ASK_COLOUR + result_line(9, "(rojo)"), 20, ""},
    // Even-or-odd bet.
    {"EvenOnThirtySixWins", 36, NEGRO, APUESTA_PAR_IMPAR, 10, "0", ASK_PARITY + result_line(36, "(negro)"), 20, ""},
    {"OddOnThirtySixLoses", 36, NEGRO, APUESTA_PAR_IMPAR, 10, "1", ASK_PARITY + result_line(36, "(negro)"), 0, ""},
    {"OddOnThirtyFiveWins", 35, ROJO, APUESTA_PAR_IMPAR, 10, "1", ASK_PARITY + result_line(35, "(rojo)"), 20, ""},
    {"EvenOnThirtyFiveLoses", 35, ROJO, APUESTA_PAR_IMPAR, 10, "0", ASK_PARITY + result_line(35, "(rojo)"), 0, ""},
    {"ParityRefusesTwoAndMinusOne", 35, ROJO, APUESTA_PAR_IMPAR, 10, "-1 2 1", ASK_PARITY + ASK_PARITY + ASK_PARITY + result_line(35, "(rojo)"), 20, ""},
    // Low-or-high bet: the line lies between 18 and 19.
    {"LowOnOneWins", 1, ROJO, APUESTA_BAJOS_ALTOS, 10, "0", ASK_SIDE + result_line(1, "(rojo)"), 20, ""},
    {"LowOnEighteenWins", 18, ROJO, APUESTA_BAJOS_ALTOS, 10, "0", ASK_SIDE + result_line(18, "(rojo)"), 20, ""},
    {"HighOnEighteenLoses", 18, ROJO, APUESTA_BAJOS_ALTOS, 10, "1", ASK_SIDE + result_line(18, "(rojo)"), 0, ""},
    {"HighOnNineteenWins", 19, NEGRO, APUESTA_BAJOS_ALTOS, 10, "1", ASK_SIDE + result_line(19, "(negro)"), 20, ""},
    {"LowOnNineteenLoses", 19, NEGRO, APUESTA_BAJOS_ALTOS, 10, "0", ASK_SIDE + result_line(19, "(negro)"), 0, ""},
    {"HighOnThirtySixWins", 36, NEGRO, APUESTA_BAJOS_ALTOS, 10, "1", ASK_SIDE + result_line(36, "(negro)"), 20, ""},
    {"SideRefusesTwoAndMinusOne", 19, NEGRO, APUESTA_BAJOS_ALTOS, 10, "2\n-1\n1", ASK_SIDE + ASK_SIDE + ASK_SIDE + result_line(19, "(negro)"), 20, ""},
    // Entries that are no accepted number are asked again, never played.
    {"LettersAskAgain", 17, NEGRO, APUESTA_NUMERO, 10, "abc 17", ASK_NUMBER + ASK_NUMBER + result_line(17, "(negro)"), 360, ""},
    {"OutOfRangeAsksAgain", 17, NEGRO, APUESTA_NUMERO, 10, "4294967313 17", ASK_NUMBER + ASK_NUMBER + result_line(17, "(negro)"), 360, ""},
    {"BinaryBytesAskAgain", 9, ROJO, APUESTA_COLOR, 10, std::string("\0\xff\x1b[A 0", 7), ASK_COLOUR + ASK_COLOUR + result_line(9, "(rojo)"), 20, ""},
    {"FractionIsNoWholeEntry", 9, ROJO, APUESTA_COLOR, 10, "0.5 1", ASK_COLOUR + result_line(9, "(rojo)"), 20, ".5 1"},
    // The end of the input ends the bet with no result line.
    {"EndOfInputAtPrompt", 17, NEGRO, APUESTA_NUMERO, 10, "", ASK_NUMBER, PREMIO_SIN_ENTRADA, ""},
    {"EndOfInputAfterRefusedEntry", 9, ROJO, APUESTA_COLOR, 10, "7\n", ASK_COLOUR + ASK_COLOUR, PREMIO_SIN_ENTRADA, ""},
    {"EndOfInputInsideToken", 9, ROJO, APUESTA_PAR_IMPAR, 10, "par", ASK_PARITY, PREMIO_SIN_ENTRADA, ""},
};

void PrintTo(const BetCase& row, std::ostream* out)
{
    *out << row.name;
}

class BetTest : public ConsoleTest, public testing::WithParamInterface<BetCase> {};

TEST_P(BetTest, PrintsAndPays)
{
    const BetCase& row = GetParam();
    std::array<std::int32_t, CASILLAS> numbers;
    std::array<std::int32_t, CASILLAS> colours;
    numbers.fill(row.drawn);
    colours.fill(row.colour);

    feed(row.input);
    const float prize = hacer_apuesta(numbers.data(), colours.data(), row.type, row.stake);
    EXPECT_EQ(output(), row.output);
    EXPECT_EQ(prize, row.prize);
    EXPECT_EQ(rest_of_input(), row.rest);
}

INSTANTIATE_TEST_SUITE_P(Bets, BetTest, testing::ValuesIn(BET_CASES),
                         [](const testing::TestParamInfo<BetCase>& info) { return info.param.name; });

// The pocket is drawn before the player is asked: a bet asked many times over ends on the same pocket
// as one answered at once from the same state of the generator.
TEST_F(ConsoleTest, AskingAgainKeepsThePocket)
{
    std::array<std::int32_t, CASILLAS> numbers;
    std::array<std::int32_t, CASILLAS> colours{};
    for (int i = 0; i < CASILLAS; ++i) {
        numbers[i] = i % NUMERO_MAXIMO + 1;
    }
    for (unsigned seed = 1; seed <= 5; ++seed) {
        std::srand(seed);
        feed("0 99 -4 x 0 37 0 0 0 0 5");
        hacer_apuesta(numbers.data(), colours.data(), APUESTA_NUMERO, 1);
        const std::string asked_often = output();
        std::srand(seed);
        feed("5");
        hacer_apuesta(numbers.data(), colours.data(), APUESTA_NUMERO, 1);
        const std::string asked_once = output();
        const std::string line_often = asked_often.substr(asked_often.rfind('\t'));
        EXPECT_EQ(line_often, asked_once.substr(asked_once.rfind('\t'))) << "seed " << seed;
    }
}

}  // namespace
