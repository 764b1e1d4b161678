#include "model/sfd.h"

#include "platform/reset.h"

SFD FDATA{};

namespace {
platform::StartValues start_values(FDATA);
}
