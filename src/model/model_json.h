// The model record as JSON: one member per member of the record, by its name, arrays
// as arrays (the EDID bytes 0 to 255), numbers as numbers and the manufacture ID's
// two parts as strings. Every byte of the 1253 has its place, so a record goes to
// JSON and back unchanged, whatever it holds.
#pragma once
#include <string>

#include "model/sfd.h"
#include "process/outcome.h"

// The JSON text, each table row on one line, ending in a line end.
std::string model_to_json(const SFD& record);

// The record the JSON text holds. Every member must be there with the right type
// and in range, and no other; on the first fault the reason names the member's path
// (for example "MData[3].Frequency[0]") and what is wrong.
platform::Outcome<SFD> model_from_json(const std::string& text);
