// A panel that a front end may show beside the 80 x 25 screen when the terminal is
// wide enough (the live bus panel). It is drawn outside the text memory, from rows
// of cells in the screen's own form: a code page 437 character and an attribute.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

struct PanelCell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const PanelCell&) const = default;
};
using PanelRows = std::vector<std::vector<PanelCell>>;

// Terminals at least this wide show the panel to the right of the 80 x 25 screen.
constexpr int kPanelMinColumns = 120;

class SidePanel {
public:
    virtual ~SidePanel() = default;
    // Changes whenever what the panel shows may have changed.
    virtual uint64_t version() const = 0;
    // height rows of exactly width cells each.
    virtual PanelRows rows(int width, int height) = 0;
};

// The panel in use, null when there is none.
SidePanel* side_panel();
void set_side_panel(SidePanel* p);

}  // namespace platform
