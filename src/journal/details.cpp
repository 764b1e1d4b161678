// The typed details of stores and abandoned waits: written through Detail, read by
// a small reader of JSON that builds no document (a year of a line holds millions
// of stores).
#include "journal/details.h"

#include <cmath>
#include <cstdlib>

#include "files/utf8.h"

namespace journal {

namespace {

// A reader over one JSON text: blanks anywhere between tokens, strings with their
// escapes, numbers, and any value passed over whole.
class Reader {
public:
    // Keeps pointers into the caller's text without copying it, so the text must outlive the
    // Reader. Methods move p_ forward and report failure by returning false; a failed read is not
    // rewound, so callers give up at the first false.
    explicit Reader(std::string_view t) : p_(t.data()), end_(t.data() + t.size()) {}

    void blanks() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    // Consumes c only when it comes next. On a mismatch just the blanks are gone, which makes it
    // usable as a test for an optional ',' or a closing bracket.
    bool lit(char c) {
        blanks();
        if (p_ < end_ && *p_ == c) return ++p_, true;
        return false;
    }
    bool at_end() {
        blanks();
        return p_ == end_;
    }
    // Shows the next token's first character without consuming it, so that a caller can choose the
    // reading method by type; '\0' stands for the end of the text.
    char peek() {
        blanks();
        return p_ < end_ ? *p_ : '\0';
    }

    // A string; an escape gives its character in UTF-8, as a general JSON reader
    // and the server's JSON type both give it (a model data byte outside ASCII,
    // which the journal writes as "\u00XX", comes back as that code point).
    bool str(std::string* out) {
        if (!lit('"')) return false;
        out->clear();
        while (p_ < end_ && *p_ != '"') {
            const char c = *p_++;
            // JSON requires control characters inside a string to be escaped, so a raw one is
            // refused.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (p_ == end_) return false;
            const char e = *p_++;
            switch (e) {
                case '"': case '\\': case '/': *out += e; break;
                case 'b': *out += '\b'; break;
                case 'f': *out += '\f'; break;
                case 'n': *out += '\n'; break;
                case 'r': *out += '\r'; break;
                case 't': *out += '\t'; break;
                case 'u': {
                    // All four digits must be there before the loop reads them without further
                    // bounds checks.
                    if (end_ - p_ < 4) return false;
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const char h = *p_++;
                        code = code * 16 + static_cast<unsigned>(h >= '0' && h <= '9'   ? h - '0'
                                                                 : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                                                 : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                                                        : 99);
                        if (code >= 0x10000) return false;
                    }
                    platform::append_utf8(out, code);
                    break;
                }
                default: return false;
            }
        }
        if (p_ == end_) return false;
        ++p_;
        return true;
    }

    // A number as JSON spells it; *whole says whether it had neither point nor exponent.
    bool number(double* v, bool* whole = nullptr) {
        blanks();
        const char* q = p_;
        if (q < end_ && *q == '-') ++q;
        const char* digits = q;
        while (q < end_ && *q >= '0' && *q <= '9') ++q;
        if (q == digits) return false;
        bool w = true;
        if (q < end_ && *q == '.') {
            w = false;
            ++q;
            while (q < end_ && *q >= '0' && *q <= '9') ++q;
        }
        if (q < end_ && (*q == 'e' || *q == 'E')) {
            w = false;
            ++q;
            if (q < end_ && (*q == '+' || *q == '-')) ++q;
            while (q < end_ && *q >= '0' && *q <= '9') ++q;
        }
        // At most 15 digits fit a long long and stay below 2^53, so the double is exact. A longer
        // number, or one with a point or exponent, goes to strtod.
        if (w && q - digits <= 15) {
            // A whole number as the program writes it: no conversion by the C library.
            long long n = 0;
            for (const char* d = digits; d < q; ++d) n = n * 10 + (*d - '0');
            *v = static_cast<double>(*p_ == '-' ? -n : n);
        } else {
            // The text view need not end in a null byte, which strtod relies on, so the number is
            // copied out first.
            const std::string text(p_, q);
            *v = std::strtod(text.c_str(), nullptr);
        }
        if (whole) *whole = w;
        // p_ moves only once the number is complete; until then *p_ is still its first character,
        // which the sign test above uses.
        p_ = q;
        return true;
    }

