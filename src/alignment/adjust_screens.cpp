// The six adjustment screens: geometry per mode, geometric balance, MCU PWM, drive,
// bias and luminance. Each runs the shared cycle and adds its prompt and store sequence.
#include "alignment/adjust_screens.h"

#include <string>
#include <vector>

#include "alignment/adjust.h"
#include "journal/details.h"
#include "journal/journal.h"
#include "link/monitor.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "console/keys.h"
#include "process/reset.h"
#include "screen/key_reader.h"
#include "screen/screen.h"
#include "screen/widgets.h"

int mode_no = 1;

using platform::kCharEnter;

namespace {

platform::StartValues adjust_screens_start_values(mode_no);


// Monitor save commands.
constexpr unsigned char kSaveGeometry = 0xEA;
constexpr unsigned char kSaveColour = 0xEB;
constexpr unsigned char kSave = 0xEC;

constexpr AdjScreen kFosScreen{0, 0, 6, 11, 77, 21, "<< FOS  ADJUSTMENT >>", 44, false};
constexpr AdjScreen kBalanceScreen{1, 6, 6, 3, 78, 21, "<< GEOMETRIC BALANCE ADJUSTMENT >>", 36, false};
constexpr AdjScreen kPwmScreen{2, 24, 3, 3, 78, 15, "<< CONTROL MCU PWM >>", 42, false};
constexpr AdjScreen kDriveScreen{3, 15, 4, 3, 78, 17, "<< DRIVE ADJUSTMENT >>", 44, true};
constexpr AdjScreen kBiasScreen{4, 19, 5, 3, 78, 19, "<< BIAS ADJUSTMENT >>", 44, true};
constexpr AdjScreen kLuminanceScreen{5, 12, 3, 3, 78, 15, "<< LUMINANCE ADJUSTMENT >>", 44, true};

// Every adjustment screen leaves by clearing the work area it may have drawn on.
void leave() { clear_area(32, 6, 78, 21); }

// The working values of a screen's items become its stored values.
void store_values(const AdjScreen& s) {
    for (int i = s.first_item; i < s.first_item + s.items; ++i)
        FDATA.SaveADJData[i] = static_cast<uint8_t>(adjdat[i]);
}

// A store frame the monitor did not take is said at once; the values still go to
// the model file, and the journal says both.
bool store_frame(unsigned char code, unsigned char value) {
    const bool taken = set_vcp(code, value) == 1;
    if (!taken) transmission_error();
    return taken;
}

// The journal's record of a store: the screen, its mode or colour number where it
// has one, and every value as stored with its maximum; whether the monitor took the
// store and whether the model file was written.
void record_store(const AdjScreen& s, const char* number_name, int number, bool taken, bool saved) {
    journal::StoreDetail d;
    if (number_name) {
        d.number_name = number_name;
        d.number = number;
    }
    for (int i = s.first_item; i < s.first_item + s.items; ++i)
        d.values.push_back({journal::label(adjtitle[i]), static_cast<double>(static_cast<uint8_t>(adjdat[i])),
                            static_cast<long long>(FDATA.ADJ_Data[2][i])});
    d.model_file = saved ? "saved" : "Can't Save File";
    const std::string outcome = taken ? "stored" : journal::ack_outcome(false);
    journal::record("store", journal::label(s.title), saved ? outcome : outcome + "; Can't Save File", d.detail());
}

}  // namespace

void fos_adj() {
    adjno = 0;
    const int entered = user_input(30, 18, mode_no, "Input Mode NO. for Adjust :");
    if (entered == 0) {
        leave();
        return;
    }
    mode_no = entered;
    // The mode table has 30 entries; a number outside it is refused like a mode that
    // is marked as not working.
    if (mode_no < 1 || mode_no > kModeCount || FDATA.MData[mode_no - 1].Work == 0) {
        message(10, 15, " This mode is not working. Please check Mode Info. ");
        delay(1000);
        leave();
        return;
    }
    if (adjust_cycle(kFosScreen) == kCharEnter) {
        if (mode_no == 1) {
            for (int i = 0; i < 6; ++i) {
                FDATA.Cal_Mnt[0][i] = static_cast<int16_t>(adjdat[i]);
                FDATA.SaveADJData[i] = static_cast<uint8_t>(adjdat[i]);
            }
        }
        const bool taken = store_frame(kSaveGeometry, 0);
        delay(150);
        record_store(kFosScreen, "mode", mode_no, taken, data_save_auto());
    }
    leave();
}

namespace {

// Geometric balance and MCU PWM share their store sequence.
void balance_screen(const AdjScreen& s) {
    if (adjust_cycle(s) == kCharEnter) {
        const bool taken = store_frame(kSave, 0);
        delay(150);
        store_values(s);
        record_store(s, nullptr, 0, taken, data_save_auto());
    }
    leave();
}

}  // namespace

void balance1_adj() { balance_screen(kBalanceScreen); }
void balance2_adj() { balance_screen(kPwmScreen); }

void drive_adj() {
    const int color_no = user_input(30, 18, 1, "Color NO. for Adjust (1 or 2..) :");
    if (adjust_cycle(kDriveScreen) == kCharEnter) {
        const bool taken = store_frame(kSaveColour, static_cast<unsigned char>(color_no));
        store_values(kDriveScreen);
        record_store(kDriveScreen, "color", color_no, taken, data_save_auto());
        delay(200);
    }
    leave();
}

void bias_adj() {
    const int color_no = user_input(30, 18, 1, "Color NO. for Adjust (1 or 2) :");
    if (adjust_cycle(kBiasScreen) == kCharEnter) {
        bool taken = store_frame(kSaveColour, static_cast<unsigned char>(color_no));
        delay(250);
        taken = store_frame(kSave, 0) && taken;
        delay(150);
        store_values(kBiasScreen);
        record_store(kBiasScreen, "color", color_no, taken, data_save_auto());
    }
    leave();
}

void luminance_adj() {
    if (adjust_cycle(kLuminanceScreen) == kCharEnter) {
        const bool taken = store_frame(kSave, 0);
        delay(250);
        store_values(kLuminanceScreen);
        record_store(kLuminanceScreen, nullptr, 0, taken, data_save_auto());
    }
    leave();
}
