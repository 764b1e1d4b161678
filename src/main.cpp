// iicadj: the command line's commands, or the interactive program (src/cli/).
#include <clocale>

#include "cli/cli.h"

int main(int argc, char** argv) {
    // The wide-character terminal library shows Unicode only in the user's locale.
    // Numbers stay in the C form: the screens print values with a decimal point and
    // read them back from the screen, and the commands print and read them so too.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    return cli::run(argc, argv);
}
