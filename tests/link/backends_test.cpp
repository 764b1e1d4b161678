// Every kind of transfer through both kinds of bus, on the simulated monitor: the
// bit-banged master on the simulated port lines, and the kernel backend through the
// stand-in for the i2c-dev file. The same bytes reach the same devices, with the same
// check bytes, and the callers get the same verdicts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/port.h"
#include "bus/recorder.h"
#include "eeprom/ddc2421.h"
#include "link/transport.h"
#include "link/kernel_transport.h"
#include "link/monitor.h"
#include "link/port_lines.h"
#include "process/clock.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What one run left: its verdict (or the bytes it read), and each transfer as the
// trace shows it.
struct Outcome {
    std::string verdict;
    std::vector<std::string> transfers;
    std::string addresses;  // the address byte of each transfer that began with a start
};

std::string hex(const uint8_t* b, int n) {
    std::string s;
    char t[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(t, sizeof t, "%02X", b[i]);
        s += t;
    }
    return s;
}

struct BackendCase {
    const char* name;
    const char* fault;  // a simulated monitor fault, or ""
    std::function<std::string(sim::SimMonitor&)> run;
    // Refused from the address on: the kernel gives each transfer up there, the
    // bit-banged master clocks it to the end; only the addresses compare.
    bool refused = false;
};

const uint8_t kBlock[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                            0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

const std::vector<BackendCase> kCases = {
    {"probe", "", [](sim::SimMonitor&) { return std::to_string(presence_chk()); }},
    {"set value", "", [](sim::SimMonitor& m) {
         const int r = set_vcp(0xE4, 1);
         return std::to_string(r) + " " + std::to_string(m.user_modes_erased());
     }},
    {"device write", "", [](sim::SimMonitor& m) {
         const int r = Ctrl_Dev(0x8C, 0x01, 0x20);
         return std::to_string(r) + " " + std::to_string(m.chip(0x8C, 0x01));
     }},
    {"fixed device write", "", [](sim::SimMonitor& m) {
         const bool r = device_write(0xAE, 0x7A, 0x00, true);
         return std::to_string(r) + " " + std::to_string(m.eeprom(0xAE, 0x7A));
     }},
    {"block write", "", [](sim::SimMonitor& m) {
         block_write(0xAC, 0xF0, kBlock);
         uint8_t back[16];
         for (int i = 0; i < 16; ++i) back[i] = m.eeprom(0xAC, static_cast<uint8_t>(0xF0 + i));
         return hex(back, 16);
     }},
    {"memory read", "", [](sim::SimMonitor& m) {
         for (int i = 0; i < 16; ++i) m.set_eeprom(0xAE, static_cast<uint8_t>(0x80 + i), kBlock[i]);
         memory_read_request(0xAE, 0x80);
         platform::delay_ms(100);
         uint8_t buf[16];
         read_phase(buf, 16);
         return hex(buf, 16);
     }},
    {"RAM read", "", [](sim::SimMonitor&) {
         ram_read_request(0x7F);
         platform::delay_ms(100);
         uint8_t buf[8];
         read_phase(buf, 8);
         return hex(buf, 8);
     }},
    {"24C21 byte write and random read", "", [](sim::SimMonitor& m) {
         Write2421(100, 0x3C);
         platform::delay_ms(10);
         return std::to_string(m.ddc(100)) + " " + std::to_string(Read2421(100));
     }},
    {"24C21 sequential read", "", [](sim::SimMonitor& m) {
         for (int i = 0; i < 128; ++i) m.set_ddc(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3));
         uint8_t start = 0;
         uint8_t buf[128];
         i2c::Message ms[2] = {i2c::write_msg(0xA0, &start, 1), i2c::read_msg(0xA1, buf, 128, i2c::ReadAcks::Sequential)};
         i2c::transfer(i2c::Lead::Stop, ms);
         return hex(buf, 128);
     }},
    // Nobody answers: every frame fails, reads give 0xFF.
    {"refused address", "absent", [](sim::SimMonitor&) {
         uint8_t buf[4];
         const std::string r = std::to_string(presence_chk()) + std::to_string(set_vcp(0xE2, 0)) +
                               std::to_string(Ctrl_Dev(0x88, 2, 3)) + std::to_string(device_write(0xAE, 0x7A, 0, true));
         read_phase(buf, 4);
         return r + " " + hex(buf, 4) + " " + std::to_string(Read2421(3));
     },
     true},
};

class BackendsTest : public testing_support::AppTest {
protected:
    enum class Kind { BitBanged, Kernel };

    // A fresh simulated monitor (with the fault), the bus of the given kind on it,
    // the run, and what crossed the bus.
    Outcome run(Kind kind, const char* fault, const std::function<std::string(sim::SimMonitor&)>& fn) {
        sim::SimMonitor mon;
        if (*fault) {
            EXPECT_TRUE(sim::parse_fault(fault, mon.faults));
        }
        bus::set_port(&mon);
        port_chk();
        i2c::KernelTransport kernel("/dev/i2c-1", mon.i2c_dev());
        i2c::set_transport(kind == Kind::Kernel ? static_cast<i2c::Transport*>(&kernel) : nullptr);
        Outcome o;
        o.verdict = fn(mon);
        for (bus::Transfer t : mon.transfers()) {
            // The kernel backend's look at the bus, which the port's line check makes
            // unneeded.
            if (t.address >> 1 == i2c::KernelTransport::kReservedAddress) continue;
            // The last byte of a read: the kernel clocks a not-acknowledge; the 24C21
            // reads of the bit-banged master go straight to the stop, whose clock
            // rises with SDA low and so reads as an acknowledge on the lines.
            if ((t.address & 1) && !t.acked.empty()) t.acked.back() = false;
            o.transfers.push_back(bus::describe_transfer(t));
            if (!t.repeated_start) o.addresses += hex(&t.address, 1) + " ";
        }
        i2c::set_transport(nullptr);
        bus::set_port(nullptr);
        return o;
    }
};

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

