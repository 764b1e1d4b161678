// Reading JSON documents the program is given (the simulated monitor's state file,
// a model's JSON): nlohmann-json's parser, with a member named twice in one object
// refused instead of the last one silently winning.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

// Parses text into *out. False with *error saying where and what is wrong
// ("line 3, column 5: ...").
bool parse_json(const std::string& text, nlohmann::json* out, std::string* error);

}  // namespace platform
