// The program entry after the command line: the display check, the menus, the work
// model, the port check, then the main menu loop. It ends only through
// platform::program_exit (QUIT, the display check, a failed allocation).
#pragma once

[[noreturn]] void program_main();
