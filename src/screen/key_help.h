// The key help line on row 24.
#pragma once

void gethelp(int helpno);

// The main bar's and the drop-downs' help when the session names its units: the
// other helps with F2 for a new unit.
inline constexpr int kHelpMenuUnits = 15;
inline constexpr int kHelpDropDownUnits = 16;
