// The wheel (its random layout and the spin) and the resolution of one bet over it.
#include "ruleta_antigua.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "entrada.h"

// --- Wheel -------------------------------------------------------------------------------------

void crear_ruleta(std::int32_t* ruleta_numeros, std::int32_t* ruleta_colores)
{
    for (int posicion = 0; posicion < CASILLAS; ++posicion) {
        ruleta_numeros[posicion] = CASILLA_VACIA;
    }
    // The only seeding of the run: the layout and every spin come from this one sequence, so the
    // order of the draws below decides the layout of each second.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    for (std::int32_t numero = -1; numero <= NUMERO_MAXIMO; ++numero) {
        std::int32_t posicion;
        do {
            posicion = std::rand() % CASILLAS;
        } while (ruleta_numeros[posicion] != CASILLA_VACIA);
        ruleta_numeros[posicion] = numero;
    }

    std::int32_t color = std::rand() % 2;
    for (int posicion = 0; posicion < CASILLAS; ++posicion) {
        ruleta_colores[posicion] = color;
        color = !color;
    }
}

std::int32_t girar_ruleta([[maybe_unused]] const std::int32_t* ruleta_numeros,
                          [[maybe_unused]] const std::int32_t* ruleta_colores)
{
    // No seeding here: seeding from the clock on every spin would make two spins in one second land
    // in the same pocket, and a spin in the second of the layout always on the -1 pocket.
    return std::rand() % CASILLAS;
}

// --- Bet resolution ----------------------------------------------------------------------------

static void imprimir_pregunta(std::int32_t tipo_apuesta)
{
    switch (tipo_apuesta) {
    case APUESTA_NUMERO:
        std::printf("Escribe el numero por el que apuestas (de 1 a %d): ", NUMERO_MAXIMO);
        break;
    case APUESTA_COLOR:
        std::printf("Escribe 0 para rojo y 1 para negro: ");
        break;
    case APUESTA_PAR_IMPAR:
        std::printf("Escribe 0 para par y 1 para impar: ");
        break;
    default:
        std::printf("Escribe 0 para bajos y 1 para altos: ");
        break;
    }
}

// Asks for the entry of a bet of types 1 to 4 until an accepted one is read into numero.
// Returns false when the input ends first.
static bool pedir_numero(std::int32_t tipo_apuesta, std::int32_t* numero)
{
    const std::int32_t minimo = tipo_apuesta == APUESTA_NUMERO ? 1 : 0;
    const std::int32_t maximo = tipo_apuesta == APUESTA_NUMERO ? NUMERO_MAXIMO : 1;
    for (;;) {
        imprimir_pregunta(tipo_apuesta);
        std::int32_t leido = 0;
        const Lectura lectura = leer_entero(stdin, &leido);
        if (lectura == Lectura::FIN) {
            return false;
        }
        if (lectura == Lectura::NUMERO && leido >= minimo && leido <= maximo) {
            *numero = leido;
            return true;
        }
    }
}

// The win test of a bet on a drawn number from 1 to 36 whose pocket has colour code color.
static bool gana(std::int32_t tipo_apuesta, std::int32_t numero, std::int32_t salido, std::int32_t color)
{
    switch (tipo_apuesta) {
    case APUESTA_NUMERO:
        return salido == numero;
    case APUESTA_COLOR:
        return color == numero;
    case APUESTA_PAR_IMPAR:
        return salido % 2 == numero;
    case APUESTA_BAJOS_ALTOS:
        return (salido > ULTIMO_BAJO) == (numero == 1);
    default:
        return false;
    }
}

float hacer_apuesta(const std::int32_t* ruleta_numeros, const std::int32_t* ruleta_colores,
                    std::int32_t tipo_apuesta, float apostado)
{
    float premio = 0.0f;
    // The pocket is drawn before anything is asked; nothing the player types can change it.
    const std::int32_t posicion = girar_ruleta(ruleta_numeros, ruleta_colores);
    const std::int32_t salido = ruleta_numeros[posicion];
    const bool verde = salido <= 0;

    if (verde) {
        std::printf("La bola ha caido en verde. Has perdido de inmediato.\n");
    } else if (tipo_apuesta >= APUESTA_NUMERO && tipo_apuesta <= APUESTA_BAJOS_ALTOS) {
        std::int32_t numero = 0;
        if (!pedir_numero(tipo_apuesta, &numero)) {
            return PREMIO_SIN_ENTRADA;
        }
        if (gana(tipo_apuesta, numero, salido, ruleta_colores[posicion])) {
            premio = tipo_apuesta == APUESTA_NUMERO ? apostado * 36.0f : apostado + apostado;
        }
    }

    std::printf("\tHa salido: %d ", salido);
    if (verde) {
        std::printf("(verde)");
    } else if (ruleta_colores[posicion] == NEGRO) {
        std::printf("(negro)");
    } else {
        std::printf("(rojo)");
    }
    return premio;
}
