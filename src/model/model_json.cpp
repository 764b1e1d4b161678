// The model record to and from JSON, member by member.
#include "model/model_json.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/json_text.h"
#include "files/utf8.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The kinds of element in the record.
enum class Kind {
    I16,   // signed 16-bit
    U8,    // unsigned 8-bit
    I8,    // signed 8-bit
    F32,   // IEEE 754 single: a number, or "inf", "-inf", "nan(0xBITS)"
    Mode,  // a Mode_Save, an object of its own fields
    Text,  // one column of MANUFAC_Data: 8 bytes as a string of at most 8 characters
};

struct Field {
    const char* name;
    size_t offset;
    Kind kind;
    std::vector<int> shape;  // array dimensions, outermost first; empty for one value
    size_t stride;           // bytes between elements of the innermost dimension
};

const std::vector<Field>& mode_fields() {
    static const std::vector<Field> f = {
        {"Address", offsetof(Mode_Save, Address), Kind::U8, {2}, 1},
        {"Frequency", offsetof(Mode_Save, Frequency), Kind::F32, {2}, 4},
        {"Polarity", offsetof(Mode_Save, Polarity), Kind::I8, {}, 1},
        {"Fac_Usr", offsetof(Mode_Save, Fac_Usr), Kind::I8, {}, 1},
        {"Work", offsetof(Mode_Save, Work), Kind::I8, {}, 1},
    };
    return f;
}

const std::vector<Field>& record_fields() {
    static const std::vector<Field> f = {
        {"Cal_Mnt", offsetof(SFD, Cal_Mnt), Kind::I16, {30, 6}, 2},
        {"ADJ_Data", offsetof(SFD, ADJ_Data), Kind::U8, {3, 40}, 1},
        {"Sys_Data", offsetof(SFD, Sys_Data), Kind::U8, {15, 3}, 1},
        {"MData", offsetof(SFD, MData), Kind::Mode, {30}, sizeof(Mode_Save)},
        {"DDC_Data", offsetof(SFD, DDC_Data), Kind::U8, {128}, 1},  // as {"DATA": [...]}
        {"Color_Data", offsetof(SFD, Color_Data), Kind::U8, {15, 2}, 1},
        // Column c (0 vendor part, 1 model part) holds rows 0 to 7: every second byte.
        {"MANUFAC_Data", offsetof(SFD, MANUFAC_Data), Kind::Text, {2}, 1},
        {"QXSYNC_Data", offsetof(SFD, QXSYNC_Data), Kind::U8, {3, 22}, 1},
        {"QX_Data", offsetof(SFD, QX_Data), Kind::U8, {2}, 1},
        {"Video_Data", offsetof(SFD, Video_Data), Kind::U8, {3, 22}, 1},
        {"SaveADJData", offsetof(SFD, SaveADJData), Kind::U8, {30}, 1},
    };
    return f;
}

constexpr int kTextLen = 8;
constexpr size_t kTextStride = 2;  // MANUFAC_Data[row][col]: the next row is two bytes on

// ---- the record to JSON

ordered_json float_json(float f) {
    const auto bits = std::bit_cast<uint32_t>(f);
    if (std::isnan(f)) {
        char t[24];
        std::snprintf(t, sizeof t, "nan(0x%08X)", bits);
        return t;
    }
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    // The shortest decimal that reads back as this float, when its double does too
    // (so 31.47 shows as 31.47); else the double of the float itself, which always does.
    char t[32];
    const auto r = std::to_chars(t, t + sizeof t, f);
    double d = 0;
    std::from_chars(t, r.ptr, d);
    if (std::bit_cast<uint32_t>(static_cast<float>(d)) != bits) d = static_cast<double>(f);
    return d;
}

ordered_json element_json(Kind kind, const uint8_t* p);

ordered_json object_json(const std::vector<Field>& fields, const uint8_t* base);

ordered_json array_json(const Field& f, const uint8_t* p, size_t dim) {
    if (dim == f.shape.size()) return element_json(f.kind, p);
    size_t inner = f.stride;
    for (size_t d = dim + 1; d < f.shape.size(); ++d) inner *= static_cast<size_t>(f.shape[d]);
    ordered_json a = ordered_json::array();
    for (int i = 0; i < f.shape[dim]; ++i) a.push_back(array_json(f, p + static_cast<size_t>(i) * inner, dim + 1));
    return a;
}

