// The addresses a kernel driver holds on an adapter, read from sysfs.
#include "bus/i2c_sysfs.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace bus {

int i2c_adapter_number(const std::string& device) {
    struct stat st;
    if (::stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) return static_cast<int>(minor(st.st_rdev));
    const size_t at = device.rfind("i2c-");
    if (at == std::string::npos) return -1;
    const std::string digits = device.substr(at + 4);
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
}

std::array<std::string, 128> i2c_drivers_holding(int adapter, const std::string& sysfs) {
    std::array<std::string, 128> out;
    if (adapter < 0) return out;
    namespace fs = std::filesystem;
    for (int a = 0; a < 128; ++a) {
        char name[32];
        std::snprintf(name, sizeof name, "%d-%04x", adapter, a);
        std::error_code ec;
        const fs::path driver = fs::read_symlink(fs::path(sysfs) / "bus/i2c/devices" / name / "driver", ec);
        if (!ec) out[static_cast<size_t>(a)] = driver.filename().string();
    }
    return out;
}

}  // namespace bus
