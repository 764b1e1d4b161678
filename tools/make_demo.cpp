// make_demo DIR: writes the demo model DIR/DEMO.SFD and the work file DIR/MNT.WRK
// naming it, each only when it is not there yet (an operator's edits are never
// overwritten). DIR is created when needed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "model/demo_model.h"
#include "files/dosfile.h"

namespace {

// Write name unless a file of that name (in any case) is there already.
bool write_missing(const char* name, const void* data, size_t len) {
    if (FILE* f = platform::dos_fopen_read(name)) {
        std::fclose(f);
        return true;
    }
    if (platform::dos_replace_file(name, data, len)) return true;
    std::fprintf(stderr, "make_demo: cannot write %s\n", name);
    return false;
}

}  // namespace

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
    const SFD demo = make_demo_model();
    static constexpr char kWorkName[] = "DEMO.DAT";
    const bool ok = write_missing("DEMO.SFD", &demo, sizeof demo) &&
                    write_missing("MNT.WRK", kWorkName, sizeof kWorkName - 1);
    return ok ? 0 : 1;
}