ordered_json element_json(Kind kind, const uint8_t* p) {
    switch (kind) {
        case Kind::I16: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case Kind::U8: return *p;
        case Kind::I8: return static_cast<int8_t>(*p);
        case Kind::F32: {
            float v;
            std::memcpy(&v, p, 4);
            return float_json(v);
        }
        case Kind::Mode: return object_json(mode_fields(), p);
        case Kind::Text: {
            // Up to the last byte that is not zero: a text ended by zeros reads as
            // itself, any other byte (a zero inside included) keeps its place.
            int len = kTextLen;
            while (len > 0 && p[static_cast<size_t>(len - 1) * kTextStride] == 0) --len;
            std::string s;
            for (int i = 0; i < len; ++i) platform::append_utf8(&s, p[static_cast<size_t>(i) * kTextStride]);
            return s;
        }
    }
    return nullptr;
}

ordered_json object_json(const std::vector<Field>& fields, const uint8_t* base) {
    ordered_json o = ordered_json::object();
    for (const Field& f : fields) {
        ordered_json v = array_json(f, base + f.offset, 0);
        if (std::strcmp(f.name, "DDC_Data") == 0) v = ordered_json{{"DATA", v}};
        o[f.name] = v;
    }
    return o;
}

// Objects one member to a line; arrays of plain values on one line, 16 values to a
// line when longer.
void print(const ordered_json& j, int indent, std::string& out) {
    const std::string pad(static_cast<size_t>(indent) + 2, ' ');
    if (j.is_object()) {
        out += "{\n";
        size_t n = 0;
        for (const auto& [key, value] : j.items()) {
            out += pad + json(key).dump() + ": ";
            print(value, indent + 2, out);
            out += ++n < j.size() ? ",\n" : "\n";
        }
        out += std::string(static_cast<size_t>(indent), ' ') + "}";
        return;
    }
    if (j.is_array()) {
        bool plain = true;
        for (const auto& e : j) plain = plain && !e.is_structured();
        if (!plain) {
            out += "[\n";
            for (size_t i = 0; i < j.size(); ++i) {
                out += pad;
                print(j[i], indent + 2, out);
                out += i + 1 < j.size() ? ",\n" : "\n";
            }
            out += std::string(static_cast<size_t>(indent), ' ') + "]";
            return;
        }
        const bool wrap = j.size() > 16;
        out += wrap ? "[\n" + pad : "[";
        for (size_t i = 0; i < j.size(); ++i) {
            out += j[i].dump();
            if (i + 1 < j.size()) out += (i + 1) % 16 == 0 ? ",\n" + pad : ", ";
        }
        out += wrap ? "\n" + std::string(static_cast<size_t>(indent), ' ') + "]" : "]";
        return;
    }
    out += j.dump();
}

// ---- JSON to the record

struct Refusal {
    std::string what;
};

[[noreturn]] void refuse(const std::string& path, const std::string& what) { throw Refusal{path + ": " + what}; }

long long whole_number(const json& j, const std::string& path, long long lo, long long hi) {
    long long v = 0;
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(hi)) refuse(path, "out of range " + std::to_string(lo) + " to " + std::to_string(hi));
        v = static_cast<long long>(u);
    } else if (j.is_number_integer()) {
        v = j.get<long long>();
    } else {
        refuse(path, "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    if (v < lo || v > hi) refuse(path, "out of range " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
}

float float_of(const json& j, const std::string& path) {
    if (j.is_number()) {
        const double d = j.get<double>();
        const auto f = static_cast<float>(d);
        if (std::isinf(f)) refuse(path, "too large for a single-precision number");
        return f;
    }
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "inf") return std::numeric_limits<float>::infinity();
        if (s == "-inf") return -std::numeric_limits<float>::infinity();
        uint32_t bits = 0;
        if (s.size() == 15 && s.compare(0, 6, "nan(0x") == 0 && s.back() == ')') {
            const auto r = std::from_chars(s.data() + 6, s.data() + 14, bits, 16);
            const auto f = std::bit_cast<float>(bits);
            if (r.ec == std::errc() && r.ptr == s.data() + 14 && std::isnan(f)) return f;
        }
    }
    refuse(path, "must be a number, \"inf\", \"-inf\" or \"nan(0xBITS)\" with the 8 hex digits of a NaN");
}

