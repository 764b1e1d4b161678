// What the screen does for the layers below it when they wait or have something to
// say (platform/operator.h): the note of a wait at the message position, the Esc
// that cancels, message boxes, words at the cursor.
#pragma once

namespace screen {

// Puts the screen's hooks in place. The interactive program and the tests call it
// once before the screens run.
void install_operator_hooks();

}  // namespace screen
