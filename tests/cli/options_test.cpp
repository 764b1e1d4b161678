// The command line's option table through getopt_long: values in both forms,
// abbreviations, "--", and one clear line for every bad option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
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
        {{"--sim-fault", "bogus"}, "unknown fault \"bogus\""},
        {{"--bus-unit-ns", "0"}, "--bus-unit-ns needs a whole number of nanoseconds from 1 to 100000"},
        {{"--bus-unit-ns", "12x"}, "--bus-unit-ns needs a whole number of nanoseconds from 1 to 100000"},
        {{"--bus-unit-ns", "100001"}, "--bus-unit-ns needs a whole number of nanoseconds from 1 to 100000"},
        {{"--eeprom-pace", "slow"}, "--eeprom-pace needs paged or fixed"},
        {{"--sim-eeprom-cycle", "2"}, "--sim-eeprom-cycle needs a whole number of milliseconds from 3 to 10"},
        {{"--sim-eeprom-cycle", "11"}, "--sim-eeprom-cycle needs a whole number of milliseconds from 3 to 10"},
        // An option of another command is not one of the program's.
        {{"--fix-checksum"}, "unrecognized option '--fix-checksum'"},
    };
    for (const auto& c : cases) {
        const std::string got = refusal(c.words);
        EXPECT_EQ(got, c.says) << c.words.front();
        EXPECT_EQ(got.find('\n'), std::string::npos) << c.words.front();
    }
    EXPECT_EQ(refusal({"--fix"}, cli::kGeneral | cli::kFixOpts), "(accepted)");
}

TEST(Options, TheUsageFitsIn79Columns) {
    const std::string text = cli::usage();
    size_t start = 0;
    int lines = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
        start = end + 1;
        ++lines;
    }
    EXPECT_GT(lines, 20);
    for (const cli::Option& o : cli::options())
        EXPECT_NE(text.find(std::string("--") + o.name), std::string::npos) << o.name;
}

}  // namespace
