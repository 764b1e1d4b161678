// Fixture for the journal: the program-start state in a fresh directory, a clock
// that shows the screen at every pause, and helpers to read a journal back.
#pragma once
#include <libpq-fe.h>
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
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "support/harness.h"

namespace testing_support {

class JournalTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        platform::set_clock(&watch);
        watch.on_pause = [this](int64_t ms) {
            if (ms == 1000) notes.push_back(screen_text(20, 10, 49));
        };
    }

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
        EXPECT_TRUE(db.open(path, true, &err)) << err;
        EXPECT_TRUE(db.query({}, &out, &err)) << err;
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

// The URI of the tests' PostgreSQL server, or empty (the test is then skipped).
inline std::string pg_uri() {
    const char* u = std::getenv("IICADJ_TEST_PG");
    return u ? u : "";
}

#define REQUIRE_PG()                                                                          \
    do {                                                                                      \
        if (pg_uri().empty())                                                                 \
            GTEST_SKIP() << "IICADJ_TEST_PG is not set: no PostgreSQL server for this test " \
                            "(.ci/run starts one)";                                           \
    } while (0)

// The URI with another database.
inline std::string with_database(const std::string& uri, const std::string& db) {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "dbname=" + db;
}

// A database of the test's own on the tests' server; dropped at the end.
class PgDatabase {
public:
    PgDatabase(const std::string& uri, const std::string& name) : admin_uri_(uri), name_(name) {
        run("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        run("CREATE DATABASE " + name_);
        uri_ = with_database(uri, name_);
    }
    ~PgDatabase() {
        run("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
    const std::string& uri() const { return uri_; }
    // The event ids on the server, in the order they arrived.
    std::vector<std::string> ids() const { return column("SELECT event_id FROM events ORDER BY id"); }

    std::vector<std::string> column(const std::string& sql) const {
        std::vector<std::string> out;
        PGconn* c = PQconnectdb(uri_.c_str());
        PGresult* r = PQexec(c, sql.c_str());
        for (int i = 0; i < PQntuples(r); ++i) out.push_back(PQgetvalue(r, i, 0));
        PQclear(r);
        PQfinish(c);
        return out;
    }

private:
    void run(const std::string& sql) {
        PGconn* c = PQconnectdb(admin_uri_.c_str());
        PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(c, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
    }
    std::string admin_uri_;
    std::string name_;
    std::string uri_;
};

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
