// The manual page keeps up with the command line: every option of the option table
// and every command of the command table is described in doc/iicadj.1.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/options.h"

namespace {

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

}  // namespace
