// The command line's option table through getopt_long: values in both forms,
// abbreviations, "--", and one clear line for every bad option.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/options.h"

namespace {

// Parses the words (after the program name) with the interactive program's options.
cli::Settings parse_words(std::vector<std::string> words, unsigned groups = cli::kGeneral | cli::kTopLevel |
                                                                             cli::kBackendOpts) {
    words.insert(words.begin(), "iicadj");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    cli::Settings s;
    cli::parse(static_cast<int>(words.size()), argv.data(), groups, s);
    return s;
}

std::string refusal(std::vector<std::string> words, unsigned groups = cli::kGeneral | cli::kTopLevel |
                                                                     cli::kBackendOpts) {
    try {
        parse_words(std::move(words), groups);
    } catch (const cli::UsageError& e) {
        return e.what;
    }
    return "(accepted)";
}

TEST(Options, ValuesAbbreviationsAndTheEndOfOptions) {
    const cli::Settings s = parse_words({"--sim", "--sim-f=slow", "--sim-fault", "nack:2", "--bus-u", "0x10",
                                         "--trace=t.txt", "-h", "--", "--vcd"});
    EXPECT_TRUE(s.backend.sim);
    EXPECT_EQ(s.backend.faults, (std::vector<std::string>{"slow", "nack:2"}));
    EXPECT_EQ(s.backend.bus_unit_ns, 16);
    EXPECT_EQ(s.backend.trace, "t.txt");
    EXPECT_TRUE(s.help);
    EXPECT_EQ(s.args, std::vector<std::string>{"--vcd"});
    EXPECT_TRUE(parse_words({"-V"}).version);
    EXPECT_FALSE(s.eeprom_pace_fixed);
    EXPECT_TRUE(parse_words({"--eeprom-pace", "fixed"}).eeprom_pace_fixed);
    EXPECT_FALSE(parse_words({"--eeprom-pace=paged"}).eeprom_pace_fixed);
    EXPECT_EQ(parse_words({"--sim", "--sim-eeprom-cycle", "10"}).backend.sim_eeprom_cycle_ms, 10);
    // Arguments may stand between options (the commands' FILE and CODE).
    EXPECT_EQ(parse_words({"a", "--sim", "b"}).args, (std::vector<std::string>{"a", "b"}));
}

TEST(Options, EveryRefusalIsOneLineNamingTheOption) {
    const struct {
        std::vector<std::string> words;
        std::string says;
    } cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--si"}, "option '--si' is ambiguous: --sim --sim-state --sim-fault --sim-eeprom-cycle"},
        {{"--port"}, "option '--port' needs a value"},
        {{"--port="}, "--port needs a device"},
        {{"--sim=1"}, "option '--sim' takes no value"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"--sim-fault", "bogus"},
         "unknown fault \"bogus\" (one of absent, nack:N, stuck-sda, stuck-scl, stretch, stretch:MS, slow, no-2421)"},
        {{"--bus-unit-ns", "0"}, "--bus-unit-ns needs a whole number of nanoseconds from 1 to 100000"},
        {{"--bus-unit-ns", "12x"}, "--bus-unit-ns needs a whole number of nanoseconds from 1 to 100000"},
        {{"--bus-unit-ns", "100001"}, "--bus-unit-ns needs a whole number of nanoseconds from 1 to 100000"},
        {{"--eeprom-pace", "slow"}, "--eeprom-pace needs paged or fixed"},
        {{"--sim-eeprom-cycle", "2"}, "--sim-eeprom-cycle needs a whole number of milliseconds from 3 to 10"},
        {{"--sim-eeprom-cycle", "11"}, "--sim-eeprom-cycle needs a whole number of milliseconds from 3 to 10"},
        // An option of other commands is not one of the program's: they are named.
        {{"--fix-checksum"}, "option '--fix-checksum' is not one of the program's (edid import and ddc import take it)"},
        {{"--fix"}, "option '--fix-checksum' is not one of the program's (edid import and ddc import take it)"},
    };
    for (const auto& c : cases) {
        const std::string got = refusal(c.words);
        EXPECT_EQ(got, c.says) << c.words.front();
        EXPECT_EQ(got.find('\n'), std::string::npos) << c.words.front();
    }
    EXPECT_EQ(refusal({"--fix"}, cli::kGeneral | cli::kFixOpts), "(accepted)");
}

// Runs `iicadj WORDS...`: its exit code, with what it printed in out and err.
int run_words(std::vector<std::string> words, std::string* out, std::string* err) {
    words.insert(words.begin(), "iicadj");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = cli::run(static_cast<int>(words.size()), argv.data());
    *out = testing::internal::GetCapturedStdout();
    *err = testing::internal::GetCapturedStderr();
    return code;
}

void expect_within_79_columns(const std::string& text, const std::string& what) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos) << what;
        EXPECT_LE(end - start, 79u) << what << ": " << text.substr(start, end - start);
        start = end + 1;
    }
}

