// The trace and the VCD streamed to their files, with the window of recent
// transfers and the first write error kept.
#include "bus/recorder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bus/frame.h"

namespace bus {

namespace {

// A VCD kept in memory while the bus is busy is written out at this size even when
// no stop comes (SDA stuck low).
constexpr size_t kVcdBufferMax = 64 * 1024;

// Opens path to write a recording into, made or emptied: a regular file, a terminal
// or another character device, or a pipe that someone reads. Never blocks; nullptr,
// with the reason in *why, when it cannot be had.
std::FILE* open_recording(const std::string& path, std::string* why) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode))) {
        *why = S_ISDIR(st.st_mode) ? "it is a directory" : "it is a disk device";
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        *why = errno == ENXIO ? "a pipe that nobody reads" : std::strerror(errno);
        return nullptr;
    }
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        ::close(fd);
        *why = "not a file that can be written";
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "w");
    if (f == nullptr) {
        *why = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

// Writes the header and flushes it; on failure closes f and says why.
bool start_file(std::FILE*& f, const std::string& header, std::string* why) {
    errno = 0;
    if (std::fputs(header.c_str(), f) >= 0 && std::fflush(f) == 0 && !std::ferror(f)) return true;
    *why = std::strerror(errno ? errno : EIO);
    std::fclose(f);
    f = nullptr;
    return false;
}

}  // namespace

BusRecorder::BusRecorder(std::string header) : header_(std::move(header)) {}

BusRecorder::~BusRecorder() {
    close_trace();
    close_vcd();
    if (!error_.empty() && !reported_) std::fprintf(stderr, "iicadj: %s\n", error_.c_str());
}

void BusRecorder::check(std::FILE*& f, const std::string& path) {
    if (!f) return;
    if (!std::ferror(f) && std::fflush(f) == 0) return;
    if (error_.empty()) error_ = "writing " + path + " failed: " + std::strerror(errno ? errno : EIO);
    // A file that missed a write is a record with a hole in it: it ends here.
    std::fclose(f);
    f = nullptr;
}

void BusRecorder::close_trace() {
    if (!trace_) return;
    check(trace_, trace_path_);
    if (trace_ && std::fclose(trace_) != 0 && error_.empty())
        error_ = "writing " + trace_path_ + " failed: " + std::strerror(errno);
    trace_ = nullptr;
}

void BusRecorder::flush_vcd() {
    if (!vcd_) return;
    if (!vcd_buf_.empty()) std::fwrite(vcd_buf_.data(), 1, vcd_buf_.size(), vcd_);
    vcd_buf_.clear();
    check(vcd_, vcd_path_);
}

void BusRecorder::close_vcd() {
    if (!vcd_) return;
    flush_vcd();
    if (vcd_ && std::fclose(vcd_) != 0 && error_.empty())
        error_ = "writing " + vcd_path_ + " failed: " + std::strerror(errno);
    vcd_ = nullptr;
}

platform::Outcome<> BusRecorder::trace_to(const std::string& path) {
    close_trace();
    trace_path_ = path;
    if (path.empty()) return {};
    std::string why;
    trace_ = open_recording(path, &why);
    const std::string header = "# iicadj bus trace: " + header_ +
                               "\n# time in ms, S start, Sr repeated start, byte+ acknowledged, byte- not, P stop\n";
    if (trace_ && start_file(trace_, header, &why)) return {};
    return platform::failure("cannot write the bus trace " + path + ": " + why);
}

platform::Outcome<> BusRecorder::vcd_to(const std::string& path) {
    close_vcd();
    vcd_path_ = path;
    vcd_last_t_ = -1;
    vcd_buf_.clear();
    if (path.empty()) return {};
    std::string why;
    vcd_ = open_recording(path, &why);
    char levels[40];
    std::snprintf(levels, sizeof levels, "#0\n$dumpvars\n%c!\n%c\"\n$end\n", scl_ ? '1' : '0', sda_ ? '1' : '0');
    const std::string header = "$version iicadj $end\n"
                               "$comment I2C lines: " + header_ + " $end\n"
                               "$timescale 100ns $end\n"
                               "$scope module i2c $end\n"
                               "$var wire 1 ! SCL $end\n"
                               "$var wire 1 \" SDA $end\n"
                               "$upscope $end\n"
                               "$enddefinitions $end\n" + levels;
    if (vcd_ && start_file(vcd_, header, &why)) {
        vcd_last_t_ = 0;
        return {};
    }
    return platform::failure("cannot write the VCD file " + path + ": " + why);
}

namespace {
// v in decimal at out, without printf (the recordings write numbers at every edge
// and transfer); the number of digits.
size_t put_decimal(char* out, uint64_t v) {
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    for (size_t k = 0; k < n; ++k) out[k] = digits[n - 1 - k];
    return n;
}

// "#<time>\n<level><id>\n" without printf: the VCD gets a line pair per edge.
size_t vcd_change(char* out, int64_t t, bool level, char id) {
    size_t k = 0;
    out[k++] = '#';
    k += put_decimal(out + k, static_cast<uint64_t>(t));
    out[k++] = '\n';
    out[k++] = level ? '1' : '0';
    out[k++] = id;
    out[k++] = '\n';
    return k;
}
}  // namespace

