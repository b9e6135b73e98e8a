// The console platform layer: a POSIX half over termios and ANSI sequences, and a Windows half over
// the command interpreter. Both halves define the functions declared in consola.h.
#if defined(_WIN32)
#include <cstdio>
#include <cstdlib>
#include <io.h>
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
static struct termios terminal_espera;

// Whether the key-wait settings belong on the terminal. It is cleared before the terminal is put
// back for good, so that a resume arriving late cannot leave the key-wait settings behind.
static volatile sig_atomic_t en_espera = 0;

static void restaurar_terminal()
{
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal_original);
}

// Sets the terminal from the main flow. Waiting for output to drain can be cut short by one of the
// wait's own signals, and a failed restore would leave the player's shell without echo.
static bool fijar_terminal(int cuando, const struct termios* ajustes)
{
    int resultado;
    do {
        resultado = tcsetattr(STDIN_FILENO, cuando, ajustes);
    } while (resultado != 0 && errno == EINTR);
    return resultado == 0;
}

// Every handler of the wait blocks all the wait's signals, so that none runs in the middle of another
// and, for instance, a resume cannot put the key-wait mode back after an ending signal restored it.
static void armar_senal(int senal, void (*manejador)(int), struct sigaction* anterior)
{
    struct sigaction propia {};
    propia.sa_handler = manejador;
    sigemptyset(&propia.sa_mask);
    for (int i = 0; i < NUM_SENALES; ++i) {
        sigaddset(&propia.sa_mask, SENALES_DE_FIN[i]);
    }
    sigaddset(&propia.sa_mask, SIGTSTP);
    sigaddset(&propia.sa_mask, SIGCONT);
    sigaction(senal, &propia, anterior);
}

static void usar_accion_por_defecto(int senal)
{
    struct sigaction por_defecto {};
    por_defecto.sa_handler = SIG_DFL;
    sigemptyset(&por_defecto.sa_mask);
    sigaction(senal, &por_defecto, nullptr);
}

// Puts the terminal back, then lets the signal do what it would have done without us: it is
// blocked while this handler runs and is delivered with its default action as soon as we return.
static void al_recibir_senal(int senal)
{
    en_espera = 0;
    restaurar_terminal();
    usar_accion_por_defecto(senal);
    raise(senal);
}

// TCSANOW rather than TCSAFLUSH: a key pressed as the game comes back is the key it waits for.
static void volver_a_esperar()
{
    if (en_espera) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal_espera);
    }
}

// A resume from any stop, including SIGSTOP, which cannot be caught: the shell may have set the
// terminal its own way meanwhile.
static void al_continuar(int)
{
    const int error_previo = errno;
    volver_a_esperar();
    errno = error_previo;
}

// Ctrl-Z: the shell gets the terminal as it was, and the process stops as it would have without us.
// The stop happens inside this handler, when the signal is unblocked, so the lines after it run once
// the game is resumed. In an orphaned process group, where nobody could resume it, the kernel drops
// the stop, and the same lines put the wait straight back.
static void al_suspender(int)
{
    const int error_previo = errno;
    restaurar_terminal();
    usar_accion_por_defecto(SIGTSTP);
    // Raised while blocked, the signal waits for the unblock below, where the process stops.
    raise(SIGTSTP);
    sigset_t suspension;
    sigemptyset(&suspension);
    sigaddset(&suspension, SIGTSTP);
    sigset_t mascara_previa;
    sigprocmask(SIG_UNBLOCK, &suspension, &mascara_previa);
    sigprocmask(SIG_SETMASK, &mascara_previa, nullptr);
    armar_senal(SIGTSTP, al_suspender, nullptr);
    volver_a_esperar();
    errno = error_previo;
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
    terminal_espera = terminal_original;
    terminal_espera.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    terminal_espera.c_cc[VMIN] = 1;
    terminal_espera.c_cc[VTIME] = 0;

    // The handlers go in before the terminal changes, so that no moment of the wait is unguarded.
    // A suspend signal that whoever started us chose to ignore stays ignored.
    struct sigaction anteriores[NUM_SENALES];
    for (int i = 0; i < NUM_SENALES; ++i) {
        armar_senal(SENALES_DE_FIN[i], al_recibir_senal, &anteriores[i]);
    }
    struct sigaction anterior_suspension;
    sigaction(SIGTSTP, nullptr, &anterior_suspension);
    if (anterior_suspension.sa_handler != SIG_IGN) {
        armar_senal(SIGTSTP, al_suspender, nullptr);
    }
    struct sigaction anterior_continuacion;
    armar_senal(SIGCONT, al_continuar, &anterior_continuacion);

    en_espera = 1;
    // Flushing drops keys typed before the wait, so that only a key pressed now ends it.
    if (fijar_terminal(TCSAFLUSH, &terminal_espera)) {
        // One key may send several bytes (arrows, function keys); take them in one read.
        char teclas[16];
        ssize_t leidos;
        do {
            leidos = read(STDIN_FILENO, teclas, sizeof teclas);
        } while (leidos < 0 && errno == EINTR);
    }
    en_espera = 0;
    // Flushing again drops whatever is left of the key, so it does not reach the shell.
    fijar_terminal(TCSAFLUSH, &terminal_original);

    sigaction(SIGCONT, &anterior_continuacion, nullptr);
    sigaction(SIGTSTP, &anterior_suspension, nullptr);
    for (int i = 0; i < NUM_SENALES; ++i) {
        sigaction(SENALES_DE_FIN[i], &anteriores[i], nullptr);
    }
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

#else

// --- Windows -----------------------------------------------------------------------------------

// The command interpreter does both jobs, on a console only: its "cls" writes a form feed into a
// pipe, and its "pause" would wait for a byte from a pipe that stays open. What it answers does not
// change the game.
void limpiar_consola()
{
    // As in the POSIX half, standard output is asked about once.
    static const bool es_consola = _isatty(_fileno(stdout)) != 0;
    std::fflush(stdout);
    if (es_consola) {
        [[maybe_unused]] const int resultado = std::system("cls");
    }
}

void esperar_tecla()
{
    std::fflush(stdout);
    if (!_isatty(_fileno(stdin))) {
        return;
    }
    [[maybe_unused]] const int resultado = std::system("pause >NUL");
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

#endif