TEST_F(BackendsTest, EveryTransferKindGivesTheSameBytesAndVerdictsOnBothBuses) {
    for (const BackendCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome banged = run(Kind::BitBanged, c.fault, c.run);
        const Outcome kernel = run(Kind::Kernel, c.fault, c.run);
        EXPECT_EQ(kernel.verdict, banged.verdict);
        if (c.refused)
            EXPECT_EQ(kernel.addresses, banged.addresses);
        else
            EXPECT_EQ(joined(kernel.transfers), joined(banged.transfers));
        EXPECT_FALSE(banged.transfers.empty());
    }
}

TEST_F(BackendsTest, KnownFramesAndAnswers) {
    const Outcome vcp = run(Kind::Kernel, "", kCases[1].run);
    EXPECT_EQ(vcp.verdict, "1 1");
    ASSERT_EQ(vcp.transfers.size(), 1u);
    EXPECT_EQ(vcp.transfers[0].substr(0, 31), "S  6E+ 50+ 84+ 03+ E4+ 00+ 01+ ");
    EXPECT_NE(vcp.transfers[0].find("5C+ P"), std::string::npos) << vcp.transfers[0];
    EXPECT_EQ(run(Kind::Kernel, "", kCases[2].run).verdict, "1 32");
    EXPECT_EQ(run(Kind::Kernel, "absent", kCases[9].run).verdict, "1000 FFFFFFFF 255");
}

// A byte the monitor leaves unacknowledged fails the frame on both buses. The
// bit-banged master clocks the rest of the frame, its check byte over the bytes
// that were acknowledged; the kernel gives the message up at that byte.
TEST_F(BackendsTest, ARefusedByteFailsTheFrameOnBothBuses) {
    const auto vcp = [](sim::SimMonitor&) { return std::to_string(set_vcp(0xE4, 0)); };
    const Outcome banged = run(Kind::BitBanged, "nack:2", vcp);
    const Outcome kernel = run(Kind::Kernel, "nack:2", vcp);
    EXPECT_EQ(banged.verdict, "0");
    EXPECT_EQ(kernel.verdict, "0");
    ASSERT_EQ(banged.transfers.size(), 1u);
    EXPECT_EQ(banged.transfers[0].substr(0, 36), "S  6E+ 50+ 84- 03+ E4+ 00+ 00+ D9+ P");
    // The kernel's refusal is looked into: the address alone, then the frame's
    // beginnings until one is refused.
    ASSERT_EQ(kernel.transfers.size(), 4u);
    EXPECT_EQ(kernel.transfers[0].substr(0, 16), "S  6E+ 50+ 84- P");
    EXPECT_EQ(kernel.transfers[1], "S  6E+ P  probe");
    EXPECT_EQ(kernel.transfers[2].substr(0, 12), "S  6E+ 50+ P");
    EXPECT_EQ(kernel.transfers[3].substr(0, 16), "S  6E+ 50+ 84- P");

    const auto fixed = [](sim::SimMonitor&) { return std::to_string(device_write(0xAE, 0x7A, 0xFF, true)); };
    EXPECT_EQ(run(Kind::BitBanged, "nack:2", fixed).verdict, "0");
    EXPECT_EQ(run(Kind::Kernel, "nack:2", fixed).verdict, "0");
    EXPECT_EQ(run(Kind::BitBanged, "nack:2", fixed).transfers[0], run(Kind::Kernel, "nack:2", fixed).transfers[0]);
}

// What a transaction comes to, on both buses: acknowledged, refused at the first
// byte not acknowledged (counted from the address, 0, over every message), or a bus
// fault with its reason.
TEST_F(BackendsTest, TransactionsAnswerWithTheirResult) {
    struct Want {
        const char* fault;
        i2c::Result result;
    };
    const Want wants[] = {
        {"", i2c::Result::acknowledged()},
        {"absent", i2c::Result::refused(0)},
        {"nack:2", i2c::Result::refused(2)},
        {"nack:6", i2c::Result::refused(6)},
        {"stuck-sda", i2c::Result::bus_fault(i2c::fault_of(i2c::FaultKind::SdaLow))},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.fault);
        for (Kind kind : {Kind::BitBanged, Kind::Kernel}) {
            i2c::Result got;
            run(kind, w.fault, [&](sim::SimMonitor&) {
                uint8_t frame[] = {0x50, 0x84, 0x03, 0x10, 0x00, 0x20, 0x00};
                i2c::Message m = i2c::write_msg(0x6E, frame, 7);
                got = i2c::transfer(i2c::Lead::None, {&m, 1});
                return std::string();
            });
            if (kind == Kind::Kernel && w.result.faulted())
                EXPECT_TRUE(got.faulted()) << "the kernel's words for a line held low are its own";
            else
                EXPECT_EQ(got, w.result) << (kind == Kind::Kernel ? "kernel" : "bit-banged");
        }
    }
}

}  // namespace
