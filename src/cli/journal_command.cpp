// `iicadj journal`: the station journal's events, newest last, as a table, CSV or
// JSON lines, from the station's file or from a line's server.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/files.h"
#include "cli/options.h"
#include "journal/journal.h"
#include "journal/pg_store.h"
#include "journal/sqlite_store.h"

namespace cli {

namespace {

std::string as_table(const std::vector<journal::StoredEvent>& evs) {
    // The unit's column only where some event names one.
    const bool units = std::any_of(evs.begin(), evs.end(), [](const auto& se) { return !se.e.unit.empty(); });
    // The model record by the first 12 digits of its SHA-256, as the model history shows it.
    std::vector<std::string> heads = {"TIME", "STATION", "MODEL", "SHA-256", "EVENT", "SUBJECT", "OUTCOME", "DETAIL"};
    if (units) heads.insert(heads.begin() + 2, "UNIT");
    const size_t cols = heads.size();
    std::vector<std::vector<std::string>> rows;
    for (const auto& se : evs) {
        const journal::Event& e = se.e;
        rows.push_back({e.time, e.station, e.model_file, e.model_sha256.substr(0, 12), e.event, e.subject, e.outcome,
                        e.detail == "{}" ? "" : e.detail});
        if (units) rows.back().insert(rows.back().begin() + 2, e.unit);
        for (std::string& cell : rows.back()) cell = shown(cell);
    }
    std::vector<size_t> width(cols);
    for (size_t c = 0; c < cols; ++c) {
        width[c] = heads[c].size();
        for (const auto& r : rows) width[c] = std::max(width[c], r[c].size());
    }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string l;
        for (size_t c = 0; c < cols; ++c) {
            l += cells[c];
            if (c + 1 < cols) l += std::string(width[c] - cells[c].size() + 2, ' ');
        }
        while (!l.empty() && l.back() == ' ') l.pop_back();
        return l + "\n";
    };
    std::string out = line(heads);
    for (const auto& r : rows) out += line(r);
    return out;
}

std::string csv_line(const std::vector<std::string>& cells) {
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + journal::csv_field(cells[i]);
    return out + "\r\n";
}

std::string as_csv(const std::vector<journal::StoredEvent>& evs) {
    std::vector<std::string> head = {"id"};
    for (const char* c : journal::kColumns) head.push_back(c);
    std::string out = csv_line(head);
    for (const auto& se : evs) {
        std::vector<std::string> cells = {std::to_string(se.id)};
        for (const std::string* f : journal::fields(se.e)) cells.push_back(*f);
        out += csv_line(cells);
    }
    return out;
}

// The stores, one row per item value, for a spreadsheet or a plot.
std::string as_long(const std::vector<journal::StoredEvent>& evs) {
    std::string out =
        csv_line({"time", "station", "unit", "model", "screen", "mode", "color", "item", "value", "maximum"});
    auto number = [](const nlohmann::json& d, const char* key) {
        const auto it = d.find(key);
        return it != d.end() && it->is_number_integer() ? std::to_string(it->get<long long>()) : std::string();
    };
    for (const auto& se : evs) {
        const journal::Event& e = se.e;
        if (e.event != "store") continue;
        const nlohmann::json d = nlohmann::json::parse(e.detail, nullptr, false);
        if (!d.is_object() || !d.contains("values") || !d["values"].is_array()) continue;
        for (const nlohmann::json& v : d["values"]) {
            if (!v.is_object()) continue;
            const auto item = v.find("item");
            out += csv_line({e.time, e.station, e.unit, e.model_file, e.subject, number(d, "mode"), number(d, "color"),
                             item != v.end() && item->is_string() ? item->get<std::string>() : "", number(v, "value"),
                             number(v, "max")});
        }
    }
    return out;
}

// The events the filter takes, from the file or the server the settings name; the
// name to show in messages.
int load(const Settings& s, const journal::Filter& f, std::vector<journal::StoredEvent>* evs, std::string* name,
         std::vector<journal::SqliteStore::SetAside>* aside = nullptr) {
    std::string err;
    bool ok;
    if (journal::is_server_uri(s.journal)) {
        *name = journal::mask_password(s.journal);
        journal::PgStore server(s.journal);
        ok = server.query(f, evs, &err);
    } else {
        const std::string path = s.journal.empty() ? journal::kDefaultFile : s.journal;
        *name = path;
        journal::SqliteStore file;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            std::fprintf(stderr, "iicadj: journal %s: no such file (the program makes it at its first event)\n",
                         path.c_str());
            return kBadUsage;
        }
        ok = file.open(path, true, &err) && file.query(f, evs, &err) && (!aside || file.set_aside_list(aside, &err));
    }
    if (!ok) {
        std::fprintf(stderr, "iicadj: journal %s\n", err.c_str());
        return kBadUsage;
    }
    return kDone;
}

