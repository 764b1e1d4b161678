// Test fixture: every test starts from the program-start state, headless, on the
// virtual clock, in a fresh temporary directory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/transport.h"
#include "process/clock.h"
#include "terminal/headless.h"
#include "console/keys.h"

namespace i2c {
// A transaction's result as a failed expectation shows it.
inline void PrintTo(const Result& r, std::ostream* os) {
    switch (r.outcome) {
    case Result::Outcome::kAcknowledged: *os << "acknowledged"; break;
    case Result::Outcome::kRefused: *os << "refused at byte " << r.refused_byte; break;
    case Result::Outcome::kBusFault: *os << "bus fault: " << r.fault.reason; break;
    }
}
}  // namespace i2c

namespace testing_support {

// Resets every global of the program to its program-start value.
void reset_program_state();

// Runs the command line "iicadj WORDS..." in this process; its exit code.
int run_cli(std::vector<std::string> words);

// Whether text holds part anywhere.
inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Text of the 0-based cells from column col, row row, len characters.
std::string screen_text(int col, int row, int len);
// Text of a whole 0-based row, 80 characters.
std::string screen_row(int row);
uint8_t screen_attr(int col, int row);
// The text memory as 25 lines (trailing blanks kept), for failure output.
std::string screen_dump();
// The text memory's bytes (character and attribute of every cell), to compare whole.
std::vector<uint8_t> screen_bytes();
// The text window in use is left, top to right, bottom (1-based, inclusive).
void expect_window(int left, int top, int right, int bottom);

// Runs fn in a child process with the rights of an ordinary user ("nobody" when the
// tests run as root) and returns what it returned. Nothing when those rights may
// still read and write the file at path (its modes do not hold here).
std::optional<std::string> as_ordinary_user(const std::string& path, const std::function<std::string()>& fn);

// A virtual clock that calls on_pause(ms) before every pause, after the screen has
// been painted, so a test sees what the operator sees while the program waits.
class PauseWatchClock final : public platform::Clock {
public:
    std::function<void(int64_t ms)> on_pause;
    int64_t now_ns() override { return now_; }
    void sleep_ns(int64_t ns) override {
        if (on_pause) on_pause(ns / 1000000);
        if (ns > 0) now_ += ns;
    }
    void spin_ns(int64_t ns) override {
        if (ns > 0) now_ += ns;
    }

private:
    int64_t now_ = 0;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Write a file into the test's directory.
    void write_file(const std::string& name, const std::vector<uint8_t>& bytes);
    void write_text(const std::string& name, const std::string& text);
    std::vector<uint8_t> read_file(const std::string& name) const;
    bool file_exists(const std::string& name) const;

    platform::HeadlessFrontend fe;
    platform::VirtualClock clk;
    std::filesystem::path dir;

private:
    std::filesystem::path old_cwd_;
};

}  // namespace testing_support
