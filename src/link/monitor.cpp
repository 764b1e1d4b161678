// The monitor's command frames, the probe, and the waits for a monitor that does
// not answer (with the operator told why and able to cancel).
#include "link/monitor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "link/transport.h"
#include "process/clock.h"
#include "process/operator.h"
#include "process/reset.h"

int abus_cnt = 0;
unsigned char checksum_send = 0;

namespace {
platform::StartValues monitor_start_values(abus_cnt, checksum_send);

constexpr unsigned char kMonitorWrite = 0x6E;
constexpr unsigned char kMonitorRead = 0x6F;
constexpr unsigned char kSource = 0x50;
constexpr unsigned char kOpcode = 0x03;

MonitorAnswer g_answer;

platform::StartValues answer_start(g_answer);

void delay(unsigned ms) { platform::delay_ms(ms); }

// One transfer to the monitor, its answer kept.
i2c::Result transfer_to_monitor(i2c::Message& m) {
    i2c::Result r = i2c::transfer(i2c::Lead::None, {&m, 1});
    g_answer = MonitorAnswer{};
    if (r.faulted()) {
        g_answer.kind = MonitorAnswer::kBusFault;
    } else if (!m.address_acked) {
        g_answer.kind = MonitorAnswer::kSilent;
    } else if (r.refused()) {
        g_answer.kind = MonitorAnswer::kRefused;
        g_answer.refused_byte = r.refused_byte;
        g_answer.refused_value = m.data[r.refused_byte - 1];
    }
    g_answer.fault = r.fault;
    return r;
}

constexpr int kMaxFrame = 24;

// A frame with the check byte computed from the acknowledged bytes only (bytes[0]
// the address, the check byte not among them); its answer is kept. abus_cnt counts
// the acknowledged bytes, checksum_send is the check byte sent.
void send_acked_frame(const unsigned char* bytes, int count) {
    uint8_t body[kMaxFrame];
    std::memcpy(body, bytes + 1, static_cast<size_t>(count - 1));
    i2c::Message m = i2c::write_msg(bytes[0], body, count);
    m.check_over_acked = true;
    transfer_to_monitor(m);
    abus_cnt = m.address_acked ? 1 : 0;
    for (bool a : m.acked) abus_cnt += a ? 1 : 0;
    checksum_send = body[count - 1];
    delay(5);
}

// A frame whose check byte is the XOR of every byte before it; bytes[0] is the
// address. Returns true when every byte was acknowledged.
bool send_plain_frame(const unsigned char* bytes, int count, bool stop_at_nack = false) {
    uint8_t body[kMaxFrame];
    unsigned char check = bytes[0];
    for (int i = 1; i < count; ++i) {
        body[i - 1] = bytes[i];
        check = static_cast<unsigned char>(check ^ bytes[i]);
    }
    body[count - 1] = check;
    i2c::Message m = i2c::write_msg(bytes[0], body, count);
    m.stop_at_nack = stop_at_nack;
    return transfer_to_monitor(m).ok();
}

constexpr int64_t kNoteAfterMs = 1000;

// The note of a wait: told to the operator once the monitor has kept from answering
// for about a second, again when the reason changes, and taken back when the wait
// ends.
class SilenceNote {
public:
    SilenceNote() : since_(platform::now_ms()) {}
    ~SilenceNote() {
        if (shown_.kind != platform::WaitCause::Kind::kNone) platform::wait_note({});
    }
    SilenceNote(const SilenceNote&) = delete;
    SilenceNote& operator=(const SilenceNote&) = delete;
    void update() {
        if (platform::now_ms() - since_ < kNoteAfterMs) return;
        platform::WaitCause cause = wait_cause(g_answer);
        // A wait goes on only while the monitor has not taken what it is sent.
        if (cause.kind == platform::WaitCause::Kind::kNone) cause.kind = platform::WaitCause::Kind::kSilent;
        if (cause == shown_) return;
        platform::wait_note(cause);
        shown_ = std::move(cause);
    }

private:
    int64_t since_;
    platform::WaitCause shown_;
};

// Takes every waiting key; true when one of them was Esc.
bool esc_pressed() { return platform::cancel_requested(true); }

// The address byte alone, without the pause after it; true when the monitor
// acknowledged it.
bool probe_monitor() {
    i2c::Message m = i2c::write_msg(kMonitorWrite, nullptr, 0);
    transfer_to_monitor(m);
    return m.address_acked;
}

// The pause after a probe, and the one between probes of a wait.
constexpr unsigned kProbePauseMs = 5;
constexpr unsigned kBetweenProbesMs = 50;
}  // namespace

MonitorAnswer probe() {
    probe_monitor();
    delay(kProbePauseMs);
    return g_answer;
}

