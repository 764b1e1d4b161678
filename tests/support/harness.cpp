#include "support/harness.h"

#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "bus/port.h"
#include "cli/cli.h"
#include "link/transport.h"
#include "console/conio.h"
#include "process/frontend.h"
#include "process/reset.h"
#include "console/textmem.h"
#include "screen/operator_hooks.h"

namespace testing_support {

int run_cli(std::vector<std::string> words) {
    words.insert(words.begin(), "iicadj");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return cli::run(static_cast<int>(words.size()), argv.data());
}

void reset_program_state() {
    platform::reset_all_state();
    screen::install_operator_hooks();
}

std::string screen_text(int col, int row, int len) {
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>(platform::cell_char(col + i, row));
    return s;
}

std::string screen_row(int row) { return screen_text(0, row, platform::kCols); }

std::vector<uint8_t> screen_bytes() {
    const uint8_t* b = platform::text_bytes();
    return std::vector<uint8_t>(b, b + platform::kTextBytes);
}

uint8_t screen_attr(int col, int row) { return platform::cell_attr(col, row); }

std::string screen_dump() {
    std::string s;
    for (int r = 0; r < platform::kRows; ++r) s += screen_row(r) + "\n";
    return s;
}

void expect_window(int left, int top, int right, int bottom) {
    text_info ti;
    gettextinfo(&ti);
    EXPECT_EQ(ti.winleft, left);
    EXPECT_EQ(ti.wintop, top);
    EXPECT_EQ(ti.winright, right);
    EXPECT_EQ(ti.winbottom, bottom);
}

void AppTest::SetUp() {
    old_cwd_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/iicadj-test-XXXXXX";
    const char* d = mkdtemp(tmpl);
    ASSERT_NE(d, nullptr);
    dir = d;
    std::filesystem::current_path(dir);
    platform::set_frontend(&fe);
    platform::set_clock(&clk);
    bus::set_port(nullptr);
    i2c::set_transport(nullptr);
    platform::set_bus_unit_ns(1000);
    reset_program_state();
}

void AppTest::TearDown() {
    bus::set_port(nullptr);
    i2c::set_transport(nullptr);
    platform::set_frontend(nullptr);
    platform::set_clock(nullptr);
    std::filesystem::current_path(old_cwd_);
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
}

void AppTest::write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream f(dir / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void AppTest::write_text(const std::string& name, const std::string& text) {
    std::ofstream f(dir / name, std::ios::binary);
    f << text;
}

std::vector<uint8_t> AppTest::read_file(const std::string& name) const {
    std::ifstream f(dir / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool AppTest::file_exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

std::optional<std::string> as_ordinary_user(const std::string& path, const std::function<std::string()>& fn) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return std::nullopt;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork";
        return std::nullopt;
    }
    if (pid == 0) {
        close(fds[0]);
        if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
        if (access(path.c_str(), R_OK | W_OK) == 0) _exit(4);
        const std::string out = fn();
        const ssize_t n = write(fds[1], out.data(), out.size());
        _exit(n == static_cast<ssize_t>(out.size()) ? 0 : 5);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        ADD_FAILURE() << "the child process did not end by itself";
        return std::nullopt;
    }
    if (WEXITSTATUS(status) == 4) return std::nullopt;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child process";
    return out;
}

}  // namespace testing_support
