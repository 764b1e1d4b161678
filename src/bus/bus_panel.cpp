// What the bus panel shows: each transfer's meaning, repeats folded into one entry,
// the state the transfers tell, and the rows painted beside the screen.
#include "bus/bus_panel.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "bus/frame.h"
#include "bus/recorder.h"

namespace bus {


namespace {

std::string hex2(unsigned v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

std::string bytes_count(size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// A write frame to the monitor, from the bytes after the address.
Meaning monitor_frame(const Transfer& t) {
    std::vector<uint8_t> all(t.bytes.size() + 1);
    all[0] = t.address;
    for (size_t i = 0; i < t.bytes.size(); ++i) all[i + 1] = t.bytes[i];
    const FrameInfo fi = describe_frame(all);
    Meaning m;
    using Kind = FrameInfo::Kind;
    switch (fi.kind) {
    case Kind::kShort:
        m.text = "short frame";
        break;
    case Kind::kSet: {
        m.text = "set 0x" + hex2(fi.code) + " = " + std::to_string(fi.value);
        const std::string name = code_name(fi.code, fi.value);
        if (!name.empty()) m.text += " (" + name + ")";
        break;
    }
    case Kind::kDeviceWrite:
        m.text = "device write " + hex2(fi.device) + " reg " + hex2(fi.reg) + " = 0x" + hex2(fi.value);
        break;
    case Kind::kBlockWrite:
        m.text = "block write " + hex2(fi.device) + " reg " + hex2(fi.reg);
        if (fi.data != 16) m.text += ", " + bytes_count(fi.data);
        break;
    case Kind::kMemoryRead:
        m.text = "read request " + hex2(fi.device) + " " + hex2(fi.reg);
        break;
    case Kind::kRamRead:
        m.text = "RAM read request " + hex2(fi.device);
        break;
    case Kind::kOther:
        m.text = "command 0x" + hex2(fi.code) + ", " + bytes_count(fi.data);
        break;
    }
    if (fi.kind != Kind::kShort) {
        if (fi.valid) {
            m.check = Meaning::Check::kRight;
            m.verdict = "ok";
        } else if (!fi.check_right) {
            m.check = Meaning::Check::kWrong;
            m.check_byte_wrong = true;
            m.verdict = "bad check, " + hex2(fi.expected_check) + " expected";
        } else {
            m.check = Meaning::Check::kWrong;
            m.verdict = "bad frame: " + fi.problem;
        }
    }
    if (!t.stopped) m.text += ", no stop";
    return m;
}

// The same transfer again, times aside.
bool same_transfer(const Transfer& a, const Transfer& b) {
    return a.repeated_start == b.repeated_start && a.address == b.address && a.address_acked == b.address_acked &&
           a.bytes == b.bytes && a.acked == b.acked && a.stopped == b.stopped && a.note == b.note &&
           a.check == b.check;
}

}  // namespace

Meaning transfer_meaning(const Transfer& t) {
    const size_t n = t.bytes.size();
    Meaning m;
    if (t.address == 0x6E) {
        if (n == 0) {
            m.text = "probe";
        } else {
            m = monitor_frame(t);
        }
    } else if (t.address == 0x6F) {
        m.text = "read phase " + bytes_count(n);
    } else if (t.address == 0xA1) {
        m.text = "24C21 read " + bytes_count(n);
    } else if (t.address == 0xA0) {
        if (n == 0)
            m.text = "24C21 probe";
        else if (n == 1)
            m.text = "24C21 address " + hex2(t.bytes[0]);
        else if (n == 2)
            m.text = "24C21 write " + hex2(t.bytes[0]) + " = " + hex2(t.bytes[1]);
        else
            m.text = "24C21 write " + hex2(t.bytes[0]) + ", " + bytes_count(n - 1);
    }
    return m;
}

void BusPanelModel::add(const Transfer& t) {
    if (!entries_.empty() && same_transfer(entries_.back().last, t)) {
        Entry& e = entries_.back();
        e.last = t;
        ++e.count;
        return;
    }
    if (entries_.size() >= kEntries) entries_.pop_front();
    entries_.push_back(Entry{t, t.start_ns, 1});
}

void BusPanelModel::sync(const BusRecorder& r) {
    t0_ = r.t0();
    const uint64_t total = r.recorded();
    const auto& recent = r.recent();
    // Transfers that have already left the window are not seen again.
    const uint64_t fresh = total - seen_ < recent.size() ? total - seen_ : recent.size();
    for (size_t i = recent.size() - static_cast<size_t>(fresh); i < recent.size(); ++i) add(recent[i]);
    seen_ = total;
}

LinkStatus BusPanelModel::status() const {
    using State = LinkStatus::State;
    // The link's own looks at the bus say nothing of the devices.
    auto it = entries_.rbegin();
    // (0x04 is a high-speed master code: a read there is always such a look.)
    while (it != entries_.rend() && (it->last.check || (it->last.address >> 1) == 0x04)) ++it;
    if (it == entries_.rend()) return {State::kReady, "ready"};
    const Transfer& t = it->last;
    if (!t.address_acked) {
        const uint8_t a = t.address & 0xFE;
        if (a == 0x6E) return {State::kNotAnswering, "monitor not answering"};
        if (a == 0xA0) return {State::kNotAnswering, "24C21 not answering"};
        return {State::kNotAnswering, "no answer at " + hex2(t.address)};
    }
    // A write that the device took only in part. Bytes count from the address, 0.
    if (!(t.address & 1))
        for (size_t i = 0; i < t.bytes.size(); ++i)
            if (!(i < t.acked.size() && t.acked[i])) {
                const uint8_t a = t.address & 0xFE;
                const std::string who = a == 0x6E ? "monitor" : a == 0xA0 ? "24C21" : "device " + hex2(t.address);
                return {State::kNotAnswering, who + " refused byte " + std::to_string(i + 1)};
            }
    return {State::kReady, "ready"};
}

namespace {

namespace pa = panel_attr;

// Rows of cells, written left to right; a new row starts at the indent.
class RowWriter {
public:
    explicit RowWriter(int width) : width_(width) { next_row(0); }

    int col() const { return col_; }
    int left() const { return width_ - col_; }

    void next_row(int indent) {
        rows_.emplace_back(static_cast<size_t>(width_), PanelCell{});
        col_ = indent < width_ ? indent : width_;
    }
    // Text cut at the right edge.
    void put(const std::string& s, uint8_t attr) {
        for (char c : s) {
            if (col_ >= width_) return;
            rows_.back()[static_cast<size_t>(col_++)] = PanelCell{static_cast<uint8_t>(c), attr};
        }
    }
    PanelRows take() { return std::move(rows_); }

private:
    int width_;
    int col_ = 0;
    PanelRows rows_;
};

constexpr int kTimeWidth = 8;
constexpr int kIndent = kTimeWidth + 5;  // time, blank, address, its mark, blank
constexpr size_t kByteRows = 2;          // bytes beyond two rows are left out

// The rows of one entry.
PanelRows entry_rows(const BusPanelModel::Entry& e, int64_t t0_ns, int width) {
    const Transfer& t = e.last;
    RowWriter w(width);
    char tb[24];
    const long long ms = (t.start_ns - t0_ns) / 1000000;
    std::snprintf(tb, sizeof tb, "%*lld ", kTimeWidth, ms < 0 ? 0 : ms);
    w.put(tb, pa::kTime);

    const Meaning m = transfer_meaning(t);
    w.put(hex2(t.address), t.address_acked ? pa::kAddress : pa::kTrouble);
    w.put(t.address_acked ? " " : "-", t.address_acked ? pa::kBlank : pa::kTrouble);
    w.put(" ", pa::kBlank);
    // The bytes a device received are marked when it refused them; the bytes of a
    // read are the master's to acknowledge, and it leaves the last one on purpose.
    const bool reading = (t.address & 1) != 0;
    const size_t per_row = width > kIndent ? static_cast<size_t>(width - kIndent) / 3 : 0;
    const size_t room = per_row * kByteRows;
    const size_t n = t.bytes.size();
    const size_t shown = n <= room ? n : (room > 0 ? room - 1 : 0);
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0 && i % per_row == 0) w.next_row(kIndent);
        const bool refused = !reading && !(i < t.acked.size() && t.acked[i]);
        const bool bad_check = m.check_byte_wrong && i + 1 == n;
        w.put(hex2(t.bytes[i]), refused || bad_check ? pa::kTrouble : pa::kByte);
        w.put(refused ? "-" : " ", refused ? pa::kTrouble : pa::kBlank);
    }
    if (shown < n) w.put(".. ", pa::kByte);
    // What it means, the verdict and the count: after the bytes when all of it
    // fits there, else from the next row on, word by word.
    std::vector<std::pair<std::string, uint8_t>> words;
    const auto add_words = [&](const std::string& s, uint8_t attr) {
        size_t start = 0;
        while (start < s.size()) {
            size_t end = s.find(' ', start);
            if (end == std::string::npos) end = s.size();
            if (end > start) words.emplace_back(s.substr(start, end - start), attr);
            start = end + 1;
        }
    };
    add_words(m.text, pa::kMeaning);
    add_words(m.verdict, m.check == Meaning::Check::kRight ? pa::kReady : pa::kTrouble);
    add_words(t.note, pa::kTrouble);
    if (e.count > 1) words.emplace_back("x" + std::to_string(e.count), pa::kCount);
    int tail = -1;
    for (const auto& wd : words) tail += 1 + static_cast<int>(wd.first.size());
    if (tail > w.left() && w.col() > kIndent) w.next_row(kIndent);
    bool first = true;
    for (const auto& [word, attr] : words) {
        if (!first && static_cast<int>(word.size()) + 1 > w.left()) w.next_row(kIndent);
        else if (!first) w.put(" ", pa::kBlank);
        w.put(word, attr);
        first = false;
    }
    return w.take();
}

}  // namespace

PanelRows BusPanelModel::rows(const std::string& backend, const LinkStatus& st, int width, int height) const {
    PanelRows out;
    if (width <= 0 || height <= 0) return out;
    const auto blank_row = [&] { return std::vector<PanelCell>(static_cast<size_t>(width), PanelCell{}); };
    const auto text_row = [&](const std::string& s, uint8_t attr, bool fill) {
        std::vector<PanelCell> row = blank_row();
        for (size_t i = 0; i < row.size(); ++i) {
            if (i < s.size())
                row[i] = PanelCell{static_cast<uint8_t>(s[i]), attr};
            else if (fill)
                row[i].attr = attr;
        }
        return row;
    };

    out.push_back(text_row(backend, pa::kBackend, true));
    // The state on a row, or word by word on as many as it takes when it says why at
    // length (a remedy at the end of it is no use cut off).
    const uint8_t state_attr = st.state == LinkStatus::State::kReady ? pa::kReady : pa::kTrouble;
    std::string rest = st.text;
    do {
        std::string line = std::move(rest);
        rest.clear();
        if (static_cast<int>(line.size()) > width) {
            const size_t cut = line.rfind(' ', static_cast<size_t>(width));
            const size_t at = cut == std::string::npos || cut == 0 ? static_cast<size_t>(width) : cut;
            rest = line.substr(at + (line[at] == ' ' ? 1 : 0));
            line.resize(at);
        }
        out.push_back(text_row(line, state_attr, false));
    } while (!rest.empty() && out.size() < static_cast<size_t>(height));
    out.push_back(text_row(std::string(kTimeWidth - 2, ' ') + "ms ad bytes, what they mean", pa::kCaption, false));

    // The newest entries that fit, whole, oldest of them first: from the top while
    // they all fit, against the bottom once older ones have to go.
    const size_t head = out.size();
    const size_t room = static_cast<size_t>(height) > head ? static_cast<size_t>(height) - head : 0;
    std::vector<PanelRows> shown;
    size_t used = 0;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        PanelRows rows = entry_rows(*it, t0_, width);
        if (used + rows.size() > room) {
            for (; used < room; ++used) out.push_back(blank_row());
            break;
        }
        used += rows.size();
        shown.push_back(std::move(rows));
    }
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        for (auto& row : *it) out.push_back(std::move(row));
    while (out.size() < static_cast<size_t>(height)) out.push_back(blank_row());
    out.resize(static_cast<size_t>(height));
    return out;
}

}  // namespace bus
