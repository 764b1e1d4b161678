// The port in use and the one-byte port I/O over it.
#include "bus/port.h"

namespace bus {

namespace {
AbsentPort g_absent;
Port* g_port = &g_absent;
}  // namespace

Port& port() { return *g_port; }
void set_port(Port* p) { g_port = p ? p : &g_absent; }
uint16_t lpt1_base() { return g_port->base(); }

void outportb(uint16_t addr, uint8_t value) {
    if (addr == g_port->base()) g_port->write_data(value);
}

uint8_t inportb(uint16_t addr) {
    if (addr == static_cast<uint16_t>(g_port->base() + 1)) return g_port->read_status();
    return 0xFF;
}

}  // namespace bus
