// The wheel and the resolution of one bet. The wheel is two parallel arrays of CASILLAS entries owned
// by the caller: the number in each pocket and its colour code. Every use of the random generator and
// of the clock in the game happens in this unit.
#pragma once

#include <cstdint>

constexpr int CASILLAS = 38;
constexpr std::int32_t CASILLA_VACIA = -2;  // stands in a pocket while the layout is in progress
constexpr std::int32_t ROJO = 0;
constexpr std::int32_t NEGRO = 1;
constexpr std::int32_t NUMERO_MAXIMO = 36;
constexpr std::int32_t ULTIMO_BAJO = 18;  // 1 to 18 are the low numbers, 19 to 36 the high ones

constexpr std::int32_t APUESTA_NUMERO = 1;
constexpr std::int32_t APUESTA_COLOR = 2;
constexpr std::int32_t APUESTA_PAR_IMPAR = 3;
constexpr std::int32_t APUESTA_BAJOS_ALTOS = 4;

// What hacer_apuesta returns when the input ended before the player's entry was read. Real prizes
// are never negative, so the caller can tell this apart.
constexpr float PREMIO_SIN_ENTRADA = -1.0f;

// Lays the wheel out: seeds the generator from the clock's current second, places -1, 0, 1 ... 36
// in that order, each in a pocket drawn at random among the empty ones, then draws the starting
// colour and alternates the colours by pocket index. Writes both arrays in full; prints nothing.
// The same second always gives the same layout.
void crear_ruleta(std::int32_t* ruleta_numeros, std::int32_t* ruleta_colores);

// Spins the wheel: returns the index (0 to CASILLAS - 1) of the pocket where the ball falls, the
// next draw of the generator that crear_ruleta seeded. The arrays are neither read nor written.
std::int32_t girar_ruleta(const std::int32_t* ruleta_numeros, const std::int32_t* ruleta_colores);

// Plays one bet of type tipo_apuesta (APUESTA_NUMERO to APUESTA_BAJOS_ALTOS) with the stake
// apostado, which the caller has already taken off the balance. Spins first; on a green pocket (number
// 0 or -1) the bet is lost at once, otherwise the player's entry is asked until it is accepted. Ends
// by printing the drawn number and its colour tag, with no line break after it. Returns the whole
// amount to pay back, stake included, or exactly 0 for a lost bet; any other bet type asks nothing
// and loses. Returns PREMIO_SIN_ENTRADA, printing no result, when the input ends at the entry.
float hacer_apuesta(const std::int32_t* ruleta_numeros, const std::int32_t* ruleta_colores,
                    std::int32_t tipo_apuesta, float apostado);
