/* The floor for the game's benchmark: the least a program can do to make the game's console traffic.
 * Per play it prints the menu with a balance, then for each of the four answers a prompt, a flush and
 * one scanf, and the result and balance lines; no wheel, no rules. It reads "1" answers until the
 * replay answer is not 1 or the input ends, and reports the plays it made on standard error. */
#include <stdio.h>

static const char MENU[] =
    "\t\t= Menu Ruleta =\t\t[ Saldo: %.2f ]\n\n"
    "                  Escoge el tipo de apuesta:\n\n"
    "                  1) Numero (35 a 1: apuesta + 35)\n"
    "                  2) Color (paridad 1 a 1: el doble de apuesta)\n"
    "                  3) Par o impar (paridad 1 a 1: el doble de apuesta)\n"
    "                  4) Bajos o altos (paridad 1 a 1: el doble de apuesta)\n"
    "                  5) Salir\n\n"
    "                     Opcion: ";

int main(void)
{
    float saldo = 10000.0f;
    float apostado = 0.0f;
    int opcion = 0;
    int numero = 0;
    long jugadas = 0;

    for (;;) {
        printf(MENU, saldo);
        fflush(stdout);
        if (scanf("%d", &opcion) != 1) {
            break;
        }
        printf("\nIntroduce tu apuesta (el saldo minimo es %d): ", -10000);
        fflush(stdout);
        if (scanf("%f", &apostado) != 1) {
            break;
        }
        saldo -= apostado;
        printf("Escribe el numero por el que apuestas (de 1 a %d): ", 36);
        fflush(stdout);
        if (scanf("%d", &numero) != 1) {
            break;
        }
        printf("\tHa salido: %d (rojo)", numero + 1);
        printf("\nLastima... otra vez sera.");
        printf("\nTu saldo es ahora de %.2f", saldo);
        printf("\n\nEscribe 1 si quieres volver a jugar, otro numero para acabar: ");
        fflush(stdout);
        ++jugadas;
        if (scanf("%d", &opcion) != 1 || opcion != 1) {
            break;
        }
    }
    printf("\n\nGracias por su visita.");
    fflush(stdout);
    fprintf(stderr, "plays %ld\n", jugadas);
    return 0;
}
