// A journal event's fields and its words in the listing.
#include "journal/event.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "files/digest.h"

namespace journal {

// Turns an event into the texts the journal keeps: its chained hash, its JSON line, its times and
// its detail. The pointers returned here stand in the order of kColumns, and chain_hash and
// event_json pair the two by index, so a column added, dropped or moved must change in both lists
// and in kColumnCount. Detail builds its object through json_string and number_text; event_json
// then pastes that text in unchanged, while chain_hash first passes it through canonical_json.
// Text helpers work byte by byte and hold no state between calls.
std::vector<const std::string*> fields(const Event& e) {
    return {&e.event_id,      &e.session,        &e.time,          &e.station,       &e.model_file,
            &e.work_name,     &e.model_sha256,   &e.backend,       &e.event,         &e.subject,
            &e.outcome,       &e.detail,         &e.unit,          &e.operator_name, &e.release_name,
            &e.release_version, &e.release_sha256, &e.hash};
}

// The writable twin of the list above, in the same order. The pointers lead into e itself and are
// good only while e lives.
std::vector<std::string*> fields(Event& e) {
    return {&e.event_id,      &e.session,        &e.time,          &e.station,       &e.model_file,
            &e.work_name,     &e.model_sha256,   &e.backend,       &e.event,         &e.subject,
            &e.outcome,       &e.detail,         &e.unit,          &e.operator_name, &e.release_name,
            &e.release_version, &e.release_sha256, &e.hash};
}

bool since_version_3(std::string_view column) {
    return column == "release_name" || column == "release_version" || column == "release_sha256";
}

bool is_kind(std::string_view kind) {
    for (const char* k : kKinds)
        if (kind == k) return true;
    return false;
}

namespace {

// How deep the objects and arrays of a JSON text nest (outside its strings).
int json_depth(const std::string& text) {
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            // Deepest is taken as a bracket opens: {"a":[1]} gives 2.
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

// The length of the UTF-8 character at text[i], or 0 where none begins there.
size_t utf8_length(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t n;
    char32_t least;
    if (c < 0x80) return c ? 1 : 0;
    if ((c & 0xE0) == 0xC0) n = 2, least = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 3, least = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 4, least = 0x10000;
    else return 0;
    // Checked before the loop reads the following bytes, so a character cut off at the end of the
    // text counts as none.
    if (i + n > text.size()) return 0;
    // Keeps the payload bits of the lead byte: five, four or three for n of 2, 3 or 4. For C3 A9
    // that leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9. C0 80 comes out as 0, below least,
    // and is refused.
    char32_t u = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        u = (u << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and what lies beyond Unicode are no characters.
    if (u < least || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return 0;
    return n;
}

}  // namespace

std::string canonical_json(const std::string& text) {
    // Measured before the parse, because dump() recurses once for each level of nesting.
    if (json_depth(text) > kMaxJsonDepth) return text;
    // With false as the third argument a syntax error gives a discarded value instead of an
    // exception. The library's default object sorts its keys, so {"b": 1, "a": 2} becomes
    // {"a":2,"b":1}.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    return j.is_discarded() ? text : j.dump();
}

std::string storable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (const size_t n = utf8_length(text, i)) {
            out.append(text, i, n);
            i += n;
        } else {
            char hex[8];
            // Steps on by one byte only, so a stray lead byte does not swallow a valid character
            // after it. Backslashes already in the text are not doubled, so the result can't be
            // turned back with certainty.
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[i++]));
            out += hex;
        }
    }
    return out;
}

bool is_storable(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8_length(text, i);
        if (!n) return false;
        i += n;
    }
    return true;
}

std::string chain_hash(const std::string& prev, const Event& e) {
    // The length before each text keeps the borders apart: "ab" then "c" gives 2:ab,1:c, and "a"
    // then "bc" gives 1:a,2:bc. A station's first event starts with "0:".
    std::string text = std::to_string(prev.size()) + ":" + prev;
    const auto f = fields(e);
    for (int i = 0; i < kColumnCount; ++i) {
        if (std::string_view(kColumns[i]) == "hash") continue;
        std::string v = *f[static_cast<size_t>(i)];
        if (since_version_3(kColumns[i])) {
            // As empty ones leave no trace here, the name is needed to tell which of the three
            // columns a value belongs to.
            if (!v.empty()) text += std::string(",") + kColumns[i] + "=" + std::to_string(v.size()) + ":" + v;
            continue;
        }
        if (std::string_view(kColumns[i]) == "detail") v = canonical_json(v);
        text += "," + std::to_string(v.size()) + ":" + v;
    }
    return platform::sha256_hex(text);
}

std::string iso_time(int64_t epoch_ms) {
    // 1500 splits into 1 second and 500 ms and gives 1970-01-01T00:00:01.500Z. The fixed width
    // lets stored times be compared as text.
    const auto secs = static_cast<time_t>(epoch_ms / 1000);
    const auto ms = static_cast<int>(epoch_ms % 1000);
    tm t{};
    gmtime_r(&secs, &t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms);
    return buf;
}

