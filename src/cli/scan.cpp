// `iicadj scan`: a look at the bench before the operator starts. On the program's
// own port lines, each line is tried first; then every address from 0x08 to 0x77 is
// offered a transfer (a read of one byte where an EEPROM may sit, else a write of no
// bytes; none where a kernel driver holds the address), and the ones that
// acknowledge are shown in a grid laid out as i2cdetect -y lays it out (the
// monitor's microcontroller answers at 37, the 24C21 at 50). Standard output only;
// no file is written.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bus/i2c_sysfs.h"
#include "cli/backend.h"
#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/options.h"
#include "link/transport.h"
#include "link/line_check.h"

namespace cli {

namespace {

constexpr int kFirst = 0x08;
constexpr int kLast = 0x77;
constexpr int kMonitor = 0x37;  // 0x6E/0x6F
constexpr int kDdc = 0x50;      // 0xA0/0xA1

// Where an EEPROM may sit (DDC, SPD, and 0x30-0x37 where some of them answer their
// write protection): a write of no bytes can change what such a chip holds, so these
// are offered a read of one byte instead, as i2cdetect does.
bool read_to_probe(int a) { return (a >= 0x30 && a <= 0x37) || (a >= 0x50 && a <= 0x5F); }

// One address offered a transfer: a read of one byte where read_to_probe says so and
// the adapter can make it, else a write of no bytes. An adapter that fails the read
// but makes the write cannot read: *reads is cleared and the rest go without. Returns
// empty (*answered set) or the bus fault.
std::string probe(int a, bool* reads, bool* answered) {
    const auto addr = static_cast<uint8_t>(a << 1);
    if (*reads && read_to_probe(a)) {
        uint8_t byte = 0xFF;
        i2c::Message r = i2c::read_msg(addr, &byte, 1, i2c::ReadAcks::Short);
        if (!i2c::transfer(i2c::Lead::None, {&r, 1}).faulted()) {
            *answered = r.address_acked;
            return {};
        }
    }
    i2c::Message w = i2c::write_msg(addr, nullptr, 0);
    const std::string fault = i2c::transfer(i2c::Lead::None, {&w, 1}).fault.reason;
    if (fault.empty() && read_to_probe(a)) *reads = false;
    *answered = fault.empty() && w.address_acked;
    return fault;
}

int scan(const Settings& s) {
    platform::CommandFrontend watch;
    Backend b(s.backend);
    std::string err;
    if (!b.prepare(&err) || !b.attach(&err)) {
        std::printf("iicadj: %s\n", err.c_str());
        return kBadUsage;
    }
    std::array<std::string, 128> held;
    if (!s.backend.i2c.empty())
        held = bus::i2c_drivers_holding(bus::i2c_adapter_number(s.backend.i2c));
    return run_bus_work(watch, b, [&] { return scan_bus(held); });
}

}  // namespace

int scan_bus(const std::array<std::string, 128>& held) {
    i2c::Transport& bus = i2c::transport();
    std::printf("Bus: %s\n", bus.name().c_str());

    bool usable = true;
    const std::string problem = bus.problem();
    if (!problem.empty()) {
        std::printf("No adapter: %s\n", problem.c_str());
        usable = false;
    } else if (bus.port_lines()) {
        const std::vector<std::string> faults = i2c::line_faults(i2c::read_lines());
        if (faults.empty()) std::printf("Lines: SCL and SDA high when released, each low only when pulled: good\n");
        for (const std::string& f : faults) std::printf("Lines: %s\n", f.c_str());
        usable = faults.empty();
    }

    bool answers[0x80] = {};
    std::string fault;
    if (usable) {
        bool reads = true;
        // As i2cdetect -y lays it out: a cell of three characters per address (two
        // and a blank), the addresses below 0x08 and above 0x77 left blank.
        std::printf("     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n");
        for (int a = 0; a < 0x80; ++a) {
            if (a % 16 == 0) std::printf("%02x: ", a);
            if (a < kFirst || a > kLast) {
                std::printf("   ");
            } else if (!held[static_cast<size_t>(a)].empty()) {
                std::printf("UU ");
            } else {
                if (fault.empty()) fault = probe(a, &reads, &answers[a]);
                if (!fault.empty())
                    std::printf("XX ");
                else if (answers[a])
                    std::printf("%02x ", a);
                else
                    std::printf("-- ");
            }
            if (a % 16 == 15) std::printf("\n");
        }
        // A bit-banging kernel adapter makes its start whatever SDA reads, so with SDA
        // held low every acknowledge reads as given.
        bool all = fault.empty();
        for (int a = kFirst; a <= kLast; ++a) all = all && (answers[a] || !held[static_cast<size_t>(a)].empty());
        if (all) {
            fault = "every address answers: SDA held low, or the adapter does not read it";
            for (bool& a : answers) a = false;
        }
        if (!fault.empty()) std::printf("Bus fault: %s\n", fault.c_str());
    } else {
        std::printf("Addresses: not scanned, the bus cannot be used\n");
    }

    const auto said = [&](int a) -> std::string {
        if (!held[static_cast<size_t>(a)].empty()) return "held by the kernel driver " + held[static_cast<size_t>(a)];
        return answers[a] ? "answers" : "does not answer";
    };
    const bool monitor = answers[kMonitor];
    std::printf("Monitor (37, 0x6E/0x6F): %s\n", said(kMonitor).c_str());
    std::printf("24C21 EEPROM (50, 0xA0/0xA1): %s\n", said(kDdc).c_str());
    std::fflush(stdout);
    return monitor && fault.empty() ? kDone : kRefused;
}

void add_scan_command(std::vector<Command>& t) {
    t.push_back({"scan", nullptr, "[--port DEVICE | --i2c DEVICE | --sim [--sim-fault KIND]...]", 0, kScanOpts,
                 "the addresses that answer; line check", scan});
}

}  // namespace cli
