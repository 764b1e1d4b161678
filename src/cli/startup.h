// Checks of the files the program is given, made at start before anything is
// changed, and the sweep of the temporary files a killed save left behind.
#pragma once
#include <string>

#include "cli/backend.h"

namespace cli {

// The state file and the recording files of s: the state file's directory can take
// it and what stands there is a regular file the user may write; a recording file
// is never a model file, the work file, the state file or the other recording. false
// with the reason in *error when one of them cannot be used.
bool check_files(const BackendSettings& s, std::string* error);

// Removes the program's own stale temporary files: those of the model files and the
// work file in the current directory, and the state file's in its directory.
void remove_stale_temporaries(const BackendSettings& s);

// With the simulated monitor in a directory that holds no model file and no work
// file (an empty directory, to try the program): writes the demo model there,
// DEMO.SFD and the work file MNT.WRK naming it, as the package keeps them in
// /usr/share/iicadj/demo. True when it wrote them.
bool write_demo_if_empty(const BackendSettings& s);

}  // namespace cli
