// The interactive program: the terminal front end, the backend, then the screens.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/link_panel.h"
#include "cli/options.h"
#include "cli/startup.h"
#include "eeprom/ddc2421.h"
#include "journal/journal.h"
#include "journal/station_models.h"
#include "process/clock.h"
#include "process/exit.h"
#include "process/frontend.h"
#include "terminal/side_panel.h"
#include "terminal/terminal.h"
#include "screen/operator_hooks.h"
#include "shell/program.h"

namespace cli {

namespace {

// The exit code of QUIT confirmed.
constexpr int kQuitCode = 1;

}  // namespace

int run_program(const Settings& s) {
    // The simulated monitor and its state file come first: a state file that cannot be
    // read is a bad argument, said before anything else happens.
    set_eeprom_pace(s.eeprom_pace_fixed ? EepromPace::Fixed : EepromPace::Paged);
    Backend backend(s.backend);
    std::string err;
    if (!backend.prepare(&err)) {
        std::fprintf(stderr, "iicadj: %s\n", err.c_str());
        return kBadUsage;
    }

    platform::TerminalFrontend fe(backend.title());
    platform::RealClock clock;
    platform::set_frontend(&fe);
    platform::set_clock(&clock);
    screen::install_operator_hooks();
    // Asked before the terminal is touched: on a screen that cannot show the program
    // it ends at its display check, and then this says why. Nothing else runs then:
    // no port is opened, no trace begun and no state file written.
    const std::string video_problem = fe.video_mode() == 1 ? fe.video_problem() : std::string();
    const bool display_ok = fe.video_mode() != 1;

    // Tried in an empty directory, the simulated monitor comes with the demo model.
    bool demo_written = false;
    if (display_ok) {
        remove_stale_temporaries(s.backend);
        demo_written = write_demo_if_empty(s.backend);
        if (!backend.attach(&err)) {
            std::fprintf(stderr, "iicadj: %s\n", err.c_str());
            platform::set_frontend(nullptr);
            platform::set_clock(nullptr);
            return kBadUsage;
        }
    }

    // Beside the 80 x 25 screen in a wide terminal: the bus panel.
    std::unique_ptr<LinkPanel> panel;
    if (display_ok) {
        panel = std::make_unique<LinkPanel>(backend.name(), backend.adapter_problem(), backend.recorder());
        platform::set_side_panel(panel.get());
    }

    // The journal, from the first wait of the screens on; the model repository, from
    // the start of the screens on.
    if (display_ok) start_journal(s, "", "");
    journal::set_model_server(s.models);

    int code = 3;
    const char* why = nullptr;
    try {
        program_main();
    } catch (const platform::ProgramExit& e) {
        code = e.code;
        why = e.why;
    } catch (const std::exception& e) {
        fe.shutdown();
        std::fflush(stdout);
        std::fprintf(stderr, "iicadj: internal error: %s\n", e.what());
        code = 3;
    } catch (...) {
        fe.shutdown();
        std::fflush(stdout);
        std::fprintf(stderr, "iicadj: internal error\n");
        code = 3;
    }
    // The bus let go first, however the program ended: no line stays held while the
    // rest is put away.
    backend.release_bus();
    fe.shutdown();
    std::fflush(stdout);
    if (why) std::fprintf(stderr, "iicadj: %s\n", why);
    if (!video_problem.empty()) std::fprintf(stderr, "%s\n", video_problem.c_str());
    if (demo_written)
        std::fprintf(stderr, "iicadj: no model file was here: the demo model DEMO.SFD and the work file MNT.WRK "
                             "naming it were written (as in /usr/share/iicadj/demo)\n");

    // The files first, so that the session's end in the journal has the code the
    // program ends with: QUIT with a file lost is no good QUIT.
    platform::set_side_panel(nullptr);
    if (!backend.finish(display_ok)) code = lost_files(code, kQuitCode);
    code = finish_journal(code, lost_files(code, kQuitCode));
    const std::string models_report = journal::model_server_report();
    if (!models_report.empty()) std::fputs(models_report.c_str(), stderr);

    platform::set_frontend(nullptr);
    platform::set_clock(nullptr);
    return code;
}

}  // namespace cli