TEST(Options, TheUsageFitsIn79Columns) {
    const std::string text = cli::usage();
    expect_within_79_columns(text, "iicadj --help");
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 20);
    for (const cli::Option& o : cli::options())
        EXPECT_NE(text.find(std::string("--") + o.name), std::string::npos) << o.name;
}

// Every command, and every command word with actions, answers --help (and -h) with
// its usage, exit 0, within 79 columns; a word's help shows each of its actions.
TEST(Options, EveryCommandAndGroupAnswersHelp) {
    std::set<std::vector<std::string>> asked;
    for (const cli::Command& c : cli::commands()) {
        asked.insert({c.word});
        if (c.action) asked.insert({c.word, c.action});
    }
    for (const std::vector<std::string>& words : asked) {
        const std::string name = words.size() > 1 ? words[0] + " " + words[1] : words[0];
        for (const char* flag : {"--help", "-h"}) {
            std::vector<std::string> with = words;
            with.emplace_back(flag);
            std::string out, err;
            EXPECT_EQ(run_words(with, &out, &err), 0) << name << " " << flag << ": " << err;
            EXPECT_EQ(out.rfind("Usage: iicadj " + name + " ", 0), 0u) << name << ":\n" << out;
            expect_within_79_columns(out, name + " " + flag);
        }
    }
    std::string out, err;
    ASSERT_EQ(run_words({"edid", "--help"}, &out, &err), 0);
    for (const char* action : {"\n  export FILE.SFD", "\n  import EDID.bin FILE.SFD", "\n  write FILE.SFD [BACKEND]"})
        EXPECT_NE(out.find(action), std::string::npos) << action << " not in:\n" << out;
    // The scan keeps no journal: its help offers none of the journal's options.
    ASSERT_EQ(run_words({"scan", "--help"}, &out, &err), 0);
    for (const char* other : {"--no-journal", "--station", "--journal", "--trace", "--wait"})
        EXPECT_EQ(out.find(other), std::string::npos) << other << " in scan --help";
    EXPECT_EQ(run_words({"scan", "--sim", "--no-journal"}, &out, &err), 2);
}

// A bad command line points to the help of what was typed, and a wrong word lists
// the right ones.
TEST(Options, RefusalsPointToTheHelpOfWhatWasTyped) {
    const struct {
        std::vector<std::string> words;
        std::string says, hint;
    } cases[] = {
        {{"model", "export"}, "too few arguments: iicadj model export FILE.SFD [FILE.json]", "iicadj model export"},
        {{"vcp", "1", "2", "--sim-fault", "x"}, "unknown fault \"x\"", "iicadj vcp"},
        {{"model", "frob"}, "unknown action 'frob' of model (one of show, export, import, publish, history, diff, release, pull)", "iicadj model"},
        {{"model"}, "model needs one of show, export, import, publish, history, diff, release, pull", "iicadj model"},
        {{"model", "pull", "A.B", "--from", "postgresql://line/db"}, "'A.B' is not a model's name", "iicadj model pull"},
        {{"frob"}, "unknown command 'frob' (one of model, edid, ddc, vcp, journal, report, scan)", "iicadj"},
        {{"--frob"}, "unrecognized option '--frob'", "iicadj"},
        {{"--sim-fault", "absnet"}, "unknown fault \"absnet\"", "iicadj"},
        {{"vcp", "0x20", "0x1G", "--sim"}, "VALUE must be 0 to 255 (or 0x00 to 0xFF), not \"0x1G\"", "iicadj vcp"},
        // An option of other commands is named as such, with who takes it.
        {{"scan", "--sim", "--trace", "x"},
         "option '--trace' is not one of scan's (the program, vcp and edid write take it)", "iicadj scan"},
        {{"help", "model", "export", "x"}, "too many arguments: iicadj help [COMMAND [ACTION]]", "iicadj"},
    };
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(run_words(c.words, &out, &err), 2) << c.words[0];
        EXPECT_EQ(err.rfind("iicadj: " + c.says, 0), 0u) << err;
        EXPECT_NE(err.find("\nTry '" + c.hint + " --help' for more information.\n"), std::string::npos) << err;
    }
}

// `iicadj help` and --version answer as they do in other programs: anywhere on the
// line, and `help WORDS` is `WORDS --help`.
TEST(Options, HelpAndVersionAnswerAnywhere) {
    std::string out, err, want;
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{{}, {"model"}, {"model", "export"}}) {
        std::vector<std::string> asked = words;
        asked.emplace_back("--help");
        ASSERT_EQ(run_words(asked, &want, &err), 0);
        asked = words;
        asked.insert(asked.begin(), "help");
        EXPECT_EQ(run_words(asked, &out, &err), 0) << err;
        EXPECT_EQ(out, want);
    }
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"--version"}, {"model", "--version"}, {"model", "show", "-V"}, {"scan", "--version"}}) {
        EXPECT_EQ(run_words(words, &out, &err), 0) << words[0] << ": " << err;
        EXPECT_EQ(out, std::string(cli::kVersion) + "\n") << words[0];
    }
}

}  // namespace
