// The token reader over in-memory streams: what each form of input gives, read after read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "entrada.h"

namespace {

struct Outcome {
    Lectura kind;
    double value;  // only meaningful for NUMERO
};

struct ReaderCase {
    const char* name;
    bool real;  // "%f" when true, "%d" otherwise
    std::string input;
    std::vector<Outcome> reads;  // the outcomes of consecutive reads; the next one must be FIN
};

constexpr Lectura N = Lectura::NUMERO;
constexpr Lectura R = Lectura::FUERA_DE_RANGO;
constexpr Lectura X = Lectura::NO_NUMERO;

const ReaderCase READER_CASES[] = {
    {"IntSkipsBlanksAndLineBreaks", false, " \t\n\r\v\f 42\n", {{N, 42}}},
    {"IntSigns", false, "-7 +3 -0", {{N, -7}, {N, 3}, {N, 0}}},
    {"IntTypedAheadServesLaterReads", false, "2 100\n1", {{N, 2}, {N, 100}, {N, 1}}},
    {"IntLimitsFit", false, "2147483647 -2147483648", {{N, 2147483647.0}, {N, -2147483648.0}}},
    {"IntJustOutsideLimitsIsOutOfRange", false, "2147483648 -2147483649 5", {{R, 0}, {R, 0}, {N, 5}}},
    {"IntHugeIsOutOfRangeNotWrapped", false, "4294967297 99999999999999999999999 1", {{R, 0}, {R, 0}, {N, 1}}},
    {"IntLeadingZerosDoNotOverflow", false, std::string(5000, '0') + "7", {{N, 7}}},
    {"IntEndsAtFirstForeignCharacter", false, "12abc 3", {{N, 12}, {X, 0}, {N, 3}}},
    {"IntFractionIsLeftForNextRead", false, "2.5 7", {{N, 2}, {X, 0}, {N, 7}}},
    {"IntLettersTokenDiscardedWhole", false, "abc 5", {{X, 0}, {N, 5}}},
    {"IntLoneSignIsNoNumber", false, "- 5 + 6", {{X, 0}, {N, 5}, {X, 0}, {N, 6}}},
    {"IntDoubleSignIsNoNumber", false, "--5 4", {{X, 0}, {N, 4}}},
    {"IntBinaryBytesAreNoNumber", false, std::string("\x01\x80\xff\0\x7f 9", 7), {{X, 0}, {N, 9}}},
    {"IntNumberFollowedByNul", false, std::string("3\0 4", 4), {{N, 3}, {X, 0}, {N, 4}}},
    {"RealDecimalForms", true, "100 2.5 .5 5. -0.25 +7", {{N, 100}, {N, 2.5}, {N, 0.5}, {N, 5}, {N, -0.25}, {N, 7}}},
    {"RealExponents", true, "1e3 2.5E-1 1e+2", {{N, 1000}, {N, 0.25}, {N, 100}}},
    {"RealSinglePrecision", true, "20000.01", {{N, static_cast<double>(20000.01f)}}},
    {"RealOverflowIsOutOfRange", true, "1e39 -1e39 3.5e38 1", {{R, 0}, {R, 0}, {R, 0}, {N, 1}}},
    {"RealUnderflowGivesZero", true, "1e-60", {{N, 0}}},
    {"RealExponentWithoutDigitsSpoilsNumber", true, "5e 5e+x 6", {{X, 0}, {X, 0}, {N, 6}}},
    {"RealLonePointIsNoNumber", true, ". .x 2", {{X, 0}, {X, 0}, {N, 2}}},
    {"RealSecondPointStartsNextNumber", true, "1.5.25", {{N, 1.5}, {N, 0.25}}},
    {"RealWordsAreNoNumber", true, "inf nan 0x10 8", {{X, 0}, {X, 0}, {N, 0}, {X, 0}, {N, 8}}},
    {"RealLeadingZerosDoNotCount", true, std::string(1000, '0') + "12.5", {{N, 12.5}}},
    {"RealTooManyDigitsIsOutOfRange", true, "0." + std::string(1000, '1') + " 4", {{R, 0}, {N, 4}}},
    {"EmptyInputEnds", false, "", {}},
    {"OnlyBlanksEnd", true, " \n\t\n", {}},
    {"InputEndingInsideDiscardedTokenEnds", false, "7 abc", {{N, 7}}},
    {"InputEndingAfterSignEnds", true, "-", {}},
};

// Rows show by name in test listings.
void PrintTo(const ReaderCase& row, std::ostream* out)
{
    *out << row.name;
}

class ReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTest, ReadsInTurn)
{
    const ReaderCase& row = GetParam();
    std::string bytes = row.input;
    std::FILE* stream = bytes.empty() ? std::tmpfile() : fmemopen(bytes.data(), bytes.size(), "r");
    ASSERT_NE(stream, nullptr);
    for (size_t i = 0; i <= row.reads.size(); ++i) {
        const Outcome expected = i < row.reads.size() ? row.reads[i] : Outcome{Lectura::FIN, 0};
        std::int32_t whole = -12345;
        float real = -12345.0f;
        const Lectura got = row.real ? leer_real(stream, &real) : leer_entero(stream, &whole);
        ASSERT_EQ(static_cast<int>(got), static_cast<int>(expected.kind)) << "read " << i;
        if (got == Lectura::NUMERO) {
            if (row.real) {
                EXPECT_EQ(real, static_cast<float>(expected.value)) << "read " << i;
            } else {
                EXPECT_EQ(whole, static_cast<std::int32_t>(expected.value)) << "read " << i;
            }
        } else {
            EXPECT_EQ(whole, -12345) << "a refused read must store nothing";
            EXPECT_EQ(real, -12345.0f) << "a refused read must store nothing";
        }
    }
    std::fclose(stream);
}

INSTANTIATE_TEST_SUITE_P(Forms, ReaderTest, testing::ValuesIn(READER_CASES),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

}  // namespace
