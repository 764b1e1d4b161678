// What the kernel says in sysfs about the devices on an I2C adapter: which addresses
// a kernel driver holds (a device declared there with its driver bound), as
// `scan` shows them (UU) instead of offering them a transfer.
#pragma once
#include <array>
#include <string>

namespace bus {

// The number of the adapter behind an i2c-dev device: the device's minor number, or
// for a path that is not a character device the digits after its last "i2c-"; -1
// when neither tells.
int i2c_adapter_number(const std::string& device);

// Per 7-bit address, the name of the driver bound to the device there on adapter
// number `adapter` (sysfs/bus/i2c/devices/N-00AA/driver), empty where none is.
std::array<std::string, 128> i2c_drivers_holding(int adapter, const std::string& sysfs = "/sys");

}  // namespace bus
