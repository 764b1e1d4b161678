// The station's copies of the line's released models, fetched at start and at
// MODEL SEL., with local changes kept aside.
#include "journal/station_models.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "journal/journal.h"
#include "journal/model_repo.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "files/atomic_file.h"
#include "files/digest.h"
#include "files/dosfile.h"
#include "process/operator.h"
#include "process/reset.h"

namespace journal {

namespace {

struct State {
    std::string uri;
    std::string problem;  // the last reason the server could not be used
    bool noted = false;   // the unreachable server's note was shown
    bool damage_noted = false;  // the note of a release whose bytes are not its own
};

std::unique_ptr<State> g_state = std::make_unique<State>();
platform::StateReset station_models_reset([] { g_state = std::make_unique<State>(); });

// The whole model file as it stands here, if there is one (any case of its name).
bool read_here(const std::string& file, std::string* bytes) {
    FILE* f = platform::dos_fopen_read(file.c_str());
    if (!f) return false;
    bytes->clear();
    char buf[2048];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes->size() <= sizeof(SFD)) bytes->append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The local time as it goes into the name of a file kept aside: 20261226-031500.
std::string stamp() {
    const time_t now = std::time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &t);
    return buf;
}

// The operator's note on the screen's window, colour and cursor, which are put back.
void note(int x, const std::string& text, bool until_key) {
    platform::say(text, {.until_key = until_key, .keep_screen = true, .col = x});
}

// A server that answered no, and one that did not answer, are told apart.
void unreachable(const std::string& why, bool refused) {
    State& s = *g_state;
    s.problem = why;
    if (s.noted) return;
    s.noted = true;
    note(20,
         refused ? " Model server refused this station! Local model files used "
                 : " Model server unreachable! Local model files used ",
         false);
}

}  // namespace

void set_model_server(const std::string& uri) { g_state->uri = uri; }

bool take_released_models() {
    State& s = *g_state;
    if (s.uri.empty()) return false;
    ModelRepo repo(s.uri, kStationModelsBudgetMs, station().empty() ? "iicadj" : "iicadj station " + station());
    const platform::Outcome<std::vector<ModelVersion>> released = repo.released();
    if (!released) {
        unreachable(released.reason(), repo.refused());
        return false;
    }
    std::string err;
    const std::string in_use = model_file_of(workname);
    const std::string when = stamp();
    std::vector<std::string> kept;
    bool replaced_in_use = false;
    for (const ModelVersion& v : *released) {
        // A name from the server becomes a file name here only when it is a plain one.
        if (!is_model_name(v.name) || v.data.size() != sizeof(SFD)) continue;
        const std::string file = v.name + ".SFD";
        // Bytes that are not the ones published (changed on the server behind the
        // repository's back) never replace a file here.
        if (!v.intact()) {
            s.problem = v.name + " version " + std::to_string(v.version) + ": " + kNotIntact + "; " + file + " kept";
            if (!s.damage_noted) note(14, " " + v.name + " version " + std::to_string(v.version) +
                                              " damaged on the server! " + file + " kept ", true);
            s.damage_noted = true;
            continue;
        }
        know_release(v.sha256, v.name, v.version);
        std::string here;
        const bool exists = read_here(file, &here);
        if (exists && here == v.data) continue;
        std::string aside;
        if (exists) {
            const platform::Outcome<bool> published =
                repo.is_published(v.name, platform::sha256_hex(here.data(), here.size()));
            if (!published) {
                unreachable(published.reason(), repo.refused());
                break;
            }
            if (!*published) {
                aside = file + ".local-" + when;
                if (!platform::said(platform::replace_file(aside, here.data(), here.size()), &err)) {
                    // Never over a file that could not be kept.
                    s.problem = aside + ": " + err;
                    continue;
                }
                kept.push_back(aside);
            }
        }
        if (!platform::dos_replace_file(file.c_str(), v.data.data(), v.data.size())) {
            s.problem = file + ": cannot be written";
            continue;
        }
        if (platform::dos_match(in_use.c_str(), file.c_str())) replaced_in_use = true;
        Detail d;
        d.add("version", v.version).add("sha256", v.sha256);
        if (!aside.empty()) d.add("kept_as", aside);
        record_for({.file = file, .sha256 = v.sha256, .release_name = v.name, .release_version = v.version},
                   "model-pull", file, "version " + std::to_string(v.version), d);
    }
    if (kept.size() == 1)
        note(10, " Changed here, kept as " + kept.front() + " ", true);
    else if (kept.size() > 1)
        note(10, " " + std::to_string(kept.size()) + " changed model files kept as NAME.SFD.local-" + when + " ", true);
    return replaced_in_use;
}

std::string model_server_report() {
    const State& s = *g_state;
    if (s.problem.empty()) return "";
    return "iicadj: model repository " + s.problem + "; the station used its own model files\n";
}

}  // namespace journal
