// The key help line on row 24.
#pragma once

void gethelp(int helpno);
