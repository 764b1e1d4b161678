// The command line: one table of every option, parsed with getopt_long (short forms
// -h and -V, --name VALUE and --name=VALUE, unambiguous abbreviations, -- ends the
// options), and the usage text made from the same table.
#pragma once
#include <string>
#include <vector>

#include "cli/backend.h"

namespace cli {

// A bad command line: one line, said with a hint to --help, exit code 2.
struct UsageError {
    std::string what;
};

// Which commands take an option.
enum OptionGroup : unsigned {
    kGeneral = 1u << 0,      // every command
    kTopLevel = 1u << 1,     // the interactive program only (--version)
    kBackendOpts = 1u << 2,  // the program and the commands that use the bus
    kFixOpts = 1u << 3,      // the EDID and 24C21 image imports
    kWaitOpts = 1u << 4,     // the commands that wait for the monitor
    kJournalOpts = 1u << 5,  // the program and the journal listing (--journal)
    kListOpts = 1u << 6,     // the journal listing's filters and formats
    kStationOpts = 1u << 7,  // the program and the commands that keep a journal
    kScanOpts = 1u << 8,     // the bus scan: the choice of bus, and no files
    kToOpts = 1u << 9,       // the model repository's commands that change it (--to)
    kFromOpts = 1u << 10,    // the model repository's commands that read it (--from)
    kNoteOpts = 1u << 11,    // model publish (--note)
    kReportOpts = 1u << 12,  // the line report: its journals, period, filters and files
};

// Each group is a bit of its own: two groups on one bit would give every command of
// the one the options of the other.
constexpr unsigned kAllGroups[] = {kGeneral,     kTopLevel, kBackendOpts, kFixOpts, kWaitOpts,
                                   kJournalOpts, kListOpts, kStationOpts, kScanOpts, kReportOpts,
                                   kToOpts,      kFromOpts, kNoteOpts};
constexpr bool groups_are_distinct_bits() {
    unsigned seen = 0;
    for (const unsigned g : kAllGroups) {
        if (g == 0 || (g & (g - 1)) != 0 || (seen & g) != 0) return false;
        seen |= g;
    }
    return true;
}
static_assert(groups_are_distinct_bits(), "every option group needs a bit of its own");

// Everything the command line can set.
struct Settings {
    bool help = false;
    bool version = false;
    BackendSettings backend;
    bool fix_checksum = false;
    bool eeprom_pace_fixed = false;  // WRITE 2421 byte by byte, 10 ms apart
    long long wait_ms = 5000;  // how long a command waits for the monitor to answer
    // The station journal: a file, a postgresql:// URI, or empty for the default file.
    std::string journal;
    bool no_journal = false;
    std::string station;  // empty: the host name
    std::string operator_name;  // empty: $IICADJ_OPERATOR
    bool units = false;         // the program names every monitor by its serial number
    std::string serial;         // edid write: the unit's serial number, or empty
    // The listing: since (in the stored form), model, event and unit filters, and
    // format; or the check of the hash chain. Its until and station are the report's.
    std::string since, model, event, unit;
    enum class ListFormat { kTable, kWide, kCsv, kJson, kLong } list_format = ListFormat::kTable;
    bool verify = false;
    // The report (and the listing): every --journal given (in order), its period's
    // end, one station, where the page and the CSV files go, and the hours its
    // shifts begin.
    std::vector<std::string> journals;
    std::string until, only_station, output, csv_dir;
    std::vector<int> shift_starts = {360, 840, 1320};
    // The report's baseline period (stored-form times; both empty: none) and its zone.
    std::string baseline_since, baseline_until;
    bool utc = false;
    // The line's model repository: the server of a repository command (--to, --from)
    // and of the station (--models), and the note of a published version.
    std::string repo;
    std::string models;
    std::string note;
    std::vector<std::string> args;  // the arguments that are not options, in order
};

// One option. Adding an option is one row of the table in options.cpp.
struct Option {
    const char* name;    // long name, without the dashes
    char short_name;     // 0: none
    const char* value;   // the value's name in the usage; nullptr: takes no value
    unsigned groups;     // OptionGroup bits
    const char* help;    // the usage text; '\n' starts a further line
    // Takes the option (and its value) into the settings; throws UsageError.
    void (*apply)(Settings& s, const std::string& value);
};

const std::vector<Option>& options();

// Parses argv[1..argc) with the options of the given groups; arguments that are not
// options go to s.args. Throws UsageError; an option of other commands is said to be
// none of command's ("scan"; empty: the program's).
void parse(int argc, char** argv, unsigned groups, Settings& s, const std::string& command = "");

// Who takes the options of the groups, for a message: "the program, vcp and edid
// write" (command_table.cpp).
std::string takers_of(unsigned groups);

// The options the interactive program takes.
constexpr unsigned kProgramOpts = kGeneral | kTopLevel | kBackendOpts | kJournalOpts | kStationOpts;

// The option lines of the usage for the given groups, at most 79 columns, but for
// the options of any group in leave_out.
std::string option_help(unsigned groups, unsigned leave_out = 0);

// A whole number from lo to hi, decimal or with 0x in hexadecimal.
bool parse_number(const std::string& text, long long lo, long long hi, long long* out);

}  // namespace cli
