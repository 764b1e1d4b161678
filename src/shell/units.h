// The monitors of a session by their serial numbers (--units): asked for before the
// first operation on a unit, shown in the title line, a new unit on F2 and after
// WRITE EDID has written a unit's EDID.
#pragma once

// Before an operation on the monitor: the unit's serial number, asked for when no
// unit is under work. False when the operator gave the question up with Esc (the
// operation does not run). True at once without --units.
bool unit_ready();
// F2: the unit under work is done; the next one's serial number is asked for now.
void new_unit();
// The serial number in the title line's free space on the right (the shades again
// when there is none).
void show_unit();
// At the start with --units and no operator named: who works at the station.
void ask_operator();