MonitorAnswer send_vcp(unsigned char vcp, unsigned char vcp_val) {
    const unsigned char frame[] = {kMonitorWrite, kSource, 0x84, kOpcode, vcp, 0x00, vcp_val};
    send_acked_frame(frame, static_cast<int>(sizeof frame));
    return g_answer;
}

MonitorAnswer send_ctrl_dev(unsigned char dev_addr, unsigned char ftn_addr, unsigned char ftn_value) {
    const unsigned char frame[] = {kMonitorWrite, kSource, 0x85, kOpcode, 0xE8, dev_addr, ftn_addr, ftn_value};
    send_acked_frame(frame, static_cast<int>(sizeof frame));
    return g_answer;
}

int presence_chk() { return probe().taken() ? 0 : 1; }
int set_vcp(unsigned char vcp, unsigned char vcp_val) { return send_vcp(vcp, vcp_val).taken() ? 1 : 0; }
int Ctrl_Dev(unsigned char dev_addr, unsigned char ftn_addr, unsigned char ftn_value) {
    return send_ctrl_dev(dev_addr, ftn_addr, ftn_value).taken() ? 1 : 0;
}

bool wait_monitor() {
    SilenceNote note;
    // presence_chk and the pause between probes, the probe's own 5 ms and the 50 ms
    // after it taken as one pause: the program wakes once per probe. Keys and the
    // note are looked at right after each probe.
    while (!probe_monitor()) {
        if (esc_pressed()) {
            delay(kProbePauseMs);
            return false;
        }
        note.update();
        delay(kProbePauseMs + kBetweenProbesMs);
    }
    delay(kProbePauseMs);
    return true;
}

bool set_vcp_until_ack(unsigned char vcp, unsigned char vcp_val) {
    SilenceNote note;
    while (!send_vcp(vcp, vcp_val).taken()) {
        if (esc_pressed()) return false;
        note.update();
    }
    return true;
}

bool device_write(unsigned char dev, unsigned char reg, unsigned char value, bool stop_at_nack) {
    const unsigned char frame[] = {kMonitorWrite, kSource, 0x85, kOpcode, 0xE8, dev, reg, value};
    return send_plain_frame(frame, static_cast<int>(sizeof frame), stop_at_nack);
}

bool block_write(unsigned char dev, unsigned char reg, const uint8_t data[16]) {
    unsigned char frame[7 + 16] = {kMonitorWrite, kSource, 0x80 + 20, kOpcode, 0xE8, dev, reg};
    std::memcpy(frame + 7, data, 16);
    return send_plain_frame(frame, static_cast<int>(sizeof frame));
}

bool memory_read_request(unsigned char dev, unsigned char reg) {
    const unsigned char frame[] = {kMonitorWrite, kSource, 0x84, kOpcode, 0xE7, dev, reg};
    return send_plain_frame(frame, static_cast<int>(sizeof frame));
}

bool ram_read_request(unsigned char p) {
    const unsigned char frame[] = {kMonitorWrite, kSource, 0x84, kOpcode, 0xE6, p, 0x00};
    return send_plain_frame(frame, static_cast<int>(sizeof frame));
}

bool read_phase(uint8_t* buf, int n) {
    i2c::Message m = i2c::read_msg(kMonitorRead, buf, n, i2c::ReadAcks::Short);
    return !i2c::transfer(i2c::Lead::None, {&m, 1}).faulted() && m.address_acked;
}

const MonitorAnswer& monitor_answer() { return g_answer; }

platform::WaitCause wait_cause(const MonitorAnswer& a) {
    using Kind = platform::WaitCause::Kind;
    switch (a.kind) {
    case MonitorAnswer::kTaken: return {};
    case MonitorAnswer::kSilent: return {Kind::kSilent, {}};
    case MonitorAnswer::kRefused: return {Kind::kRefused, {}};
    case MonitorAnswer::kBusFault: break;
    }
    switch (a.fault.kind) {
    case i2c::FaultKind::NoAdapter: return {Kind::kNoAdapter, a.fault.reason};
    case i2c::FaultKind::EveryAddress: return {Kind::kEveryAddress, a.fault.reason};
    default: return {Kind::kBusFault, a.fault.reason};
    }
}

std::string answer_reason(const MonitorAnswer& a) {
    switch (a.kind) {
    case MonitorAnswer::kTaken: break;
    case MonitorAnswer::kSilent: return "the monitor does not answer at 0x6E";
    case MonitorAnswer::kRefused: {
        char b[64];
        std::snprintf(b, sizeof b, "the monitor refused byte %d (0x%02X)", a.refused_byte, a.refused_value);
        return b;
    }
    case MonitorAnswer::kBusFault: return "bus fault: " + a.fault.reason;
    }
    return {};
}

std::string answer_reason() { return answer_reason(monitor_answer()); }