void BusRecorder::levels(int64_t t_ns, bool scl, bool sda) {
    if (vcd_) {
        // The time in VCD steps, to the nearest.
        int64_t t = (t_ns - t0_ + kVcdTickNs / 2) / kVcdTickNs;
        if (t < 0) t = 0;
        char buf[64];
        size_t len = 0;
        // Each change gets a time of its own, in the order it happened, so that a
        // viewer never sees two lines change at once.
        if (scl != scl_) {
            if (t <= vcd_last_t_) t = vcd_last_t_ + 1;
            len += vcd_change(buf + len, t, scl, '!');
            vcd_last_t_ = t;
        }
        if (sda != sda_) {
            if (t <= vcd_last_t_) t = vcd_last_t_ + 1;
            len += vcd_change(buf + len, t, sda, '"');
            vcd_last_t_ = t;
        }
        vcd_buf_.append(buf, len);
        // Written out at every stop condition (SDA rising while SCL is high), so a
        // crash keeps every finished transfer, and whenever it has grown large.
        if ((scl && scl_ && sda && !sda_) || vcd_buf_.size() >= kVcdBufferMax) flush_vcd();
    }
    scl_ = scl;
    sda_ = sda;
}

namespace {

// " 6E+": a blank, a byte in two upper-case hex digits and its acknowledge mark.
void append_byte(std::string& s, uint8_t b, bool acked) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char cell[4] = {' ', kHex[b >> 4], kHex[b & 0xF], acked ? '+' : '-'};
    s.append(cell, sizeof cell);
}

// The trace line of t, without its time, appended to s.
void append_transfer(std::string& s, const Transfer& t) {
    s += t.repeated_start ? "Sr" : "S ";
    append_byte(s, t.address, t.address_acked);
    for (size_t i = 0; i < t.bytes.size(); ++i) append_byte(s, t.bytes[i], i < t.acked.size() && t.acked[i]);
    if (t.stopped) s += " P";
    if (t.address == 0x6E) {
        if (t.bytes.empty()) {
            s += "  probe";
        } else {
            std::vector<uint8_t> all(t.bytes.size() + 1);
            all[0] = t.address;
            for (size_t i = 0; i < t.bytes.size(); ++i) all[i + 1] = t.bytes[i];
            const FrameInfo fi = describe_frame(all);
            if (!fi.meaning.empty()) {
                s += "  " + fi.meaning;
                if (fi.meaning.rfind("set value", 0) == 0 && t.bytes.size() >= 6) {
                    const std::string name = code_name(t.bytes[3], t.bytes[5]);
                    if (!name.empty()) s += " (" + name + ")";
                }
            }
            if (fi.valid) {
                char b[8];
                std::snprintf(b, sizeof b, "%02X", t.bytes.back());
                s += std::string(", check ") + b + " right";
            } else {
                s += ", bad frame: " + fi.problem;
            }
            if (!t.stopped) s += ", no stop";
        }
    } else if (t.address == 0x6F) {
        s += "  read " + std::to_string(t.bytes.size()) + " bytes from the monitor";
    } else if ((t.address & 0xFE) == 0xA0) {
        s += (t.address & 1) ? "  24C21 read" : "  24C21 write";
    }
    if (!t.note.empty()) s += ", " + t.note;
}

// The time of a trace line, "%8lld.%03lld ms  " of the time in ns from the start.
void append_time(std::string& s, long long ns) {
    const long long ms = ns / 1000000, us = (ns / 1000) % 1000;
    if (ms < 0 || us < 0) {
        char b[48];
        std::snprintf(b, sizeof b, "%8lld.%03lld ms  ", ms, us);
        s += b;
        return;
    }
    char digits[24];
    const size_t n = put_decimal(digits, static_cast<uint64_t>(ms));
    if (n < 8) s.append(8 - n, ' ');
    s.append(digits, n);
    const char frac[] = {'.', static_cast<char>('0' + us / 100), static_cast<char>('0' + us / 10 % 10),
                         static_cast<char>('0' + us % 10), ' ', 'm', 's', ' ', ' '};
    s.append(frac, sizeof frac);
}

}  // namespace

std::string describe_transfer(const Transfer& t) {
    std::string s;
    append_transfer(s, t);
    return s;
}

void BusRecorder::transfer(Transfer t) {
    if (trace_) {
        // One buffer for every line: a line costs no allocation once it has grown.
        line_.clear();
        append_time(line_, static_cast<long long>(t.start_ns - t0_));
        append_transfer(line_, t);
        line_ += '\n';
        std::fwrite(line_.data(), 1, line_.size(), trace_);
        check(trace_, trace_path_);
    }
    recent_.push_back(std::move(t));
}

}  // namespace bus
