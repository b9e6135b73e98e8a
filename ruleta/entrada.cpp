// The game's token reader: "%d" and "%f" reads over a standard stream, one character at a time,
// with at most one character put back, as the standard formatted read itself works.
#include "entrada.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

// A stake written with more significant characters than this is no stake anybody types; refusing it
// keeps the conversion buffer fixed however long the line is. Leading zeros do not count.
static constexpr int LARGO_MAXIMO_REAL = 128;

// --- Characters --------------------------------------------------------------------------------

// The blanks of the C locale, tested by hand so that no locale and no byte above 127 can change them.
static bool es_blanco(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool es_digito(int c)
{
    return c >= '0' && c <= '9';
}

// Returns the first character that is not a blank, or EOF.
static int saltar_blancos(std::FILE* entrada)
{
    int c;
    do {
        c = std::getc(entrada);
    } while (es_blanco(c));
    return c;
}

// The character that ended a number belongs to the next read.
static void devolver(std::FILE* entrada, int c)
{
    if (c != EOF) {
        std::ungetc(c, entrada);
    }
}

// Throws away the rest of a token that cannot be a number; c is the last character already taken.
static Lectura descartar(std::FILE* entrada, int c)
{
    while (c != EOF && !es_blanco(c)) {
        c = std::getc(entrada);
    }
    return c == EOF ? Lectura::FIN : Lectura::NO_NUMERO;
}

// Starts a read: the prompt must be on screen before the read can wait.
static bool empezar_lectura(std::FILE* entrada)
{
    std::fflush(stdout);
    return !std::feof(entrada);
}

// --- Whole numbers -----------------------------------------------------------------------------

Lectura leer_entero(std::FILE* entrada, std::int32_t* valor)
{
    if (!empezar_lectura(entrada)) {
        return Lectura::FIN;
    }
    int c = saltar_blancos(entrada);
    if (c == EOF) {
        return Lectura::FIN;
    }
    bool negativo = false;
    if (c == '+' || c == '-') {
        negativo = c == '-';
        c = std::getc(entrada);
    }
    if (!es_digito(c)) {
        return descartar(entrada, c);
    }

    // The magnitude stops growing once it is past the range, so any number of digits is safe.
    constexpr std::int64_t TOPE = std::int64_t{INT32_MAX} + 1;
    std::int64_t magnitud = 0;
    do {
        if (magnitud <= TOPE) {
            magnitud = magnitud * 10 + (c - '0');
        }
        c = std::getc(entrada);
    } while (es_digito(c));
    devolver(entrada, c);

    if (magnitud > (negativo ? TOPE : std::int64_t{INT32_MAX})) {
        return Lectura::FUERA_DE_RANGO;
    }
    *valor = static_cast<std::int32_t>(negativo ? -magnitud : magnitud);
    return Lectura::NUMERO;
}

// --- Real numbers ------------------------------------------------------------------------------

struct TextoReal {
    char letras[LARGO_MAXIMO_REAL + 1];
    int largo;
    bool demasiado_largo;
};

static void guardar(TextoReal* texto, int c)
{
    if (texto->largo < LARGO_MAXIMO_REAL) {
        texto->letras[texto->largo++] = static_cast<char>(c);
    } else {
        texto->demasiado_largo = true;
    }
}

// Stores the run of digits that starts at c; returns the character after it.
static int guardar_digitos(std::FILE* entrada, TextoReal* texto, int c, bool* hay_digitos)
{
    while (es_digito(c)) {
        *hay_digitos = true;
        guardar(texto, c);
        c = std::getc(entrada);
    }
    return c;
}

Lectura leer_real(std::FILE* entrada, float* valor)
{
    if (!empezar_lectura(entrada)) {
        return Lectura::FIN;
    }
    int c = saltar_blancos(entrada);
    if (c == EOF) {
        return Lectura::FIN;
    }
    TextoReal texto{};
    if (c == '+' || c == '-') {
        guardar(&texto, c);
        c = std::getc(entrada);
    }

    bool hay_digitos = false;
    if (c == '0') {
        while (c == '0') {
            c = std::getc(entrada);
        }
        hay_digitos = true;
        guardar(&texto, '0');
    }
    c = guardar_digitos(entrada, &texto, c, &hay_digitos);
    if (c == '.') {
        guardar(&texto, c);
        c = guardar_digitos(entrada, &texto, std::getc(entrada), &hay_digitos);
    }
    if (!hay_digitos) {
        return descartar(entrada, c);
    }

    if (c == 'e' || c == 'E') {
        guardar(&texto, c);
        c = std::getc(entrada);
        if (c == '+' || c == '-') {
            guardar(&texto, c);
            c = std::getc(entrada);
        }
        // Like the standard read, an exponent mark without digits spoils the whole number.
        bool hay_exponente = false;
        c = guardar_digitos(entrada, &texto, c, &hay_exponente);
        if (!hay_exponente) {
            return descartar(entrada, c);
        }
    }
    devolver(entrada, c);

    if (texto.demasiado_largo) {
        return Lectura::FUERA_DE_RANGO;
    }
    texto.letras[texto.largo] = '\0';
    errno = 0;
    const float leido = std::strtof(texto.letras, nullptr);
    if (errno == ERANGE && std::isinf(leido)) {
        return Lectura::FUERA_DE_RANGO;
    }
    *valor = leido;
    return Lectura::NUMERO;
}
