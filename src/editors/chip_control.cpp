// Direct chip control: one register of the deflection controller (0x8C) or of the
// video pre-amplifier is set live through the monitor's microcontroller while the
// operator watches the picture. Every arrow change of the data value is written to
// the chip at once; Tab writes the pair again and keeps it in the model record.
#include <cstdint>
#include <cstdio>

#include "editors/editors.h"
#include "editors/table_editor.h"
#include "editors/table_journal.h"
#include "journal/journal.h"
#include "link/monitor.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "console/saved_area.h"
#include "console/keys.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/widgets.h"

namespace {

constexpr int kQxPositions = 20;
constexpr int kQx1Positions = 12;

const char* const QX_text[kQxPositions] = {
    "B7~B5:XRAY/HOUT/PWM, B4~B0:DUTY", "Horizontal Size                ",
    "Horizontal Position            ", "B7:VBLank Width, B6~B0:S_PinBal",
    "B7:DF OUT, B6~B0:Parallelogram ", "B7:Buffer, B6~B0:S_Pin C_B_Top ",
    "B6~B0:S_Pin Cor_Balance_Bottom ", "B7:Clamp Posi, B6~B0:Top Corner",
    "B7:VBlnk&Clmp, B6~B0:Bot Corner", "B7:VBlnk&Clmp, B6~B0:Pincushion",
    "B7:OSC MAX,  B6~B0:Trapezoid   ", "Vertical Size                  ",
    "Vertical Position              ", "B6~B0:Vertical Linearity S-Corr",
    "B6~B0:Vertical Linearity C-Corr", "B6~B0:Horizontal Moire         ",
    "B6~B0:Vertical Moire           ", "B6~B0:H Dynamic Focus Amplitude",
    "B6~B0:H Dynamic Focus Phase    ", "B6~B0:V Dynamic Focus Amplitude",
};

const char* const QX_text1[kQx1Positions] = {
    "B6(BRI)/B3~B1(FPOL/DISV/DISO)   ", "Brightness Control              ",
    "Contrast Control                ", "OSD Contrast Control(B3~B0)     ",
    "Drive 1 Control                 ", "Drive 2 Control                 ",
    "Drive 3 Control                 ", "Bias 1 Control                  ",
    "Bias 2 Control                  ", "Bias 3 Control                  ",
    "Black Level for AC coupling     ", "Depth of Pdestal Blanking(B1~B0)",
};

// The description of sub-address datay from a chip's register table: positions 0
// to count - 1 are described by texts of `width` characters; an address that is not
// among them shows the note and the default of table column `count`.
int describe(uint8_t (&table)[3][22], int count, const char* const* texts, int width, int lx, int ly,
             int datay) {
    int lk = -1;
    for (int i = 0; i < count && datay >= 0; ++i) {
        if (table[0][i] == datay) {
            lk = i;
            break;
        }
    }
    textattr(0x1F);
    int dflt;
    if (lk >= 0) {
        put_text(lx + 5, ly, texts[lk]);
        gotoxy(lx + 5, ly + 1);
        cprintf("MAX Value: %02X", table[1][lk]);
        dflt = table[2][lk];
    } else {
        // Padded to the description's width, so no end of an earlier text stays.
        gotoxy(lx + 5, ly);
        cprintf("%-*s", width, "Unsupported Function !!");
        gotoxy(lx + 5, ly + 1);
        cprintf("%29s", "");
        dflt = table[2][count];
    }
    put_hex2(lx, ly + 1, dflt);
    return dflt;
}

const int16_t kCtrlXarray[2] = {15, 5};
const int16_t kCtrlYarray[2] = {1, 2};

// The screen of one chip. `last` is the last position of its register table. The
// pre-amplifier screen asks for its chip address first and sends the pair as soon
// as a data value is typed; the deflection controller's waits for the next arrow
// change or Tab.
void chip_control(uint8_t (&table)[3][22], int last, int (*desc)(int, int, int), bool preamp) {
    const Grid g = make_grid(10, 10, 2, kCtrlXarray, 2, kCtrlYarray);
    int16_t DATA[2] = {FDATA.QX_Data[0], FDATA.QX_Data[1]};
    int k = 0;
    int CURY = 0;
    int16_t Dev_addr = preamp ? 0x88 : 0x8C;

    platform::SavedArea under(10, 10, 64, 17);
    grid_frame(g, g.sy);

    textcolor(14);
    if (!preamp) {
        put_text(11, 11, "Control Device");
        put_text(27, 11, "Value");
    } else {
        put_text(11, 11, " Device Addr ");
        change_attr(28, 11, 2, 0x40);
        textattr(0x4F);
        // Enter with nothing typed keeps the offered 88: an empty cell would otherwise
        // make 00, the general-call address of the monitor's internal bus.
        Iedit(28, 11, &Dev_addr, 2, 16, true);
        // The cell shows the address every write goes to, not what was left of the
        // digits the operator overtyped.
        put_hex2(28, 11, Dev_addr);
        change_attr(28, 11, 2, 0x10);
        textattr(0x1E);
    }
    put_text(11, 13, " Sub address ");
    put_text(11, 14, " Data ");
    textcolor(15);
    put_hex2(28, 13, DATA[0]);
    put_hex2(28, 14, DATA[1]);
    // The data cell shows the register's default; it is the working value from here.
    DATA[1] = static_cast<int16_t>(desc(28, 13, DATA[0]));

    const auto send = [&] {
        const bool ack = Ctrl_Dev(static_cast<unsigned char>(Dev_addr), static_cast<unsigned char>(DATA[0]),
                                  static_cast<unsigned char>(DATA[1])) == 1;
        journal::record("chip-write", preamp ? "CTRL PRE AMP" : "CTRL uPC1888", journal::ack_outcome(ack),
                        journal::Detail()
                            .add("chip", journal::hex_byte(static_cast<unsigned>(Dev_addr)))
                            .add("register", journal::hex_byte(static_cast<unsigned>(DATA[0])))
                            .add("value", journal::hex_byte(static_cast<unsigned>(DATA[1]))));
    };
    const auto show_data = [&] {
        textattr(0x1F);
        put_hex2(28, 14, DATA[1]);
    };

    for (;;) {
        const int y = 13 + CURY;
        change_attr(28, y, 2, 0x20);
        const int ch = bioskey(0);
        change_attr(28, y, 2, 0x10);

        switch (ch) {
            case platform::kKeyUp:
            case platform::kKeyDown:
                CURY = 1 - CURY;
                break;
            case platform::kKeyRight:
            case platform::kKeyLeft: {
                const bool right = ch == platform::kKeyRight;
                if (CURY == 0) {
                    if (right) k = k < last ? k + 1 : 0;
                    else k = k > 0 ? k - 1 : last;
                    DATA[0] = table[0][k];
                    textattr(0x1F);
                    put_hex2(28, 13, DATA[0]);
                    DATA[1] = static_cast<int16_t>(desc(28, 13, DATA[0]));
                } else {
                    const int max = table[1][k];
                    if (right) DATA[1] = static_cast<int16_t>(DATA[1] < max ? DATA[1] + 1 : 0);
                    else DATA[1] = static_cast<int16_t>(DATA[1] > 0 ? DATA[1] - 1 : max);
                    show_data();
                    send();
                }
                break;
            }
            case platform::kKeyEnter:
                hex_cell_edit(28, y, &DATA[CURY], false);
                if (CURY == 0) DATA[1] = static_cast<int16_t>(desc(28, 13, DATA[0]));
                else if (preamp) send();
                break;
            case platform::kKeyTab:
                send();
                delay(10);
                FDATA.QX_Data[0] = static_cast<uint8_t>(DATA[0]);
                FDATA.QX_Data[1] = static_cast<uint8_t>(DATA[1]);
                record_table_save({"QX_Data", FDATA.QX_Data}, data_save_auto());
                break;
            case platform::kKeyEsc:
                under.restore();
                return;
            default:
                break;
        }
    }
}

}  // namespace

int qxtext_dsp(int lx, int ly, int datay) {
    return describe(FDATA.QXSYNC_Data, kQxPositions, QX_text, 31, lx, ly, datay);
}

int qxtext_dsp1(int lx, int ly, int datay) {
    return describe(FDATA.Video_Data, kQx1Positions, QX_text1, 32, lx, ly, datay);
}

int ctrl_tda4856() {
    chip_control(FDATA.QXSYNC_Data, kQxPositions - 1, qxtext_dsp, false);
    return 1;
}

int ctrl_preAmp() {
    chip_control(FDATA.Video_Data, kQx1Positions - 1, qxtext_dsp1, true);
    return 1;
}
