// EDID and manufacture-ID writing with read-back check, and dumps of the monitor's
// EEPROM and RAM, all through the monitor's microcontroller.
#pragma once
#include <string>
#include <cstdint>

#include "model/sfd.h"

namespace journal {
class Detail;
}

int kt5_edid();     // WRITE EDID: model EDID to EEPROM block 0xAE, 0x80-0xFF
int kt5_2ab();      // KT5 2AB: manufacture ID to block 0xAC, 0xF0-0xFF
int kt5_eeprom1();  // READ EEP 1: blocks 0xA8 and 0xAA
int kt5_eeprom2();  // Read EEP 2: blocks 0xAC and 0xAE
int kt5_ramdata();  // READ RAM: 256 bytes of RAM

// WRITE EDID's place in the monitor's EEPROM: block 0xAE from register 0x80.
constexpr unsigned char kEdidDevice = 0xAE;
constexpr unsigned char kEdidFirstRegister = 0x80;

// The bytes WRITE EDID writes: the record's EDID block.
void edid_block_of(const SFD& r, uint8_t out[128]);

// The bus work of the write tools, without their screen: n bytes (a multiple of 16,
// at most 128) to dev from first_reg in block writes with 50 ms after each, then one
// memory read request, 100 ms, and a read phase of n bytes into back. before_block,
// when given, is called before each block goes out with its first index and its 16
// bytes. The caller has waited for the monitor.
struct WriteCheck {
    int errors = 0;     // bytes read back that differ from those sent
    bool acked = true;  // every frame taken whole and the read phase answered
    // Written and read back as sent: the only outcome that may be called a success.
    bool ok() const { return errors == 0 && acked; }
};
// A block write after its address: 50 94 03 E8 dev reg, 16 bytes, the check byte.
constexpr int kBlockFrame = 23;
// A read request after its address: 50 84 03 E7 dev reg check (E6 p 00 for the RAM).
constexpr int kRequestFrame = 7;

// Why the adapter cannot carry a tool's messages (writes of write_len bytes, reads of
// read_len; 0 for none), naming its limit and the tool: "the adapter carries at most
// 16 bytes a message; WRITE EDID needs 23". Empty when it can.
std::string carry_problem(const char* tool, int write_len, int read_len);
// The same as a screen tool says it: the reason in the journal and on the screen
// until a key, and true, when the adapter cannot carry them (nothing is sent then).
// detail goes with the journal's event (the EDID's identity, ...), when given.
bool refused_for_length(const char* tool, int write_len, int read_len, const journal::Detail* detail = nullptr);

WriteCheck write_read_back(unsigned char dev, unsigned char first_reg, const uint8_t* sent, int n, uint8_t* back,
                           void (*before_block)(int first, const uint8_t* bytes) = nullptr);
