// `iicadj journal`: the station journal's events, newest last, as a table, CSV or
// JSON lines, from the station's file or from a line's server.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/files.h"
#include "cli/options.h"
#include "journal/details.h"
#include "journal/journal.h"
#include "journal/sqlite_store.h"
#include "journal/target.h"

namespace cli {

namespace {

// Cells as columns, two blanks apart, each as wide as its widest cell; the cells of
// a column wider than its width in widths (where given) are cut, "~" their last
// character.
std::string columns(const std::vector<std::vector<std::string>>& rows, std::vector<size_t> width) {
    const size_t cols = rows.front().size();
    if (width.empty()) {
        width.assign(cols, 0);
        for (const auto& r : rows)
            for (size_t c = 0; c < cols; ++c) width[c] = std::max(width[c], r[c].size());
    }
    std::string out;
    for (const auto& r : rows) {
        std::string l;
        for (size_t c = 0; c < cols; ++c) {
            std::string cell = r[c];
            if (cell.size() > width[c]) cell = cell.substr(0, width[c] - 1) + "~";
            l += cell;
            if (c + 1 < cols) l += std::string(width[c] - cell.size() + 2, ' ');
        }
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out += l + "\n";
    }
    return out;
}

// The table: in full with --wide (every column, as stored); else the columns an
// operator reads, at most 80 columns wide: the time to the second, the model by its
// name, and the widest columns cut to fit.
std::string as_table(const std::vector<journal::StoredEvent>& evs, bool wide) {
    // The unit's column only where some event names one.
    const bool units = std::any_of(evs.begin(), evs.end(), [](const auto& se) { return !se.e.unit.empty(); });
    std::vector<std::vector<std::string>> rows;
    if (wide) {
        // The model record by the first 12 digits of its SHA-256, as the model history shows it.
        rows.push_back({"TIME", "STATION", "MODEL", "SHA-256", "EVENT", "SUBJECT", "OUTCOME", "DETAIL"});
        for (const auto& se : evs) {
            const journal::Event& e = se.e;
            rows.push_back({e.time, e.station, e.model_file, e.model_sha256.substr(0, 12), e.event, e.subject,
                            e.outcome, e.detail == "{}" ? "" : e.detail});
        }
    } else {
        rows.push_back({"TIME (UTC)", "STATION", "MODEL", "EVENT", "SUBJECT", "OUTCOME"});
        for (const auto& se : evs) {
            const journal::Event& e = se.e;
            // 2026-12-24T06:30:45.762Z as 2026-12-24 06:30:45.
            std::string time = e.time.substr(0, 19);
            if (time.size() > 10 && time[10] == 'T') time[10] = ' ';
            // A model by its name: DC17 for DC17.SFD.
            std::string model = e.model_file;
            if (model.size() > 4 && strcasecmp(model.c_str() + model.size() - 4, ".SFD") == 0) model.resize(model.size() - 4);
            rows.push_back({time, e.station, model, e.event, e.subject, e.outcome});
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (units) rows[i].insert(rows[i].begin() + 2, i == 0 ? "UNIT" : evs[i - 1].e.unit);
        for (std::string& cell : rows[i]) cell = shown(cell);
    }
    if (wide) return columns(rows, {});
    const size_t cols = rows.front().size();
    std::vector<size_t> width(cols, 0);
    for (const auto& r : rows)
        for (size_t c = 0; c < cols; ++c) width[c] = std::max(width[c], r[c].size());
    // The time and the event's kind stay whole; the widest of the others gives a
    // column at a time, down to 8 characters.
    constexpr size_t kLine = 80, kLeast = 8;
    auto total = [&] {
        size_t t = 2 * (cols - 1);
        for (const size_t w : width) t += w;
        return t;
    };
    const size_t event_col = units ? 4 : 3;
    while (total() > kLine) {
        size_t widest = cols;
        for (size_t c = 1; c < cols; ++c)
            if (c != event_col && width[c] > kLeast && (widest == cols || width[c] > width[widest])) widest = c;
        if (widest == cols) break;
        --width[widest];
    }
    return columns(rows, width);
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
    journal::StoreDetail d;
    for (const auto& se : evs) {
        const journal::Event& e = se.e;
        if (e.event != "store" || !journal::read_store_detail(e.detail, &d)) continue;
        const std::string number = d.number_name.empty() ? "" : std::to_string(d.number);
        for (const journal::StoredValue& v : d.values)
            out += csv_line({e.time, e.station, e.unit, e.model_file, e.subject, d.number_name == "mode" ? number : "",
                             d.number_name == "color" ? number : "", v.item, journal::number_text(v.value),
                             v.max >= 0 ? std::to_string(v.max) : ""});
    }
    return out;
}

// The events the filter takes, from the file or the server the settings name (or
// target); the name to show in messages, the events set aside, and the schema
// version read.
int load(const Settings& s, const journal::Filter& f, std::vector<journal::StoredEvent>* evs, std::string* name,
         std::vector<journal::SetAsideEvent>* aside = nullptr, int* version = nullptr,
         const std::string* target = nullptr) {
    std::string err;
    const std::string& t = target ? *target : s.journal;
    *name = journal::shown_target(t);
    journal::TargetReader journal(t, "iicadj journal");
    if (journal.missing()) {
        std::fprintf(stderr, "iicadj: journal %s\n", no_journal_file(*name).c_str());
        return kBadUsage;
    }
    if (!platform::said(journal.query(f), evs, &err) || (aside && !platform::said(journal.set_aside(), aside, &err))) {
        std::fprintf(stderr, "iicadj: journal %s\n", err.c_str());
        return kBadUsage;
    }
    if (version) *version = journal.version();
    return kDone;
}


// An event as the checks name it.
std::string named(const journal::Event& e) {
    return "event " + shown(e.event_id) + " (" + shown(e.time) + ", station " + shown(e.station) + ", " +
           shown(e.event) + ")";
}

// The station's file and the line's server hold each other's head: every event the
// server holds of the file's stations is in the file (but those the station
// recorded as a gap: what the server took when the file could not), and every event
// up to the file's record of the newest one the server acknowledged is on the
// server, each with the same hash. A tail taken away from either is named.
int verify_pair(const Settings& s, const std::string& file, const std::string& server) {
    journal::Filter all;
    all.arrival_order = true;
    all.station = s.only_station;
    std::vector<journal::StoredEvent> fe, se;
    std::string fname, sname, err;
    if (const int rc = load(s, all, &fe, &fname, nullptr, nullptr, &file); rc != kDone) return rc;
    if (const int rc = load(s, all, &se, &sname, nullptr, nullptr, &server); rc != kDone) return rc;
    journal::SqliteStore db;
    std::map<std::string, std::string> anchors;
    if (!platform::said(db.open(journal::station_file(file), true), &err) ||
        !platform::said(db.acknowledged(), &anchors, &err)) {
        std::fprintf(stderr, "iicadj: journal %s\n", err.c_str());
        return kBadUsage;
    }
    std::string out;
    int rc = kDone;
    for (const auto& [store, evs] : {std::pair{fname, &fe}, std::pair{sname, &se}}) {
        const journal::ChainCheck c = journal::check_chain(*evs);
        if (c.broken >= 0) {
            out += "journal " + store + ": " + named((*evs)[static_cast<size_t>(c.broken)].e) +
                   " does not fit the chain: it, or the station's event before it, is not as it was written\n";
            rc = kRefused;
        }
    }
    std::map<std::string, std::pair<std::string, long long>> in_file;  // event id: hash, position
    std::set<std::string> stations;
    for (size_t i = 0; i < fe.size(); ++i) {
        in_file[fe[i].e.event_id + "\n" + fe[i].e.station] = {fe[i].e.hash, static_cast<long long>(i)};
        stations.insert(fe[i].e.station);
    }
    std::map<std::string, std::string> on_server;
    // Events of the server the file lacks, until a gap the station recorded says why.
    std::map<std::string, std::vector<const journal::Event*>> unexplained;
    for (const auto& x : se) {
        const journal::Event& e = x.e;
        if (!stations.count(e.station)) continue;  // another station's
        const std::string key = e.event_id + "\n" + e.station;
        on_server[key] = e.hash;
        journal::GapLinks g;
        if (journal::gap_links(e, &g) && g.has_resume) unexplained[e.station].clear();
        const auto at = in_file.find(key);
        if (at == in_file.end()) {
            if (e.event != "gap") unexplained[e.station].push_back(&e);
        } else if (at->second.first != e.hash) {
            out += "journal " + fname + " and " + sname + ": " + named(e) + " differs between them\n";
            rc = kRefused;
        }
    }
    for (const auto& [station, lost] : unexplained)
        for (const journal::Event* e : lost) {
            out += "journal " + fname + ": " + named(*e) + " is on " + sname + " and was lost from the file\n";
            rc = kRefused;
        }
    size_t acknowledged = 0;
    for (const std::string& station : stations) {
        const auto anchor = anchors.find(station);
        if (anchor == anchors.end()) continue;
        const auto at = in_file.find(anchor->second + "\n" + station);
        if (at == in_file.end()) {
            out += "journal " + fname + ": the newest event the server acknowledged for station " + shown(station) +
                   ", " + shown(anchor->second) + ", was lost from the file\n";
            rc = kRefused;
            continue;
        }
        for (long long i = 0; i <= at->second.second; ++i) {
            const journal::Event& e = fe[static_cast<size_t>(i)].e;
            if (e.station != station) continue;
            ++acknowledged;
            if (!on_server.count(e.event_id + "\n" + station)) {
                out += "journal " + sname + ": " + named(e) + " was acknowledged by the server and was lost from it\n";
                rc = kRefused;
            }
        }
    }
    if (rc == kDone)
        out += "journal " + fname + " and " + sname + ": each holds the other's head: " +
               std::to_string(acknowledged) + " events acknowledged by the server are on it, and the file holds " +
               "every event of its station" + (stations.size() == 1 ? "" : "s") + " on the server\n";
    print(out);
    return rc;
}

// Every station's events in the order they arrived, each hash checked against the
// station's event before it.
int journal_verify(const Settings& s) {
    auto refuse = [](const char* why) {
        std::fprintf(stderr, "iicadj: %s\n", why);
        return kBadUsage;
    };
    if (s.journals.size() > 2) return refuse("--verify takes one journal, or a station's file and its server");
    if (s.journals.size() == 2) {
        const bool first_server = journal::is_server_uri(s.journals[0]);
        if (first_server == journal::is_server_uri(s.journals[1]))
            return refuse("--verify of two journals takes a station's file and the line's server");
        return verify_pair(s, s.journals[first_server ? 1 : 0], s.journals[first_server ? 0 : 1]);
    }
    journal::Filter all;
    all.arrival_order = true;
    all.station = s.only_station;  // --station: that station's chain only
    std::vector<journal::StoredEvent> evs;
    std::string name;
    int version = journal::kSchemaVersion;
    if (const int rc = load(s, all, &evs, &name, nullptr, &version); rc != kDone) return rc;
    const journal::ChainCheck c = journal::check_chain(evs, version < 2);
    std::string out;
    // The gaps the station recorded, each with its reason: not tampering.
    for (const auto& g : c.gaps) {
        const journal::Event& e = evs[g.at].e;
        out += "journal " + name + ": a gap the station knows of at event " + shown(e.event_id) + " (" + shown(e.time) +
               ", station " + shown(e.station) + "): " + shown(g.reason) + "\n";
    }
    if (c.unchained > 0)
        out += "journal " + name + ": a gap the station knows of: " + std::to_string(c.unchained) +
               " events of schema version 1, written before events were chained, are not checked\n";
    if (c.broken < 0) {
        out += "journal " + name + ": " + std::to_string(evs.size() - c.unchained) +
               " events, each one chained to its station's event before it";
        if (!c.gaps.empty()) out += " or over a gap the station knows of";
        return print(out + "\n");
    }
    const journal::Event& e = evs[static_cast<size_t>(c.broken)].e;
    print(out + "journal " + name + ": event " + shown(e.event_id) + " (" + shown(e.time) + ", station " +
          shown(e.station) + ", " + shown(e.event) +
          ") does not fit the chain: it, or the station's event before it, is not as it was written\n");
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
    std::vector<journal::SetAsideEvent> aside;
    if (const int rc = load(s, f, &evs, &name, &aside); rc != kDone) return rc;
    // The events the line's server refused, whatever the filter: they wait here.
    if (!aside.empty())
        std::fprintf(stderr, "iicadj: %zu event%s of %s set aside, refused by the line's server (offered again at "
                     "the next start):\n", aside.size(), aside.size() == 1 ? "" : "s", name.c_str());
    for (const auto& a : aside)
        std::fprintf(stderr, "iicadj:   %s %s %s%s%s: %s (refused %s)\n", shown(a.event.e.event_id).c_str(),
                     shown(a.event.e.time).c_str(), shown(a.event.e.event).c_str(),
                     a.event.e.subject.empty() ? "" : " ", shown(a.event.e.subject).c_str(), shown(a.reason).c_str(),
                     shown(a.time).c_str());
    std::string out;
    switch (s.list_format) {
        case Settings::ListFormat::kTable: out = as_table(evs, false); break;
        case Settings::ListFormat::kWide: out = as_table(evs, true); break;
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

std::string no_journal_file(const std::string& path) {
    return path + ": no such file (the program makes it at its first event)";
}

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
    t.push_back({"journal", nullptr, "[--verify] [FILTER]... [--wide|--csv|--json|--long]", 0, kJournalOpts | kListOpts, "the journal's events, newest last",
                 journal_list});
}

}  // namespace cli
