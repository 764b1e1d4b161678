// The simulated monitor's memories to and from its JSON state file.
#include "sim/state_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <array>

#include <nlohmann/json.hpp>

#include "files/atomic_file.h"
#include "files/json_text.h"
#include "files/regular_file.h"

namespace sim {

namespace {

constexpr char kKind[] = "iicadj simulated monitor state";
constexpr int kVersion = 1;

using nlohmann::json;

// ---- the fields

std::string hex_bytes(const uint8_t* p, size_t n) {
    static const char d[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The checks of the file's members; the first fault is kept.
class Fields {
public:
    Fields(const json& root, std::string* error) : root_(root), error_(error) {}

    const json* member(const json& obj, const std::string& name) {
        auto it = obj.find(name);
        if (it == obj.end()) {
            fail("\"" + name + "\" is missing");
            return nullptr;
        }
        return &*it;
    }
    const json* object(const std::string& name) {
        const json* v = member(root_, name);
        if (v && !v->is_object()) return fail("\"" + name + "\" must be an object"), nullptr;
        return v;
    }
    template <size_t N>
    bool bytes(const json& obj, const std::string& name, std::array<uint8_t, N>& out) {
        const json* v = member(obj, name);
        if (!v) return false;
        if (!v->is_string() || v->get_ref<const std::string&>().size() != 2 * N)
            return fail("\"" + name + "\" must be " + std::to_string(N) + " bytes in hex");
        const std::string& s = v->get_ref<const std::string&>();
        for (size_t i = 0; i < N; ++i) {
            const int h = hex_digit(s[2 * i]), l = hex_digit(s[2 * i + 1]);
            if (h < 0 || l < 0) return fail("\"" + name + "\" is not hex");
            out[i] = static_cast<uint8_t>(h * 16 + l);
        }
        return true;
    }
    bool flag(const std::string& name, bool& out) {
        const json* v = member(root_, name);
        if (!v) return false;
        if (!v->is_boolean()) return fail("\"" + name + "\" must be true or false");
        out = v->get<bool>();
        return true;
    }
    bool whole(const json& v, int lo, int hi, int& out) {
        if (!v.is_number_integer()) return false;
        const auto n = v.get<long long>();
        if (n < lo || n > hi) return false;
        out = static_cast<int>(n);
        return true;
    }
    bool count(const std::string& name, int& out, int lo, int hi) {
        const json* v = member(root_, name);
        if (!v) return false;
        if (!whole(*v, lo, hi, out))
            return fail("\"" + name + "\" must be a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi));
        return true;
    }
    bool fail(const std::string& what) {
        if (error_ && error_->empty()) *error_ = what;
        return false;
    }

private:
    const json& root_;
    std::string* error_;
};

}  // namespace

std::string state_to_json(const MonitorMemory& m) {
    nlohmann::ordered_json o;
    o["kind"] = kKind;
    o["version"] = kVersion;
    static const char* const blocks[] = {"A8", "AA", "AC", "AE"};
    for (int b = 0; b < 4; ++b) o["eeprom"][blocks[b]] = hex_bytes(m.eeprom[static_cast<size_t>(b)].data(), 256);
    o["chips"]["8C"] = hex_bytes(m.chip8c.data(), 256);
    o["chips"]["88"] = hex_bytes(m.chip88.data(), 256);
    o["ram"] = hex_bytes(m.ram.data(), 256);
    o["ddc"] = hex_bytes(m.ddc.data(), 128);
    o["values"] = nlohmann::ordered_json::object();
    for (int c = 0; c < 256; ++c) {
        if (m.values[static_cast<size_t>(c)] < 0) continue;
        const auto code = static_cast<uint8_t>(c);
        o["values"][hex_bytes(&code, 1)] = m.values[static_cast<size_t>(c)];
    }
    o["adjust_mode"] = m.adjust_mode;
    o["user_modes_erased"] = m.user_modes_erased;
    o["eeprom_erase_count"] = m.eeprom_erase_count;
    o["degauss_count"] = m.degauss_count;
    o["tv_mode"] = m.tv_mode;
    o["full_scan"] = m.full_scan;
    o["mode_info"] = m.mode_info;
    return o.dump(2) + "\n";
}

platform::Outcome<MonitorMemory> state_from_json(const std::string& text) {
    const platform::Outcome<json> parsed = platform::parse_json(text);
    if (!parsed) return platform::failure("not valid JSON: " + parsed.reason());
    const json& root = *parsed;
    std::string err;
    if (!root.is_object()) return platform::failure("not a state file (no object at the top)");
    MonitorMemory m;
    Fields f(root, &err);
    const json* kind = f.member(root, "kind");
    bool ok = kind != nullptr;
    if (ok && (!kind->is_string() || kind->get_ref<const std::string&>() != kKind))
        ok = f.fail("not a simulated monitor state file");
    int version = 0;
    ok = ok && f.count("version", version, kVersion, kVersion);
    const json* ee = ok ? f.object("eeprom") : nullptr;
    ok = ok && ee && f.bytes(*ee, "A8", m.eeprom[0]) && f.bytes(*ee, "AA", m.eeprom[1]) &&
         f.bytes(*ee, "AC", m.eeprom[2]) && f.bytes(*ee, "AE", m.eeprom[3]);
    const json* chips = ok ? f.object("chips") : nullptr;
    ok = ok && chips && f.bytes(*chips, "8C", m.chip8c) && f.bytes(*chips, "88", m.chip88);
    ok = ok && f.bytes(root, "ram", m.ram) && f.bytes(root, "ddc", m.ddc);
    const json* values = ok ? f.object("values") : nullptr;
    ok = ok && values;
    if (ok) {
        for (const auto& [key, v] : values->items()) {
            const int h = key.size() == 2 ? hex_digit(key[0]) : -1;
            const int l = key.size() == 2 ? hex_digit(key[1]) : -1;
            if (h < 0 || l < 0) {
                ok = f.fail("value code \"" + key + "\" is not two hex digits");
                break;
            }
            int value = 0;
            if (!f.whole(v, 0, 255, value)) {
                ok = f.fail("value of code " + key + " must be 0 to 255");
                break;
            }
            m.values[static_cast<size_t>(h * 16 + l)] = value;
        }
    }
    ok = ok && f.flag("adjust_mode", m.adjust_mode) && f.flag("user_modes_erased", m.user_modes_erased) &&
         f.count("eeprom_erase_count", m.eeprom_erase_count, 0, 1000000000) &&
         f.count("degauss_count", m.degauss_count, 0, 1000000000) && f.flag("tv_mode", m.tv_mode) &&
         f.flag("full_scan", m.full_scan) && f.flag("mode_info", m.mode_info);
    if (!ok) return platform::failure(err.empty() ? "not a state file" : err);
    return m;
}

platform::Outcome<MonitorMemory> read_state_file(const std::string& path) {
    const platform::Outcome<std::string> text = platform::read_regular(path, kStateFileMax);
    if (!text) return platform::failure(text.reason());
    platform::Outcome<MonitorMemory> mem = state_from_json(*text);
    if (!mem) return platform::failure(path + ": " + mem.reason());
    return mem;
}

platform::Outcome<> write_state_file(const std::string& path, const MonitorMemory& mem) {
    const std::string text = state_to_json(mem);
    return platform::replace_file(path, text.data(), text.size());
}

}  // namespace sim
