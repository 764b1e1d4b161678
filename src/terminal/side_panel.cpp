// The side panel in use beside the screen.
#include "terminal/side_panel.h"

#include "process/reset.h"

namespace platform {

namespace {
SidePanel* g_panel = nullptr;
StartValues side_panel_start_values(g_panel);
}  // namespace

SidePanel* side_panel() { return g_panel; }
void set_side_panel(SidePanel* p) { g_panel = p; }

}  // namespace platform
