// The commands on model files: show, export and import of the whole record, and
// export and import of its 128-byte EDID block (also the 24C21's image).
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "alignment/adjust.h"
#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/files.h"
#include "model/model_json.h"
#include "cli/options.h"
#include "editors/editors.h"
#include "eeprom/memory_tools.h"
#include "model/sfd.h"

namespace cli {

namespace {

constexpr size_t kJsonMax = 1 << 20;  // a model's JSON is about 10 kB


// printf into a std::string.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

std::string trimmed(const char* s) {
    std::string t = s;
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// The shortest text that reads back as this float ("31.47"; "nan", "inf").
std::string float_text(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    char t[32];
    const auto r = std::to_chars(t, t + sizeof t, f);
    return std::string(t, r.ptr);
}

// ---- the EDID block

constexpr uint8_t kEdidHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// The check byte that makes the 128 bytes add up to a multiple of 256.
uint8_t check_byte(const uint8_t* block) {
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += block[i];
    return static_cast<uint8_t>((256 - sum % 256) % 256);
}

bool header_ok(const uint8_t* block) { return std::memcmp(block, kEdidHeader, 8) == 0; }

// ---- model show

class Out {
public:
    void line(std::string s = {}) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        text_ += s + "\n";
    }
    void title(const std::string& s) {
        if (!text_.empty()) line();
        line(s);
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

void show_items(Out& o, const SFD& r) {
    o.title("Adjustment items: ADJ_Data (command code, maximum) and SaveADJData (stored)");
    o.line("ITEM  NAME             CODE  MAXMSB  MAXLSB  STORED");
    for (int n = 0; n < 40; ++n) {
        const std::string name = n < 28 ? trimmed(adjtitle[n]) : "";
        std::string l = fmt("%4d  %-15s  0x%02X  %6d  %6d", n, name.c_str(), r.ADJ_Data[0][n], r.ADJ_Data[1][n],
                            r.ADJ_Data[2][n]);
        if (n < 30) l += fmt("  %6d", r.SaveADJData[n]);
        o.line(l);
    }
}

// A flag byte: its meaning, with the byte itself where it is not the usual 0 or 1.
std::string flag_text(int8_t v, const char* yes, const char* no) {
    std::string t = v ? yes : no;
    if (v != 0 && v != 1) t += fmt(" (%d)", v);
    return t;
}

void show_modes(Out& o, const SFD& r) {
    o.title("Timing modes: MData");
    o.line("MODE  ADDR_H  ADDR_L    H FREQ kHz     V FREQ Hz  POLARITY  FAC_USR   WORK");
    for (int m = 0; m < 30; ++m) {
        const Mode_Save& md = r.MData[m];
        float h = 0, v = 0;
        std::memcpy(&h, &md.Frequency[0], sizeof h);
        std::memcpy(&v, &md.Frequency[1], sizeof v);
        std::string pol = polarity_text(md.Polarity);
        if (md.Polarity < 0 || md.Polarity > 3) pol += fmt(" (%d)", md.Polarity);
        o.line(fmt("%4d    0x%02X    0x%02X  %12s  %12s  %-8s  %-8s  %s", m + 1, md.Address[0], md.Address[1],
                   float_text(h).c_str(), float_text(v).c_str(), pol.c_str(),
                   flag_text(md.Fac_Usr, "FAC", "USR").c_str(), flag_text(md.Work, "YES", "NO").c_str()));
    }
}

void show_geometry(Out& o, const SFD& r) {
    o.title("Default geometry per mode: Cal_Mnt");
    o.line("MODE  H_POSI  H_SIZE  V_POSI  V_SIZE     PCC     T/Z");
    for (int m = 0; m < 30; ++m) {
        std::string l = fmt("%4d", m + 1);
        for (int c = 0; c < 6; ++c) l += fmt("  %6d", r.Cal_Mnt[m][c]);
        o.line(l);
    }
}

void show_hex_block(Out& o, const uint8_t* b, int n) {
    for (int row = 0; row < n; row += 16) {
        std::string l = fmt("%03X:", row);
        for (int i = row; i < row + 16 && i < n; ++i) l += fmt(" %02X", b[i]);
        o.line(l);
    }
}

void show_edid(Out& o, const SFD& r) {
    uint8_t b[128];
    edid_block_of(r, b);
    o.title("EDID block: DDC_Data (WRITE EDID and WRITE 2421 write these 128 bytes)");
    show_hex_block(o, b, 128);
    o.line(std::string("Header 00 FF FF FF FF FF FF 00: ") + (header_ok(b) ? "right" : "wrong"));
    const uint8_t want = check_byte(b);
    o.line(b[127] == want ? fmt("Check byte 0x%02X: right", b[127])
                          : fmt("Check byte 0x%02X: wrong, 0x%02X makes the sum 0", b[127], want));
}

void show_colours(Out& o, const SFD& r) {
    o.title("Colour table: Color_Data");
    o.line("ROW  ITEM       DRIVE  BIAS");
    for (int row = 0; row < 15; ++row)
        o.line(fmt("%3d  %-9s   0x%02X  0x%02X", row, row < 14 ? trimmed(color_label(row)).c_str() : "(carried)",
                   r.Color_Data[row][0], r.Color_Data[row][1]));
}

std::string id_text(const SFD& r, int col) {
    std::string t;
    for (int row = 0; row < 8; ++row) {
        const uint8_t c = r.MANUFAC_Data[row][col];
        t += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    }
    return t;
}

void show_manufacture(Out& o, const SFD& r) {
    o.title("Manufacture ID: MANUFAC_Data (vendor part, model part; . not printable)");
    for (int col = 0; col < 2; ++col) {
        std::string l = fmt("%-7s \"%s\" ", col == 0 ? "vendor" : "model", id_text(r, col).c_str());
        for (int row = 0; row < 8; ++row) l += fmt(" %02X", r.MANUFAC_Data[row][col]);
        o.line(l);
    }
}

void show_registers(Out& o, const char* title, const uint8_t (&t)[3][22], bool video) {
    o.title(title);
    const char* rows[3] = {"ADDR", "MAX", "DEFAULT"};
    for (int band = 0; band < 2; ++band) {
        std::string head = "REG    ";
        for (int k = 11 * band; k < 11 * band + 11; ++k) head += fmt(" %5s", trimmed(register_label(video, k)).c_str());
        o.line(head);
        for (int row = 0; row < 3; ++row) {
            std::string l = fmt("%-7s", rows[row]);
            for (int k = 11 * band; k < 11 * band + 11; ++k) l += fmt("  0x%02X", t[row][k]);
            o.line(l);
        }
    }
}

void show_system(Out& o, const SFD& r) {
    o.title("System data: Sys_Data (address high, address low, data)");
    for (int row = 0; row < 15; row += 5) {
        std::string l;
        for (int i = row; i < row + 5; ++i)
            l += fmt("%s%2d: %02X %02X %02X", i == row ? "" : "   ", i, r.Sys_Data[i][0], r.Sys_Data[i][1], r.Sys_Data[i][2]);
        o.line(l);
    }
}

int model_show(const Settings& s) {
    SFD r{};
    std::string err;
    if (!read_model(s.args[0], &r, &err)) return fail(err);
    Out o;
    o.line("Model file " + s.args[0] + " (1253 bytes)");
    show_items(o, r);
    show_modes(o, r);
    show_geometry(o, r);
    show_edid(o, r);
    show_colours(o, r);
    show_manufacture(o, r);
    show_registers(o, "Deflection controller registers: QXSYNC_Data", r.QXSYNC_Data, false);
    o.title(fmt("Direct chip control: QX_Data sub-address 0x%02X, data 0x%02X", r.QX_Data[0], r.QX_Data[1]));
    show_registers(o, "Video pre-amplifier registers: Video_Data", r.Video_Data, true);
    show_system(o, r);
    if (!write_stdout(o.text().data(), o.text().size(), &err)) return fail(err);
    return kDone;
}

// ---- model export and import

// Where an export goes: the file given after the model file, or standard output.
std::string output_of(const Settings& s) { return s.args.size() > 1 ? s.args[1] : std::string(); }

// A command that reads one file and writes another refuses to write over the file it
// reads (the file would be lost), as cp refuses to copy a file onto itself.
std::string same_file_of(const Settings& s, const std::string& output) { return same_file_conflict(s.args[0], output); }

int model_export(const Settings& s) {
    SFD r{};
    std::string err = same_file_of(s, output_of(s));
    if (!err.empty()) return fail(err);
    if (!read_model(s.args[0], &r, &err)) return fail(err);
    const std::string text = model_to_json(r);
    if (!write_output(output_of(s), text.data(), text.size(), &err)) return fail(err);
    return kDone;
}

int model_import(const Settings& s) {
    std::string text, err = same_file_of(s, s.args[1]);
    if (!err.empty()) return fail(err);
    if (!read_file(s.args[0], kJsonMax, &text, &err)) return fail(err);
    const platform::Outcome<SFD> r = model_from_json(text);
    if (!platform::said(r, &err)) return fail(input_name(s.args[0]) + ": " + err);
    if (!write_model(s.args[1], *r, &err)) return fail(err);
    return kDone;
}

// ---- the EDID block (edid) and the 24C21 image (ddc): the same 128 bytes

int block_export(const Settings& s) {
    SFD r{};
    const std::string out = output_of(s);
    std::string err = same_file_of(s, out);
    if (!err.empty()) return fail(err);
    if (!read_model(s.args[0], &r, &err)) return fail(err);
    if ((out.empty() || names_stdout(out)) && ::isatty(STDOUT_FILENO))
        return fail("standard output is a terminal; send the 128 bytes to a file");
    uint8_t b[128];
    edid_block_of(r, b);
    if (!write_output(out, b, sizeof b, &err)) return fail(err);
    return kDone;
}

int block_import(const Settings& s) {
    const std::string bin = input_name(s.args[0]);
    const std::string& sfd = s.args[1];
    std::string data, err = same_file_of(s, sfd);
    if (!err.empty()) return fail(err);
    if (!read_file(s.args[0], 128, &data, &err) || data.size() != 128) {
        if (err.empty() || err.find("too large") != std::string::npos)
            err = bin + ": not a 128-byte block (" + (err.empty() ? std::to_string(data.size()) + " bytes" : "longer") + ")";
        return fail(err);
    }
    uint8_t b[128];
    std::memcpy(b, data.data(), 128);
    if (!header_ok(b)) return fail(bin + ": no EDID header (00 FF FF FF FF FF FF 00) at its start");
    const uint8_t want = check_byte(b);
    if (b[127] != want) {
        if (!s.fix_checksum)
            return fail(bin + fmt(": check byte 0x%02X is wrong (0x%02X makes the sum 0); --fix-checksum puts it right",
                                  b[127], want));
        std::printf("%s: check byte 0x%02X replaced by 0x%02X\n", bin.c_str(), b[127], want);
        b[127] = want;
    }
    SFD r{};
    if (!read_model(sfd, &r, &err)) return fail(err);
    for (int i = 0; i < 128; ++i) r.DDC_Data.DATA[i] = static_cast<int8_t>(b[i]);
    if (!write_model(sfd, r, &err)) return fail(err);
    return kDone;
}

}  // namespace

void add_model_commands(std::vector<Command>& t) {
    t.push_back({"model", "show", "FILE.SFD", 1, 0, "every field of a model file", model_show});
    t.push_back({"model", "export", "FILE.SFD [FILE.json]", 1, 0, "the model file as JSON", model_export, 1});
    t.push_back({"model", "import", "FILE.json FILE.SFD", 2, 0, "a model file from its JSON", model_import});
    t.push_back({"edid", "export", "FILE.SFD [EDID.bin]", 1, 0, "its 128-byte EDID block", block_export, 1});
    t.push_back({"edid", "import", "EDID.bin FILE.SFD", 2, kFixOpts, "an EDID block into a model file",
                 block_import});
    t.push_back({"ddc", "export", "FILE.SFD [IMAGE.bin]", 1, 0, "its 24C21 image (the EDID block)",
                 block_export, 1});
    t.push_back({"ddc", "import", "IMAGE.bin FILE.SFD", 2, kFixOpts, "a 24C21 image into a model file",
                 block_import});
}

}  // namespace cli
