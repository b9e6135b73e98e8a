// ruleta: a console roulette game for one player. main owns the whole state of the game (the
// balance, the current stake and prize, the player's choice and the wheel) and runs the menu loop;
// the wheel and the bets live in ruleta_antigua, the console's system side in consola.
//
// Reading the player: every read asks until it gets an accepted number. A token that is not a
// number, or a number too large for its type, is refused like any other refused entry: the same
// prompt again (for the menu, a cleared console and the menu again; the replay question asks again
// too). The end of the input at any read ends the game at once, as leaving does: nothing more of
// that play is printed, then the farewell line, the key wait and exit status 0.
#include <cstdint>
#include <cstdio>

#include "consola.h"
#include "entrada.h"
#include "ruleta_antigua.h"

static constexpr float SALDO_INICIAL = 10000.0f;
static constexpr std::int32_t SALDO_MINIMO = -10000;
static constexpr std::int32_t SALIR = 5;
static constexpr std::int32_t VOLVER_A_JUGAR = 1;

static constexpr char MENU[] =
    "\t\t= Menu Ruleta =\t\t[ Saldo: %.2f ]\n\n"
    "                  Escoge el tipo de apuesta:\n\n"
    "                  1) Numero (35 a 1: apuesta + 35)\n"
    "                  2) Color (paridad 1 a 1: el doble de apuesta)\n"
    "                  3) Par o impar (paridad 1 a 1: el doble de apuesta)\n"
    "                  4) Bajos o altos (paridad 1 a 1: el doble de apuesta)\n"
    "                  5) Salir\n\n"
    "                     Opcion: ";
static_assert(sizeof MENU - 1 == 396, "the menu is 396 characters before the balance is filled in");

// --- Reads of the game loop ----------------------------------------------------------------------

// The menu choice. A refused token reads as 0, which only redraws the menu; the end of the input
// reads as SALIR.
static std::int32_t leer_opcion()
{
    std::int32_t opcion = 0;
    switch (leer_entero(stdin, &opcion)) {
    case Lectura::NUMERO:
        return opcion;
    case Lectura::FIN:
        return SALIR;
    default:
        return 0;
    }
}

// Asks for the stake until one is accepted: above 0 and leaving the balance at the floor or above.
// The difference is formed in double precision, so that a stake just above the limit cannot round
// into acceptance. Returns false when the input ends first.
static bool leer_apuesta(float saldo, float* apostado)
{
    for (;;) {
        std::printf("\nIntroduce tu apuesta (el saldo minimo es %d): ", SALDO_MINIMO);
        float leido = 0.0f;
        const Lectura lectura = leer_real(stdin, &leido);
        if (lectura == Lectura::FIN) {
            return false;
        }
        if (lectura == Lectura::NUMERO && leido > 0.0f
            && static_cast<double>(saldo) - static_cast<double>(leido) >= SALDO_MINIMO) {
            *apostado = leido;
            return true;
        }
    }
}

// The answer to the replay question: VOLVER_A_JUGAR to go on, SALIR for any other number and for the
// end of the input. A token that is no number of the type asks again.
static std::int32_t leer_respuesta()
{
    for (;;) {
        std::printf("\n\nEscribe 1 si quieres volver a jugar, otro numero para acabar: ");
        std::int32_t opcion = 0;
        switch (leer_entero(stdin, &opcion)) {
        case Lectura::NUMERO:
            return opcion == VOLVER_A_JUGAR ? VOLVER_A_JUGAR : SALIR;
        case Lectura::FIN:
            return SALIR;
        default:
            break;
        }
    }
}

// --- Game loop -----------------------------------------------------------------------------------

int main()
{
    float saldo = SALDO_INICIAL;
    float apostado = 0.0f;
    float premio = 0.0f;
    std::int32_t opcion = 0;
    std::int32_t ruleta_numeros[CASILLAS];
    std::int32_t ruleta_colores[CASILLAS];

    crear_ruleta(ruleta_numeros, ruleta_colores);
    do {
        limpiar_consola();
        std::printf(MENU, saldo);
        opcion = leer_opcion();
        if (opcion < APUESTA_NUMERO || opcion > APUESTA_BAJOS_ALTOS) {
            continue;
        }
        if (!leer_apuesta(saldo, &apostado)) {
            opcion = SALIR;
            continue;
        }
        saldo = saldo - apostado;
        premio = hacer_apuesta(ruleta_numeros, ruleta_colores, opcion, apostado);
        if (premio == PREMIO_SIN_ENTRADA) {
            opcion = SALIR;
            continue;
        }
        if (premio == 0.0f) {
            std::printf("\nLastima... otra vez sera.");
        } else {
            std::printf("\nEnhorabuena, has ganado %.2f", premio);
            saldo = saldo + premio;
        }
        std::printf("\nTu saldo es ahora de %.2f", saldo);
        if (saldo <= SALDO_MINIMO) {
            std::printf("\nTu saldo no llega al minimo (%d). Se te retira del juego.", SALDO_MINIMO);
            opcion = SALIR;
        } else {
            opcion = leer_respuesta();
        }
    } while (opcion != SALIR);

    std::printf("\n\nGracias por su visita.");
    esperar_tecla();
    return 0;
}
