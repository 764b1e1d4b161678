// The Linux parallel-port device through ppdev: claimed when opened, released when
// the port is destroyed. When the device cannot be opened or claimed, the port that
// comes back reads 0xFF and its problem() names the device and the reason.
#pragma once
#include <memory>
#include <string>

#include "platform/port.h"

namespace platform {

std::unique_ptr<Port> open_ppdev(const std::string& device);

}  // namespace platform
