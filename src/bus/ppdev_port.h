// The Linux parallel-port device through ppdev: claimed exclusively when opened;
// when the port is destroyed, or the process ends on a fatal signal, both bus lines
// are let go and then the port is released. When the device cannot be opened or
// claimed (missing, no permission, in use by another copy of the program), the port
// that comes back reads 0xFF; its problem() names the device, the reason and the remedy,
// and open_problem() gives the reason and the remedy as two lines.
#pragma once
#include <memory>
#include <string>

#include "bus/port.h"

namespace bus {

std::unique_ptr<Port> open_ppdev(const std::string& device);

// The step at which a device could not be taken: its open, the lock that keeps a
// second copy of the program off it, the exclusive claim, the claim.
enum class PpdevStep { Open, Lock, Exclusive, Claim };
// The port that stands for device when it could not be taken at step with errno
// err: it reads 0xFF and says why and what puts it right.
std::unique_ptr<Port> refused_ppdev(const std::string& device, PpdevStep step, int err);

}  // namespace bus
