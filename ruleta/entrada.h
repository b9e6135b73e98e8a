// Reading the player's numbers: a small token reader that gives the two reads of the game the
// behaviour of the standard formatted read ("%d" and "%f") without its undefined cases.
//
// A read flushes standard output first, so that its prompt is on screen, then skips blanks and line
// breaks and takes the longest run of characters that can begin a number of the asked form; the
// character that ends it stays in the stream for the next read. Numbers typed ahead on one line
// therefore serve the following reads in turn.
//
// What each outcome means for the caller:
// - NUMERO: a whole number of the asked form that fits its type; it is stored through the pointer.
// - FUERA_DE_RANGO: a well-formed number that does not fit the type (scanf would wrap it or be
//   undefined). It is consumed whole and must be refused like any entry that is not accepted.
// - NO_NUMERO: the characters at hand cannot form a number (letters, binary bytes, a lone sign, a
//   mantissa whose exponent mark has no digits, as in "5e"). That token, up to the next blank or line
//   break, is thrown away so that asking again makes progress.
// - FIN: the input ended before any number was found (also when it ends inside a discarded token).
//   The game treats this as the player leaving.
// Nothing is stored on any outcome but NUMERO. Memory use is fixed whatever the input holds.
#pragma once

#include <cstdint>
#include <cstdio>

enum class Lectura { NUMERO, FUERA_DE_RANGO, NO_NUMERO, FIN };

// "%d": an optional sign and decimal digits, into a signed 32-bit integer.
Lectura leer_entero(std::FILE* entrada, std::int32_t* valor);

// "%f": an optional sign, digits with an optional fraction (100, 2.5, .5, 5.) and an optional
// exponent (1e3, 2.5E-2), into a single-precision float. Overflow beyond the largest float is out of
// range; a value too small to represent comes back as the nearest float, possibly 0.
Lectura leer_real(std::FILE* entrada, float* valor);
