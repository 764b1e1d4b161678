// What the screen does for the layers below it when they wait or have something to
// say (platform/operator.h): the note of a wait at the message position, the Esc
// that cancels, message boxes, words at the cursor.
#pragma once
#include <string>

#include "process/operator.h"

namespace screen {

// The note of a wait for its cause, at the message position (column 21 of the
// screen's 80): " Monitor does not answer - Esc cancels ", " Bus fault: SDA held
// low - Esc cancels ", ...; empty for no cause.
std::string wait_note_text(const platform::WaitCause& cause);

// Puts the screen's hooks in place. The interactive program and the tests call it
// once before the screens run.
void install_operator_hooks();

}  // namespace screen
