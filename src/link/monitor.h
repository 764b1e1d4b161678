// Frames to the monitor's microcontroller at 0x6E/0x6F: 6E 50 (80 + n) 03 payload check.
#pragma once
#include <cstdint>
#include <string>

#include "link/transport.h"
#include "process/operator.h"

extern int abus_cnt;
extern unsigned char checksum_send;

// What the monitor made of the latest frame or probe: the one result of the link's
// frames. The frames below answer with it; the names the screens were written with
// (presence_chk, set_vcp, Ctrl_Dev) keep their own return values over it.
struct MonitorAnswer {
    enum Kind { kTaken, kSilent, kRefused, kBusFault };
    Kind kind = kTaken;
    // kRefused: the first byte not acknowledged, counted from the address (0), and
    // its value.
    int refused_byte = 0;
    uint8_t refused_value = 0;
    i2c::Fault fault;  // kBusFault: why

    // Every byte acknowledged (a probe: the address).
    bool taken() const { return kind == kTaken; }
};

// The probe: the address byte alone, then 5 ms.
MonitorAnswer probe();
// 6E 50 84 03 vcp 00 vcp_val check, the check byte over the acknowledged bytes.
MonitorAnswer send_vcp(unsigned char vcp, unsigned char vcp_val);
// 6E 50 85 03 E8 dev reg value check, the check byte over the acknowledged bytes.
MonitorAnswer send_ctrl_dev(unsigned char dev_addr, unsigned char ftn_addr, unsigned char ftn_value);

// 0 when the monitor acknowledged its address, 1 when not (then 5 ms).
int presence_chk();
// 1 when all eight bytes were acknowledged, else 0.
int set_vcp(unsigned char vcp, unsigned char vcp_val);
// 1 when all nine bytes were acknowledged, else 0.
int Ctrl_Dev(unsigned char dev_addr, unsigned char ftn_addr, unsigned char ftn_value);

// Wait for the monitor: presence_chk, with 50 ms between, until it answers (a probe
// every 55 ms, the program woken once per probe). Returns true when the monitor
// answered, false when the operator gave up with Esc. After about a second without
// an answer a note at the message position says so and that Esc cancels; it goes
// when the monitor answers.
bool wait_monitor();

// set_vcp repeated at once until every byte is acknowledged. Returns true when it
// was, false when the operator gave up with Esc (same note as wait_monitor).
bool set_vcp_until_ack(unsigned char vcp, unsigned char vcp_val);

// Single-register device write 6E 50 85 03 E8 dev reg value check, the check byte
// the XOR of every byte before it whatever was acknowledged. With stop_at_nack the
// rest of the frame is given up at the first byte not acknowledged. True when every
// byte was acknowledged. The caller waits.
bool device_write(unsigned char dev, unsigned char reg, unsigned char value, bool stop_at_nack);

// Block device write: 6E 50 94 03 E8 dev reg d0..d15 check, check the XOR of all
// bytes before it. True when every byte was acknowledged (the frame goes out whole
// either way). The caller waits its 50 ms. (Nothing pauses inside a frame, so a
// screen may draw the bytes before or after it.)
bool block_write(unsigned char dev, unsigned char reg, const uint8_t data[16]);
// Memory read request 6E 50 84 03 E7 dev reg check; true when every byte was
// acknowledged. The caller waits its 100 ms.
bool memory_read_request(unsigned char dev, unsigned char reg);
// RAM read request 6E 50 84 03 E6 p 00 check; true when every byte was acknowledged.
bool ram_read_request(unsigned char p);
// Read phase of n bytes at 0x6F: SDA_HI, IIC_RECEIVE, IIC_ACKBIT(1) per byte,
// IIC_ACKBIT(0) after the last, then IIC_STOP. True when the monitor acknowledged
// its address (the bytes are its own); bytes of a phase it did not take read 0xFF.
bool read_phase(uint8_t* buf, int n);

// The answer of the latest frame or probe.
const MonitorAnswer& monitor_answer();

// Why a wait for the monitor goes on, for an answer: what the screen's note says
// (the screen layer words it and places it). No cause when the monitor took it.
platform::WaitCause wait_cause(const MonitorAnswer& a);

// The same in the words of the journal and the command line ("the monitor does not
// answer at 0x6E", "the monitor refused byte 2 (0x84)", "bus fault: SDA held low"),
// empty when the monitor took it.
std::string answer_reason(const MonitorAnswer& a);
std::string answer_reason();
