// The manual page keeps up with the command line: every option of the option table
// and every command of the command table is described in doc/iicadj.1, under the
// synopsis its --help shows, and the page fits a terminal of 80 columns. The bash
// completion offers every fault kind that --sim-fault takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"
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

// The text a macro line of the page shows: ".BI \"vcp \" \"CODE VALUE\"" reads
// "vcp CODE VALUE" (a two-font macro joins its arguments, .B and .I space them);
// a text line stays as it is. Font changes, "\-" and "\&" read as what they show.
std::string rendered(const std::string& line) {
    std::string raw = line;
    if (!line.empty() && line[0] == '.') {
        const size_t sp = line.find(' ');
        const std::string macro = line.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
        std::vector<std::string> words;
        for (size_t i = sp == std::string::npos ? line.size() : sp; i < line.size();) {
            if (line[i] == ' ') {
                ++i;
            } else if (line[i] == '"') {
                const size_t end = line.find('"', i + 1);
                words.push_back(line.substr(i + 1, end - i - 1));
                i = end == std::string::npos ? line.size() : end + 1;
            } else {
                const size_t end = std::min(line.find(' ', i), line.size());
                words.push_back(line.substr(i, end - i));
                i = end;
            }
        }
        raw.clear();
        for (size_t i = 0; i < words.size(); ++i) raw += (i && macro.size() == 1 ? " " : "") + words[i];
    }
    std::string t;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == '-' || raw[i + 1] == '&')) {
            if (raw[++i] == '-') t += '-';
        } else if (raw[i] == '\\' && i + 2 < raw.size() && raw[i + 1] == 'f') {
            i += 2;
        } else {
            t += raw[i];
        }
    }
    return t;
}

// The lines of the page's section (".SH NAME") up to the next one.
std::vector<std::string> section(const std::string& name) {
    std::istringstream in(source_file("doc/iicadj.1"));
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind(".SH ", 0) == 0) inside = l == ".SH " + name;
        else if (inside) lines.push_back(l);
    }
    return lines;
}

// What `iicadj ARGS... --help` prints.
std::string help_of(std::vector<std::string> args) {
    args.insert(args.begin(), "iicadj");
    args.emplace_back("--help");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const int code = cli::run(static_cast<int>(args.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0) << args[1];
    return out;
}

// The synopsis of the usage's first line, with the lines that go on under it:
// "Usage: iicadj journal [--since TIME] ...\n    [--csv|--json]" reads
// "journal [--since TIME] ... [--csv|--json]".
std::string help_synopsis(const std::string& help) {
    std::istringstream in(help);
    std::string line, out;
    std::getline(in, out);
    while (std::getline(in, line) && line.rfind("  ", 0) == 0) out += " " + line.substr(line.find_first_not_of(' '));
    return out.substr(std::string("Usage: iicadj ").size());
}

TEST(Manual, SynopsisLinesAreThoseOfTheHelp) {
    // SYNOPSIS: the lines between .br, as the program's usage gives them.
    std::vector<std::string> page_lines{""};
    for (const std::string& l : section("SYNOPSIS")) {
        if (l == ".br") page_lines.emplace_back();
        else page_lines.back() += (page_lines.back().empty() ? "" : " ") + rendered(l);
    }
    std::vector<std::string> help_lines;
    std::istringstream usage(help_of({}));
    for (std::string l; std::getline(usage, l) && (l.rfind("Usage: ", 0) == 0 || l.rfind("  or:  ", 0) == 0);)
        help_lines.push_back(l.substr(7));
    EXPECT_EQ(page_lines, help_lines);

    // COMMANDS: the heading of each entry is the usage line of its command's help.
    std::set<std::string> headings;
    const std::vector<std::string> commands = section("COMMANDS");
    for (size_t i = 0; i + 1 < commands.size(); ++i) {
        if (commands[i] != ".TP") continue;
        size_t h = i + 1;
        while (h < commands.size() && commands[h].rfind(".PD", 0) == 0) ++h;
        headings.insert(rendered(commands[h]));
    }
    std::set<std::string> synopses;
    for (const cli::Command& c : cli::commands()) {
        std::vector<std::string> words{c.word};
        if (c.action) words.emplace_back(c.action);
        synopses.insert(help_synopsis(help_of(words)));
    }
    EXPECT_EQ(headings, synopses);
}

TEST(Manual, FormatsWithin79Columns) {
    const std::string command = "MANWIDTH=80 man -l '" + std::string(IICADJ_SOURCE_DIR) + "/doc/iicadj.1' 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    if (::pclose(p) != 0 || text.empty()) GTEST_SKIP() << "man cannot format the page here (man-db missing)";
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        // Characters, not bytes: the page's hyphens are three bytes each.
        size_t chars = 0;
        for (const unsigned char c : l) chars += (c & 0xC0) != 0x80;
        EXPECT_LE(chars, 79u) << l;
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
        if (kind == "stretch:MS") kind = "stretch:";
        ++seen;
        EXPECT_NE(words.find(" " + kind + " "), std::string::npos) << "the completion does not offer " << kind;
    }
    EXPECT_GE(seen, 2) << help;
}

}  // namespace
