// Reading JSON documents the program is given (the simulated monitor's state file,
// a model's JSON): nlohmann-json's parser, with a member named twice in one object
// refused instead of the last one silently winning.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "process/outcome.h"

namespace platform {

// The document text holds, or the reason saying where and what is wrong
// ("line 3, column 5: ...").
Outcome<nlohmann::json> parse_json(const std::string& text);

}  // namespace platform
