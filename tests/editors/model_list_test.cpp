// MODEL SEL.: the list of model files and taking one.
#include "model/model_fixture.h"

#include "editors/model_list.h"
#include "console/keys.h"

namespace {

using model_test::ModelTest;
using platform::kKeyDown;
using platform::kKeyEnd;
using platform::kKeyEnter;
using platform::kKeyEsc;
using platform::kKeyHome;
using platform::kKeyUp;
using testing_support::screen_attr;
using testing_support::screen_text;

// The list rows of change_model's panel: names from 1-based column 29, rows 12 to 17.
constexpr int kCol0 = 28;  // 0-based
constexpr int kRow0 = 11;  // 0-based

std::vector<std::string> slice(const std::vector<std::string>& all, size_t from, size_t n) {
    std::vector<std::string> v(all.begin() + from, all.begin() + from + n);
    v.resize(6);
    return v;
}

class ModelListTest : public ModelTest {
protected:
    // The list shows directory order, which need not be the order of creation: the
    // expected order is read back from the directory.
    std::vector<std::string> make_models(int n) {
        for (int i = 1; i <= n; ++i) write_file("MODEL" + std::to_string(i) + ".SFD", pattern(static_cast<uint8_t>(i)));
        return platform_order();
    }
    std::vector<std::string> platform_order() const;

    // The six list rows as shown (names trimmed), and the row under the highlight.
    struct View {
        std::vector<std::string> names;
        int bar = -1;
    };
    // The view shows six names of all from first on, with the highlight on row bar.
    static void expect_page(const View& v, const std::vector<std::string>& all, size_t first, int bar) {
        SCOPED_TRACE("page from name " + std::to_string(first) + ", highlight on row " + std::to_string(bar));
        EXPECT_EQ(v.names, slice(all, first, 6));
        EXPECT_EQ(v.bar, bar);
    }
    static View view() {
        View v;
        for (int r = 0; r < 6; ++r) {
            std::string s = screen_text(kCol0, kRow0 + r, 12);
            s.erase(s.find_last_not_of(' ') + 1);
            v.names.push_back(s);
            if (screen_attr(kCol0, kRow0 + r) == 0x4F) {
                EXPECT_EQ(v.bar, -1) << "two bars";
                v.bar = r;
            }
            // A name row is 14 green cells; the bar covers 12 of them.
            if (!s.empty()) {
                EXPECT_EQ(screen_attr(kCol0 - 1, kRow0 + r), 0x2F) << "row " << r;
                EXPECT_EQ(screen_attr(kCol0 + 12, kRow0 + r), 0x2F) << "row " << r;
                EXPECT_EQ(screen_attr(kCol0 + 11, kRow0 + r), screen_attr(kCol0, kRow0 + r)) << "row " << r;
            }
        }
        return v;
    }

    // Runs change_model with keys; views[i] is the list before the i-th key.
    std::vector<View> run(const std::vector<uint16_t>& keys) {
        std::vector<View> views;
        fe.on_wait = [&] { views.push_back(view()); };
        for (uint16_t k : keys) fe.key(k);
        EXPECT_EQ(change_model(), 1);
        fe.on_wait = nullptr;
        return views;
    }
};

std::vector<std::string> ModelListTest::platform_order() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".SFD") == 0) names.push_back(n);
    }
    return names;
}


TEST_F(ModelListTest, PanelFrameAndRestoredScreen) {
    make_models(1);
    const std::string before = testing_support::screen_dump();
    std::vector<std::string> panel;
    int frame_attr = 0, title_attr = 0, shadow_attr = 0;
    fe.on_wait = [&] {
        for (int r = 8; r <= 18; ++r) panel.push_back(screen_text(26, r, 17));
        frame_attr = screen_attr(26, 8);
        title_attr = screen_attr(29, 9);
        shadow_attr = screen_attr(42, 18);
        fe.on_wait = nullptr;
    };
    fe.key(kKeyEsc);
    change_model();
    ASSERT_EQ(panel.size(), 11u);
    EXPECT_EQ(panel[0], "\xDA" + std::string(14, '\xC4') + "\xBF ");
    EXPECT_EQ(panel[1], "\xB3  File View   \xB3 ");
    EXPECT_EQ(panel[2], "\xC3" + std::string(14, '\xC4') + "\xB4 ");
    EXPECT_EQ(panel[3], "\xB3 MODEL1.SFD   \xB3 ");
    EXPECT_EQ(panel[9], "\xC0" + std::string(14, '\xC4') + "\xD9 ");
    EXPECT_EQ(panel[10], std::string(17, ' '));
    EXPECT_EQ(frame_attr, 0x1E);
    EXPECT_EQ(title_attr, 0x1E);
    EXPECT_EQ(shadow_attr, 0x0F);
    EXPECT_EQ(testing_support::screen_dump(), before);
}

TEST_F(ModelListTest, OneModelOnlyMovesTheBarInPlace) {
    make_models(1);
    const auto views = run({kKeyUp, kKeyDown, kKeyHome, kKeyEnd, kKeyEnter});
    ASSERT_EQ(views.size(), 5u);
    for (const View& v : views) {
        EXPECT_EQ(v.names, slice({"MODEL1.SFD"}, 0, 1));
        EXPECT_EQ(v.bar, 0);
    }
    EXPECT_STREQ(workname, "MODEL1.DAT");
}

