// DOS-style files: wildcard search, opening in any case, whole-file replacement.
#include "model_fixture.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/atomic_file.h"
#include "files/dosfile.h"

namespace {

using model_test::ModelTest;

TEST(DosMatch, WildcardsIgnoreCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.sfd", "ABC.SFD", true},  {"*.SFD", "abc.Sfd", true}, {"*.sfd", ".SFD", true},
        {"*.sfd", "ABC.SFD1", false}, {"*.sfd", "ABCSFD", false}, {"A?C.*", "abc.x", true},
        {"A?C.*", "AC.X", false},     {"*A*A", "BAXAYA", true},   {"*", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::dos_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(ModelTest, FindListsNormalShortFilesInUpperCase) {
    write_file("a.sfd", {1});
    write_file("B.SFD", {1});
    write_file("TWELVE12.SFD", {1});    // 12 characters: a DOS name
    write_file("THIRTEEN1.SFD", {1});   // 13: left out
    write_file("MY MON.SFD", {1});      // a blank: left out
    write_file("CR\rX.SFD", {1});       // control characters: left out (the list
    write_file("LF\nX.SFD", {1});       // would draw them through the console)
    write_file("C.TXT", {1});
    std::filesystem::create_directory(dir / "D.SFD");
    std::filesystem::create_symlink("B.SFD", dir / "E.SFD");  // a link to a file is a file
    auto found = platform::dos_find("*.SFD");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"A.SFD", "B.SFD", "E.SFD", "TWELVE12.SFD"}));

    platform::ffblk blk;
    int n = 0;
    for (int r = platform::findfirst("*.sfd", &blk); r == 0; r = platform::findnext(&blk)) ++n;
    EXPECT_EQ(n, 4);
    EXPECT_EQ(platform::findfirst("*.XYZ", &blk), -1);
}

TEST_F(ModelTest, OpenFindsAFileWhateverItsCase) {
    write_text("abc.sfd", "lower");
    FILE* f = platform::dos_fopen_read("ABC.SFD");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf - 1, f), 5u);
    std::fclose(f);
    EXPECT_STREQ(buf, "lower");

    std::filesystem::create_directory(dir / "SUB");
    write_text("SUB/X.SFD", "x");
    // A pipe nobody writes to is refused at once instead of holding the program.
    ASSERT_EQ(::mkfifo((dir / "PIPE.SFD").c_str(), 0644), 0);
    for (const char* bad : {"NONE.SFD", "SUB", "SUB/X.SFD", "..", "", "PIPE.SFD", "pipe.sfd"}) {
        FILE* g = platform::dos_fopen_read(bad);
        EXPECT_EQ(g, nullptr) << bad;
        if (g) std::fclose(g);
    }
}

TEST_F(ModelTest, ReplaceCreatesUpperCaseAndReplacesAnyCase) {
    ASSERT_TRUE(platform::dos_replace_file("new.sfd", "abc", 3));
    EXPECT_EQ(files(), (std::set<std::string>{"NEW.SFD"}));
    EXPECT_EQ(text_of("NEW.SFD"), "abc");

    write_text("old.sfd", "old");
    ::chmod((dir / "old.sfd").c_str(), 0640);
    ASSERT_TRUE(platform::dos_replace_file("OLD.SFD", "newer", 5));
    EXPECT_EQ(files(), (std::set<std::string>{"NEW.SFD", "old.sfd"}));
    EXPECT_EQ(text_of("old.sfd"), "newer");
    EXPECT_EQ(std::filesystem::status(dir / "old.sfd").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

TEST_F(ModelTest, FailedReplaceLeavesTheOldFileAndNoTemporary) {
    write_text("OLD.SFD", "old");
    platform::fail_file_writes = true;
    EXPECT_FALSE(platform::dos_replace_file("OLD.SFD", "newer", 5));
    EXPECT_FALSE(platform::dos_replace_file("FRESH.SFD", "x", 1));
    EXPECT_EQ(files(), (std::set<std::string>{"OLD.SFD"}));
    EXPECT_EQ(text_of("OLD.SFD"), "old");

    platform::fail_file_writes = false;
    std::filesystem::create_directory(dir / "DIR.SFD");  // cannot be replaced by a file
    EXPECT_FALSE(platform::dos_replace_file("DIR.SFD", "x", 1));
    ASSERT_EQ(::mkfifo((dir / "PIPE.SFD").c_str(), 0644), 0);  // nor a pipe
    EXPECT_FALSE(platform::dos_replace_file("PIPE.SFD", "x", 1));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "PIPE.SFD"));
    EXPECT_EQ(files(), (std::set<std::string>{"OLD.SFD", "DIR.SFD", "PIPE.SFD"}));
}

