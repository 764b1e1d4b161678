// The demo model: a plausible, fictional 17-inch CRT to try the program with, and
// its files: DEMO.SFD and the work file MNT.WRK naming it.
#pragma once
#include <string>

#include "model/sfd.h"
#include "process/outcome.h"

SFD make_demo_model();

// Writes DEMO.SFD and MNT.WRK (work name DEMO.DAT) into the current directory, each
// only where no file of that name (in any case) is there yet: an operator's edits are
// never written over. The reason names the file that could not be written.
platform::Outcome<> write_demo_files();
