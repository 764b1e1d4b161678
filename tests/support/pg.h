// The tests' PostgreSQL server. ctest starts one for every test whose suite name
// ends in ServerTest (the fixture "pg"), or IICADJ_TEST_PG names one. A test that
// needs the server and finds none fails with the reason; it is skipped only on a
// machine without the PostgreSQL server.
#pragma once
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// The server's URI, or empty with *why saying what is missing; *skip is set when
// the machine has no PostgreSQL server at all.
inline std::string pg_uri(std::string* why = nullptr, bool* skip = nullptr) {
    if (const char* u = std::getenv("IICADJ_TEST_PG"); u && *u) return u;
    std::string line;
#ifdef IICADJ_TEST_PG_FILE
    std::ifstream in(IICADJ_TEST_PG_FILE);
    std::getline(in, line);
#endif
    if (line.rfind("postgresql:", 0) == 0) return line;
    if (skip) *skip = line.rfind("skip: ", 0) == 0;
    if (why) {
        if (line.rfind("skip: ", 0) == 0)
            *why = line.substr(6);
        else
            *why = "no PostgreSQL server for this test: run it through ctest (its fixture pg_server_setup "
                   "starts one) or name one in IICADJ_TEST_PG";
    }
    return "";
}

#define REQUIRE_PG()                                            \
    do {                                                        \
        std::string why_;                                       \
        bool skip_ = false;                                     \
        if (::testing_support::pg_uri(&why_, &skip_).empty()) { \
            if (skip_) GTEST_SKIP() << why_;                    \
            FAIL() << why_;                                     \
        }                                                       \
    } while (0)

// The URI with another database.
inline std::string with_database(const std::string& uri, const std::string& db) {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "dbname=" + db;
}

// A database of the test's own on the tests' server; dropped at the end. Tests
// that run at the same time give theirs different names.
class PgDatabase {
public:
    PgDatabase(const std::string& uri, const std::string& name) : admin_uri_(uri), name_(name) {
        run("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        run("CREATE DATABASE " + name_);
        uri_ = with_database(uri, name_);
    }
    ~PgDatabase() { run("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    const std::string& uri() const { return uri_; }
    // The event ids on the server, in the order they arrived.
    std::vector<std::string> ids() const { return column("SELECT event_id FROM events ORDER BY id"); }

    // The first column of what sql returns, as text.
    std::vector<std::string> column(const std::string& sql) const {
        std::vector<std::string> out;
        PGconn* c = PQconnectdb(uri_.c_str());
        PGresult* r = PQexec(c, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(c);
        for (int i = 0; i < PQntuples(r); ++i) out.push_back(PQgetvalue(r, i, 0));
        PQclear(r);
        PQfinish(c);
        return out;
    }

    // Runs a statement that returns no rows on the test's database.
    void exec(const std::string& sql) const { run_on(uri_, sql); }

private:
    void run(const std::string& sql) const { run_on(admin_uri_, sql); }
    static void run_on(const std::string& uri, const std::string& sql) {
        PGconn* c = PQconnectdb(uri.c_str());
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

}  // namespace testing_support
