// The live bus panel shown beside the 80 x 25 screen: a header naming what carries
// the bus and the link's state, then the most recent transfers of the recording,
// newest at the bottom. Each transfer takes a line (more when its bytes need them):
// the time since start in ms, the address, the bytes in hex with a mark on each
// byte that was not acknowledged, what the frame means with the check byte's
// verdict, and a count when the same transfer came several times back to back.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "bus/transfer.h"

namespace bus {

class BusRecorder;

// One cell of the panel in the screen's own form: a code page 437 character and an
// attribute. The front end that shows the panel takes them as they are.
struct PanelCell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const PanelCell&) const = default;
};
using PanelRows = std::vector<std::vector<PanelCell>>;

// What one transfer means.
struct Meaning {
    enum class Check { kNone, kRight, kWrong };
    std::string text;     // "set 0x20 = 129", "block write 8C reg 20", "24C21 read 128 bytes"
    Check check = Check::kNone;
    std::string verdict;  // "ok", "bad check, 5D expected", "bad frame: ..."; empty with kNone
    bool check_byte_wrong = false;  // the last byte is a check byte, and not the right one
};
Meaning transfer_meaning(const Transfer& t);

// The link's state at a glance.
struct LinkStatus {
    using State = LinkState;
    State state = State::kReady;
    std::string text;     // "ready", "no adapter: ...", "bus fault: ...", "monitor not answering",
                          // "monitor refused byte 2"
};

// Attributes of the panel (CGA: foreground + 16 x background).
namespace panel_attr {
constexpr uint8_t kBlank = 0x07;
constexpr uint8_t kBackend = 0x1F;   // bright white on blue
constexpr uint8_t kReady = 0x0A;     // bright green
constexpr uint8_t kTrouble = 0x4F;   // bright white on red: a state, a refused byte, a bad check
constexpr uint8_t kCaption = 0x03;
constexpr uint8_t kTime = 0x07;
constexpr uint8_t kAddress = 0x0E;
constexpr uint8_t kByte = 0x07;
constexpr uint8_t kMeaning = 0x0F;
constexpr uint8_t kCount = 0x0B;
}  // namespace panel_attr

// What the panel shows, kept apart from any terminal: transfers as they are
// recorded, the same one repeated back to back folded into one entry with a count,
// the most recent entries only.
class BusPanelModel {
public:
    static constexpr size_t kEntries = 128;

    struct Entry {
        Transfer last;          // the latest of the transfers folded here
        int64_t first_ns = 0;   // start of the first of them
        uint64_t count = 1;
    };

    // Times on the panel count from t0_ns (the recording's start).
    void set_t0(int64_t t0_ns) { t0_ = t0_ns; }
    void add(const Transfer& t);
    // Takes the transfers the recorder has made since the last look (those still in
    // its window), and its time origin.
    void sync(const BusRecorder& r);

    const std::deque<Entry>& entries() const { return entries_; }
    // The state the transfers show: the monitor (or the 24C21, or whoever was
    // addressed) not answering when the latest left its address unacknowledged, or
    // refusing a byte of a write (counted from the address, 0).
    LinkStatus status() const;

    // height rows of width cells: the backend's name, the state (on more rows when
    // it is long), a caption, then the newest entries that fit whole.
    PanelRows rows(const std::string& backend, const LinkStatus& status, int width, int height) const;

private:
    int64_t t0_ = 0;
    std::deque<Entry> entries_;
    uint64_t seen_ = 0;  // the recorder's count at the last look
};

}  // namespace bus
