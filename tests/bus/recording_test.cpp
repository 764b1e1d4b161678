// Traces and VCD files of a short session, the recording of another port backend,
// and the state file of the simulated monitor.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "bus/decoder.h"
#include "bus/port.h"
#include "bus/recorder.h"
#include "bus/recording_port.h"
#include "link/i2c_master.h"
#include "link/monitor.h"
#include "link/port_lines.h"
#include "console/conio.h"
#include "sim/sim.h"
#include "sim/state_file.h"
#include "support/harness.h"

namespace {

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

using testing_support::contains;

// A session with a little of everything: probe, good frame, a frame the monitor
// leaves partly unacknowledged, a read request with its read phase, a 24C21 read.
void short_session(sim::SimMonitor& sim) {
    presence_chk();
    set_vcp(0xE2, 0x00);
    sim.faults.nack_byte = 2;
    set_vcp(0xE4, 0x00);
    sim.faults.nack_byte = -1;
    memory_read_request(0xAE, 0x80);
    delay(100);
    uint8_t buf[4];
    read_phase(buf, 4);
    IIC_START(0xA0);
    IIC_SEND(0x00);
    IIC_START(0xA1);
    IIC_RECEIVE();
    IIC_STOP();
}

// The level changes of a VCD file, checked for form on the way.
struct Change {
    int64_t t;
    char id;
    bool level;
};

std::vector<Change> parse_vcd(const std::string& path, std::string* problem) {
    std::vector<Change> out;
    std::ifstream in(path);
    std::string l;
    bool defs_done = false, saw_scl = false, saw_sda = false, saw_timescale = false;
    int64_t t = -1;
    while (std::getline(in, l)) {
        if (!defs_done) {
            if (l == "$timescale 100ns $end") saw_timescale = true;
            if (l == "$var wire 1 ! SCL $end") saw_scl = true;
            if (l == "$var wire 1 \" SDA $end") saw_sda = true;
            if (l == "$enddefinitions $end") defs_done = true;
            continue;
        }
        if (l == "$dumpvars" || l == "$end") continue;
        if (!l.empty() && l[0] == '#') {
            const int64_t nt = std::stoll(l.substr(1));
            if (nt <= t) *problem = "time does not increase: " + l;
            t = nt;
            continue;
        }
        if (l.size() != 2 || (l[0] != '0' && l[0] != '1') || (l[1] != '!' && l[1] != '"')) {
            *problem = "bad line: " + l;
            continue;
        }
        out.push_back({t, l[1], l[0] == '1'});
    }
    if (!saw_timescale || !saw_scl || !saw_sda || !defs_done) *problem = "header incomplete";
    return out;
}

// The transfers that a VCD file's levels decode to.
std::vector<bus::Transfer> decode_vcd(const std::vector<Change>& changes) {
    std::vector<bus::Transfer> out;
    bus::LineDecoder dec;
    dec.on_transfer = [&](const bus::Transfer& t) { out.push_back(t); };
    bool scl = true, sda = true;
    for (const Change& c : changes) {
        (c.id == '!' ? scl : sda) = c.level;
        dec.lines(scl, sda, c.t);
    }
    return out;
}

bool same_transfer(const bus::Transfer& a, const bus::Transfer& b) {
    return a.address == b.address && a.address_acked == b.address_acked && a.bytes == b.bytes &&
           a.acked == b.acked && a.stopped == b.stopped && a.repeated_start == b.repeated_start;
}

class RecordingTest : public testing_support::AppTest {};

TEST_F(RecordingTest, TraceSaysWhatEachTransferWasAndMeant) {
    sim::SimMonitor sim;
    bus::set_port(&sim);
    port_chk();
    (void)sim.trace_to("bus.trace");
    short_session(sim);
    const auto lines = lines_of("bus.trace");
    ASSERT_GE(lines.size(), 8u);
    EXPECT_TRUE(contains(lines[0], "simulated monitor")) << lines[0];
    const std::string body = [&] {
        std::string s;
        for (size_t i = 2; i < lines.size(); ++i) s += lines[i] + "\n";
        return s;
    }();
    // One line per transfer, each starting with its time in milliseconds.
    EXPECT_EQ(lines.size() - 2, sim.transfers().size()) << body;
    EXPECT_TRUE(contains(lines[2], "S  6E+ P  probe")) << lines[2];
    EXPECT_TRUE(contains(lines[3], "S  6E+ 50+ 84+ 03+ E2+ 00+ 00+ 5B+ P  set value 0xE2 = 0x00 (adjust exit), check 5B right"))
        << lines[3];
    EXPECT_TRUE(contains(lines[4], "6E+ 50+ 84- 03+ E4+ 00+ 00+ D9+ P")) << lines[4];
    EXPECT_TRUE(contains(lines[4], "bad frame: check byte 0xD9 wrong, 0x5D expected")) << lines[4];
    EXPECT_TRUE(contains(lines[5], "memory read request 0xAE[0x80], check 70 right")) << lines[5];
    EXPECT_TRUE(contains(lines[6], "S  6F+ FF+ FF+ FF+ FF- P  read 4 bytes")) << lines[6];
    EXPECT_TRUE(contains(lines[7], "S  A0+ 00+  24C21 write")) << lines[7];
    EXPECT_TRUE(contains(lines[8], "Sr A1+ FF+ P  24C21 read")) << lines[8];
    // Times: the read phase 100 ms after the request.
    const double t5 = std::stod(lines[5]), t6 = std::stod(lines[6]);
    EXPECT_GT(t6 - t5, 100.0);
    EXPECT_LT(t6 - t5, 101.5);
}

TEST_F(RecordingTest, TraceLineTimesInMillisecondsToTheMicrosecond) {
    bus::BusRecorder rec("a test");
    rec.set_t0(5000);
    ASSERT_TRUE(rec.trace_to("times.trace"));
    const struct {
        int64_t after_t0_ns;
        const char* line;
    } cases[] = {
        {0, "       0.000 ms  S  6E- P  probe"},
        {1234567, "       1.234 ms  S  6E- P  probe"},
        {999999999, "     999.999 ms  S  6E- P  probe"},
        {12345678901, "   12345.678 ms  S  6E- P  probe"},
        {123456789012345, "123456789.012 ms  S  6E- P  probe"},  // wider than its column
    };
    for (const auto& c : cases) {
        bus::Transfer t;
        t.start_ns = 5000 + c.after_t0_ns;
        t.address = 0x6E;
        t.stopped = true;
        rec.transfer(t);
    }
    (void)rec.trace_to("");
    const auto lines = lines_of("times.trace");
    ASSERT_EQ(lines.size(), 2 + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(lines[2 + i], cases[i].line);
}

TEST_F(RecordingTest, TraceMarksAWellFormedFrameTheMonitorIgnored) {
    sim::SimMonitor sim;
    bus::set_port(&sim);
    port_chk();
    (void)sim.trace_to("bus.trace");
    Ctrl_Dev(0x90, 0x01, 0x20);  // no chip at 0x90
    Ctrl_Dev(0x8C, 0x01, 0x20);
    const auto lines = lines_of("bus.trace");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(contains(lines[2], "right, no such device, ignored")) << lines[2];
    EXPECT_FALSE(contains(lines[3], "ignored")) << lines[3];
    EXPECT_EQ(sim.chip(0x8C, 0x01), 0x20);
}

TEST_F(RecordingTest, VcdIsWellFormedAndDecodesToTheSameTransfers) {
    sim::SimMonitor sim;
    bus::set_port(&sim);
    port_chk();
    (void)sim.vcd_to("bus.vcd");
    short_session(sim);
    std::string problem;
    const auto changes = parse_vcd("bus.vcd", &problem);
    EXPECT_EQ(problem, "");
    ASSERT_FALSE(changes.empty());
    const auto decoded = decode_vcd(changes);
    ASSERT_EQ(decoded.size(), sim.transfers().size());
    for (size_t i = 0; i < decoded.size(); ++i)
        EXPECT_TRUE(same_transfer(decoded[i], sim.transfers()[i])) << bus::describe_transfer(decoded[i]);
    // Times in steps of 0.1 us: the first frame's start lies after the probe's 5 ms
    // pause, and the second transfer's start falls where the simulator saw it, to the
    // nearest step.
    EXPECT_NEAR(static_cast<double>(decoded[1].start_ns) * 100, 5.0e6 + 140e3 + 15e3, 2e3);
    EXPECT_NEAR(static_cast<double>(decoded[1].start_ns) * 100, static_cast<double>(sim.transfers()[1].start_ns), 50);
}

// The recording of another backend sees only what the program drives and senses;
// over the simulator it must decode the same transfers the simulator saw.
TEST_F(RecordingTest, RecordingPortDecodesWhatTheProgramDroveAndSensed) {
    for (bool stretch : {false, true}) {
        auto inner = std::make_unique<sim::SimMonitor>();
        sim::SimMonitor* sim = inner.get();
        sim->faults.stretch = stretch;
        bus::RecordingPort rec(std::move(inner));
        bus::set_port(&rec);
        port_chk();
        (void)rec.trace_to("rec.trace");
        (void)rec.vcd_to("rec.vcd");
        short_session(*sim);
        std::string problem;
        const auto decoded = decode_vcd(parse_vcd("rec.vcd", &problem));
        EXPECT_EQ(problem, "");
        ASSERT_EQ(decoded.size(), sim->transfers().size()) << stretch;
        for (size_t i = 0; i < decoded.size(); ++i)
            EXPECT_TRUE(same_transfer(decoded[i], sim->transfers()[i])) << bus::describe_transfer(decoded[i]);
        const auto lines = lines_of("rec.trace");
        ASSERT_EQ(lines.size(), 2 + sim->transfers().size());
        EXPECT_TRUE(contains(lines[0], "parallel port at 0x378")) << lines[0];
        for (size_t i = 0; i < sim->transfers().size(); ++i)
            EXPECT_TRUE(contains(lines[2 + i], bus::describe_transfer(sim->transfers()[i]))) << lines[2 + i];
        EXPECT_EQ(rec.base(), 0x378);
        EXPECT_EQ(rec.problem(), "");
        bus::set_port(nullptr);
    }
}

// A file that cannot be made or written is refused when the recording starts, and
// nothing of it is said again at the end.
TEST_F(RecordingTest, RecordingThatCannotStartIsRefusedAtOnce) {
    struct stat st;
    const bool have_full = stat("/dev/full", &st) == 0;
    mkdir("adir", 0755);
    testing::internal::CaptureStderr();
    {
        sim::SimMonitor sim;
        std::string err;
        if (have_full) {
            EXPECT_FALSE(platform::said(sim.trace_to("/dev/full"), &err));
            EXPECT_TRUE(contains(err, "/dev/full")) << err;
        }
        EXPECT_FALSE(platform::said(sim.vcd_to("no-such-dir/bus.vcd"), &err));
        EXPECT_TRUE(contains(err, "no-such-dir/bus.vcd")) << err;
        EXPECT_FALSE(platform::said(sim.trace_to("adir"), &err));
        EXPECT_TRUE(contains(err, "adir: it is a directory")) << err;
        EXPECT_TRUE(platform::said(sim.trace_to("/dev/null"), &err)) << err;
        EXPECT_EQ(sim.recording_problem(), "");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A file limit that lets the header through but not the session: the file write
// fails part-way, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    sighandler_t old_handler_ = SIG_DFL;
};

// A write error later on: the file ends there, the port names it at once for the
// screens, and it is said once on stderr at the end, unless the program took it as
// the port's problem.
TEST_F(RecordingTest, WriteErrorInTheSessionIsKeptAndSaidOnce) {
    testing::internal::CaptureStderr();
    {
        sim::SimMonitor sim;
        bus::set_port(&sim);
        port_chk();
        std::string err;
        ASSERT_TRUE(platform::said(sim.trace_to("bus.trace"), &err)) << err;
        {
            FileSizeLimit limit(1000);
            for (int i = 0; i < 10; ++i) short_session(sim);
        }
        EXPECT_TRUE(contains(sim.recording_problem(), "bus.trace")) << sim.recording_problem();
        short_session(sim);
        struct stat st;
        ASSERT_EQ(stat("bus.trace", &st), 0);
        EXPECT_LE(st.st_size, 1000);
        // Still a problem after a look at it.
        EXPECT_TRUE(contains(sim.recording_problem(), "bus.trace"));
        bus::set_port(nullptr);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(err, "bus.trace")) << err;
    EXPECT_EQ(err.find("bus.trace"), err.rfind("bus.trace")) << err;  // said once

    testing::internal::CaptureStderr();
    {
        bus::RecordingPort rec(std::make_unique<sim::SimMonitor>());
        ASSERT_TRUE(rec.vcd_to("bus.vcd"));
        bus::set_port(&rec);
        port_chk();
        {
            FileSizeLimit limit(2000);
            for (int i = 0; i < 10; ++i) presence_chk();
        }
        EXPECT_TRUE(contains(rec.recording_problem(), "bus.vcd")) << rec.recording_problem();
        EXPECT_TRUE(contains(rec.problem(), "bus.vcd")) << rec.problem();
        bus::set_port(nullptr);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Memory holds a bounded window of the most recent transfers and frames; the trace
// has every one of them.
TEST_F(RecordingTest, MemoryKeepsOnlyTheMostRecentTransfers) {
    sim::SimMonitor sim;
    bus::set_port(&sim);
    port_chk();
    (void)sim.trace_to("bus.trace");
    const size_t n = bus::BusRecorder::kRecentTransfers + 50;
    for (size_t i = 0; i < n; ++i) set_vcp(0x10, static_cast<unsigned char>(i));
    ASSERT_EQ(sim.transfers().size(), bus::BusRecorder::kRecentTransfers);
    ASSERT_EQ(sim.frames().size(), sim::SimMonitor::kRecentFrames);
    // The newest last: the value of the last frame sent.
    EXPECT_EQ(sim.transfers().back().bytes[5], static_cast<uint8_t>(n - 1));
    EXPECT_EQ(sim.frames().back().bytes[6], static_cast<uint8_t>(n - 1));
    EXPECT_EQ(sim.frames().front().bytes[6], static_cast<uint8_t>(n - sim::SimMonitor::kRecentFrames));
    EXPECT_EQ(lines_of("bus.trace").size(), 2 + n);
    bus::set_port(nullptr);
}

// ---- the state file

TEST_F(RecordingTest, StateFileKeepsMemoriesAndValues) {
    sim::SimMonitor a;
    a.set_eeprom(0xAE, 0x80, 0x00);
    a.set_eeprom(0xA8, 0xFF, 0x12);
    a.set_chip(0x8C, 0x01, 0x20);
    a.set_chip(0x88, 0xFE, 0x21);
    a.set_ram(0x00, 0x77);
    a.set_ddc(0x7F, 0x3C);
    bus::set_port(&a);
    port_chk();
    set_vcp(0x10, 0x44);
    set_vcp(0xE0, 0);
    set_vcp(0x00, 0);
    set_vcp(0x66, 1);
    std::string err;
    ASSERT_TRUE(platform::said(a.save_state("state.json"), &err)) << err;
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(dir)) entries.push_back(e.path().filename());
    EXPECT_EQ(entries, std::vector<std::string>{"state.json"});  // no temporary file left behind

    sim::SimMonitor b;
    ASSERT_TRUE(platform::said(b.load_state("state.json"), &err)) << err;
    EXPECT_EQ(b.eeprom(0xAE, 0x80), 0x00);
    EXPECT_EQ(b.eeprom(0xA8, 0xFF), 0x12);
    EXPECT_EQ(b.eeprom(0xAA, 0x00), 0xFF);
    EXPECT_EQ(b.chip(0x8C, 0x01), 0x20);
    EXPECT_EQ(b.chip(0x88, 0xFE), 0x21);
    EXPECT_EQ(b.ram(0x00), 0x77);
    EXPECT_EQ(b.ram(0x01), 0x01 ^ 0x5A);
    EXPECT_EQ(b.ddc(0x7F), 0x3C);
    EXPECT_EQ(b.value(0x10), 0x44);
    EXPECT_EQ(b.value(0x11), -1);
    EXPECT_TRUE(b.adjust_mode());
    EXPECT_EQ(b.degauss_count(), 1);
    EXPECT_TRUE(b.tv_mode());
    EXPECT_FALSE(b.full_scan());
    bus::set_port(nullptr);
}

// A state file edited by hand may use any JSON: escapes in strings, members in any
// order, other spacing.
TEST_F(RecordingTest, StateFileTakesAnyFormOfJson) {
    sim::SimMonitor good;
    good.set_ddc(5, 0xA5);
    std::string err;
    ASSERT_TRUE(platform::said(good.save_state("good.json"), &err)) << err;
    std::ifstream in("good.json");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    const size_t kind = text.find("iicadj simulated");
    ASSERT_NE(kind, std::string::npos);
    text.replace(kind, 6, "\\u0069icadj");  // "iicadj" with its first letter escaped
    write_text("edited.json", text);
    sim::SimMonitor s;
    ASSERT_TRUE(platform::said(s.load_state("edited.json"), &err)) << err;
    EXPECT_EQ(s.ddc(5), 0xA5);
}

TEST_F(RecordingTest, MalformedStateFileLoadsNothing) {
    sim::SimMonitor good;
    good.set_ddc(0, 0x11);
    std::string err;
    ASSERT_TRUE(platform::said(good.save_state("good.json"), &err));
    std::ifstream in("good.json");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const size_t p = t.find(from);
        EXPECT_NE(p, std::string::npos) << from;
        if (p != std::string::npos) t.replace(p, from.size(), to);
        return t;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "not valid JSON"},
        {"cut short", text.substr(0, text.size() / 2), "not valid JSON"},
        {"not an object", "[1, 2]", "not a state file"},
        {"other kind", replaced("simulated monitor state", "something else"), "not a simulated monitor state file"},
        {"a block too short", replaced("\"A8\": \"FF", "\"A8\": \""), "\"A8\" must be 256 bytes"},
        {"not hex", replaced("\"ddc\": \"11", "\"ddc\": \"1G"), "\"ddc\" is not hex"},
        {"a value out of range", replaced("\"values\": {}", "\"values\": {\"10\": 300}"), "0 to 255"},
        {"a flag missing", replaced("\"tv_mode\": false,", ""), "\"tv_mode\" is missing"},
        {"text after the end", text + "x", "expected end of input"},
        {"a member twice", replaced("\"tv_mode\": false,", "\"tv_mode\": false, \"tv_mode\": true,"),
         "member \"tv_mode\" given twice"},
        {"a number beyond a double", replaced("\"version\": 1", "\"version\": 1E400"),
         "number overflow parsing '1E400'"},
    };
    for (const Case& c : cases) {
        write_text("bad.json", c.text);
        sim::SimMonitor s;
        s.set_ddc(0, 0x99);
        std::string why;
        EXPECT_FALSE(platform::said(s.load_state("bad.json"), &why)) << c.name;
        EXPECT_TRUE(contains(why, c.says)) << c.name << ": " << why;
        EXPECT_TRUE(contains(why, "bad.json")) << c.name << ": " << why;
        EXPECT_EQ(s.ddc(0), 0x99) << c.name;  // nothing loaded
    }
    std::string why;
    sim::SimMonitor s;
    EXPECT_FALSE(platform::said(s.load_state("missing.json"), &why));
    EXPECT_TRUE(contains(why, "missing.json")) << why;
    EXPECT_FALSE(platform::said(s.save_state("no-such-dir/state.json"), &why));
    EXPECT_TRUE(contains(why, "no-such-dir/state.json")) << why;
}

// Only a regular file of at most 1 MiB is read: a pipe is refused without waiting for
// a writer, a directory is named as one, and a large file is not read at all.
TEST_F(RecordingTest, StateFileThatIsNoSmallRegularFileIsRefused) {
    ASSERT_EQ(::mkfifo("pipe.json", 0644), 0);
    ASSERT_EQ(::mkdir("dir.json", 0755), 0);
    write_text("big.json", std::string(sim::kStateFileMax + 1, ' '));
    write_text("fits.json", std::string(sim::kStateFileMax, ' '));
    const struct {
        const char* path;
        const char* says;
    } cases[] = {
        {"pipe.json", "pipe.json is not a regular file"},
        {"dir.json", "dir.json is a directory"},
        {"big.json", "big.json is too large (1048577 bytes, at most 1048576)"},
        {"fits.json", "fits.json: not valid JSON"},  // read, then found wanting
    };
    for (const auto& c : cases) {
        sim::SimMonitor s;
        std::string why;
        EXPECT_FALSE(platform::said(s.load_state(c.path), &why)) << c.path;
        EXPECT_TRUE(contains(why, c.says)) << c.path << ": " << why;
    }
}

}  // namespace
