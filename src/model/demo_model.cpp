// The demo model's values, and its files.
#include "model/demo_model.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/dosfile.h"

namespace {

// ---- Adjustment items: command code (VESA MCCS VCP codes where the standard has
// one, else the manufacturer range from 0xF0, clear of the service commands
// 0xE0-0xEC), maximum, stored value.
struct Item {
    uint8_t code;
    uint8_t max;
    uint8_t value;
};

constexpr Item kItems[28] = {
    {0x20, 255, 128},  //  0 H-POSI          horizontal position
    {0x22, 255, 140},  //  1 H-SIZE          horizontal size
    {0x30, 255, 126},  //  2 V-POSI          vertical position
    {0x32, 255, 150},  //  3 V-SIZE          vertical size
    {0x24, 255, 120},  //  4 S_PCC           horizontal pincushion
    {0x2A, 255, 128},  //  5 TRAPEZOID       horizontal trapezoid
    {0x26, 127, 64},   //  6 PIN BALANCE     horizontal pincushion balance
    {0x28, 127, 63},   //  7 PARALLELOGRAM   horizontal parallelogram
    {0x46, 127, 64},   //  8 TOP CORNER      top corner flare
    {0x4A, 127, 64},   //  9 BOTTOM CORNER   bottom corner flare
    {0x56, 255, 0},    // 10 H MOIRE         horizontal moire
    {0x58, 255, 0},    // 11 V MOIRE         vertical moire
    {0x12, 100, 80},   // 12 CONTRAST
    {0x10, 100, 50},   // 13 BRIGHTNESS
    {0xF0, 63, 40},    // 14 ABL             beam current limit
    {0x16, 255, 200},  // 15 R-DRIVE         video gain red
    {0x18, 255, 190},  // 16 G-DRIVE         video gain green
    {0x1A, 255, 210},  // 17 B-DRIVE         video gain blue
    {0xF1, 255, 180},  // 18 SUB CONTRAST
    {0x6C, 255, 120},  // 19 R-BIAS          black level red
    {0x6E, 255, 110},  // 20 G-BIAS          black level green
    {0x70, 255, 125},  // 21 B-BIAS          black level blue
    {0xF2, 255, 128},  // 22 SUB BRIGHT
    {0xF3, 255, 140},  // 23 G2_ADJ          screen grid voltage
    {0x44, 127, 64},   // 24 TILT            rotation
    {0xF4, 63, 32},    // 25 High Voltage
    {0xF5, 255, 128},  // 26 Hsize PWM
    {0x01, 1, 0},      // 27 DEGAUSSING
};

// ---- Timing modes (VESA and common timings), with the factory geometry of each.
struct Mode {
    float h_khz, v_hz;
    int8_t polarity;  // 0 N,N  1 P,N  2 N,P  3 P,P (horizontal, vertical)
    bool factory;
    bool working;
    int16_t geo[6];   // H_POSI H_SIZE V_POSI V_SIZE PCC T/Z
};

constexpr Mode kModes[30] = {
    // kHz     Hz   pol  fac    work      geometry
    {31.47f, 59.94f, 0, true, true, {128, 140, 126, 150, 120, 128}},    //  1  640x480@60
    {31.47f, 70.09f, 2, true, true, {130, 138, 124, 146, 118, 128}},    //  2  720x400@70
    {31.47f, 70.09f, 1, false, false, {130, 138, 122, 146, 118, 128}},  //  3  640x350@70
    {37.86f, 72.81f, 0, false, true, {126, 142, 128, 152, 121, 127}},   //  4  640x480@72
    {37.50f, 75.00f, 0, true, true, {127, 142, 127, 151, 121, 127}},    //  5  640x480@75
    {43.27f, 85.01f, 0, true, true, {125, 144, 129, 153, 122, 127}},    //  6  640x480@85
    {35.16f, 56.25f, 3, false, true, {129, 139, 125, 149, 119, 128}},   //  7  800x600@56
    {37.88f, 60.32f, 3, true, true, {128, 141, 126, 150, 120, 128}},    //  8  800x600@60
    {48.08f, 72.19f, 3, false, true, {124, 145, 130, 154, 123, 126}},   //  9  800x600@72
    {46.88f, 75.00f, 3, true, true, {125, 144, 129, 153, 122, 127}},    // 10  800x600@75
    {53.67f, 85.06f, 3, true, true, {123, 146, 131, 155, 124, 126}},    // 11  800x600@85
    {49.73f, 74.55f, 0, false, false, {124, 145, 130, 154, 123, 126}},  // 12  832x624@75
    {48.36f, 60.00f, 0, true, true, {124, 145, 129, 153, 123, 126}},    // 13  1024x768@60
    {56.48f, 70.07f, 0, false, false, {122, 147, 131, 155, 124, 126}},  // 14  1024x768@70
    {60.02f, 75.03f, 3, true, true, {121, 148, 132, 156, 125, 125}},    // 15  1024x768@75
    {68.68f, 85.00f, 3, true, true, {119, 150, 134, 158, 127, 125}},    // 16  1024x768@85
    {67.50f, 75.00f, 3, true, true, {119, 150, 133, 157, 126, 125}},    // 17  1152x864@75
    {60.00f, 60.00f, 3, false, false, {121, 148, 132, 156, 125, 125}},  // 18  1280x960@60
    {63.98f, 60.02f, 3, true, true, {120, 149, 133, 157, 126, 125}},    // 19  1280x1024@60
    {79.98f, 75.02f, 3, false, false, {117, 152, 135, 159, 128, 124}},  // 20  1280x1024@75
    {37.93f, 85.04f, 2, false, false, {126, 142, 128, 152, 121, 127}},  // 21  720x400@85
    {37.86f, 85.08f, 1, false, false, {126, 142, 128, 152, 121, 127}},  // 22  640x350@85
    {37.86f, 85.08f, 2, false, false, {126, 142, 128, 152, 121, 127}},  // 23  640x400@85
    {35.00f, 66.67f, 0, false, false, {128, 140, 126, 150, 120, 128}},  // 24  640x480@67
    {60.24f, 74.93f, 0, false, false, {121, 148, 132, 156, 125, 125}},  // 25  1024x768@75 (alternative)
    {68.68f, 75.06f, 0, false, false, {119, 150, 133, 157, 126, 125}},  // 26  1152x870@75
    {53.70f, 60.00f, 3, false, false, {123, 146, 131, 155, 124, 126}},  // 27  1152x864@60
    {35.52f, 86.96f, 3, false, false, {128, 140, 126, 150, 120, 128}},  // 28  1024x768@87 interlaced
    {44.52f, 70.00f, 3, false, false, {125, 144, 129, 153, 122, 127}},  // 29  800x600@70
    {75.00f, 75.00f, 3, false, false, {118, 151, 134, 158, 127, 124}},  // 30  1280x960@75
};

// ---- System data: (address high, address low, data) kept in the monitor's memory.
constexpr uint8_t kSysData[15][3] = {
    {0x00, 0x00, 0x5A},  // memory signature
    {0x00, 0x01, 0x13},  // firmware data version
    {0x00, 0x02, 0x00},  // OSD language
    {0x00, 0x03, 0x01},  // power saving on
    {0x00, 0x04, 0x02},  // colour temperature in use (6500 K)
    {0x00, 0x05, 0x0A},  // OSD time-out in seconds
    {0x00, 0x06, 0x32},  // OSD horizontal position
    {0x00, 0x07, 0x32},  // OSD vertical position
    {0x00, 0x08, 0x00},  // OSD lock off
    {0x00, 0x09, 0x01},  // degauss at power-on
    {0x00, 0x0A, 0x00},
    {0x00, 0x0B, 0x00},
    {0x00, 0x0C, 0x00},
    {0x00, 0x0D, 0x00},
    {0x00, 0x0E, 0x00},
};

// ---- Colour table: DRIVE, BIAS.
constexpr uint8_t kColor[15][2] = {
    {0xC0, 0x78},  // Red-1    9300 K
    {0xB8, 0x70},  // Green-1
    {0xD8, 0x7C},  // Blue-1
    {0xD0, 0x80},  // Red-2    6500 K
    {0xBC, 0x72},  // Green-2
    {0xB0, 0x6C},  // Blue-2
    {0xD8, 0x84},  // Red-3    5500 K
    {0xB4, 0x70},  // Green-3
    {0x98, 0x64},  // Blue-3
    {0xB4, 0x00},  // SUB CON
    {0x80, 0x00},  // SUB BRT
    {0xFF, 0x00},  // EXT-CONT
    {0x80, 0x00},  // EXT-BRT
    {0x28, 0x00},  // ABL
    {0x00, 0x00},
};

// ---- Manufacture ID: vendor part and model part, eight characters each.
constexpr char kVendorId[9] = "ZQX DEMO";
constexpr char kModelId[9] = "DC17-A01";

// ---- Deflection controller registers 0-19 (DUTY ... VDFA): sub-address, maximum,
// default; column 20 (SYS) gives the default shown for a sub-address not listed.
constexpr uint8_t kDeflection[21][3] = {
    {0x00, 0x3F, 0x20},  // DUTY  horizontal drive duty
    {0x01, 0xFF, 0x80},  // HS    horizontal size
    {0x02, 0xFF, 0x80},  // HP    horizontal position
    {0x03, 0x7F, 0x40},  // PBAL  pincushion balance
    {0x04, 0x7F, 0x40},  // PARA  parallelogram
    {0x05, 0x7F, 0x40},  // SPCT  side pincushion, top corner
    {0x06, 0x7F, 0x40},  // SPCB  side pincushion, bottom corner
    {0x07, 0x7F, 0x40},  // HTOP  top corner
    {0x08, 0x7F, 0x40},  // HBOT  bottom corner
    {0x09, 0xFF, 0x78},  // SPCC  side pincushion
    {0x0A, 0xFF, 0x80},  // TRAP  trapezoid
    {0x0B, 0xFF, 0x96},  // VS    vertical size
    {0x0C, 0xFF, 0x7E},  // VP    vertical position
    {0x0D, 0x3F, 0x20},  // V_LS  vertical linearity, S-correction
    {0x0E, 0x3F, 0x20},  // V_LC  vertical linearity, C-correction
    {0x0F, 0xFF, 0x00},  // H_MO  horizontal moire
    {0x10, 0xFF, 0x00},  // V_MO  vertical moire
    {0x11, 0x3F, 0x10},  // HDFA  horizontal dynamic focus amplitude
    {0x12, 0x3F, 0x20},  // HDFP  horizontal dynamic focus phase
    {0x13, 0x3F, 0x10},  // VDFA  vertical dynamic focus amplitude
    {0x14, 0xFF, 0x00},  // SYS
};

// ---- Video pre-amplifier registers 0-11 (Ft1 ... Ft12); column 12 gives the default
// shown for a sub-address not listed.
constexpr uint8_t kVideo[13][3] = {
    {0x00, 0x4E, 0x40},  // Ft1   control bits: B6 brightness, B3-B1 polarity and disables
    {0x01, 0xFF, 0x80},  // Ft2   brightness
    {0x02, 0xFF, 0xC0},  // Ft3   contrast
    {0x03, 0x0F, 0x08},  // Ft4   OSD contrast (B3-B0)
    {0x04, 0xFF, 0xC0},  // Ft5   drive 1 (red)
    {0x05, 0xFF, 0xB8},  // Ft6   drive 2 (green)
    {0x06, 0xFF, 0xD8},  // Ft7   drive 3 (blue)
    {0x07, 0xFF, 0x78},  // Ft8   bias 1 (red)
    {0x08, 0xFF, 0x70},  // Ft9   bias 2 (green)
    {0x09, 0xFF, 0x7C},  // Ft10  bias 3 (blue)
    {0x0A, 0xFF, 0x40},  // Ft11  black level for AC coupling
    {0x0B, 0x03, 0x01},  // Ft12  pedestal blanking depth (B1-B0)
    {0x0C, 0xFF, 0x00},
};

// ---- EDID 1.3 block.

// The three-letter manufacturer ID, five bits a letter, big-endian.
void put_vendor(uint8_t* e, const char id[3]) {
    const unsigned v = (unsigned(id[0] - '@') << 10) | (unsigned(id[1] - '@') << 5) | unsigned(id[2] - '@');
    e[0] = static_cast<uint8_t>(v >> 8);
    e[1] = static_cast<uint8_t>(v);
}

// Chromaticity coordinates as 10-bit binary fractions.
void put_chromaticity(uint8_t* e, const double xy[8]) {
    unsigned v[8];
    for (int i = 0; i < 8; ++i) v[i] = static_cast<unsigned>(std::lround(xy[i] * 1024));
    e[0] = static_cast<uint8_t>(((v[0] & 3) << 6) | ((v[1] & 3) << 4) | ((v[2] & 3) << 2) | (v[3] & 3));
    e[1] = static_cast<uint8_t>(((v[4] & 3) << 6) | ((v[5] & 3) << 4) | ((v[6] & 3) << 2) | (v[7] & 3));
    for (int i = 0; i < 8; ++i) e[2 + i] = static_cast<uint8_t>(v[i] >> 2);
}

// A standard timing: aspect 0 16:10, 1 4:3, 2 5:4, 3 16:9.
void put_standard(uint8_t* e, int h_active, int aspect, int refresh) {
    e[0] = static_cast<uint8_t>(h_active / 8 - 31);
    e[1] = static_cast<uint8_t>((aspect << 6) | (refresh - 60));
}

struct Detailed {
    int clock_10khz;
    int h_active, h_blank, h_front, h_sync;
    int v_active, v_blank, v_front, v_sync;
    int h_mm, v_mm;
    bool h_positive, v_positive;
};

void put_detailed(uint8_t* e, const Detailed& d) {
    e[0] = static_cast<uint8_t>(d.clock_10khz);
    e[1] = static_cast<uint8_t>(d.clock_10khz >> 8);
    e[2] = static_cast<uint8_t>(d.h_active);
    e[3] = static_cast<uint8_t>(d.h_blank);
    e[4] = static_cast<uint8_t>(((d.h_active >> 8) << 4) | (d.h_blank >> 8));
    e[5] = static_cast<uint8_t>(d.v_active);
    e[6] = static_cast<uint8_t>(d.v_blank);
    e[7] = static_cast<uint8_t>(((d.v_active >> 8) << 4) | (d.v_blank >> 8));
    e[8] = static_cast<uint8_t>(d.h_front);
    e[9] = static_cast<uint8_t>(d.h_sync);
    e[10] = static_cast<uint8_t>(((d.v_front & 15) << 4) | (d.v_sync & 15));
    e[11] = static_cast<uint8_t>(((d.h_front >> 8) << 6) | ((d.h_sync >> 8) << 4) | ((d.v_front >> 4) << 2) |
                                 (d.v_sync >> 4));
    e[12] = static_cast<uint8_t>(d.h_mm);
    e[13] = static_cast<uint8_t>(d.v_mm);
    e[14] = static_cast<uint8_t>(((d.h_mm >> 8) << 4) | (d.v_mm >> 8));
    e[15] = 0;  // no borders
    e[16] = 0;
    // Non-interlaced, separate digital sync with its two polarities.
    e[17] = static_cast<uint8_t>(0x18 | (d.v_positive ? 0x04 : 0) | (d.h_positive ? 0x02 : 0));
}

// A text descriptor (monitor name 0xFC, serial number 0xFF): up to 13 characters,
// ended with a line feed and padded with blanks.
void put_text_descriptor(uint8_t* e, uint8_t tag, const char* text) {
    std::memset(e, 0, 5);
    e[3] = tag;
    size_t n = std::strlen(text);
    if (n > 13) n = 13;
    std::memcpy(e + 5, text, n);
    for (size_t i = n; i < 13; ++i) e[5 + i] = i == n ? 0x0A : 0x20;
}

void put_range_limits(uint8_t* e, int v_min, int v_max, int h_min_khz, int h_max_khz, int clock_mhz) {
    std::memset(e, 0, 18);
    e[3] = 0xFD;
    e[5] = static_cast<uint8_t>(v_min);
    e[6] = static_cast<uint8_t>(v_max);
    e[7] = static_cast<uint8_t>(h_min_khz);
    e[8] = static_cast<uint8_t>(h_max_khz);
    e[9] = static_cast<uint8_t>(clock_mhz / 10);
    e[10] = 0x00;  // no secondary timing formula
    e[11] = 0x0A;
    for (int i = 12; i < 18; ++i) e[i] = 0x20;
}

void make_edid(uint8_t e[128]) {
    std::memset(e, 0, 128);
    static constexpr uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(e, kHeader, 8);
    put_vendor(e + 8, "ZQX");
    e[10] = 0x01;  // product code 0x1701, little-endian
    e[11] = 0x17;
    e[12] = 0x01;  // serial number 1
    e[13] = 0x00;
    e[14] = 0x00;
    e[15] = 0x00;
    e[16] = 12;           // week of manufacture
    e[17] = 2001 - 1990;  // year of manufacture
    e[18] = 1;            // EDID version 1.3
    e[19] = 3;
    e[20] = 0x0E;  // analog, 0.700/0.300 V, separate and composite sync, sync on green
    e[21] = 32;    // 32 x 24 cm: a 17-inch tube
    e[22] = 24;
    e[23] = 220 - 100;  // gamma 2.20
    e[24] = 0xEA;       // standby, suspend, active off; RGB colour; preferred timing first

    // Red, green, blue and white points (x, y).
    static constexpr double kChroma[8] = {0.625, 0.340, 0.285, 0.605, 0.150, 0.065, 0.313, 0.329};
    put_chromaticity(e + 25, kChroma);

    // Established timings: 720x400@70, 640x480@60/72/75, 800x600@56/60;
    // 800x600@72/75, 832x624@75, 1024x768@60/70/75, 1280x1024@75.
    e[35] = 0xAF;
    e[36] = 0xEF;
    e[37] = 0x00;

    put_standard(e + 38, 640, 1, 85);
    put_standard(e + 40, 800, 1, 85);
    put_standard(e + 42, 1024, 1, 85);
    put_standard(e + 44, 1152, 1, 75);
    put_standard(e + 46, 1280, 1, 60);  // 1280x960@60
    put_standard(e + 48, 1280, 2, 60);  // 1280x1024@60
    for (int i = 50; i < 54; ++i) e[i] = 0x01;  // unused

    // Preferred timing: 1024x768@85, 94.5 MHz, 68.68 kHz, both syncs positive.
    put_detailed(e + 54, {9450, 1024, 352, 48, 96, 768, 40, 1, 3, 320, 240, true, true});
    put_text_descriptor(e + 72, 0xFC, "DEMO CRT 17");
    put_range_limits(e + 90, 50, 120, 30, 86, 140);
    put_text_descriptor(e + 108, 0xFF, "DEMO000001");
    e[126] = 0;  // no extension blocks

    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += e[i];
    e[127] = static_cast<uint8_t>(-sum);
}

}  // namespace

