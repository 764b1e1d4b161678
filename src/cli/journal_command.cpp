// `iicadj journal`: the station journal's events, newest last, as a table, CSV or
// JSON lines, from the station's file or from a line's server.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/files.h"
#include "cli/options.h"
#include "journal/journal.h"
#include "journal/pg_store.h"
#include "journal/sqlite_store.h"

namespace cli {

namespace {

std::string as_table(const std::vector<journal::StoredEvent>& evs) {
    static const char* const kHeads[] = {"TIME",    "STATION", "MODEL",   "SHA-256",
                                         "EVENT",   "SUBJECT", "OUTCOME", "DETAIL"};
    constexpr size_t kCols = 8;
    std::vector<std::vector<std::string>> rows;
    for (const auto& se : evs) {
        const journal::Event& e = se.e;
        // The record's hash by its first 12 digits, as the model repository's history shows it.
        rows.push_back({e.time, e.station, e.model_file, e.model_sha256.substr(0, 12), e.event, e.subject, e.outcome,
                        e.detail == "{}" ? "" : e.detail});
        for (std::string& cell : rows.back()) cell = shown(cell);
    }
    size_t width[kCols];
    for (size_t c = 0; c < kCols; ++c) {
        width[c] = std::string(kHeads[c]).size();
        for (const auto& r : rows) width[c] = std::max(width[c], r[c].size());
    }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string l;
        for (size_t c = 0; c < kCols; ++c) {
            l += cells[c];
            if (c + 1 < kCols) l += std::string(width[c] - cells[c].size() + 2, ' ');
        }
        while (!l.empty() && l.back() == ' ') l.pop_back();
        return l + "\n";
    };
    std::string out = line(std::vector<std::string>(std::begin(kHeads), std::end(kHeads)));
    for (const auto& r : rows) out += line(r);
    return out;
}

std::string as_csv(const std::vector<journal::StoredEvent>& evs) {
    std::string out = "id";
    for (const char* c : journal::kColumns) out += std::string(",") + c;
    out += "\r\n";
    for (const auto& se : evs) {
        out += std::to_string(se.id);
        for (const std::string* f : journal::fields(se.e)) out += "," + journal::csv_field(*f);
        out += "\r\n";
    }
    return out;
}

int journal_list(const Settings& s) {
    const journal::Filter f{s.since, s.model, s.event};
    std::vector<journal::StoredEvent> evs;
    std::string err;
    bool ok;
    if (journal::is_server_uri(s.journal)) {
        journal::PgStore server(s.journal);
        ok = server.query(f, &evs, &err);
    } else {
        const std::string path = s.journal.empty() ? journal::kDefaultFile : s.journal;
        journal::SqliteStore file;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            std::fprintf(stderr, "iicadj: journal %s: no such file (the program makes it at its first event)\n",
                         path.c_str());
            return kBadUsage;
        }
        ok = file.open(path, true, &err) && file.query(f, &evs, &err);
    }
    if (!ok) {
        std::fprintf(stderr, "iicadj: journal %s\n", err.c_str());
        return kBadUsage;
    }
    std::string out;
    switch (s.list_format) {
        case Settings::ListFormat::kTable: out = as_table(evs); break;
        case Settings::ListFormat::kCsv: out = as_csv(evs); break;
        case Settings::ListFormat::kJson:
            for (const auto& se : evs) out += journal::event_json(se.e, se.id) + "\n";
            break;
    }
    if (!write_stdout(out.data(), out.size(), &err)) {
        std::fprintf(stderr, "iicadj: %s\n", err.c_str());
        return kBadUsage;
    }
    return kDone;
}

std::string host_name() {
    char buf[256] = "";
    if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0') return "unknown";
    return buf;
}

}  // namespace

std::string shown(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

void start_journal(const Settings& s, const std::string& command, const std::string& model_file,
                   const std::string& model_sha256) {
    if (s.no_journal) return;
    journal::Settings js;
    js.target = s.journal;
    js.station = s.station.empty() ? host_name() : s.station;
    js.backend = s.backend.sim           ? "simulated"
                 : !s.backend.i2c.empty() ? "i2c " + s.backend.i2c
                                          : "port " + s.backend.port;
    js.version = kVersion;
    js.command = command;
    js.model_file = model_file;
    js.model_sha256 = model_sha256;
    journal::start(js);
}

int finish_journal(int exit_code, int code_if_lost) {
    const std::string report = journal::finish(exit_code, code_if_lost);
    if (!report.empty()) std::fputs(report.c_str(), stderr);
    return journal::unwritten() > 0 ? code_if_lost : exit_code;
}

void add_journal_commands(std::vector<Command>& t) {
    t.push_back({"journal", nullptr, "[--since TIME] [--model NAME] [--event KIND] [--csv|--json]", 0, kJournalOpts | kListOpts, "the journal's events, newest last",
                 journal_list});
}

}  // namespace cli
