// The console platform layer: the two things the game asks of the operating system's console.
// It is the only unit of the game that knows which system it runs on.
//
// Contract of both calls: they flush standard output first, never read the game's input stream, and
// leave the console as they found it. When the console is not a terminal (a pipe, a file, a test)
// they do nothing visible, so a piped transcript holds exactly the game's own texts.
#pragma once

// Clears the console and puts the cursor at its top-left corner. On a POSIX system this is the ANSI
// clear-and-home sequence, written only when standard output is a terminal; on Windows it is "cls",
// run only when standard output is a console.
void limpiar_consola();

// Waits silently for one key press before the program ends. On a POSIX terminal the key is read in
// non-canonical mode without echo and the terminal's settings are restored on every way out, also
// when SIGINT, SIGTERM, SIGHUP or SIGQUIT arrive during the wait (the process then ends by that signal
// as it would have without the wait). Ctrl-Z gives the shell the terminal as it was and stops the
// process; when the game is resumed the wait goes on in its own mode until one key. A line break
// follows so that the shell's prompt starts on a fresh line. When standard input is not a terminal
// there is no wait. On Windows it is "pause >NUL" followed by the same line break, run only when
// standard input is a console.
void esperar_tecla();
