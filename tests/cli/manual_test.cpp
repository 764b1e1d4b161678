// The manual page keeps up with the command line: every option of the option table
// and every command of the command table is described in doc/iicadj.1. The bash
// completion offers every fault kind that --sim-fault takes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/options.h"

namespace {

std::string source_file(const std::string& name) {
    std::ifstream in(std::string(IICADJ_SOURCE_DIR) + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The page's text without its font changes and escapes: "\-\-port" reads "--port".
std::string manual_text() {
    std::ifstream in(std::string(IICADJ_SOURCE_DIR) + "/doc/iicadj.1");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string page = ss.str();
    std::string t;
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '"') continue;
        if (page[i] == '\\' && i + 1 < page.size() && page[i + 1] == '-') {
            t += '-';
            ++i;
        } else if (page[i] == '\\' && i + 2 < page.size() && page[i + 1] == 'f') {
            i += 2;  // a font change: \fB, \fI, \fR, \fP
        } else {
            t += page[i];
        }
    }
    return t;
}

TEST(Manual, DescribesEveryOptionAndCommand) {
    const std::string page = manual_text();
    ASSERT_NE(page.find(".SH OPTIONS"), std::string::npos) << "doc/iicadj.1 not found or not a manual page";
    for (const cli::Option& o : cli::options())
        EXPECT_NE(page.find(std::string("--") + o.name), std::string::npos)
            << "option --" << o.name << " is not in the manual page doc/iicadj.1";
    for (const cli::Command& c : cli::commands()) {
        const std::string name = c.action ? std::string(c.word) + " " + c.action : c.word;
        EXPECT_NE(page.find(name), std::string::npos)
            << "command " << name << " is not in the manual page doc/iicadj.1";
    }
}

TEST(Completion, OffersEveryFaultKindOfTheHelp) {
    const std::string script = source_file("completion/iicadj.bash");
    std::smatch m;
    const std::regex offered("--sim-fault\\)\\s*COMPREPLY=\\(\\$\\(compgen -W \"([^\"]*)\"");
    ASSERT_TRUE(std::regex_search(script, m, offered)) << "no --sim-fault words in completion/iicadj.bash";
    const std::string words = " " + m[1].str() + " ";

    std::string help;
    for (const cli::Option& o : cli::options())
        if (std::string(o.name) == "sim-fault") help = o.help;
    // "... KIND is absent, nack:N, stuck-sda, ... or no-2421 (repeatable)"
    const size_t from = help.find("KIND is");
    const size_t to = help.find(" (", from);
    ASSERT_NE(from, std::string::npos) << help;
    std::string list = help.substr(from + 7, to - from - 7);
    for (char& c : list)
        if (c == '\n' || c == ',') c = ' ';
    std::istringstream kinds(list);
    int seen = 0;
    for (std::string kind; kinds >> kind;) {
        if (kind == "or") continue;
        if (kind == "nack:N") kind = "nack:";
        ++seen;
        EXPECT_NE(words.find(" " + kind + " "), std::string::npos) << "the completion does not offer " << kind;
    }
    EXPECT_GE(seen, 2) << help;
}

}  // namespace
