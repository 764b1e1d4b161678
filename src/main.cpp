// iicadj: the command line's commands, or the interactive program (src/cli/).
#include <clocale>
#include <cstdio>
#include <exception>

#include "cli/cli.h"

int main(int argc, char** argv) {
    // The wide-character terminal library shows Unicode only in the user's locale.
    // Numbers stay in the C form: the screens print values with a decimal point and
    // read them back from the screen, and the commands print and read them so too.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // Whatever goes wrong inside ends here as an internal error with its message,
    // never as an abort.
    try {
        return cli::run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "iicadj: internal error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "iicadj: internal error\n");
    }
    return 3;
}
