// Fixture for the journal: the program-start state in a fresh directory, a clock
// that shows the screen at every pause, and helpers to read a journal back.
#pragma once
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/pg_store.h"
#include "journal/sqlite_store.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "process/operator.h"
#include "support/harness.h"
#include "support/pg.h"

namespace testing_support {

// Runs sql on the file as the sqlite3 shell would; the error, empty when it went.
inline std::string sql_on(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* msg = nullptr;
    std::string err;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) err = msg ? msg : "error";
    sqlite3_free(msg);
    sqlite3_close(db);
    return err;
}

class JournalTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        platform::set_clock(&watch);
        watch.on_pause = [this](int64_t ms) {
            if (ms == 1000) notes.push_back(screen_text(20, 10, 49));
        };
        // A note that gives way to keys may never pause: it is taken as drawn, with
        // the pauses it made before a key came.
        passing_notes = &notes;
        platform::OperatorHooks hooks = platform::operator_hooks();
        shown_by_screen = hooks.say;
        hooks.say = [](const std::string& text, const platform::OperatorHooks::Say& how) {
            if (how.gives_way && passing_notes) passing_notes->push_back(text);
            shown_by_screen(text, how);
        };
        platform::set_operator_hooks(hooks);
    }
    void TearDown() override {
        passing_notes = nullptr;
        AppTest::TearDown();
    }
    static inline std::vector<std::string>* passing_notes = nullptr;
    static inline void (*shown_by_screen)(const std::string&, const platform::OperatorHooks::Say&) = nullptr;

    static journal::Settings settings(std::string target = "") {
        journal::Settings s;
        s.target = std::move(target);
        s.station = "line1-st04";
        s.backend = "simulated";
        s.version = "iicadj 1.0.0";
        return s;
    }

    // The program waits for a key once (the key is Esc, taken at once).
    void wait_once() {
        fe.key(platform::kKeyEsc);
        platform::key_read();
    }

    static std::vector<journal::StoredEvent> read_file_journal(const std::string& path = journal::kDefaultFile) {
        journal::SqliteStore db;
        std::string err;
        std::vector<journal::StoredEvent> out;
        EXPECT_TRUE(platform::said(db.open(path, true), &err)) << err;
        EXPECT_TRUE(platform::said(db.query({}), &out, &err)) << err;
        return out;
    }

    static std::vector<std::string> kinds(const std::vector<journal::StoredEvent>& evs) {
        std::vector<std::string> out;
        for (const auto& e : evs) out.push_back(e.e.event + (e.e.subject.empty() ? "" : " " + e.e.subject));
        return out;
    }

    PauseWatchClock watch;
    std::vector<std::string> notes;  // the text at the note's place during each one-second pause
};

// The events' identities, in their order.
inline std::vector<std::string> ids_of(const std::vector<journal::StoredEvent>& evs) {
    std::vector<std::string> out;
    for (const auto& e : evs) out.push_back(e.e.event_id);
    return out;
}

// Runs body in a child process with mounts of its own (root only). Returns false
// when the child could not get them (the caller skips); the child's failures show
// on standard error and fail the test.
inline bool in_private_mounts(const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        body();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed (its output is above)";
    return true;
}

}  // namespace testing_support