// The code points of a UTF-8 string (the parser has checked it is UTF-8).
std::vector<uint32_t> code_points(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : static_cast<uint32_t>(c & (0x7F >> n));
        for (int k = 1; k < n && i + static_cast<size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<uint8_t>(s[i + static_cast<size_t>(k)]) & 0x3Fu);
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

void read_object(const std::vector<Field>& fields, const json& j, const std::string& path, uint8_t* base);

void read_element(Kind kind, const json& j, const std::string& path, uint8_t* p) {
    switch (kind) {
        case Kind::I16: {
            const auto v = static_cast<int16_t>(whole_number(j, path, -32768, 32767));
            std::memcpy(p, &v, 2);
            return;
        }
        case Kind::U8: *p = static_cast<uint8_t>(whole_number(j, path, 0, 255)); return;
        case Kind::I8: *p = static_cast<uint8_t>(static_cast<int8_t>(whole_number(j, path, -128, 127))); return;
        case Kind::F32: {
            const float f = float_of(j, path);
            std::memcpy(p, &f, 4);
            return;
        }
        case Kind::Mode: read_object(mode_fields(), j, path, p); return;
        case Kind::Text: {
            if (!j.is_string()) refuse(path, "must be a string of at most 8 characters");
            const std::vector<uint32_t> cps = code_points(j.get<std::string>());
            if (cps.size() > static_cast<size_t>(kTextLen)) refuse(path, "more than 8 characters");
            for (int i = 0; i < kTextLen; ++i) {
                const uint32_t cp = static_cast<size_t>(i) < cps.size() ? cps[static_cast<size_t>(i)] : 0;
                if (cp > 0xFF) refuse(path, "character " + std::to_string(i + 1) + " is not one of U+0000 to U+00FF");
                p[static_cast<size_t>(i) * kTextStride] = static_cast<uint8_t>(cp);
            }
            return;
        }
    }
}

void read_array(const Field& f, const json& j, const std::string& path, uint8_t* p, size_t dim) {
    if (dim == f.shape.size()) {
        read_element(f.kind, j, path, p);
        return;
    }
    const auto n = static_cast<size_t>(f.shape[dim]);
    if (!j.is_array() || j.size() != n) refuse(path, "must be an array of " + std::to_string(n));
    size_t inner = f.stride;
    for (size_t d = dim + 1; d < f.shape.size(); ++d) inner *= static_cast<size_t>(f.shape[d]);
    for (size_t i = 0; i < n; ++i) read_array(f, j[i], path + "[" + std::to_string(i) + "]", p + i * inner, dim + 1);
}

void read_object(const std::vector<Field>& fields, const json& j, const std::string& path, uint8_t* base) {
    const std::string prefix = path.empty() ? "" : path + ".";
    if (!j.is_object()) refuse(path.empty() ? "the document" : path, "must be an object");
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (const Field& f : fields) known = known || key == f.name;
        if (!known) refuse(prefix + key, "unknown member");
    }
    for (const Field& f : fields) {
        const std::string name = prefix + f.name;
        if (!j.contains(f.name)) refuse(name, "missing");
        const json& v = j.at(f.name);
        if (std::strcmp(f.name, "DDC_Data") == 0) {
            if (!v.is_object()) refuse(name, "must be an object");
            for (const auto& [key, ignored] : v.items())
                if (key != "DATA") refuse(name + "." + key, "unknown member");
            if (!v.contains("DATA")) refuse(name + ".DATA", "missing");
            read_array(f, v.at("DATA"), name + ".DATA", base + f.offset, 0);
        } else {
            read_array(f, v, name, base + f.offset, 0);
        }
    }
}

}  // namespace

std::string model_to_json(const SFD& record) {
    std::string out;
    print(object_json(record_fields(), reinterpret_cast<const uint8_t*>(&record)), 0, out);
    return out + "\n";
}

platform::Outcome<SFD> model_from_json(const std::string& text) {
    const platform::Outcome<json> parsed = platform::parse_json(text);
    if (!parsed) return platform::failure(parsed.reason());
    const json& j = *parsed;
    // Every byte of the record is one of its members, so all of it is read.
    SFD record{};
    try {
        read_object(record_fields(), j, "", reinterpret_cast<uint8_t*>(&record));
    } catch (const Refusal& r) {
        return platform::failure(r.what);
    }
    return record;
}
