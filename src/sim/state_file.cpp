#include "sim/state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/atomic_file.h"

namespace sim {

namespace {

constexpr char kKind[] = "iicadj simulated monitor state";
constexpr int kVersion = 1;

// ---- a small JSON reader: just what this file needs

struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool b = false;
    double num = 0;
    bool integer = false;
    std::string str;
    std::vector<Json> items;
    std::map<std::string, Json> members;
};

class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}

    bool document(Json& out) {
        if (!value(out, 0)) return false;
        skip_ws();
        if (pos_ != s_.size()) return fail("text after the end of the document");
        return true;
    }
    std::string error() const { return error_; }

private:
    bool fail(const std::string& what) {
        if (error_.empty()) error_ = what + " at offset " + std::to_string(pos_);
        return false;
    }
    void skip_ws() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool literal(const char* word) {
        const size_t n = std::strlen(word);
        if (s_.compare(pos_, n, word) != 0) return fail("unexpected character");
        pos_ += n;
        return true;
    }
    bool value(Json& out, int depth) {
        if (depth > 32) return fail("nesting too deep");
        skip_ws();
        if (pos_ >= s_.size()) return fail("unexpected end");
        const char c = s_[pos_];
        if (c == '{') return object(out, depth);
        if (c == '[') return array(out, depth);
        if (c == '"') {
            out.type = Json::Type::String;
            return string(out.str);
        }
        if (c == 't') {
            out.type = Json::Type::Bool;
            out.b = true;
            return literal("true");
        }
        if (c == 'f') {
            out.type = Json::Type::Bool;
            out.b = false;
            return literal("false");
        }
        if (c == 'n') {
            out.type = Json::Type::Null;
            return literal("null");
        }
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        return fail("unexpected character");
    }
    bool number(Json& out) {
        const size_t begin = pos_;
        if (s_[pos_] == '-') ++pos_;
        const size_t digits = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        if (pos_ == digits) return fail("bad number");
        bool integer = true;
        if (pos_ < s_.size() && s_[pos_] == '.') {
            integer = false;
            ++pos_;
            const size_t f = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            if (pos_ == f) return fail("bad number");
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            integer = false;
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            const size_t e = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            if (pos_ == e) return fail("bad number");
        }
        out.type = Json::Type::Number;
        out.integer = integer;
        out.num = std::strtod(s_.substr(begin, pos_ - begin).c_str(), nullptr);
        return true;
    }
    bool string(std::string& out) {
        ++pos_;  // the opening quote
        out.clear();
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) break;
            const char e = s_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: return fail("escape not supported in this file");
            }
        }
        return fail("unterminated string");
    }
    bool array(Json& out, int depth) {
        out.type = Json::Type::Array;
        ++pos_;
        skip_ws();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            Json item;
            if (!value(item, depth + 1)) return false;
            out.items.push_back(std::move(item));
            skip_ws();
            if (pos_ >= s_.size()) return fail("unexpected end");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return fail("expected , or ]");
        }
    }
    bool object(Json& out, int depth) {
        out.type = Json::Type::Object;
        ++pos_;
        skip_ws();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skip_ws();
            if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a member name");
            std::string key;
            if (!string(key)) return false;
            skip_ws();
            if (pos_ >= s_.size() || s_[pos_] != ':') return fail("expected :");
            ++pos_;
            Json v;
            if (!value(v, depth + 1)) return false;
            if (out.members.count(key)) return fail("member \"" + key + "\" twice");
            out.members.emplace(std::move(key), std::move(v));
            skip_ws();
            if (pos_ >= s_.size()) return fail("unexpected end");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return fail("expected , or }");
        }
    }

    const std::string& s_;
    size_t pos_ = 0;
    std::string error_;
};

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

class Fields {
public:
    Fields(const Json& root, std::string* error) : root_(root), error_(error) {}

    const Json* member(const Json& obj, const std::string& name) {
        auto it = obj.members.find(name);
        if (it == obj.members.end()) {
            fail("\"" + name + "\" is missing");
            return nullptr;
        }
        return &it->second;
    }
    template <size_t N>
    bool bytes(const Json& obj, const std::string& name, std::array<uint8_t, N>& out) {
        const Json* v = member(obj, name);
        if (!v) return false;
        if (v->type != Json::Type::String || v->str.size() != 2 * N)
            return fail("\"" + name + "\" must be " + std::to_string(N) + " bytes in hex");
        for (size_t i = 0; i < N; ++i) {
            const int h = hex_digit(v->str[2 * i]), l = hex_digit(v->str[2 * i + 1]);
            if (h < 0 || l < 0) return fail("\"" + name + "\" is not hex");
            out[i] = static_cast<uint8_t>(h * 16 + l);
        }
        return true;
    }
    bool flag(const std::string& name, bool& out) {
        const Json* v = member(root_, name);
        if (!v) return false;
        if (v->type != Json::Type::Bool) return fail("\"" + name + "\" must be true or false");
        out = v->b;
        return true;
    }
    bool count(const std::string& name, int& out, int lo, int hi) {
        const Json* v = member(root_, name);
        if (!v) return false;
        if (v->type != Json::Type::Number || !v->integer || v->num < lo || v->num > hi)
            return fail("\"" + name + "\" must be a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi));
        out = static_cast<int>(v->num);
        return true;
    }
    bool fail(const std::string& what) {
        if (error_ && error_->empty()) *error_ = what;
        return false;
    }

private:
    const Json& root_;
    std::string* error_;
};

}  // namespace

