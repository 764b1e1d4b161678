// The Linux parallel-port device through ppdev: claimed exclusively when opened,
// released when the port is destroyed. When the device cannot be opened or claimed
// (missing, no permission, in use by another copy of the program), the port that
// comes back reads 0xFF; its problem() names the device, the reason and the remedy,
// and open_problem() gives the reason and the remedy as two lines.
#pragma once
#include <memory>
#include <string>

#include "bus/port.h"

namespace bus {

std::unique_ptr<Port> open_ppdev(const std::string& device);

}  // namespace bus
