#include "model/sfd.h"

#include <cstring>

#include "platform/reset.h"

SFD FDATA;

namespace {
platform::StateReset reset_fdata([] { std::memset(&FDATA, 0, sizeof FDATA); });
}
