// The demo model: a plausible, fictional 17-inch CRT to try the program with (the
// make_demo tool writes it as DEMO.SFD).
#pragma once
#include "model/sfd.h"

SFD make_demo_model();
