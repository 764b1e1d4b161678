// The station's side of the line's model repository (--models): at start and at
// MODEL SEL. the released version of every model comes into the model directory,
// atomically and only where the file differs. A file changed here since it came
// (its bytes are no published version of its model) is kept aside first, as
// NAME.SFD.local-YYYYMMDD-HHMMSS, and the operator is told. A server that cannot be
// reached within the time budget leaves the files as they are, with one note a
// session; standard error says why at the end.
#pragma once
#include <cstdint>
#include <string>

namespace journal {

// How long one look at the server may hold the station, connection included.
inline constexpr int64_t kStationModelsBudgetMs = 2000;

// The repository's server, or empty for none (then take_released_models does nothing).
void set_model_server(const std::string& uri);

// Brings the released models in. Each file brought in is journalled ("model-pull").
// Returns whether the file of the model in use (the work name's) was replaced.
bool take_released_models();

// What standard error should say at the end (empty when the server always answered).
std::string model_server_report();

}  // namespace journal