TEST_F(ModelListTest, EightModelsPageSixAtATime) {
    const auto all = make_models(8);
    ASSERT_EQ(all.size(), 8u);
    const auto views = run({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,  // to the sixth row
                            kKeyDown,                                         // scrolls: 2..7
                            kKeyDown,                                         // the last name
                            kKeyDown,                                         // wraps to the first page
                            kKeyUp,                                           // wraps to the last page
                            kKeyHome, kKeyEnd, kKeyUp, kKeyEsc});
    ASSERT_EQ(views.size(), 13u);
    expect_page(views[0], all, 0, 0);
    expect_page(views[5], all, 0, 5);
    expect_page(views[6], all, 1, 5);
    expect_page(views[7], all, 2, 5);
    expect_page(views[8], all, 0, 0);
    expect_page(views[9], all, 2, 5);
    expect_page(views[10], all, 0, 0);  // Home
    expect_page(views[11], all, 2, 5);  // End
    expect_page(views[12], all, 2, 4);  // Up inside the page
}

TEST_F(ModelListTest, UpAtTheTopOfALaterPageScrollsBack) {
    const auto all = make_models(8);
    // End (names 3..8, on 8), Up five times to name 3 at the top, Up once more: 2..7.
    const auto views = run({kKeyEnd, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyEnter});
    ASSERT_EQ(views.size(), 8u);
    expect_page(views[6], all, 2, 0);
    expect_page(views[7], all, 1, 0);
    EXPECT_EQ(record_bytes(), read_file(all[1]));
}

TEST_F(ModelListTest, MoreThan127ModelsStillPageToTheEnd) {
    for (int i = 0; i < 130; ++i) write_file("M" + std::to_string(i) + ".SFD", {static_cast<uint8_t>(i)});
    const auto all = platform_order();
    ASSERT_EQ(all.size(), 130u);
    const auto views = run({kKeyEnd, kKeyDown, kKeyUp, kKeyEnter});
    ASSERT_EQ(views.size(), 4u);
    expect_page(views[1], all, 124, 5);
    EXPECT_EQ(views[2].names, slice(all, 0, 6));
    EXPECT_EQ(views[3].names, slice(all, 124, 6));
    EXPECT_EQ(read_file(all[129]), std::vector<uint8_t>(1, static_cast<uint8_t>(FDATA.Cal_Mnt[0][0] & 0xFF)));
    EXPECT_EQ(FDATA.Cal_Mnt[0][0] >> 8, 0) << "the rest of a short file is zero";
}

TEST_F(ModelListTest, TakingAModelLoadsItAndMakesItCurrent) {
    const auto all = make_models(2);
    const size_t at = all[0] == "MODEL1.SFD" ? 0 : 1;
    std::vector<uint16_t> keys;
    if (at == 1) keys.push_back(kKeyDown);
    keys.push_back(kKeyEnter);
    run(keys);
    EXPECT_EQ(record_bytes(), pattern(1));
    EXPECT_STREQ(workname, "MODEL1.DAT");
    EXPECT_EQ(text_of("MNT.WRK"), "MODEL1.DAT");
    EXPECT_EQ(screen_text(45, 0, 12), "  MODEL1.DAT");
}

TEST_F(ModelListTest, EscChangesNothing) {
    make_models(3);
    write_text("MNT.WRK", "OLD.DAT");
    std::snprintf(workname, sizeof workname, "%s", "OLD.DAT");
    set_record(pattern(50));
    run({kKeyDown, kKeyEsc});
    EXPECT_EQ(record_bytes(), pattern(50));
    EXPECT_STREQ(workname, "OLD.DAT");
    EXPECT_EQ(text_of("MNT.WRK"), "OLD.DAT");
}

TEST_F(ModelListTest, ListsOnlyModelFilesInUpperCase) {
    write_file("lower.sfd", pattern(7));
    write_file("NOTES.TXT", {1});
    write_file("LONGERNAME1.SFD", {1});  // not an 8.3 name
    std::filesystem::create_directory(dir / "DIR.SFD");
    const auto views = run({kKeyEnter});
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].names, slice({"LOWER.SFD"}, 0, 1));
    EXPECT_EQ(record_bytes(), pattern(7));
    EXPECT_STREQ(workname, "LOWER.DAT");
}

TEST_F(ModelListTest, NoModelFilesShowsNothingToChoose) {
    write_text("MNT.WRK", "OLD.DAT");
    EXPECT_EQ(change_model(), 1);  // no key is read
    EXPECT_EQ(text_of("MNT.WRK"), "OLD.DAT");
    EXPECT_STREQ(workname, "");
}

TEST_F(ModelListTest, SearchReportsItsOutcome) {
    char name[14] = "untouched";
    EXPECT_EQ(search(29, 12, 5, name, "*.sfd", 0x2F, 0x4F), -1);
    EXPECT_STREQ(name, "untouched");
    make_models(1);
    fe.key(kKeyEsc);
    EXPECT_EQ(search(29, 12, 5, name, "*.sfd", 0x2F, 0x4F), 27);
    EXPECT_STREQ(name, "untouched");
    fe.key(kKeyEnter);
    EXPECT_EQ(search(29, 12, 5, name, "*.sfd", 0x2F, 0x4F), 13);
    EXPECT_STREQ(name, "MODEL1.SFD");
}

}  // namespace
