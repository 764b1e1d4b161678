// The option table, its parsing and the help text made from it.
#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eeprom/edid_identity.h"
#include "journal/event.h"
#include "journal/target.h"
#include "link/port_lines.h"
#include "sim/sim.h"

namespace cli {

namespace {

// A file name or device given to an option must not be empty.
std::string need_name(const std::string& value, const char* option, const char* what) {
    if (value.empty()) throw UsageError{std::string(option) + " needs " + what};
    return value;
}

// A name that goes into the journal and its listings: printable, not too long.
std::string need_label(const std::string& value, const char* option) {
    if (value.empty() || value.size() > 64) throw UsageError{std::string(option) + " needs a name of 1 to 64 characters"};
    for (const unsigned char c : value)
        if (c < 0x20 || c == 0x7F) throw UsageError{std::string(option) + " needs a name without control characters"};
    // The line's server keeps its texts in UTF-8 and takes nothing else.
    if (!journal::is_storable(value)) throw UsageError{std::string(option) + " needs a name in UTF-8"};
    return value;
}

// A password given on the command line works, with a word on the safer places.
void warn_password(const std::string& value, const char* option) {
    const std::string warning = journal::password_warning(option, value);
    if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
}

// A server of the model repository: a connection URI or key=value string.
std::string need_server(const std::string& value, const char* option) {
    if (!journal::is_server_uri(value))
        throw UsageError{std::string(option) +
                         " needs a server: postgresql://[USER@]HOST/DB, host=HOST dbname=DB ... or service=NAME"};
    if (const std::string why = journal::target_problem(value); !why.empty())
        throw UsageError{std::string(option) + " " + why};
    warn_password(value, option);
    return value;
}

// A journal: a file that is one or can be made, or a server.
std::string need_journal(const std::string& value) {
    need_name(value, "--journal", "a file name or a URI");
    if (const std::string why = journal::target_problem(value); !why.empty())
        throw UsageError{"--journal " + why};
    warn_password(value, "--journal");
    return value;
}

// The listing has one form: a second one asked for is a mistake, not a choice.
void list_format(Settings& s, Settings::ListFormat f) {
    if (s.list_format != Settings::ListFormat::kTable && s.list_format != f)
        throw UsageError{"--csv, --json, --long and --wide cannot be used together"};
    s.list_format = f;
}

// What --sim-fault takes, as its help says it.
constexpr const char* kFaultKinds = "absent, nack:N, stuck-sda, stuck-scl, stretch, stretch:MS, slow, no-2421";

// "06:00,14:00,22:00": the minutes after midnight at which the shifts begin,
// ascending, each given once.
std::vector<int> parse_shifts(const std::string& v) {
    std::vector<int> out;
    size_t pos = 0;
    while (pos <= v.size()) {
        const size_t comma = std::min(v.find(',', pos), v.size());
        const std::string part = v.substr(pos, comma - pos);
        int h = -1, m = -1;
        char tail = 0;
        if (part.size() != 5 || std::sscanf(part.c_str(), "%2d:%2d%c", &h, &m, &tail) != 2 || h > 23 || m > 59 ||
            h < 0 || m < 0 || (!out.empty() && h * 60 + m <= out.back()))
            throw UsageError{"--shift needs the times the shifts begin as HH:MM, ascending, separated by commas"};
        out.push_back(h * 60 + m);
        pos = comma + 1;
    }
    return out;
}

const std::vector<Option> kOptions = {
    {"help", 'h', nullptr, kGeneral, "show this help and end",
     [](Settings& s, const std::string&) { s.help = true; }},
    {"version", 'V', nullptr, kGeneral, "show the version and end",
     [](Settings& s, const std::string&) { s.version = true; }},
    {"port", 0, "DEVICE", kBackendOpts | kScanOpts, "the parallel-port device (default /dev/parport0)",
     [](Settings& s, const std::string& v) {
         s.backend.port = need_name(v, "--port", "a device");
         s.backend.port_given = true;
     }},
    {"i2c", 0, "DEVICE", kBackendOpts | kScanOpts,
     "a kernel I2C adapter (/dev/i2c-N) instead of the\nparallel port: i2c-parport, a USB adapter, a\ngraphics card's DDC bus",
     [](Settings& s, const std::string& v) { s.backend.i2c = need_name(v, "--i2c", "a device"); }},
    {"sim", 0, nullptr, kBackendOpts | kScanOpts, "use the simulated monitor instead of a port\n(no real hardware)",
     [](Settings& s, const std::string&) { s.backend.sim = true; }},
    {"sim-state", 0, "FILE", kBackendOpts,
     "load the simulated monitor's memories from FILE if it\nexists, and write them back there at the end",
     [](Settings& s, const std::string& v) { s.backend.sim_state = need_name(v, "--sim-state", "a file name"); }},
    {"sim-fault", 0, "KIND", kBackendOpts | kScanOpts,
     "switch on a fault of the simulated monitor; KIND is\nabsent, nack:N, stuck-sda, stuck-scl, stretch,\nstretch:MS, slow or no-2421 (repeatable)",
     [](Settings& s, const std::string& v) {
         sim::Faults probe;
         if (!sim::parse_fault(v, probe)) throw UsageError{"unknown fault \"" + v + "\" (one of " + kFaultKinds + ")"};
         s.backend.faults.push_back(v);
     }},
    {"sim-eeprom-cycle", 0, "MS", kTopLevel,
     "the simulated 24C21's write cycle: how long it\nrefuses its address after a write, 3 to 10 ms\n(default 5)",
     [](Settings& s, const std::string& v) {
         if (!parse_number(v, sim::SimMonitor::kMinDdcCycleMs, sim::SimMonitor::kMaxDdcCycleMs,
                           &s.backend.sim_eeprom_cycle_ms))
             throw UsageError{"--sim-eeprom-cycle needs a whole number of milliseconds from 3 to 10"};
     }},
    {"trace", 0, "FILE", kBackendOpts, "write every bus transfer to FILE, one line each",
     [](Settings& s, const std::string& v) { s.backend.trace = need_name(v, "--trace", "a file name"); }},
    {"vcd", 0, "FILE", kBackendOpts, "write the bus line levels to FILE (VCD, for waveform\nviewers)",
     [](Settings& s, const std::string& v) { s.backend.vcd = need_name(v, "--vcd", "a file name"); }},
    {"bus-unit-ns", 0, "N", kBackendOpts | kScanOpts,
     "length of the bus timing unit in nanoseconds, 1 to\n100000 (default 1000); every bus phase also keeps\nits "
     "I2C standard-mode minimum, so a short unit\ncannot make the bus faster than 100 kHz",
     [](Settings& s, const std::string& v) {
         if (!parse_number(v, 1, bus_timing::kMaxUnitNs, &s.backend.bus_unit_ns))
             throw UsageError{"--bus-unit-ns needs a whole number of nanoseconds from 1 to 100000"};
     }},
    {"eeprom-pace", 0, "PACE", kTopLevel,
     "how WRITE 2421 waits for the 24C21's write cycle:\npaged (default: 8 bytes a write, the chip asked\n"
     "until it answers) or fixed (a byte a write, 10 ms\napart, for a chip that needs it)",
     [](Settings& s, const std::string& v) {
         if (v != "paged" && v != "fixed") throw UsageError{"--eeprom-pace needs paged or fixed"};
         s.eeprom_pace_fixed = v == "fixed";
     }},
    {"wait", 0, "SECONDS", kWaitOpts, "(edid write) how long to wait for the monitor to answer\n(default 5)",
     [](Settings& s, const std::string& v) {
         long long sec = 0;
         if (!parse_number(v, 0, 3600, &sec)) throw UsageError{"--wait needs a whole number of seconds from 0 to 3600"};
         s.wait_ms = sec * 1000;
     }},
    {"fix-checksum", 0, nullptr, kFixOpts, "(edid import, ddc import) take a block with a wrong\ncheck byte and put the right one in its place",
     [](Settings& s, const std::string&) { s.fix_checksum = true; }},
    {"journal", 0, "FILE|URI", kJournalOpts | kReportOpts,
     "the station journal: a SQLite file (default\niicadj.journal.sqlite here) or a line's server,\n"
     "postgresql://[USER@]HOST/DB, host=HOST dbname=DB\nor service=NAME",
     [](Settings& s, const std::string& v) {
         s.journal = need_journal(v);
         s.journals.push_back(v);
     }},
    {"no-journal", 0, nullptr, kStationOpts, "keep no journal",
     [](Settings& s, const std::string&) { s.no_journal = true; }},
    {"station", 0, "NAME", kStationOpts,
     "(the program, vcp, edid write) the station's name in\nthe journal (default the host name)",
     [](Settings& s, const std::string& v) { s.station = need_label(v, "--station"); }},
    {"units", 0, nullptr, kTopLevel,
     "name every monitor by its serial number: asked for\nbefore the first operation on a unit (F2: a new\n"
     "unit), written into its EDID, kept with every event",
     [](Settings& s, const std::string&) { s.units = true; }},
    {"serial", 0, "SERIAL", kWaitOpts,
     "(edid write) the unit's serial number, written into\nthe EDID sent (the model file is not changed)",
     [](Settings& s, const std::string& v) {
         if (!valid_serial(v)) throw UsageError{"--serial needs letters, digits and '-', 1 to 32 characters"};
         s.serial = v;
     }},
    {"models", 0, "URI", kTopLevel,
     "the line's model repository,\npostgresql://[USER@]HOST/DB: at start and at MODEL\n"
     "SEL. the released models come into the model\ndirectory",
     [](Settings& s, const std::string& v) { s.models = need_server(v, "--models"); }},
    {"to", 0, "URI", kToOpts, "(model publish, model release) the model repository,\npostgresql://[USER@]HOST/DB",
     [](Settings& s, const std::string& v) { s.repo = need_server(v, "--to"); }},
    {"from", 0, "URI", kFromOpts,
     "(model history, diff, pull) the model repository,\npostgresql://[USER@]HOST/DB",
     [](Settings& s, const std::string& v) { s.repo = need_server(v, "--from"); }},
    {"note", 0, "TEXT", kNoteOpts, "(model publish) what the version changes",
     [](Settings& s, const std::string& v) {
         if (v.size() > 500) throw UsageError{"--note needs a text of at most 500 characters"};
         for (const unsigned char c : v)
             if (c < 0x20 || c == 0x7F) throw UsageError{"--note needs a text without control characters"};
         if (!journal::is_storable(v)) throw UsageError{"--note needs a text in UTF-8"};
         s.note = v;
     }},
    {"operator", 0, "NAME", kStationOpts,
     "who works at the station, recorded with every event\n(default $IICADJ_OPERATOR)",
     [](Settings& s, const std::string& v) { s.operator_name = need_label(v, "--operator"); }},
    {"since", 0, "TIME", kListOpts | kReportOpts, "(journal, report) events at or after TIME, UTC:\nYYYY-MM-DD[THH:MM[:SS]]",
     [](Settings& s, const std::string& v) {
         if (!journal::parse_time(v, &s.since))
             throw UsageError{"--since needs a UTC time as YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS"};
     }},
    {"until", 0, "TIME", kListOpts | kReportOpts, "(journal, report) events before TIME, UTC, as --since",
     [](Settings& s, const std::string& v) {
         if (!journal::parse_time(v, &s.until))
             throw UsageError{"--until needs a UTC time as YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS"};
     }},
    {"unit", 0, "SERIAL", kListOpts, "(journal) events of one monitor, by its serial number",
     [](Settings& s, const std::string& v) { s.unit = need_label(v, "--unit"); }},
    {"model", 0, "NAME", kListOpts | kReportOpts,
     "(journal, report) events of one model: NAME, NAME.SFD\nor the work name",
     [](Settings& s, const std::string& v) { s.model = need_label(v, "--model"); }},
    {"event", 0, "KIND", kListOpts,
     "(journal) events of one kind: session-start,\nsession-end, store, command, tool, model-save,\n"
     "model-select, model-pull, editor-save, chip-write or\nabandoned",
     [](Settings& s, const std::string& v) {
         if (!journal::is_kind(v)) {
             std::string kinds;
             for (const char* k : journal::kKinds) kinds += std::string(kinds.empty() ? "" : ", ") + k;
             throw UsageError{"--event " + v + ": no such kind; the kinds are " + kinds};
         }
         s.event = v;
     }},
    {"csv", 0, nullptr, kListOpts, "(journal) as CSV, with a header line",
     [](Settings& s, const std::string&) { list_format(s, Settings::ListFormat::kCsv); }},
    {"json", 0, nullptr, kListOpts, "(journal) as JSON, one event a line",
     [](Settings& s, const std::string&) { list_format(s, Settings::ListFormat::kJson); }},
    {"wide", 0, nullptr, kListOpts,
     "(journal) the table with every column as stored (the\nSHA-256, the detail, the time to the millisecond);\n"
     "without it the table fits 80 columns",
     [](Settings& s, const std::string&) { list_format(s, Settings::ListFormat::kWide); }},
    {"long", 0, nullptr, kListOpts,
     "(journal) the stores as CSV, one row per item value:\ntime, station, unit, model, screen, mode, color,\n"
     "item, value, maximum",
     [](Settings& s, const std::string&) { list_format(s, Settings::ListFormat::kLong); }},
    {"verify", 0, nullptr, kListOpts,
     "(journal) check the hash chain of every station's\nevents; exit 1 naming the first that does not fit;\n"
     "with a station's file and its server, also that\neach holds the other's head",
     [](Settings& s, const std::string&) { s.verify = true; }},
    {"station", 0, "NAME", kListOpts | kReportOpts, "(journal, report) events of one station",
     [](Settings& s, const std::string& v) { s.only_station = need_label(v, "--station"); }},
    {"shift", 0, "HH:MM,...", kReportOpts,
     "(report) the local times the shifts begin (default\n06:00,14:00,22:00)",
     [](Settings& s, const std::string& v) { s.shift_starts = parse_shifts(v); }},
    {"baseline", 0, "SINCE,UNTIL", kReportOpts,
     "(report) the control limits from this period (UTC,\nas --since and --until); without it each chart's\nown",
     [](Settings& s, const std::string& v) {
         const size_t comma = v.find(',');
         if (comma == std::string::npos || !journal::parse_time(v.substr(0, comma), &s.baseline_since) ||
             !journal::parse_time(v.substr(comma + 1), &s.baseline_until) || s.baseline_since >= s.baseline_until)
             throw UsageError{"--baseline needs two UTC times, SINCE,UNTIL, the first before the second"};
     }},
    {"utc", 0, nullptr, kReportOpts, "(report) shifts and times in UTC (default local time)",
     [](Settings& s, const std::string&) { s.utc = true; }},
    {"output", 'o', "FILE", kReportOpts, "(report) the page's file (default iicadj-report.html;\n- for standard output)",
     [](Settings& s, const std::string& v) { s.output = need_name(v, "--output", "a file name or -"); }},
    {"csv", 0, "DIR", kReportOpts, "(report) also the figures as CSV files, one per\nsection, in the directory DIR",
     [](Settings& s, const std::string& v) { s.csv_dir = need_name(v, "--csv", "a directory"); }},
};

// getopt_long's value for option i of the table: its short letter, or a code above
// every character.
constexpr int kLongBase = 0x100;
int code_of(size_t i) { return kOptions[i].short_name ? kOptions[i].short_name : kLongBase + static_cast<int>(i); }

const Option* by_code(int code) {
    for (size_t i = 0; i < kOptions.size(); ++i)
        if (code_of(i) == code) return &kOptions[i];
    return nullptr;
}

// The options whose names begin with name, among those of the groups, each name
// once ("--sim --sim-state").
std::vector<const Option*> named(const std::string& name, unsigned groups) {
    std::vector<const Option*> found;
    for (const Option& o : kOptions) {
        if ((o.groups & groups) == 0 || std::strncmp(o.name, name.c_str(), name.size()) != 0) continue;
        if (std::none_of(found.begin(), found.end(), [&](const Option* f) { return std::strcmp(f->name, o.name) == 0; }))
            found.push_back(&o);
    }
    // A name given whole is that option, whatever else begins with it.
    for (const Option* o : found)
        if (name == o->name) return {o};
    return found;
}

// Why getopt_long refused the long option in arg: an abbreviation of more than one
// option, an option of other commands (which ones), or unknown.
std::string unknown_long(const std::string& arg, unsigned groups, const std::string& command) {
    const std::string name = arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
    const std::vector<const Option*> ours = named(name, groups);
    if (ours.size() > 1) {
        std::string matches;
        for (const Option* o : ours) matches += std::string(matches.empty() ? "" : " ") + "--" + o->name;
        return "option '--" + name + "' is ambiguous: " + matches;
    }
    const std::vector<const Option*> any = named(name, ~0u);
    if (any.size() == 1 && !name.empty()) {
        unsigned theirs = 0;
        for (const Option& o : kOptions)
            if (std::strcmp(o.name, any.front()->name) == 0) theirs |= o.groups;
        return "option '--" + std::string(any.front()->name) + "' is not one of " +
               (command.empty() ? std::string("the program") : command) + "'s (" + takers_of(theirs) + " take it)";
    }
    return "unrecognized option '" + arg + "'";
}

}  // namespace

const std::vector<Option>& options() { return kOptions; }

bool parse_number(const std::string& text, long long lo, long long hi, long long* out) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    long long v = 0;
    const auto r = std::from_chars(begin, end, v, hex ? 16 : 10);
    if (begin == end || r.ec != std::errc() || r.ptr != end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

void parse(int argc, char** argv, unsigned groups, Settings& s, const std::string& command) {
    std::vector<struct option> longs;
    std::string shorts = ":";  // ':' first: a missing value is told apart from an unknown option
    for (size_t i = 0; i < kOptions.size(); ++i) {
        const Option& o = kOptions[i];
        if ((o.groups & groups) == 0) continue;
        longs.push_back({o.name, o.value ? required_argument : no_argument, nullptr, code_of(i)});
        if (o.short_name) {
            shorts += o.short_name;
            if (o.value) shorts += ':';
        }
    }
    longs.push_back({nullptr, 0, nullptr, 0});

    opterr = 0;
    optind = 0;  // start afresh (the GNU form), also when parsed before
    for (;;) {
        const int c = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
        if (c == -1) break;
        const std::string arg = optind - 1 < argc ? argv[optind - 1] : "";
        if (c == ':') {
            const Option* o = by_code(optopt);
            throw UsageError{"option '--" + std::string(o ? o->name : "?") + "' needs a value"};
        }
        if (c == '?') {
            if (optopt >= kLongBase) {
                throw UsageError{"option '--" + std::string(by_code(optopt)->name) + "' takes no value"};
            }
            if (optopt != 0) throw UsageError{std::string("invalid option -- '") + static_cast<char>(optopt) + "'"};
            throw UsageError{unknown_long(arg, groups, command)};
        }
        const Option* o = by_code(c);
        if (o == nullptr) throw UsageError{"unrecognized option '" + arg + "'"};
        o->apply(s, o->value ? std::string(optarg) : std::string());
    }
    for (int i = optind; i < argc; ++i) s.args.emplace_back(argv[i]);
    // The operator of a station's login, for every session without --operator.
    if ((groups & kStationOpts) && s.operator_name.empty())
        if (const char* op = std::getenv("IICADJ_OPERATOR"); op && *op) s.operator_name = need_label(op, "IICADJ_OPERATOR");
}

std::string option_help(unsigned groups, unsigned leave_out) {
    constexpr size_t kHelpColumn = 24;
    std::string out;
    for (const Option& o : kOptions) {
        if ((o.groups & groups) == 0 || (o.groups & leave_out) != 0) continue;
        std::string left = o.short_name ? std::string("  -") + o.short_name + ", --" : std::string("      --");
        left += o.name;
        if (o.value) left += std::string(" ") + o.value;
        left += left.size() + 2 > kHelpColumn ? "\n" + std::string(kHelpColumn, ' ')
                                              : std::string(kHelpColumn - left.size(), ' ');
        out += left;
        for (const char* p = o.help; *p; ++p) {
            out += *p;
            if (*p == '\n') out += std::string(kHelpColumn, ' ');
        }
        out += '\n';
    }
    return out;
}

}  // namespace cli