SFD make_demo_model() {
    SFD m{};
    for (int n = 0; n < 28; ++n) {
        m.ADJ_Data[0][n] = kItems[n].code;
        m.ADJ_Data[1][n] = 0;  // every maximum fits in one byte
        m.ADJ_Data[2][n] = kItems[n].max;
        m.SaveADJData[n] = kItems[n].value;
    }
    std::memcpy(m.Sys_Data, kSysData, sizeof m.Sys_Data);
    for (int i = 0; i < 30; ++i) {
        const Mode& md = kModes[i];
        Mode_Save& ms = m.MData[i];
        const int addr = 0x0100 + 0x10 * i;  // the mode's place in the monitor's memory
        ms.Address[0] = static_cast<uint8_t>(addr >> 8);
        ms.Address[1] = static_cast<uint8_t>(addr);
        ms.Frequency[0] = md.h_khz;
        ms.Frequency[1] = md.v_hz;
        ms.Polarity = md.polarity;
        ms.Fac_Usr = md.factory ? 1 : 0;
        ms.Work = md.working ? 1 : 0;
        for (int c = 0; c < 6; ++c) m.Cal_Mnt[i][c] = md.geo[c];
    }
    make_edid(reinterpret_cast<uint8_t*>(m.DDC_Data.DATA));
    std::memcpy(m.Color_Data, kColor, sizeof m.Color_Data);
    for (int r = 0; r < 8; ++r) {
        m.MANUFAC_Data[r][0] = static_cast<uint8_t>(kVendorId[r]);
        m.MANUFAC_Data[r][1] = static_cast<uint8_t>(kModelId[r]);
    }
    for (int k = 0; k < 21; ++k)
        for (int r = 0; r < 3; ++r) m.QXSYNC_Data[r][k] = kDeflection[k][r];
    for (int k = 0; k < 13; ++k)
        for (int r = 0; r < 3; ++r) m.Video_Data[r][k] = kVideo[k][r];
    m.QX_Data[0] = 0x00;
    m.QX_Data[1] = kDeflection[0][2];
    return m;
}

namespace {

// Writes name unless a file of that name (in any case) is there already.
bool write_missing(const char* name, const void* data, size_t len) {
    if (FILE* f = platform::dos_fopen_read(name)) {
        std::fclose(f);
        return true;
    }
    return platform::dos_replace_file(name, data, len).ok();
}

}  // namespace

platform::Outcome<> write_demo_files() {
    const SFD demo = make_demo_model();
    static constexpr char kWorkName[] = "DEMO.DAT";
    if (!write_missing("DEMO.SFD", &demo, sizeof demo)) return platform::failure("cannot write DEMO.SFD");
    if (!write_missing("MNT.WRK", kWorkName, sizeof kWorkName - 1)) return platform::failure("cannot write MNT.WRK");
    return {};
}