int print(const std::string& out) {
    std::string err;
    if (!write_stdout(out.data(), out.size(), &err)) {
        std::fprintf(stderr, "iicadj: %s\n", err.c_str());
        return kBadUsage;
    }
    return kDone;
}

// Every station's events in the order they arrived, each hash checked against the
// station's event before it.
int journal_verify(const Settings& s) {
    journal::Filter all;
    all.arrival_order = true;
    std::vector<journal::StoredEvent> evs;
    std::string name;
    if (const int rc = load(s, all, &evs, &name); rc != kDone) return rc;
    const long long bad = journal::first_broken_link(evs);
    if (bad < 0)
        return print("journal " + name + ": " + std::to_string(evs.size()) +
                     " events, each one chained to its station's event before it\n");
    const journal::Event& e = evs[static_cast<size_t>(bad)].e;
    print("journal " + name + ": event " + shown(e.event_id) + " (" + shown(e.time) + ", station " + shown(e.station) +
          ", " + shown(e.event) + ") does not fit the chain: it, or the station's event before it, is not as it was "
          "written\n");
    return kRefused;
}

int journal_list(const Settings& s) {
    if (s.verify) return journal_verify(s);
    journal::Filter f;
    f.since = s.since;
    f.until = s.until;
    f.model = s.model;
    f.event = s.event;
    f.station = s.only_station;
    f.unit = s.unit;
    std::vector<journal::StoredEvent> evs;
    std::string name;
    std::vector<journal::SqliteStore::SetAside> aside;
    if (const int rc = load(s, f, &evs, &name, &aside); rc != kDone) return rc;
    // The events the line's server refused, whatever the filter: they wait here.
    if (!aside.empty())
        std::fprintf(stderr, "iicadj: %zu event%s of %s set aside, refused by the line's server (offered again at "
                     "the next start):\n", aside.size(), aside.size() == 1 ? "" : "s", name.c_str());
    for (const auto& a : aside)
        std::fprintf(stderr, "iicadj:   %s %s %s %s: %s (refused %s)\n", shown(a.event.e.event_id).c_str(),
                     shown(a.event.e.time).c_str(), shown(a.event.e.event).c_str(), shown(a.event.e.subject).c_str(),
                     shown(a.reason).c_str(), shown(a.time).c_str());
    std::string out;
    switch (s.list_format) {
        case Settings::ListFormat::kTable: out = as_table(evs); break;
        case Settings::ListFormat::kCsv: out = as_csv(evs); break;
        case Settings::ListFormat::kLong: out = as_long(evs); break;
        case Settings::ListFormat::kJson:
            for (const auto& se : evs) out += journal::event_json(se.e, se.id) + "\n";
            break;
    }
    return print(out);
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
    js.operator_name = s.operator_name;
    js.units = s.units;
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
    t.push_back({"journal", nullptr, "[--verify] [FILTER]... [--csv|--json|--long]", 0, kJournalOpts | kListOpts, "the journal's events, newest last",
                 journal_list});
}

}  // namespace cli
