// iicadj: the command line's commands, or the interactive program (src/cli/).
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "journal/pg_store.h"

int main(int argc, char** argv) {
    // The wide-character terminal library shows Unicode only in the user's locale.
    // Numbers stay in the C form: the screens print values with a decimal point and
    // read them back from the screen, and the commands print and read them so too.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // Whatever goes wrong inside ends here as an internal error with its message,
    // never as an abort.
    try {
        // The options are read from a copy: a password in a journal server's URI is
        // then starred out of the process's own arguments, which every user of the
        // machine can read in the process list.
        std::vector<std::string> args(argv, argv + argc);
        std::vector<char*> copy;
        for (std::string& a : args) copy.push_back(a.data());
        copy.push_back(nullptr);
        for (int i = 1; i < argc; ++i) journal::hide_password(argv[i]);
        return cli::run(argc, copy.data());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "iicadj: internal error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "iicadj: internal error\n");
    }
    return 3;
}
