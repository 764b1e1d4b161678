// The choice of bus backend (the parallel-port device, a kernel I2C adapter or the
// simulated monitor) for
// the interactive program and for the commands that use the bus. Every backend
// option lands in BackendSettings; one Backend opens what they name.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/port.h"
#include "link/transport.h"
#include "terminal/command_frontend.h"

namespace bus {
class BusRecorder;
class RecordingI2cDevFile;
class RecordingPort;
}  // namespace bus
namespace sim {
class SimMonitor;
}

namespace cli {

struct BackendSettings {
    std::string port = "/dev/parport0";
    bool port_given = false;
    bool sim = false;
    std::string i2c;  // a kernel I2C adapter's device; empty: none
    std::string sim_state;
    std::vector<std::string> faults;
    long long sim_eeprom_cycle_ms = 0;  // the simulated 24C21's write cycle; 0: its own
    std::string trace;
    std::string vcd;
    long long bus_unit_ns = 1000;
};

// The rules between backend options, as one line; empty when they hold.
std::string backend_conflict(const BackendSettings& s);

class Backend {
public:
    explicit Backend(const BackendSettings& s);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Before anything else runs: the files checked (check_files in startup.h), the
    // simulated monitor with its state file. False, with the reason in *error, when a
    // file cannot be used or the state file cannot be read.
    bool prepare(std::string* error);
    // Opens the port or the kernel I2C adapter (or takes the simulated monitor) with
    // its recorders, makes it the program's bus and sets the bus timing unit. False,
    // with the reason in *error, when a recording cannot be started; then nothing is
    // attached.
    bool attach(std::string* error);
    // Why the port cannot be used, or empty.
    std::string problem() const;
    // As the program ends, whatever ends it: a transfer that a signal cut short is
    // ended with a stop condition and both lines are left released (the port itself
    // is released when the backend goes). Again it does nothing; finish and the
    // destructor call it too.
    void release_bus();
    // The end: the bus released, the simulated monitor's state written back (when save_state), the
    // recordings closed, the port's problem and the recordings' said on standard
    // error. False when the state or a recording was not written whole.
    bool finish(bool save_state);

    // What carries the bus ("SIMULATED MONITOR (no real hardware)", the port device,
    // "/dev/i2c-3 (kernel I2C)"), for the bus panel; the terminal title is made from it.
    std::string name() const;
    std::string title() const;
    // Once attached: the recording of the bus (the panel reads it), and why the
    // adapter could not be opened or claimed (empty when it was).
    const bus::BusRecorder* recorder() const { return recorder_; }
    const std::string& adapter_problem() const { return adapter_problem_; }
    // The transport in use once attached.
    i2c::Transport& transport() { return *transport_; }
    sim::SimMonitor* simulated() { return simulated_.get(); }

private:
    BackendSettings s_;
    std::unique_ptr<sim::SimMonitor> simulated_;
    std::unique_ptr<bus::Port> real_;
    std::unique_ptr<i2c::Transport> transport_;
    bus::RecordingPort* port_recording_ = nullptr;
    bus::RecordingI2cDevFile* i2c_recording_ = nullptr;
    bool attached_ = false;
    bool released_ = false;
    const bus::BusRecorder* recorder_ = nullptr;
    std::string adapter_problem_;
};

// A command's work on the bus, which SIGINT, SIGTERM and SIGHUP end as they end the
// screens: at its next pause or look at the keyboard the transfer under way is ended
// and the lines let go, the reason is said on standard error, and the exit code is
// 128 + the signal. A signal that arrives as the work is done ends it so too. The
// work's own exit code otherwise. watch is made before the bus is opened, so that a
// signal from then on waits for the work's first pause.
int run_bus_work(platform::CommandFrontend& watch, Backend& b, const std::function<int()>& work);

}  // namespace cli
