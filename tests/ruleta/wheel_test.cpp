// Properties of the wheel's layout and of its spins, checked on what crear_ruleta and girar_ruleta
// produce at the real clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <set>

#include "ruleta_antigua.h"

namespace {

struct Wheel {
    std::array<std::int32_t, CASILLAS> numbers;
    std::array<std::int32_t, CASILLAS> colours;
};

Wheel lay_out()
{
    Wheel wheel{};
    crear_ruleta(wheel.numbers.data(), wheel.colours.data());
    return wheel;
}

TEST(Wheel, HoldsEveryNumberFromMinusOneToThirtySixOnce)
{
    Wheel wheel = lay_out();
    std::array<std::int32_t, CASILLAS> sorted = wheel.numbers;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < CASILLAS; ++i) {
        EXPECT_EQ(sorted[i], i - 1) << "no -2 may be left and no number may repeat";
    }
}

TEST(Wheel, ColoursAlternateByPocketIndex)
{
    Wheel wheel = lay_out();
    const std::int32_t first = wheel.colours[0];
    ASSERT_TRUE(first == ROJO || first == NEGRO);
    for (int i = 0; i < CASILLAS; ++i) {
        EXPECT_EQ(wheel.colours[i], i % 2 == 0 ? first : 1 - first) << "pocket " << i;
    }
}

// Layouts are a function of the clock's second. Two layouts may straddle a second's change, so the
// pair is taken again until both came from one second.
TEST(Wheel, SameSecondGivesSameLayout)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        Wheel first = lay_out();
        Wheel second = lay_out();
        if (std::time(nullptr) != before) {
            continue;
        }
        EXPECT_EQ(first.numbers, second.numbers);
        EXPECT_EQ(first.colours, second.colours);
        return;
    }
    FAIL() << "the clock changed second during every attempt";
}

// Spins keep drawing from the sequence the layout seeded: within one second they must still vary
// and must not be stuck on the pocket that the layout's first draw filled with -1.
TEST(Wheel, SpinsWithinOneSecondVaryAndStayInRange)
{
    Wheel wheel = lay_out();
    const Wheel untouched = wheel;
    std::set<std::int32_t> pockets;
    int on_minus_one = 0;
    constexpr int SPINS = 380;
    for (int i = 0; i < SPINS; ++i) {
        const std::int32_t pocket = girar_ruleta(wheel.numbers.data(), wheel.colours.data());
        ASSERT_GE(pocket, 0);
        ASSERT_LT(pocket, CASILLAS);
        pockets.insert(pocket);
        on_minus_one += wheel.numbers[pocket] == -1;
    }
    EXPECT_GT(pockets.size(), 20u);
    EXPECT_LT(on_minus_one, SPINS / 4);
    EXPECT_EQ(wheel.numbers, untouched.numbers);
    EXPECT_EQ(wheel.colours, untouched.colours);
}

}  // namespace
