// Program-start state. Every file that keeps globals says how they go back to their
// program-start values; tests call reset_all_state before each test so that a test
// sees the program as it starts, whether it runs alone or after others.
#pragma once
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

namespace platform {

// Runs fn at every program-start reset: for state that needs code to go back (buffers
// to free, a queue to empty, a memory to fill).
struct StateReset {
    explicit StateReset(std::function<void()> fn);
};

// Globals that go back to the values they are defined with. Their start values are
// written once, where they are defined; a StartValues defined after them, in the same
// file, copies them as the program starts and puts the copies back at every reset.
class StartValues {
public:
    template <typename... T>
    explicit StartValues(T&... vars) {
        (keep(vars), ...);
    }

private:
    template <typename T>
    static void keep(T& var) {
        if constexpr (std::is_array_v<T>) {
            static_assert(std::is_trivially_copyable_v<std::remove_all_extents_t<T>>);
            const auto* p = reinterpret_cast<const unsigned char*>(&var);
            StateReset{[&var, start = std::vector<unsigned char>(p, p + sizeof var)] {
                std::memcpy(&var, start.data(), sizeof var);
            }};
        } else {
            StateReset{[&var, start = var] { var = start; }};
        }
    }
};

void reset_all_state();

}  // namespace platform
