// The model record in memory and its bytes.
#include "model/sfd.h"

#include "process/reset.h"

SFD FDATA{};

namespace {
platform::StartValues sfd_start_values(FDATA);
}
