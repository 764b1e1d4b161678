// Fuzz target: a model file of any bytes, loaded as the program loads it, then a tour
// of every entry of the menus with a short key script each. Whatever the file holds,
// no screen may crash, read or write out of bounds, or wait without end.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "support.h"
#include "model/model_files.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "shell/dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_start();
    fuzz::put_file("FUZZ.SFD", data, size);
    for (const DispatchEntry& e : dispatch_table) {
        if (e.operation == nullptr) continue;
        // Each entry from the program's start with this model.
        fuzz::fresh_start();
        if (!data_read("FUZZ.SFD")) return 0;
        make_menus();
        // A mode number, then a little of every kind of key, then the way out.
        platform::HeadlessFrontend& fe = fuzz::frontend();
        fe.keys({'1', platform::kKeyEnter, platform::kKeyDown, platform::kKeyRight, platform::kKeyRight,
                 platform::kKeyUp, platform::kKeyLeft, platform::kKeyTab, platform::kKeyEnd,
                 platform::kKeyEnter, platform::kKeyEsc, platform::kKeyEsc, platform::kKeyEsc,
                 platform::kKeyEsc});
        try {
            e.operation();
        } catch (const platform::ScriptExhausted&) {
            // The screen waits for more keys: its tour is over.
        } catch (const platform::ProgramExit&) {
            // QUIT answered.
        }
    }
    return 0;
}
