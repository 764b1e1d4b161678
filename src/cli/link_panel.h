// The bus panel of the interactive program: the recording of the bus in use, shown
// beside the 80 x 25 screen, with the link's own word on the state where the
// transfers cannot tell (no adapter, a bus fault).
#pragma once
#include <string>

#include "bus/bus_panel.h"
#include "terminal/side_panel.h"

namespace cli {

class LinkPanel final : public platform::SidePanel {
public:
    // backend: what carries the bus; adapter_problem: why it could not be opened or
    // claimed, empty when it was; recorder: the recording of its transfers, null
    // when there is none (an adapter that could not be opened).
    LinkPanel(std::string backend, std::string adapter_problem, const bus::BusRecorder* recorder);

    uint64_t version() const override;
    platform::PanelRows rows(int width, int height) override;

    // The state shown, from what the link and the transfers say now.
    bus::LinkStatus status();

private:
    std::string backend_;
    std::string adapter_problem_;
    const bus::BusRecorder* recorder_;
    bus::BusPanelModel model_;
};

}  // namespace cli
