// The terminal front end's pure parts: reading standard input and the video mode
// decision.
// Painting and key reading on a real terminal are covered by the end-to-end tests in
// tmux.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <string>

#include "terminal/terminal.h"

using namespace platform;

// Standard input that ends, in whatever way, is told from one that has nothing yet.
TEST(ReadAvailable, TellsInputThatHasEndedFromInputThatWaits) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string got;
    EXPECT_TRUE(read_available(p[0], &got));  // open, nothing written yet
    EXPECT_EQ(got, "");
    ASSERT_EQ(write(p[1], "ab", 2), 2);
    EXPECT_TRUE(read_available(p[0], &got));
    EXPECT_EQ(got, "ab");
    ASSERT_EQ(write(p[1], "c", 1), 1);
    close(p[1]);  // closed: what was written still comes, then the end
    EXPECT_FALSE(read_available(p[0], &got));
    EXPECT_EQ(got, "abc");
    EXPECT_FALSE(read_available(p[0], &got));
    close(p[0]);

    const int null = open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    EXPECT_FALSE(read_available(null, &got));
    close(null);
    EXPECT_FALSE(read_available(null, &got));  // not open at all

    // A terminal that hangs up: its other side closed.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    EXPECT_TRUE(read_available(slave, &got));
    close(master);
    EXPECT_FALSE(read_available(slave, &got));
    close(slave);
}

TEST(VideoMode, DecidedFromTheTerminal) {
    const struct {
        TerminalFacts f;
        int mode;
        const char* says;  // part of the reason, for mode 1
    } cases[] = {
        {{false, true, "xterm", 25, 80, 256}, 1, "not a terminal"},
        {{true, true, "xterm", 24, 80, 256}, 1, "24 rows and the program needs 25"},
        {{true, true, "xterm", 25, 79, 256}, 1, "79 columns and the program needs 80"},
        {{true, true, "xterm", 20, 60, 256}, 1, "60 x 20"},
        {{true, false, "nosuchterm", 25, 80, 0}, 1, "nosuchterm"},
        {{true, false, "", 25, 80, 0}, 1, "TERM is not set"},
        {{true, true, "dumb", 25, 80, -1, false}, 1, "cannot place the cursor"},
        {{true, true, "xterm-256color", 25, 80, 256}, 3, ""},
        {{true, true, "xterm", 40, 120, 8}, 3, ""},
        {{true, true, "vt100", 25, 80, -1}, 7, ""},
        {{true, true, "xterm-mono", 30, 100, 2}, 7, ""},
        {{true, true, "xterm", 25, 80, 256, true, false}, 1, "standard input is not a terminal"},
    };
    for (const auto& c : cases) {
        std::string why = "stale";
        EXPECT_EQ(video_mode_for(c.f, &why), c.mode) << c.f.term << " " << c.f.cols << "x" << c.f.rows;
        if (c.mode == 1) {
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
            EXPECT_EQ(why.find('\n'), std::string::npos);
        } else {
            EXPECT_EQ(why, "");
        }
    }
}
