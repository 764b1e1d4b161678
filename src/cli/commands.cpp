#include "cli/commands.h"

#include "cli/options.h"

namespace cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {};
    return table;
}

}  // namespace cli
