// Fuzz target: a model file of any bytes, loaded as the program loads it, then a tour
// of every entry of the menus with a short key script each. Whatever the file holds,
// no screen may crash, read or write out of bounds, or wait without end. Bytes past
// the record are keys too (each picks one of the keys below), typed in every screen
// before the way out.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "support.h"
#include "model/model_files.h"
#include "process/exit.h"
#include "terminal/headless.h"
#include "console/keys.h"
#include "shell/dispatch.h"

namespace {

constexpr uint16_t kKeys[16] = {
    '0', '1', '5', '9', 'Y', 'N', platform::kKeyEnter, platform::kKeyEsc, platform::kKeyUp, platform::kKeyDown,
    platform::kKeyLeft, platform::kKeyRight, platform::kKeyTab, platform::kKeyBackspace, platform::kKeyF10,
    platform::kKeyEnd,
};
constexpr size_t kRecord = 1253;
constexpr size_t kMostKeys = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint16_t> typed;
    for (size_t i = kRecord; i < size && typed.size() < kMostKeys; ++i) typed.push_back(kKeys[data[i] & 15]);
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
                 platform::kKeyEnter});
        for (uint16_t k : typed) fe.key(k);
        fe.keys({platform::kKeyEsc, platform::kKeyEsc, platform::kKeyEsc, platform::kKeyEsc});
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
