// The console platform layer: a POSIX half over termios and ANSI sequences, and a Windows half over
// the command interpreter. Both halves define the functions declared in consola.h.
#if defined(_WIN32)
#include <cstdio>
#include <cstdlib>
#else
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>
#endif

#include "consola.h"

#if !defined(_WIN32)

// --- POSIX -------------------------------------------------------------------------------------

// Signals that end the process while the terminal may be in key-wait mode. Their handlers need the
// saved settings, and a handler has no way to receive them but a file-level variable.
static constexpr int SENALES_DE_FIN[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static constexpr int NUM_SENALES = sizeof SENALES_DE_FIN / sizeof SENALES_DE_FIN[0];

static struct termios terminal_original;

static void restaurar_terminal()
{
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal_original);
}

// Puts the terminal back, then lets the signal do what it would have done without us: it is
// blocked while this handler runs and is delivered with its default action as soon as we return.
static void al_recibir_senal(int senal)
{
    restaurar_terminal();
    struct sigaction por_defecto {};
    por_defecto.sa_handler = SIG_DFL;
    sigemptyset(&por_defecto.sa_mask);
    sigaction(senal, &por_defecto, nullptr);
    raise(senal);
}

void limpiar_consola()
{
    // Standard output does not change while the game runs; asking once keeps a system call out of
    // every pass of the menu.
    static const bool es_terminal = isatty(STDOUT_FILENO) != 0;
    if (es_terminal) {
        std::fputs("\033[H\033[2J", stdout);
    }
    std::fflush(stdout);
}

void esperar_tecla()
{
    std::fflush(stdout);
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &terminal_original) != 0) {
        return;
    }

    // The handlers go in before the terminal changes, so that no moment of the wait is unguarded.
    struct sigaction anteriores[NUM_SENALES];
    struct sigaction propia {};
    propia.sa_handler = al_recibir_senal;
    sigemptyset(&propia.sa_mask);
    for (int i = 0; i < NUM_SENALES; ++i) {
        sigaddset(&propia.sa_mask, SENALES_DE_FIN[i]);
    }
    for (int i = 0; i < NUM_SENALES; ++i) {
        sigaction(SENALES_DE_FIN[i], &propia, &anteriores[i]);
    }

    struct termios espera = terminal_original;
    espera.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    espera.c_cc[VMIN] = 1;
    espera.c_cc[VTIME] = 0;
    // Flushing drops keys typed before the wait, so that only a key pressed now ends it.
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &espera) == 0) {
        // One key may send several bytes (arrows, function keys); take them in one read.
        char teclas[16];
        ssize_t leidos;
        do {
            leidos = read(STDIN_FILENO, teclas, sizeof teclas);
        } while (leidos < 0 && errno == EINTR);
        // Flushing again drops whatever is left of the key, so it does not reach the shell.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminal_original);
    }

    for (int i = 0; i < NUM_SENALES; ++i) {
        sigaction(SENALES_DE_FIN[i], &anteriores[i], nullptr);
    }
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

#else

// --- Windows -----------------------------------------------------------------------------------

// The command interpreter does both jobs; what it answers does not change the game.
void limpiar_consola()
{
    std::fflush(stdout);
    [[maybe_unused]] const int resultado = std::system("cls");
}

void esperar_tecla()
{
    std::fflush(stdout);
    [[maybe_unused]] const int resultado = std::system("pause >NUL");
}

#endif
