// The entry below main: a command, or the interactive program.
#include "cli/cli.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/files.h"
#include "cli/options.h"
#include "journal/journal.h"
#include "journal/target.h"
#include "model/model_files.h"
#include "files/dosfile.h"

namespace cli {

namespace {

constexpr const char* kAbout =
    "Align CRT monitors on the production line: picture values go over an I2C bus\n"
    "on the parallel port to the monitor under test. Run it in the directory that\n"
    "holds the model files (NAME.SFD) and the work file MNT.WRK.\n";

constexpr const char* kExitCodes =
    "Exit codes of the program: 1 after QUIT or when the terminal is not an\n"
    "80 x 25 text screen, 0 when a screen cannot get memory, 2 bad command line,\n"
    "3 internal error, 128 + N ended by signal N. Of a command: 0 done, 1 the bus\n"
    "or the monitor said no, 2 bad usage or a file or a device that cannot be used,\n"
    "128 + N ended by signal N. Of both: 4 after QUIT or a command done, when a\n"
    "file it was to write (--sim-state, --trace, --vcd, the journal's events)\n"
    "could not be written whole.\n";

// Why the journal file may not be where it is, or empty: never model data, and
// never a file that another option writes.
std::string journal_conflict(const Settings& s) {
    if (s.no_journal && !s.journal.empty()) return "--journal and --no-journal cannot be used together";
    // The units are the journal's: without one, there is nowhere to name them.
    if (s.no_journal && s.units) return "--units and --no-journal cannot be used together";
    if (s.no_journal) return {};
    // A line's server has the station's own copy and queue in the default file.
    const std::string path = journal::station_file(s.journal);
    const std::string what = "--journal " + path;
    if (is_model_data_file(path)) return what + ": that is model data (a model file or the work file)";
    const std::pair<const char*, const std::string*> others[] = {
        {"--trace", &s.backend.trace}, {"--vcd", &s.backend.vcd}, {"--sim-state", &s.backend.sim_state}};
    // SQLite keeps its write-ahead log and index beside the file (and a rollback
    // journal while it changes modes): writing over one of them loses events.
    for (const char* side : {"", "-wal", "-shm", "-journal"})
        for (const auto& [option, other] : others)
            if (!other->empty() && platform::same_file(path + side, *other))
                return std::string(option) + " " + *other + ": that is the journal";
    return {};
}

// The name of a command as typed: "model show".
std::string full_name(const Command& c) { return c.action ? std::string(c.word) + " " + c.action : c.word; }

// A command's line in a usage: its synopsis, then its summary from column 43 (on a
// line of its own when the synopsis reaches that far).
std::string summary_line(const std::string& synopsis, const char* summary) {
    constexpr size_t kSummaryColumn = 42;
    std::string line = "  " + synopsis;
    line += line.size() + 2 > kSummaryColumn ? "\n" + std::string(kSummaryColumn, ' ')
                                             : std::string(kSummaryColumn - line.size(), ' ');
    return line + summary + "\n";
}

std::string synopsis(const Command& c) {
    std::string line = full_name(c);
    if (c.args[0]) line += std::string(" ") + c.args;
    if (c.groups & kBackendOpts) line += " [BACKEND]";
    else if (c.groups & kFixOpts) line += " [--fix-checksum]";
    return line;
}

// A bad command line: what is wrong, and the help that says how it goes ("iicadj",
// "iicadj model", "iicadj model export").
void bad_usage(const std::string& what, const std::string& help_of = "iicadj") {
    std::fprintf(stderr, "iicadj: %s\nTry '%s --help' for more information.\n", what.c_str(), help_of.c_str());
}

// "Usage: iicadj " and the synopsis, broken before a "[" where it would pass column
// 79, the further lines under the first word after the command's name.
std::string usage_line(const Command& c) {
    constexpr size_t kWidth = 79;
    const std::string head = "Usage: iicadj " + full_name(c) + " ";
    std::string rest = synopsis(c).substr(full_name(c).size() + 1);
    std::string out = head;
    size_t column = head.size();
    while (column + rest.size() > kWidth) {
        const size_t cut = rest.rfind(" [", kWidth - column);
        if (cut == std::string::npos || cut == 0) break;
        out += rest.substr(0, cut) + "\n" + std::string(head.size(), ' ');
        rest = rest.substr(cut + 1);
        column = head.size();
    }
    return out + rest + "\n";
}

std::string command_usage(const Command& c) {
    std::string out = usage_line(c) + c.summary + "\n";
    if (c.groups & kBackendOpts) out += "BACKEND is --port DEVICE, --i2c DEVICE or --sim, with their options below.\n";
    if (std::strstr(c.args, ".json") || std::strstr(c.args, ".bin"))
        out += "A FILE.json, EDID.bin or IMAGE.bin of - is standard input or output (where\n"
               "an export goes when none is given).\n";
    out += "\nOptions:\n" + option_help(c.groups | kGeneral);
    return out;
}

int run_command(const Command& c, int argc, char** argv) {
    Settings s;
    try {
        parse(argc, argv, c.groups | kGeneral, s, full_name(c));
        if (s.help) return print(command_usage(c));
        if (s.version) return print(std::string(kVersion) + "\n");
        const std::string conflict = backend_conflict(s.backend);
        if (!conflict.empty()) throw UsageError{conflict};
        const std::string journal_problem = c.groups & kStationOpts ? journal_conflict(s) : std::string();
        if (!journal_problem.empty()) throw UsageError{journal_problem};
        const size_t least = static_cast<size_t>(c.nargs), most = least + static_cast<size_t>(c.optional_args);
        if (s.args.size() < least || s.args.size() > most)
            throw UsageError{std::string(s.args.size() < least ? "too few" : "too many") +
                             " arguments: iicadj " + synopsis(c)};
    } catch (const UsageError& e) {
        bad_usage(e.what, "iicadj " + full_name(c));
        return kBadUsage;
    }
    // A command may find an argument it cannot use only when it looks at it.
    try {
        return c.run(s);
    } catch (const UsageError& e) {
        bad_usage(e.what, "iicadj " + full_name(c));
        return kBadUsage;
    }
}

// The commands' words, each once, in the order of the usage: "model, edid, ...".
std::string command_words() {
    std::string words;
    for (const Command& c : commands())
        if ((", " + words + ",").find(", " + std::string(c.word) + ",") == std::string::npos)
            words += std::string(words.empty() ? "" : ", ") + c.word;
    return words;
}

// The usage of a command with actions (`iicadj model --help`): each action's line.
std::string actions_usage(const std::string& word) {
    std::string out = "Usage: iicadj " + word + " ACTION ARGUMENT... [OPTION]...\n\nActions:\n";
    for (const Command& c : commands()) {
        if (word != c.word) continue;
        out += summary_line(synopsis(c).substr(word.size() + 1), c.summary);
    }
    out += "\n'iicadj " + word + " ACTION --help' shows the options of one action.\n";
    return out;
}

}  // namespace

std::string usage() {
    std::string out = "Usage: iicadj [OPTION]...\n  or:  iicadj COMMAND [ARGUMENT]... [OPTION]...\n";
    out += kAbout;
    out += "\nOptions:\n" + option_help(kProgramOpts);
    if (!commands().empty()) {
        // Exports write to standard output, imports replace the model file.
        out += "\nCommands (no terminal needed; BACKEND is --port, --i2c or --sim):\n";
        for (const Command& c : commands()) {
            out += summary_line(synopsis(c), c.summary);
        }
        out += summary_line("help [COMMAND [ACTION]]", "this help, or a command's");
        out += "A FILE.json, EDID.bin or IMAGE.bin of - is standard input or output.\n";
        out += "\nOptions of the commands (each says which take it; 'iicadj COMMAND --help'\n"
               "shows a command's own):\n" +
               option_help(~0u, kProgramOpts);
    }
    out += "\n";
    out += kExitCodes;
    return out;
}

int run(int argc, char** argv) {
    // A file that reaches the size limit fails its write (and is reported) instead
    // of ending the session or the command.
    std::signal(SIGXFSZ, SIG_IGN);
    // `iicadj help [COMMAND [ACTION]]` is `iicadj [COMMAND [ACTION]] --help`.
    if (argc > 1 && std::strcmp(argv[1], "help") == 0) {
        if (argc > 4) {
            bad_usage("too many arguments: iicadj help [COMMAND [ACTION]]");
            return kBadUsage;
        }
        std::vector<std::string> words(argv + 2, argv + argc);
        words.insert(words.begin(), argv[0]);
        words.emplace_back("--help");
        std::vector<char*> again;
        for (std::string& w : words) again.push_back(w.data());
        again.push_back(nullptr);
        return run(static_cast<int>(words.size()), again.data());
    }
    // A command: its word, then (where it has them) its action.
    if (argc > 1 && argv[1][0] != '-') {
        const std::string word = argv[1];
        const std::string action = argc > 2 ? argv[2] : "";
        bool known_word = false;
        for (const Command& c : commands()) {
            if (word != c.word) continue;
            known_word = true;
            if (!c.action) return run_command(c, argc - 1, argv + 1);
            if (action == c.action) return run_command(c, argc - 2, argv + 2);
        }
        if (known_word) {
            if (action == "--help" || action == "-h") return print(actions_usage(word));
            if (action == "--version" || action == "-V") return print(std::string(kVersion) + "\n");
            std::string actions;
            for (const Command& c : commands())
                if (word == c.word) actions += std::string(actions.empty() ? "" : ", ") + c.action;
            bad_usage(action.empty() ? word + " needs one of " + actions
                                     : "unknown action '" + action + "' of " + word + " (one of " + actions + ")",
                      "iicadj " + word);
        } else {
            bad_usage("unknown command '" + word + "' (one of " + command_words() + ")");
        }
        return kBadUsage;
    }

    Settings s;
    try {
        parse(argc, argv, kProgramOpts, s);
        if (s.help) return print(usage());
        if (s.version) return print(std::string(kVersion) + "\n");
        if (!s.args.empty()) throw UsageError{"unexpected argument '" + s.args.front() + "'"};
        const std::string conflict = backend_conflict(s.backend);
        if (!conflict.empty()) throw UsageError{conflict};
        const std::string journal_problem = journal_conflict(s);
        if (!journal_problem.empty()) throw UsageError{journal_problem};
    } catch (const UsageError& e) {
        bad_usage(e.what);
        return kBadUsage;
    }
    return run_program(s);
}

}  // namespace cli
