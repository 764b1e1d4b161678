// Fuzz target: a work file MNT.WRK of any bytes, read at start-up as the program does
// (with a model file beside it for the names it may give).
#include <cstddef>
#include <cstdint>

#include "support.h"
#include "model/model_files.h"
#include "terminal/headless.h"
#include "console/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_start();
    static const uint8_t kModel[1253] = {};
    fuzz::put_file("A.SFD", kModel, sizeof kModel);
    fuzz::put_file("MNT.WRK", data, size);
    // The note that the work file cannot be read waits for a key.
    fuzz::frontend().keys({platform::kKeyEnter});
    model_set(0);
    show_workname();
    return 0;
}
