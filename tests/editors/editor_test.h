// Fixture of the editor tests: a work model named TEST (its file TEST.SFD), the
// console in the colours the editors' key help line leaves, and helpers to look at
// the screen while the editor waits for a key.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/model_files.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "console/keys.h"
#include "console/textmem.h"
#include "support/harness.h"

namespace editor_test {

using namespace platform;
using testing_support::screen_attr;
using testing_support::screen_dump;
using testing_support::screen_text;

// Key k n times, then the tail.
inline std::vector<uint16_t> repeat(uint16_t k, int n, std::vector<uint16_t> tail = {}) {
    std::vector<uint16_t> v(static_cast<size_t>(n), k);
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

inline std::vector<uint8_t> record_bytes() {
    const auto* p = reinterpret_cast<const uint8_t*>(&FDATA);
    return std::vector<uint8_t>(p, p + sizeof FDATA);
}

// Fill the record with a pattern in which every byte differs from its neighbours.
inline void fill_record() {
    auto* p = reinterpret_cast<uint8_t*>(&FDATA);
    for (size_t i = 0; i < sizeof FDATA; ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
}

class EditorTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        std::strcpy(workname, "TEST.DAT");
        textattr(0x3A);  // light green on cyan, as the key help line leaves it
    }

    // Run fn at the n-th wait for a key (1-based).
    void at_wait(int n, std::function<void()> fn) {
        waits_.push_back({n, std::move(fn)});
        fe.on_wait = [this] {
            ++wait_count;
            for (auto& w : waits_)
                if (w.n == wait_count) w.fn();
        };
    }

    void clear_waits() {
        waits_.clear();
        wait_count = 0;
    }

    // The hexadecimal digits typed into a cell, then Enter.
    void type_cell(const std::string& digits) {
        fe.type(digits);
        fe.key(kKeyEnter);
    }

    // 0-based cell of a 1-based screen position.
    static std::string text_at(int x, int y, int len) { return screen_text(x - 1, y - 1, len); }
    static uint8_t attr_at(int x, int y) { return screen_attr(x - 1, y - 1); }

    int wait_count = 0;

private:
    struct Wait {
        int n;
        std::function<void()> fn;
    };
    std::vector<Wait> waits_;
};

}  // namespace editor_test
