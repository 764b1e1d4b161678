// The commands that use the bus, for a line script's station steps: one set-value
// frame, and WRITE EDID without its screen (the same frames, pauses and read-back).
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/files.h"
#include "cli/options.h"
#include "eeprom/edid_identity.h"
#include "eeprom/memory_tools.h"
#include "journal/journal.h"
#include "link/transport.h"
#include "link/monitor.h"
#include "process/clock.h"
#include "console/conio.h"
#include "files/digest.h"
#include "files/dosfile.h"

namespace cli {

namespace {

int say(int code, const std::string& what) {
    std::fprintf(stderr, "iicadj: %s\n", what.c_str());
    return code;
}

// The backend of the command line, ready to carry frames; false (said on standard
// error) when it cannot be used.
bool open_bus(Backend& b) {
    std::string err;
    if (!b.prepare(&err) || !b.attach(&err)) return say(kBadUsage, err), false;
    const std::string p = b.problem();
    if (!p.empty()) return say(kBadUsage, p), false;
    return true;
}

// The end of a bus command: the simulated monitor's state kept, the recordings
// closed; a file among them that could not be written turns a done command into
// kNotWritten. The journal's session ends with the code.
int close_bus(Backend& b, int code) {
    if (!b.finish(true)) code = lost_files(code, kDone);
    return finish_journal(code, lost_files(code, kDone));
}

// A byte of the command line; a bad one is a bad command line.
unsigned char byte_arg(const std::string& text, const char* what) {
    long long v = 0;
    if (!parse_number(text, 0, 255, &v))
        throw UsageError{std::string(what) + " must be 0 to 255 (or 0x00 to 0xFF), not \"" + text + "\""};
    return static_cast<unsigned char>(v);
}

int vcp(const Settings& s) {
    const unsigned char code = byte_arg(s.args[0], "CODE"), value = byte_arg(s.args[1], "VALUE");
    platform::CommandFrontend watch;
    Backend b(s.backend);
    if (!open_bus(b)) return kBadUsage;
    start_journal(s, "vcp", "");
    return close_bus(b, run_bus_work(watch, b, [&] { return vcp_on_bus(code, value); }));
}

// The wait for the monitor before WRITE EDID, as the screen's, but with an end. A
// fault of the bus ends it at once: it does not go away by waiting.
bool monitor_answers(long long wait_ms) {
    const int64_t until = platform::now_ms() + wait_ms;
    for (;;) {
        const MonitorAnswer a = probe();
        if (a.taken()) return true;
        if (a.kind == MonitorAnswer::kBusFault) return false;
        if (platform::now_ms() >= until) return false;
        delay(50);
    }
}

int edid_write(const Settings& s) {
    // The model file named here is model data wherever it is and whatever its name:
    // a recording would truncate it, the state file would be written over it.
    for (const auto& [option, path] : {std::pair{"--trace", &s.backend.trace}, std::pair{"--vcd", &s.backend.vcd},
                                       std::pair{"--sim-state", &s.backend.sim_state}})
        if (!path->empty() && platform::same_file(*path, s.args[0]))
            return say(kBadUsage, std::string(option) + " " + *path + ": that is the model file " + s.args[0]);
    SFD record{};
    std::string err;
    if (!read_model(s.args[0], &record, &err)) return say(kBadUsage, err);
    uint8_t sent[128];
    edid_block_of(record, sent);
    // The unit's serial number in the EDID sent; the model file keeps its own.
    if (!s.serial.empty() && !put_serial(sent, s.serial))
        return say(kBadUsage, "--serial " + s.serial + ": " + kNoPlaceForSerial);

    platform::CommandFrontend watch;
    Backend b(s.backend);
    if (!open_bus(b)) return kBadUsage;
    // The journal names the model file by its name, wherever the script keeps it.
    start_journal(s, "edid write", std::filesystem::path(s.args[0]).filename().string(),
                  platform::sha256_hex(&record, sizeof record));
    // Every event names the unit.
    if (!s.serial.empty()) journal::set_unit(s.serial);
    return close_bus(b, run_bus_work(watch, b, [&] { return edid_write_on_bus(sent, s.wait_ms); }));
}

}  // namespace

int vcp_on_bus(unsigned char code, unsigned char value) {
    const MonitorAnswer answer = send_vcp(code, value);
    const bool ok = answer.taken();
    const std::string why = answer_reason(answer);
    journal::Detail d;
    d.add("code", journal::hex_byte(code)).add("value", value);
    if (!ok) d.add("reason", why);
    if (ok) {
        std::printf("set value 0x%02X = 0x%02X: acknowledged\n", code, value);
    } else if (answer.kind == MonitorAnswer::kBusFault) {
        // Nothing reached the monitor: said where a script looks for trouble.
        std::printf("set value 0x%02X = 0x%02X: not sent\n", code, value);
        say(kRefused, why);
    } else {
        std::printf("set value 0x%02X = 0x%02X: not acknowledged: %s\n", code, value, why.c_str());
    }
    journal::record("command", "vcp",
                    answer.kind == MonitorAnswer::kBusFault ? "bus fault" : journal::ack_outcome(ok), d);
    return ok ? kDone : kRefused;
}

int edid_write_on_bus(const uint8_t sent[128], long long wait_ms) {
    uint8_t back[128];
    const journal::Detail identity = edid_identity(sent, journal::unit());
    // An adapter whose messages are too short for the frames: nothing is sent.
    if (const std::string why = carry_problem("WRITE EDID", kBlockFrame, 128); !why.empty()) {
        say(kRefused, "bus fault: " + why);
        journal::record("tool", "WRITE EDID", "bus fault: " + why, identity);
        return kRefused;
    }
    if (!monitor_answers(wait_ms)) {
        const bool fault = monitor_answer().kind == MonitorAnswer::kBusFault;
        const std::string why = fault ? answer_reason()
                                      : "the monitor does not answer at 0x6E (waited " +
                                            std::to_string(wait_ms / 1000) + " s)";
        say(kRefused, why);
        journal::record("tool", "WRITE EDID", fault ? why : "the monitor does not answer", identity);
        return kRefused;
    }
    const WriteCheck check = write_read_back(kEdidDevice, kEdidFirstRegister, sent, 128, back);
    if (check.ok()) {
        std::printf("EDID Write OK !!\n");
        journal::record("tool", "WRITE EDID", "EDID Write OK !!", identity);
        return kDone;
    }
    // A bus that failed during the write is named; the bytes read back mean nothing.
    if (i2c::state() == bus::LinkState::kBusFault) {
        const std::string why = "bus fault: " + i2c::fault_reason();
        say(kRefused, why);
        journal::record("tool", "WRITE EDID", why, identity);
        return kRefused;
    }
    if (!check.acked) std::printf("the monitor did not take every frame\n");
    std::printf("Error bytes = %3d\n", check.errors);
    journal::record("tool", "WRITE EDID",
                    (check.acked ? "" : "not acknowledged, ") + std::string("Error bytes = ") +
                        std::to_string(check.errors),
                    identity);
    for (int i = 0; i < 128; ++i)
        if (back[i] != sent[i]) std::printf("  byte %3d: wrote %02X, read back %02X\n", i, sent[i], back[i]);
    return kRefused;
}

void add_bus_commands(std::vector<Command>& t) {
    t.push_back({"vcp", nullptr, "CODE VALUE", 2, kBackendOpts | kJournalOpts | kStationOpts,
                 "send one set-value frame", vcp});
    t.push_back({"edid", "write", "FILE.SFD", 1, kBackendOpts | kWaitOpts | kJournalOpts | kStationOpts,
                 "WRITE EDID, with its read-back", edid_write});
}

}  // namespace cli