namespace {

// Reads exactly n digits at text[*pos] into *value.
bool digits(std::string_view text, size_t* pos, int n, int* value) {
    // On failure neither *pos nor *value is changed.
    if (*pos + static_cast<size_t>(n) > text.size()) return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = text[*pos + static_cast<size_t>(i)];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *pos += static_cast<size_t>(n);
    *value = v;
    return true;
}

bool expect(std::string_view text, size_t* pos, char c) {
    if (*pos >= text.size() || text[*pos] != c) return false;
    ++*pos;
    return true;
}

}  // namespace

bool parse_time(std::string_view text, std::string* iso) {
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
    size_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (!digits(text, &pos, 4, &y) || !expect(text, &pos, '-') || !digits(text, &pos, 2, &mo) ||
        !expect(text, &pos, '-') || !digits(text, &pos, 2, &d))
        return false;
    // The time of day is optional, and so are its seconds, then its milliseconds, each only after
    // the part before it. Parts left out stay 0: "2026-12-24T06:00" gives
    // 2026-12-24T06:00:00.000Z.
    if (pos < text.size()) {
        if (text[pos] != 'T' && text[pos] != ' ') return false;
        ++pos;
        if (!digits(text, &pos, 2, &h) || !expect(text, &pos, ':') || !digits(text, &pos, 2, &mi)) return false;
        if (pos < text.size() && (!expect(text, &pos, ':') || !digits(text, &pos, 2, &s))) return false;
        if (pos < text.size() && (!expect(text, &pos, '.') || !digits(text, &pos, 3, &ms))) return false;
        if (pos != text.size()) return false;
    }
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested first, since it indexes kDays. February 29 passes in any year, and *iso
    // is written only after these tests.
    if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 || s > 59) return false;
    char buf[96];  // room for any int in each field, whatever the parse allowed
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", y, mo, d, h, mi, s, ms);
    *iso = buf;
    return true;
}

std::string hex_byte(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", value & 0xFFu);
    return buf;
}

std::string label(std::string_view text) {
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ') {
            // A blank is only remembered, and written once another character follows, so leading
            // and trailing ones vanish and a run becomes one.
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    // Done after the blanks are reduced, so one blank is enough to match: "<< FOS  ADJUSTMENT >>"
    // is "<< FOS ADJUSTMENT >>" by now.
    if (out.rfind("<< ", 0) == 0) out.erase(0, 3);
    if (out.size() >= 3 && out.compare(out.size() - 3, 3, " >>") == 0) out.resize(out.size() - 3);
    return out;
}

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, a byte such as 0x82 would be negative and miss the range tests and
        // the four-digit escape below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c == 0) {
                    // A doubled backslash in the JSON, so a reader gets the four characters \x00
                    // and no NUL.
                    out += "\\\\x00";
                } else if (c < 0x20 || c >= 0x7F) {
                    // Control characters, and bytes outside ASCII (model data is code
                    // page 437, not UTF-8), as escapes of their code.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

void Detail::key(std::string_view k) {
    // The comma depends on what is already there, so each add must call this before it writes its
    // value. A key added twice is written twice.
    if (!body_.empty()) body_ += ',';
    body_ += json_string(k);
    body_ += ':';
}

Detail& Detail::add(std::string_view k, long long value) {
    key(k);
    body_ += std::to_string(value);
    return *this;
}

std::string number_text(double value) {
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(value)) return "null";
    // Below 2^53 a double holds whole numbers exactly and the cast to long long can't overflow;
    // 3.0 is written as 3.
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        return std::to_string(static_cast<long long>(value));
    char buf[32];
    // Fifteen digits keep 0.1 as 0.1. The sum 0.1 + 0.2 would read back as 0.3, a different
    // double, so it takes the second form, 0.30000000000000004.
    for (const char* form : {"%.15g", "%.17g"}) {
        std::snprintf(buf, sizeof buf, form, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    return buf;
}

Detail& Detail::add(std::string_view k, double value) {
    key(k);
    body_ += number_text(value);
    return *this;
}

Detail& Detail::add(std::string_view k, std::string_view value) {
    key(k);
    body_ += json_string(value);
    return *this;
}

Detail& Detail::add(std::string_view k, const Detail& object) {
    key(k);
    // str() brings its own braces, so an empty object is written as {}.
    body_ += object.str();
    return *this;
}

Detail& Detail::add(std::string_view k, const std::vector<Detail>& array) {
    key(k);
    body_ += '[';
    for (size_t i = 0; i < array.size(); ++i) {
        if (i) body_ += ',';
        body_ += array[i].str();
    }
    body_ += ']';
    return *this;
}

}  // namespace journal

namespace journal {

std::string event_json(const Event& e, long long id) {
    std::string line = "{";
    // An id of 0, the default, leaves the member out.
    if (id) line += "\"id\":" + std::to_string(id) + ",";
    const auto f = fields(e);
    for (int i = 0; i < kColumnCount; ++i) {
        const std::string& v = *f[static_cast<size_t>(i)];
        // The detail goes in unquoted and must already be valid JSON, or the whole line is not. An
        // empty one is written as the string "".
        const bool object = std::string_view(kColumns[i]) == "detail" && !v.empty();
        line += std::string(i ? "," : "") + json_string(kColumns[i]) + ":" + (object ? v : json_string(v));
    }
    return line + "}";
}

}  // namespace journal