std::string state_to_json(const MonitorMemory& m) {
    std::ostringstream o;
    o << "{\n  \"kind\": \"" << kKind << "\",\n  \"version\": " << kVersion << ",\n";
    static const char* const blocks[] = {"A8", "AA", "AC", "AE"};
    o << "  \"eeprom\": {\n";
    for (int b = 0; b < 4; ++b)
        o << "    \"" << blocks[b] << "\": \"" << hex_bytes(m.eeprom[b].data(), 256) << "\"" << (b < 3 ? ",\n" : "\n");
    o << "  },\n";
    o << "  \"chips\": {\n    \"8C\": \"" << hex_bytes(m.chip8c.data(), 256) << "\",\n    \"88\": \""
      << hex_bytes(m.chip88.data(), 256) << "\"\n  },\n";
    o << "  \"ram\": \"" << hex_bytes(m.ram.data(), 256) << "\",\n";
    o << "  \"ddc\": \"" << hex_bytes(m.ddc.data(), 128) << "\",\n";
    o << "  \"values\": {";
    bool first = true;
    for (int c = 0; c < 256; ++c) {
        if (m.values[c] < 0) continue;
        const uint8_t code = static_cast<uint8_t>(c);
        o << (first ? "" : ",") << "\n    \"" << hex_bytes(&code, 1) << "\": " << m.values[c];
        first = false;
    }
    o << (first ? "},\n" : "\n  },\n");
    o << "  \"adjust_mode\": " << (m.adjust_mode ? "true" : "false") << ",\n";
    o << "  \"user_modes_erased\": " << (m.user_modes_erased ? "true" : "false") << ",\n";
    o << "  \"eeprom_erase_count\": " << m.eeprom_erase_count << ",\n";
    o << "  \"degauss_count\": " << m.degauss_count << ",\n";
    o << "  \"tv_mode\": " << (m.tv_mode ? "true" : "false") << ",\n";
    o << "  \"full_scan\": " << (m.full_scan ? "true" : "false") << ",\n";
    o << "  \"mode_info\": " << (m.mode_info ? "true" : "false") << "\n";
    o << "}\n";
    return o.str();
}

bool state_from_json(const std::string& text, MonitorMemory& out, std::string* error) {
    std::string err;
    Json root;
    Reader r(text);
    if (!r.document(root)) {
        if (error) *error = "not valid JSON: " + r.error();
        return false;
    }
    if (root.type != Json::Type::Object) {
        if (error) *error = "not a state file (no object at the top)";
        return false;
    }
    MonitorMemory m;
    Fields f(root, &err);
    bool ok = true;
    const Json* kind = f.member(root, "kind");
    if (kind && (kind->type != Json::Type::String || kind->str != kKind)) ok = f.fail("not a simulated monitor state file");
    int version = 0;
    ok = ok && kind && f.count("version", version, kVersion, kVersion);
    const Json* ee = ok ? f.member(root, "eeprom") : nullptr;
    if (ok && ee && ee->type != Json::Type::Object) ok = f.fail("\"eeprom\" must be an object");
    ok = ok && ee && f.bytes(*ee, "A8", m.eeprom[0]) && f.bytes(*ee, "AA", m.eeprom[1]) &&
         f.bytes(*ee, "AC", m.eeprom[2]) && f.bytes(*ee, "AE", m.eeprom[3]);
    const Json* chips = ok ? f.member(root, "chips") : nullptr;
    if (ok && chips && chips->type != Json::Type::Object) ok = f.fail("\"chips\" must be an object");
    ok = ok && chips && f.bytes(*chips, "8C", m.chip8c) && f.bytes(*chips, "88", m.chip88);
    ok = ok && f.bytes(root, "ram", m.ram) && f.bytes(root, "ddc", m.ddc);
    const Json* values = ok ? f.member(root, "values") : nullptr;
    if (ok && values) {
        if (values->type != Json::Type::Object) {
            ok = f.fail("\"values\" must be an object");
        } else {
            for (const auto& [key, v] : values->members) {
                const int h = key.size() == 2 ? hex_digit(key[0]) : -1;
                const int l = key.size() == 2 ? hex_digit(key[1]) : -1;
                if (h < 0 || l < 0) {
                    ok = f.fail("value code \"" + key + "\" is not two hex digits");
                    break;
                }
                if (v.type != Json::Type::Number || !v.integer || v.num < 0 || v.num > 255) {
                    ok = f.fail("value of code " + key + " must be 0 to 255");
                    break;
                }
                m.values[h * 16 + l] = static_cast<int>(v.num);
            }
        }
    } else {
        ok = false;
    }
    ok = ok && f.flag("adjust_mode", m.adjust_mode) && f.flag("user_modes_erased", m.user_modes_erased) &&
         f.count("eeprom_erase_count", m.eeprom_erase_count, 0, 1000000000) &&
         f.count("degauss_count", m.degauss_count, 0, 1000000000) && f.flag("tv_mode", m.tv_mode) &&
         f.flag("full_scan", m.full_scan) && f.flag("mode_info", m.mode_info);
    if (!ok) {
        if (error) *error = err.empty() ? "not a state file" : err;
        return false;
    }
    out = m;
    return true;
}

bool read_state_file(const std::string& path, MonitorMemory& mem, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string why;
    if (!state_from_json(text.str(), mem, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}

bool write_state_file(const std::string& path, const MonitorMemory& mem, std::string* error) {
    const std::string text = state_to_json(mem);
    return platform::replace_file(path, text.data(), text.size(), error);
}

}  // namespace sim
