// Shared fixture of the model tests: the headless front end behind a watcher that
// keeps the message row of the screen at every paint, so that a one-second note,
// gone again when the call returns, can still be asserted.
#pragma once
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "model/model_files.h"
#include "model/sfd.h"
#include "process/frontend.h"
#include "support/harness.h"

namespace model_test {

class WatchingFrontend final : public platform::Frontend {
public:
    explicit WatchingFrontend(platform::Frontend& inner) : inner_(inner) {}
    std::vector<std::string> rows;  // 0-based row 10 at each paint or key wait

    int video_mode() override { return inner_.video_mode(); }
    void present() override {
        keep();
        inner_.present();
    }
    void poll_input() override { inner_.poll_input(); }
    void wait_input() override {
        keep();
        inner_.wait_input();
    }
    void bell() override { inner_.bell(); }
    void tone(unsigned hz, unsigned ms) override { inner_.tone(hz, ms); }
    void shutdown() override { inner_.shutdown(); }

private:
    void keep() { rows.push_back(testing_support::screen_row(10)); }
    platform::Frontend& inner_;
};

class ModelTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        platform::set_frontend(&watch);
    }

    // Whether text was on the message row at some paint or key wait.
    bool shown(const std::string& text) const {
        return std::any_of(watch.rows.begin(), watch.rows.end(),
                           [&](const std::string& r) { return r.find(text) != std::string::npos; });
    }

    // A record whose every byte differs from its neighbours.
    static std::vector<uint8_t> pattern(uint8_t seed) {
        std::vector<uint8_t> b(sizeof(SFD));
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
        return b;
    }
    static std::vector<uint8_t> record_bytes() {
        const auto* p = reinterpret_cast<const uint8_t*>(&FDATA);
        return std::vector<uint8_t>(p, p + sizeof FDATA);
    }
    static void set_record(const std::vector<uint8_t>& b) { std::memcpy(&FDATA, b.data(), sizeof FDATA); }

    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }
    void clear_dir() const {
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
    }
    std::string text_of(const std::string& name) const {
        const auto b = read_file(name);
        return std::string(b.begin(), b.end());
    }

    WatchingFrontend watch{fe};
};

}  // namespace model_test
