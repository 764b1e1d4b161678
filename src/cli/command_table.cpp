// The table of the command line's commands and their help.
#include "cli/command_table.h"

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

}  // namespace cli