// The lock on the temporary file: a file system that keeps no locks (ENOLCK from an
// NFS mount without its lock service) saves without it; any other failure of the lock
// is the save's failure, with its cause. Neither leaves a temporary file.
TEST_F(ModelTest, ALockThatCannotBeTakenLeavesNoTemporary) {
    struct Case {
        int error;
        bool saved;
        const char* why;
    };
    const Case cases[] = {
        {ENOLCK, true, ""},
        {EOPNOTSUPP, true, ""},
        {EIO, false, "cannot create a temporary file next to OLD.SFD: Input/output error"},
        {EINVAL, false, "Invalid argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        write_text("OLD.SFD", "old");
        platform::fail_file_locks = c.error;
        std::string why;
        EXPECT_EQ(platform::said(platform::replace_file("OLD.SFD", "newer", 5), &why), c.saved);
        platform::fail_file_locks = 0;
        EXPECT_EQ(text_of("OLD.SFD"), c.saved ? "newer" : "old");
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(files(), (std::set<std::string>{"OLD.SFD"}));
    }
}

// What replace_file could put in place, and what a recording could be written to.
TEST_F(ModelTest, CanReplaceAndCanCreateSayWhy) {
    write_text("OLD.SFD", "old");
    std::filesystem::create_directory(dir / "SUB");
    ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0644), 0);
    std::filesystem::create_symlink("LOOP", dir / "LOOP");
    struct Case {
        std::string path;
        bool replace, create;
        const char* why;  // part of the reason when refused
    };
    const std::vector<Case> cases = {
        {"OLD.SFD", true, true, ""},
        {"NEW.SFD", true, true, ""},
        {"SUB/NEW", true, true, ""},
        {"SUB", false, false, "SUB is a directory"},
        {"PIPE", false, true, "PIPE is not a regular file"},
        {"NODIR/X", false, false, "NODIR: No such file or directory"},
        {"OLD.SFD/X", false, false, "Not a directory"},
        {"LOOP", false, false, "its symbolic links go round in a loop"},
        {std::string(300, 'x'), false, false, "File name too long"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(platform::said(platform::can_replace(c.path), &why), c.replace) << c.path;
        if (!c.replace) {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.path << ": " << why;
        }
        EXPECT_EQ(platform::said(platform::can_create(c.path), &why), c.create) << c.path;
    }
}

// A save killed part-way leaves its locked temporary file; the next start removes it
// unless a running save still holds it. Other dot-files stay.
TEST_F(ModelTest, StaleTemporariesAreRemovedAndHeldOnesKept) {
    const std::vector<std::string> stale = {".DEMO.SFD.ab12CD", ".demo.sfd.Q1w2E3", ".MNT.WRK.x9y8z7"};
    const std::vector<std::string> kept = {".DEMO.SFD.bak", ".DEMO.SFD.ab-12C", ".notes.abc123", ".bashrc",
                                           "DEMO.SFD",      ".DEMO.SFD.held01"};
    for (const auto& n : stale) write_text(n, "stale");
    for (const auto& n : kept) write_text(n, "keep");
    const int held = ::open((dir / ".DEMO.SFD.held01").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto ours = [](const std::string& name) { return is_model_data_name(name); };
    EXPECT_EQ(platform::remove_stale_temporaries(".", ours), 3);
    EXPECT_EQ(files(), std::set<std::string>(kept.begin(), kept.end()));
    ::close(held);
    EXPECT_EQ(platform::remove_stale_temporaries(".", ours), 1) << "no longer held";
}

}  // namespace