    // Any value, passed over (nesting is bounded: a deep one is refused).
    bool skip(int depth = 0) {
        // Each nested value recurses one level, so the limit bounds the stack a hostile or damaged
        // text could use: depth 64 is still read, 65 is refused.
        if (depth > 64) return false;
        const char c = peek();
        if (c == '"') {
            std::string s;
            return str(&s);
        }
        if (c == '{' || c == '[') {
            // peek has already passed the blanks and seen the bracket, so one step is enough.
            ++p_;
            const char close = c == '{' ? '}' : ']';
            if (lit(close)) return true;
            do {
                if (c == '{') {
                    std::string k;
                    if (!str(&k) || !lit(':')) return false;
                }
                if (!skip(depth + 1)) return false;
            } while (lit(','));
            return lit(close);
        }
        // What follows the word is not checked here: after "truex" the 'x' remains, and the
        // caller's search for ',' or a closing bracket fails on it.
        for (const char* word : {"true", "false", "null"}) {
            const std::string_view w(word);
            if (static_cast<size_t>(end_ - p_) >= w.size() && std::string_view(p_, w.size()) == w) {
                p_ += w.size();
                return true;
            }
        }
        double v;
        return number(&v);
    }

    // Each member of an object: member(key) reads its value (or passes it over).
    template <class F>
    bool object(F member) {
        if (!lit('{')) return false;
        if (lit('}')) return true;
        std::string key;
        do {
            if (!str(&key) || !lit(':') || !member(key)) return false;
        } while (lit(','));
        return lit('}');
    }

private:
    const char* p_;
    const char* end_;
};

}  // namespace

// Writes the members read_store_detail looks for. The number stands under its own name, so
// number_name "mode" with number 3 becomes a member "mode" of 3; the reader takes back only "mode"
// and "color". "values" is written even when empty, the other members only when set.
Detail StoreDetail::detail() const {
    std::vector<Detail> items;
    items.reserve(values.size());
    for (const StoredValue& v : values) items.push_back(Detail().add("item", v.item).add("value", v.value).add("max", v.max));
    Detail d;
    if (!number_name.empty()) d.add(number_name, number);
    d.add("values", items);
    if (!model_file.empty()) d.add("model_file", model_file);
    return d;
}

// For example "mode 3", or empty when no number was stored.
std::string StoreDetail::mode_text() const {
    return number_name.empty() ? std::string() : number_name + " " + std::to_string(number);
}

// Picks out the known members in one pass and skips the rest, so added members do no harm. A known
// member of an unexpected type is skipped too; only malformed text gives false. In that case out
// may hold what was read before the error, so it must not be used.
bool read_store_detail(std::string_view text, StoreDetail* out) {
    out->number_name.clear();
    out->number = 0;
    out->values.clear();
    out->model_file.clear();
    Reader r(text);
    const bool ok = r.object([&](const std::string& key) {
        if (key == "mode" || key == "color") {
            double v;
            bool whole;
            if (r.peek() != '-' && (r.peek() < '0' || r.peek() > '9')) return r.skip();
            if (!r.number(&v, &whole)) return false;
            // A fraction or exponent leaves the number unset, as 2.5 would; the limit keeps the
            // cast to long long in range.
            if (whole && std::fabs(v) < 1e15) {
                out->number_name = key;
                out->number = static_cast<long long>(v);
            }
            return true;
        }
        if (key == "model_file" && r.peek() == '"') return r.str(&out->model_file);
        if (key != "values" || r.peek() != '[') return r.skip();
        r.lit('[');
        if (r.lit(']')) return true;
        do {
            if (r.peek() != '{') {
                if (!r.skip()) return false;
                // continue goes to the loop's condition, which still consumes the ',' before the
                // next element.
                continue;
            }
            StoredValue v;
            bool has_item = false, has_value = false;
            const bool item_ok = r.object([&](const std::string& k) {
                // The flag is set before the string is read, which is harmless: if the read fails,
                // the whole detail fails.
                if (k == "item" && r.peek() == '"') return has_item = true, r.str(&v.item);
                const char c = r.peek();
                const bool numeric = c == '-' || (c >= '0' && c <= '9');
                if (k == "value" && numeric) return has_value = true, r.number(&v.value);
                if (k == "max" && numeric) {
                    double m;
                    bool whole;
                    if (!r.number(&m, &whole)) return false;
                    // A negative, fractional or too large max is read past and v.max keeps its
                    // initial value.
                    if (whole && m >= 0 && m < 1e15) v.max = static_cast<long long>(m);
                    return true;
                }
                return r.skip();
            });
            if (!item_ok) return false;
            // An entry lacking its item or a numeric value is dropped without failing the others.
            if (has_item && has_value) out->values.push_back(std::move(v));
        } while (r.lit(','));
        return r.lit(']');
    });
    // Anything but blanks after the closing brace makes the text invalid.
    return ok && r.at_end();
}

Detail AbandonedDetail::detail() const { return Detail().add("attempt", attempt); }

// Works as read_store_detail does: an absent or non-string attempt still succeeds and leaves the
// default, so true means well-formed text, not that an attempt was found.
bool read_abandoned_detail(std::string_view text, AbandonedDetail* out) {
    *out = {};
    Reader r(text);
    const bool ok = r.object([&](const std::string& key) {
        if (key == "attempt" && r.peek() == '"') return r.str(&out->attempt);
        return r.skip();
    });
    return ok && r.at_end();
}

}  // namespace journal
