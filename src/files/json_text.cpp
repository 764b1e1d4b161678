// JSON documents parsed with a member named twice refused.
#include "files/json_text.h"

#include <set>
#include <vector>

namespace platform {

namespace {

struct Twice {
    std::string key;
};

}  // namespace

Outcome<nlohmann::json> parse_json(const std::string& text) {
    using nlohmann::json;
    // The member names seen so far in each object being read, innermost last.
    std::vector<std::set<std::string>> open;
    auto watch = [&open](int /*depth*/, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == json::parse_event_t::key && !open.empty()) {
            const std::string key = parsed.get<std::string>();
            if (!open.back().insert(key).second) throw Twice{key};
        }
        return true;
    };
    try {
        return json::parse(text, watch);
    } catch (const json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
        std::string what = e.what();
        const size_t at = what.find("parse error at ");
        return failure(at == std::string::npos ? what : what.substr(at + 15));
    } catch (const json::exception& e) {
        // A number beyond what a double holds, and the like:
        // "[json.exception.out_of_range.406] number overflow parsing '1E400'".
        std::string what = e.what();
        const size_t at = what.find("] ");
        return failure(at == std::string::npos ? what : what.substr(at + 2));
    } catch (const Twice& t) {
        return failure("member \"" + t.key + "\" given twice");
    }
}

}  // namespace platform
