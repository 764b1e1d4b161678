#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bus/port.h"
#include "bus/ppdev_port.h"
#include "link/transport.h"
#include "link/kernel_transport.h"
#include "model/model_files.h"
#include "process/exit.h"
#include "console/keys.h"
#include "console/textmem.h"
#include "shell/dispatch.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "support/harness.h"

using namespace testing_support;

namespace {

class MainScreenTest : public AppTest {};

// Line-drawing and shade characters written as one ASCII stand-in each.
char stand_in(uint8_t ch) {
    static const std::map<uint8_t, char> m = {
        {0xB2, '@'}, {0xB1, '%'}, {0xB0, '~'}, {0xCD, '='}, {0xBA, '|'},
        {0xC9, '/'}, {0xBB, '\\'}, {0xC8, '`'}, {0xBC, '\''},
    };
    const auto it = m.find(ch);
    if (it != m.end()) return it->second;
    return ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?';
}

char attr_letter(uint8_t a) {
    static const std::map<uint8_t, char> m = {
        {0x07, '.'}, {0x71, 's'}, {0x75, 'm'}, {0x1F, 'w'}, {0xAF, 'G'},
        {0x1B, 'c'}, {0x3B, 'C'}, {0x3E, 'y'}, {0x3A, 'g'},
    };
    const auto it = m.find(a);
    return it != m.end() ? it->second : '?';
}

std::string row_chars(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += stand_in(platform::cell_char(c, row));
    return s;
}

std::string row_attrs(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += attr_letter(platform::cell_attr(c, row));
    return s;
}

std::string rep(char ch, int n) { return std::string(n, ch); }

TEST_F(MainScreenTest, TheMainScreenAsTheOperatorFirstSeesIt) {
    std::strcpy(workname, "NONAME.SFD");
    make_menus();
    EXPECT_THROW(Demo(), platform::ScriptExhausted);

    struct Row {
        int row;  // 0-based
        std::string chars, attrs;
    };
    const Row rows[] = {
        {0,
         "@@@@@@%%%%%%~~~~~<< IIC ADJUSTMENT  PROGRAM :  NONAME.SFD  >>~~~~~%%%%%%@@@@@@@ ",
         rep('s', 17) + rep('m', 44) + rep('s', 18) + "."},
        {1, "/" + rep('=', 77) + "\\ ", rep('w', 79) + "."},
        {2,
         "| " " DIST. ADJ " "  " " COLOR ADJ " "  " "  COMMAND  " "  " "   EDIT    " "  "
         "  EEPROM   " "  " "   QUIT    " "| ",
         "ww" + rep('G', 11) + rep('w', 66) + "."},
        {3, "`" + rep('=', 77) + "' ", rep('w', 79) + "."},
        {22, "/" + rep('=', 77) + "\\ ", rep('c', 79) + "."},
        {23,
         "|   MENU Move :  Arrow or Space                         MENU Select : Enter   | ",
         "ccCC" + rep('y', 11) + "CC" + rep('g', 14) + rep('C', 25) + rep('y', 13) + "C" +
             rep('g', 5) + "CCCc."},
        {24, "`" + rep('=', 77) + "' ", rep('c', 79) + "."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        ASSERT_EQ(r.chars.size(), 80u);
        ASSERT_EQ(r.attrs.size(), 80u);
        EXPECT_EQ(row_chars(r.row), r.chars);
        EXPECT_EQ(row_attrs(r.row), r.attrs);
    }
    // The work area: blue double frame on light grey, blank inside.
    EXPECT_EQ(row_chars(4), "/" + rep('=', 77) + "\\ ");
    EXPECT_EQ(row_chars(12), "|" + rep(' ', 77) + "| ");
    EXPECT_EQ(row_attrs(12), rep('s', 79) + ".");
    EXPECT_EQ(row_chars(21), "`" + rep('=', 77) + "' ");
    EXPECT_FALSE(platform::cursor_visible());
}

TEST_F(MainScreenTest, StartUpRefusesADisplayThatIsNotAnEightyColumnTextScreen) {
    fe.mode = 1;
    const std::vector<uint8_t> before(platform::text_bytes(),
                                      platform::text_bytes() + platform::kTextBytes);
    testing::internal::CaptureStdout();
    int code = -1;
    try {
        program_main();
    } catch (const platform::ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\tVideo must be in 80 column text mode.\n");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(std::vector<uint8_t>(platform::text_bytes(), platform::text_bytes() + platform::kTextBytes),
              before);
    EXPECT_EQ(frame[0].menus, nullptr);  // no menu was built
}

TEST_F(MainScreenTest, StartUpWithoutAWorkFileComesToTheMainBarWithNoName) {
    // Any key the model loading waits for; Esc is ignored at the main bar.
    fe.keys({platform::kKeyEsc});
    std::vector<std::string> waits;  // row 11 at each key wait
    fe.on_wait = [&] { waits.push_back(row_chars(10)); };
    testing::internal::CaptureStdout();
    EXPECT_THROW(program_main(), platform::ScriptExhausted);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(waits.size(), 2u);  // the note, then the main bar
    EXPECT_EQ(waits[0].substr(20, 23), " Can't Open Model File ");
    EXPECT_EQ(waits[1].find("Can't Open"), std::string::npos);
    EXPECT_EQ(row_chars(0).substr(45, 12), "  NONAME.SFD");
    EXPECT_EQ(row_chars(2).substr(2, 11), " DIST. ADJ ");
    EXPECT_EQ(row_attrs(2).substr(2, 11), rep('G', 11));
    EXPECT_EQ(Marrow_choice, 0);
}

// A kernel I2C adapter that cannot be used is said before the main bar, with its
// remedy; there is no parallel port to check, and the program goes on without a bus.
TEST_F(MainScreenTest, StartUpSaysWhyTheKernelAdapterCannotBeUsed) {
    i2c::KernelTransport none("/dev/i2c-9", nullptr, "cannot open /dev/i2c-9: No such file or directory",
                        "cannot open /dev/i2c-9: No such file or directory\nload the i2c-dev module");
    i2c::set_transport(&none);
    fe.keys({platform::kKeyEsc, platform::kKeyEsc});
    std::vector<std::string> waits;
    fe.on_wait = [&] { waits.push_back(screen_dump()); };
    testing::internal::CaptureStdout();
    EXPECT_THROW(program_main(), platform::ScriptExhausted);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(waits.size(), 3u);  // no model file, the adapter, then the main bar
    EXPECT_NE(waits[1].find(" The I2C adapter cannot be used "), std::string::npos) << waits[1];
    EXPECT_NE(waits[1].find("cannot open /dev/i2c-9: No such file or directory"), std::string::npos);
    EXPECT_NE(waits[1].find("load the i2c-dev module"), std::string::npos);
    EXPECT_EQ(waits[2].find("i2c-dev"), std::string::npos);
    EXPECT_EQ(out.find("LPT1"), std::string::npos);
    EXPECT_EQ(waits[2].find("LPT1"), std::string::npos);
}

// The note of a port that cannot be used shows its reason and its remedy whole,
// wrapped within its box, whose bottom rows still tell the operator what follows.
TEST_F(MainScreenTest, StartUpNotesOfAPortShowTheirWholeRemedy) {
    struct Case {
        bus::PpdevStep step;
        int err;
    };
    const Case cases[] = {
        {bus::PpdevStep::Open, EACCES},
        {bus::PpdevStep::Claim, EBUSY},
        {bus::PpdevStep::Claim, ENXIO},
    };
    for (const Case& c : cases) {
        reset_program_state();
        const auto refused = bus::refused_ppdev("/dev/parport0", c.step, c.err);
        bus::set_port(refused.get());
        const std::string note = refused->open_problem();
        fe.keys({platform::kKeyEsc, platform::kKeyEsc});
        std::string shown;  // the note's rows between its title and its advice, joined
        std::string last_row;  // the row below the advice
        fe.on_wait = [&] {
            if (screen_dump().find(" The parallel port cannot be used ") == std::string::npos) return;
            for (int row = 10; row < 24; ++row) {
                std::string text = screen_text(7, row, 66);
                if (text.rfind("Nothing on the bus", 0) == 0) {
                    last_row = screen_text(7, row + 1, 66);
                    break;
                }
                text.erase(text.find_last_not_of(' ') + 1);
                if (!text.empty()) shown += (shown.empty() ? "" : " ") + text;
            }
        };
        testing::internal::CaptureStdout();
        EXPECT_THROW(program_main(), platform::ScriptExhausted);
        testing::internal::GetCapturedStdout();
        std::string want = note;
        want[want.find('\n')] = ' ';
        EXPECT_EQ(shown, want) << screen_dump();
        EXPECT_EQ(last_row.substr(0, 14), "Press any key.") << note;
        bus::set_port(nullptr);
    }
}

}  // namespace
