// Stands in for the command interpreter when the Windows build is run under wine: it notes every
// command it is given in the file named by RULETA_SHELL_LOG, and answers as Windows' own "cls" does
// when its output is a pipe, with a form feed. The game must start it only on a console.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (const char* log_name = std::getenv("RULETA_SHELL_LOG")) {
        if (std::FILE* log = std::fopen(log_name, "a")) {
            for (int i = 1; i < argc; ++i) {
                std::fprintf(log, "%s ", argv[i]);
            }
            std::fputs("\n", log);
            std::fclose(log);
        }
    }
    std::fputs("\f", stdout);
    return 0;
}
