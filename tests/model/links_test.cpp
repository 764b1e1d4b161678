// Every file the program replaces may be a symbolic link: the file the link leads to
// gets the new bytes, in its own directory, and the link stays as it was. A link to
// nothing and a loop of links are refused and change nothing.
#include "model_fixture.h"

#include <functional>

#include "cli/files.h"
#include "model/model_files.h"
#include "sim/state_file.h"

namespace {

namespace fs = std::filesystem;
using model_test::ModelTest;

class LinksTest : public ModelTest {
protected:
    // The names of replace_file's temporaries (".NAME.XXXXXX") left in a folder.
    static std::vector<std::string> temporaries(const fs::path& folder) {
        std::vector<std::string> left;
        if (!fs::exists(folder)) return left;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string n = e.path().filename().string();
            if (n.size() > 8 && n[0] == '.' && n[n.size() - 7] == '.') left.push_back(n);
        }
        return left;
    }
    std::string bytes_at(const fs::path& p) const { return text_of(fs::relative(p, dir).string()); }
};

TEST_F(LinksTest, EveryReplacedFileFollowsItsLinkAndKeepsIt) {
    struct Writer {
        const char* what;
        std::string file;  // the name the program writes, from the model directory
        std::function<bool()> write;
        std::string bytes;  // what it writes
    };
    set_record(pattern(5));
    const std::string record(reinterpret_cast<const char*>(&FDATA), sizeof FDATA);
    sim::MonitorMemory mem;
    mem.eeprom[0][3] = 0x5A;
    std::snprintf(workname, sizeof workname, "%s", "LINKED.DAT");
    const std::vector<Writer> writers = {
        {"a screen's save", "L.SFD", [this] { return data_save("L.SFD") && !shown(" Can't Save File "); }, record},
        {"model import", "lnk/L.SFD",
         [&] {
             std::string err;
             return cli::write_model("lnk/L.SFD", FDATA, &err);
         },
         record},
        {"the work file", "MNT.WRK",
         [this] {
             model_set(1);
             return !shown(" Can't Save File ");
         },
         "LINKED.DAT"},
        {"the state file", "st/state.json",
         [&] {
             std::string err;
             return platform::said(sim::write_state_file("st/state.json", mem), &err);
         },
         sim::state_to_json(mem)},
    };
    for (const Writer& w : writers) {
        const fs::path file = dir / w.file, folder = file.parent_path();
        const fs::path elsewhere = dir / "elsewhere";
        const struct {
            const char* how;
            std::function<void()> make;  // makes the link at file (and what it needs)
            fs::path target;             // the file that must get the bytes; none: refused
        } links[] = {
            {"in its own directory", [&] { fs::create_symlink("REAL", file); }, folder / "REAL"},
            {"into another directory, relative",
             [&] { fs::create_symlink(fs::relative(elsewhere / "REAL", folder), file); }, elsewhere / "REAL"},
            {"absolute, through a second link",
             [&] {
                 fs::create_symlink(elsewhere / "hop", file);
                 fs::create_symlink("REAL", elsewhere / "hop");
             },
             elsewhere / "REAL"},
            // Refused: a link to nothing (nothing is made at its end) and a loop.
            {"dangling", [&] { fs::create_symlink(elsewhere / "NONE", file); }, {}},
            {"looping",
             [&] {
                 fs::create_symlink("LOOP", file);
                 fs::create_symlink(file.filename(), folder / "LOOP");
             },
             {}},
        };
        for (const auto& l : links) {
            SCOPED_TRACE(std::string(w.what) + ", link " + l.how);
            clear_dir();
            fs::create_directories(folder);
            fs::create_directories(elsewhere);
            l.make();
            if (!l.target.empty()) write_text(fs::relative(l.target, dir).string(), "old bytes");
            const fs::path link_text = fs::read_symlink(file);
            watch.rows.clear();
            EXPECT_EQ(w.write(), !l.target.empty());
            EXPECT_TRUE(fs::is_symlink(file));
            EXPECT_EQ(fs::read_symlink(file), link_text);
            if (!l.target.empty()) {
                EXPECT_EQ(bytes_at(l.target), w.bytes);
            }
            EXPECT_FALSE(fs::exists(elsewhere / "NONE"));
            EXPECT_TRUE(temporaries(folder).empty());
            EXPECT_TRUE(temporaries(elsewhere).empty());
        }
    }
}

// The command says why a link cannot be followed.
TEST_F(LinksTest, ARefusedLinkSaysWhy) {
    fs::create_symlink("NONE.SFD", dir / "D.SFD");
    fs::create_symlink("B.SFD", dir / "A.SFD");
    fs::create_symlink("A.SFD", dir / "B.SFD");
    std::string err;
    EXPECT_FALSE(cli::write_model("D.SFD", FDATA, &err));
    EXPECT_EQ(err, "cannot replace D.SFD: it is a symbolic link to NONE.SFD, which does not exist");
    EXPECT_FALSE(cli::write_model("A.SFD", FDATA, &err));
    EXPECT_EQ(err, "cannot replace A.SFD: its symbolic links go round in a loop");
}

}  // namespace
