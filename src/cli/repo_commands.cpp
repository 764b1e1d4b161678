// The commands on the line's model repository: publish a model file as a new
// version, list a model's versions, compare two of them field by field, release one
// to the line, and pull one into the current directory.
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/files.h"
#include "model/model_json.h"
#include "cli/options.h"
#include "journal/model_repo.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "files/atomic_file.h"
#include "files/dosfile.h"
#include "files/json_text.h"

namespace cli {

namespace {

// How long a command waits for the server, from its first connection attempt.
constexpr int64_t kCommandBudgetMs = 10000;


std::string upper(std::string s) {
    // toupper is undefined for negative values other than EOF, so a byte above 127 in a signed
    // char has to pass through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A model's name as given: NAME or NAME.SFD, any case. Empty when it is no name a
// model file can have.
std::string model_name(const std::string& given) {
    std::string n = upper(given);
    // With the suffix compared after upper-casing, "m17.sfd" becomes "M17.SFD" and then "M17". The
    // size test comes first so that size() - 4 cannot wrap around on a short string; a bare ".SFD"
    // is left whole for is_model_name to judge.
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".SFD") == 0) n.resize(n.size() - 4);
    return is_model_name(n) ? n : "";
}

// Turns model_name's empty result into a UsageError. The commands call it before they construct a
// ModelRepo, so a mistyped name ends the command ahead of any work with the server.
std::string need_model_name(const std::string& given) {
    const std::string n = model_name(given);
    if (n.empty())
        throw UsageError{"'" + given + "' is not a model's name (1 to 8 characters: letters, digits, no blank or point)"};
    return n;
}

// The lower bound of 1 keeps 0 free, which pull passes to fetch when no version was given. The
// upper bound fits a 32-bit int, so the cast loses nothing. Hexadecimal works too: "0x10" is
// version 16.
int need_version(const std::string& given) {
    long long v = 0;
    if (!parse_number(given, 1, 1000000000, &v)) throw UsageError{"'" + given + "' is not a version number (1, 2, ...)"};
    return static_cast<int>(v);
}

// The user who publishes or releases: the login name of the account.
std::string user_name() {
    // getpwuid returns a pointer into storage that a later call may overwrite, so the name is
    // copied into the returned string at once. An account without a passwd entry, or with an empty
    // name there, is recorded by number, as in "uid 1000".
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    return "uid " + std::to_string(geteuid());
}

// Both --to and --from end up in s.repo; the option argument just makes the message name the one
// this command takes.
std::string need_repo(const Settings& s, const char* option) {
    if (s.repo.empty()) throw UsageError{std::string("the model repository is needed: ") + option + " postgresql://..."};
    return s.repo;
}

// A word as the shell reads it back, pasted: in single quotes (a URI's & would send
// the command to the background, its ? and * match file names), a quote in it as '\''.
std::string shell_quoted(const std::string& word) {
    std::string out = "'";
    // The quote is closed, an escaped quote added and the quote opened again: it's comes out as
    // 'it'\''s'.
    for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Checks the name and reads the file before the repository is opened, so a local mistake is
// reported without the server. The outcome then selects the message: two of the cases mean nothing
// new was stored.
int publish(const Settings& s) {
    const std::string uri = need_repo(s, "--to");
    const std::string file = std::filesystem::path(s.args[0]).filename().string();
    // model_name also accepts a bare NAME, so the suffix is tested here first: "dir/m17.sfd" gives
    // M17, while "dir/m17" gives an empty name and the error below.
    const std::string name = upper(file).size() > 4 && upper(file).ends_with(".SFD") ? model_name(file) : "";
    if (name.empty()) throw UsageError{s.args[0] + ": a model file is published by its name, NAME.SFD (NAME of 1 to 8 characters)"};
    SFD record{};
    std::string err;
    if (!read_model(s.args[0], &record, &err)) return fail(err);
    // The version is stored as the record's raw bytes, sizeof(SFD) long. diff and pull refuse data
    // of another size, so a change to the layout of SFD affects versions already stored.
    const std::string data(reinterpret_cast<const char*>(&record), sizeof record);
    journal::ModelRepo repo(uri, kCommandBudgetMs);
    const auto published = repo.publish(name, data, user_name(), s.note);
    if (!published) return fail(published.reason());
    const int version = published->version;
    switch (published->what) {
        case journal::ModelRepo::Published::kSameAsReleased:
            return print(name + ": " + s.args[0] + " is the released version " + std::to_string(version) +
                         "; nothing published\n");
        case journal::ModelRepo::Published::kSameAsLatest:
            return print(name + ": " + s.args[0] + " is version " + std::to_string(version) +
                         " already; nothing published\n");
        // A new version leaves the switch for the message below, which includes the release
        // command ready to paste.
        case journal::ModelRepo::Published::kNew: break;
    }
    return print(name + " version " + std::to_string(version) + " published; stations take it when it is " +
                 "released:\n  iicadj model release " + name + " " + std::to_string(version) + " --to " +
                 shell_quoted(repo.masked_uri()) + "\n");
}

int history(const Settings& s) {
    const std::string uri = need_repo(s, "--from");
    const std::string name = need_model_name(s.args[0]);
    journal::ModelRepo repo(uri, kCommandBudgetMs);
    const auto history = repo.history(name);
    if (!history) return fail(history.reason());
    const std::vector<journal::ModelVersion>& versions = *history;
    // An empty list is a successful query that found nothing; it is reported as a failure so that
    // a mistyped name does not print a bare heading.
    if (versions.empty()) return fail(repo.masked_uri() + ": no model " + name);
    std::string out = "VERSION  PUBLISHED                 BY            SHA-256       RELEASED  NOTE\n";
    for (const auto& v : versions) {
        char line[160];
        std::snprintf(line, sizeof line, "%7d  %-24s  %-12s  %-12s  %-8s  ", v.version, v.time.c_str(),
                      shown(v.user).c_str(), v.sha256.substr(0, 12).c_str(), v.released ? "released" : "");
        // The note is added outside the fixed buffer, so its length is not bound by it. Without a
        // note, the padding of the RELEASED column would leave blanks at the end of the line,
        // which the loop removes.
        std::string l = line + shown(v.note);
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out += l + "\n";
    }
    return print(out);
}

// Every value of the record by the path of its field ("MData[3].Frequency[0]"), in
// the record's order.
void flatten(const nlohmann::json& j, const std::string& path, std::vector<std::pair<std::string, std::string>>* out) {
    if (j.is_object()) {
        // The root has an empty path, so its members get no leading point. An empty object or
        // array adds no entry at all.
        for (auto it = j.begin(); it != j.end(); ++it) flatten(it.value(), path.empty() ? it.key() : path + "." + it.key(), out);
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) flatten(j[i], path + "[" + std::to_string(i) + "]", out);
    } else {
        // dump() gives the JSON text of the value, so a string keeps its quotes and "1" stays
        // distinct from 1.
        out->emplace_back(path, j.dump());
    }
}

// The memcpy reads sizeof(SFD) bytes whatever the length of data, so the caller must have checked
// the size, as diff does.
std::vector<std::pair<std::string, std::string>> fields_of(const std::string& data) {
    SFD r{};
    std::memcpy(&r, data.data(), sizeof r);
    const platform::Outcome<nlohmann::json> parsed = platform::parse_json(model_to_json(r));
    const nlohmann::json j = parsed ? *parsed : nlohmann::json();
    std::vector<std::pair<std::string, std::string>> out;
    flatten(j, "", &out);
    return out;
}

int diff(const Settings& s) {
    const std::string uri = need_repo(s, "--from");
    const std::string name = need_model_name(s.args[0]);
    const int v1 = need_version(s.args[1]), v2 = need_version(s.args[2]);
    journal::ModelRepo repo(uri, kCommandBudgetMs);
    const auto fetched_a = repo.fetch(name, v1);
    if (!fetched_a) return fail(fetched_a.reason());
    const auto fetched_b = repo.fetch(name, v2);
    if (!fetched_b) return fail(fetched_b.reason());
    const journal::ModelVersion &a = *fetched_a, &b = *fetched_b;
    // This has to come before fields_of, which copies a whole record out of each string without
    // looking at its length.
    if (a.data.size() != sizeof(SFD) || b.data.size() != sizeof(SFD)) return fail(repo.masked_uri() + ": a version of " + name + " is not 1253 bytes");
    const auto fa = fields_of(a.data), fb = fields_of(b.data);
    std::string lines;
    int n = 0;
    // Fields are paired by position, not by path. That relies on both lists coming from the same
    // record type through the same conversion, so that index i is the same field in each.
    for (size_t i = 0; i < fa.size() && i < fb.size(); ++i) {
        if (fa[i].second == fb[i].second) continue;
        lines += fa[i].first + ": " + fa[i].second + " -> " + fb[i].second + "\n";
        ++n;
    }
    // The heading is built after the loop because it needs the count, for example "M17 version 2
    // -> version 3: 1 field differs".
    const std::string head = name + " version " + std::to_string(v1) + " -> version " + std::to_string(v2) + ": " +
                             (n == 0 ? "the same record" : std::to_string(n) + (n == 1 ? " field differs" : " fields differ")) +
                             "\n";
    return print(head + lines);
}

int release(const Settings& s) {
    const std::string uri = need_repo(s, "--to");
    const std::string name = need_model_name(s.args[0]);
    const int version = need_version(s.args[1]);
    journal::ModelRepo repo(uri, kCommandBudgetMs);
    if (const auto released = repo.release(name, version, user_name()); !released) return fail(released.reason());
    return print(name + " version " + std::to_string(version) + " released: stations take it at their next start "
                 "or MODEL SEL.\n");
}

int pull(const Settings& s) {
    const std::string uri = need_repo(s, "--from");
    const std::string name = need_model_name(s.args[0]);
    // 0 asks fetch for no particular version. Messages further down therefore use v.version, the
    // number that actually came back, and not this one.
    const int version = s.args.size() > 1 ? need_version(s.args[1]) : 0;
    journal::ModelRepo repo(uri, kCommandBudgetMs);
    const auto fetched = repo.fetch(name, version);
    if (!fetched) return fail(fetched.reason());
    const journal::ModelVersion& v = *fetched;
    std::string err;
    if (v.data.size() != sizeof(SFD)) return fail(repo.masked_uri() + ": " + name + " version " + std::to_string(v.version) + " is not 1253 bytes");
    // The bytes must be those published: a row changed on the server is not written.
    if (!v.intact())
        return fail(repo.masked_uri() + ": " + name + " version " + std::to_string(v.version) + ": " +
                    journal::kNotIntact + "; nothing written",
                    kRefused);
    // The name is already upper-cased and accepted by is_model_name, so "m17" is written as
    // M17.SFD in the current directory.
    const std::string file = name + ".SFD";
    // A pull (or an import) killed while it wrote here left its temporary file: it
    // goes first, as at the program's start.
    platform::remove_stale_temporaries(".", is_model_data_name);
    if (!platform::said(platform::dos_replace_file(file.c_str(), v.data.data(), v.data.size()), &err)) return fail(err);
    return print(file + ": version " + std::to_string(v.version) + (v.released ? " (released)" : "") + ", " +
                 v.sha256.substr(0, 12) + "\n");
}

}  // namespace

// The handlers index s.args without checking its size, so the count in each row must cover the
// highest index its handler reads: diff uses args[2] and asks for 3. The option group must
// likewise match the option that handler names to need_repo.
void add_repo_commands(std::vector<Command>& t) {
    t.push_back({"model", "publish", "FILE.SFD --to URI [--note TEXT]", 1, kToOpts | kNoteOpts,
                 "store it as its model's next version", publish});
    t.push_back({"model", "history", "NAME --from URI", 1, kFromOpts, "the versions of a model", history});
    t.push_back({"model", "diff", "NAME V1 V2 --from URI", 3, kFromOpts, "the fields two versions differ in",
                 diff});
    t.push_back({"model", "release", "NAME VERSION --to URI", 2, kToOpts, "make a version the one the line uses",
                 release});
    // The trailing 1 allows for the optional VERSION, which pull looks for with s.args.size() > 1.
    t.push_back({"model", "pull", "NAME [VERSION] --from URI", 1, kFromOpts,
                 "NAME.SFD here (the released version)", pull, 1});
}

}  // namespace cli
