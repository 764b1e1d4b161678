// The table of the command line's commands and their help.
#include "cli/command_table.h"

#include <string>

#include "cli/options.h"

namespace cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> table = [] {
        std::vector<Command> t;
        add_model_commands(t);
        add_repo_commands(t);
        add_bus_commands(t);
        add_journal_commands(t);
        add_report_command(t);
        add_scan_command(t);
        return t;
    }();
    return table;
}

std::string takers_of(unsigned groups) {
    std::vector<std::string> who;
    if (groups & kProgramOpts & ~kGeneral) who.emplace_back("the program");
    for (const Command& c : commands())
        if (c.groups & groups) who.push_back(c.action ? std::string(c.word) + " " + c.action : c.word);
    std::string out;
    for (size_t i = 0; i < who.size(); ++i)
        out += (i == 0 ? "" : i + 1 == who.size() ? " and " : ", ") + who[i];
    return out;
}

}  // namespace cli
