// The interactive program's bus panel: the recording of the bus in use, with the
// link's word on the state.
#include "cli/link_panel.h"

#include <functional>

#include "bus/recorder.h"
#include "link/transport.h"

namespace cli {

LinkPanel::LinkPanel(std::string backend, std::string adapter_problem, const bus::BusRecorder* recorder)
    : backend_(std::move(backend)), adapter_problem_(std::move(adapter_problem)), recorder_(recorder) {}

uint64_t LinkPanel::version() const {
    // New transfers, or a change of the link's state or fault.
    const bus::LinkState s = i2c::state();
    const uint64_t link = std::hash<std::string>{}(i2c::fault_reason()) * 4 + static_cast<uint64_t>(s);
    return (recorder_ ? recorder_->recorded() : 0) ^ (link << 20);
}

bus::LinkStatus LinkPanel::status() {
    using State = bus::LinkStatus::State;
    if (recorder_) model_.sync(*recorder_);
    if (!adapter_problem_.empty()) return {State::kNoAdapter, "no adapter: " + adapter_problem_};
    if (i2c::state() == bus::LinkState::kBusFault) {
        // Both port lines low: nothing there to call a bus.
        const i2c::Fault f = i2c::fault();
        if (f.kind == i2c::FaultKind::NoAdapter) return {State::kNoAdapter, f.reason};
        return {State::kBusFault, "bus fault: " + f.reason};
    }
    return model_.status();
}

platform::PanelRows LinkPanel::rows(int width, int height) {
    const bus::LinkStatus st = status();
    // The panel's cells are the bus panel's, in the same form.
    platform::PanelRows out;
    for (const auto& row : model_.rows(backend_, st, width, height)) {
        auto& r = out.emplace_back();
        r.reserve(row.size());
        for (const bus::PanelCell& c : row) r.push_back(platform::PanelCell{c.ch, c.attr});
    }
    return out;
}

}  // namespace cli
