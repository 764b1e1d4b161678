// make_demo DIR: writes the demo model DIR/DEMO.SFD and the work file DIR/MNT.WRK
// naming it, each only when it is not there yet (an operator's edits are never
// overwritten). DIR is created when needed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "model/demo_model.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo DIR\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (ec || ::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "make_demo: cannot use directory %s: %s\n", argv[1],
                     ec ? ec.message().c_str() : std::strerror(errno));
        return 1;
    }
    const platform::Outcome<> written = write_demo_files();
    if (written) return 0;
    std::fprintf(stderr, "make_demo: %s\n", written.reason().c_str());
    return 1;
}
