// The checks of the files given at start, and the sweep of leftover temporaries.
#include "cli/startup.h"

#include <dirent.h>

#include <utility>

#include "model/demo_model.h"
#include "model/model_files.h"
#include "files/atomic_file.h"
#include "files/dosfile.h"

namespace cli {

namespace {

// Why a recording may not go to path, or empty when it may.
std::string recording_conflict(const std::string& option, const std::string& path, const BackendSettings& s) {
    // The state file and model data are tested before can_create, so a path that clashes with them
    // gets that reason rather than whatever can_create would say. No test here compares the two
    // recordings with each other.
    const std::string what = option + " " + path;
    if (is_model_data_file(path)) return what + ": that is model data (a model file or the work file), not for a recording";
    if (!s.sim_state.empty() && platform::same_file(path, s.sim_state)) return what + ": that is the state file";
    std::string why;
    if (!platform::said(platform::can_create(path), &why)) return option + ": " + why;
    return {};
}

}  // namespace

// Stops at the first failure, the state file before the recordings, so *error holds one reason.
// error may be null when only the verdict is wanted; on success it is left untouched.
bool check_files(const BackendSettings& s, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!s.sim_state.empty()) {
        if (is_model_data_file(s.sim_state))
            return fail("--sim-state " + s.sim_state + ": that is model data (a model file or the work file)");
        std::string why;
        if (!platform::said(platform::can_replace(s.sim_state), &why)) return fail("--sim-state: " + why);
    }
    // Pointers to the two paths keep the strings from being copied into the list. An empty path
    // means that recording was not asked for.
    for (const auto& [option, path] : {std::pair{"--trace", &s.trace}, std::pair{"--vcd", &s.vcd}}) {
        if (path->empty()) continue;
        const std::string why = recording_conflict(option, *path, s);
        if (!why.empty()) return fail(why);
    }
    // recording_conflict sees one path at a time, so the pair is compared here, and only when both
    // were given.
    if (!s.trace.empty() && !s.vcd.empty() && platform::same_file(s.trace, s.vcd))
        return fail("--trace and --vcd name the same file");
    return true;
}

void remove_stale_temporaries(const BackendSettings& s) {
    platform::remove_stale_temporaries(".", [](const std::string& name) { return is_model_data_name(name); });
    if (!s.sim_state.empty()) {
        // The state file may lie outside the current directory, so its own directory is swept too,
        // for this one base name only.
        const std::string base = platform::base_of(s.sim_state);
        platform::remove_stale_temporaries(platform::dir_of(s.sim_state),
                                           [&](const std::string& name) { return name == base; });
    }
}

bool write_demo_if_empty(const BackendSettings& s) {
    if (!s.sim) return false;
    // Any model file or work file here, of any case and any kind, is the operator's.
    DIR* d = ::opendir(".");
    // A directory that cannot be listed counts as not empty, so nothing is written into it.
    if (d == nullptr) return false;
    bool empty = true;
    while (const dirent* e = ::readdir(d))
        if (platform::dos_match("*.SFD", e->d_name) || platform::dos_match("MNT.WRK", e->d_name)) empty = false;
    ::closedir(d);
    return empty && write_demo_files().ok();
}

}  // namespace cli
