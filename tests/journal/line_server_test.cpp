// The station and a line's server as a network has them: a host list whose first
// host never answers, the session's name on the server, and a server that lost
// what it had acknowledged (an asynchronous standby promoted) getting it again.
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "journal_fixture.h"

namespace {

using namespace testing_support;

// The test server's settings by keyword (host, port, user, dbname).
std::map<std::string, std::string> settings_of(const std::string& uri) {
    std::map<std::string, std::string> out;
    char* err = nullptr;
    PQconninfoOption* o = PQconninfoParse(uri.c_str(), &err);
    PQfreemem(err);
    for (PQconninfoOption* p = o; p && p->keyword; ++p)
        if (p->val) out[p->keyword] = p->val;
    PQconninfoFree(o);
    return out;
}

// A listener on the loopback address that never answers: the kernel makes the
// connection and the server's first word never comes. Its port.
class SilentHost {
public:
    SilentHost() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd_, 4);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~SilentHost() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

std::string one_value(journal::PgStore& store, const char* sql) {
    PGresult* r = PQexec(store.connection(), sql);
    std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : "?";
    PQclear(r);
    return v;
}

class LineServerTest : public JournalTest {};

TEST_F(LineServerTest, ASilentFirstHostCostsOnlyItsOwnBoundBeforeTheNextIsTried) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_hosts");
    auto s = settings_of(db.uri());
    SilentHost silent;
    // key=value form, the silent host first, each host with a 2 s bound.
    const std::string conninfo = "host=127.0.0.1," + s["host"] + " port=" + std::to_string(silent.port()) + "," +
                                 s["port"] + " dbname=" + s["dbname"] + " user=" + s["user"] + " connect_timeout=2";
    journal::PgStore store(conninfo);
    store.set_app_name("iicadj station line1-st04");
    std::string err;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(platform::said(store.connect(), &err)) << err;
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::milliseconds(3500));
    // The server shows whose session it is, and the station's transactions cannot
    // outlive a silent station by long.
    EXPECT_EQ(one_value(store, "SELECT current_setting('application_name')"), "iicadj station line1-st04");
    EXPECT_EQ(one_value(store, "SELECT current_setting('idle_in_transaction_session_timeout')"), "5s");

    // Both hosts silent: each reason named, in the time of both bounds.
    SilentHost other;
    journal::PgStore none("postgresql://127.0.0.1:" + std::to_string(silent.port()) + ",127.0.0.1:" +
                              std::to_string(other.port()) + "/j?connect_timeout=2&password=s3cret");
    EXPECT_FALSE(platform::said(none.connect(), &err));
    EXPECT_NE(err.find("127.0.0.1:" + std::to_string(silent.port()) + ": no answer within 2 seconds; 127.0.0.1:" +
                       std::to_string(other.port()) + ": no answer within 2 seconds"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("s3cret"), std::string::npos) << err;
}

TEST_F(LineServerTest, TheLinesOwnApplicationNameWinsOverTheStationsName) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_appname");
    auto s = settings_of(db.uri());
    const std::string file = (dir / "pg_service.conf").string();
    std::ofstream(file) << "# the line's services\n[line1]\nhost=" << s["host"] << "\nport=" << s["port"]
                        << "\ndbname=" << s["dbname"] << "\nuser=" << s["user"]
                        << "\n\n[line2]\nhost=" << s["host"] << "\nport=" << s["port"] << "\ndbname=" << s["dbname"]
                        << "\nuser=" << s["user"] << "\napplication_name=line2 QA bench\nkeepalives_idle=11\n";
    setenv("PGSERVICEFILE", file.c_str(), 1);
    const struct {
        std::string target, name, idle;
    } cases[] = {
        {"service=line1", "iicadj station line1-st04", "5"},
        {"service=line2", "line2 QA bench", "11"},
        {"service=line2 application_name=own", "own", "11"},
        {"postgresql://?service=line1&keepalives_idle=7", "iicadj station line1-st04", "7"},
    };
    for (const auto& c : cases) {
        journal::PgStore store(c.target);
        store.set_app_name("iicadj station line1-st04");
        std::string err;
        ASSERT_TRUE(platform::said(store.connect(), &err)) << c.target << ": " << err;
        EXPECT_EQ(one_value(store, "SELECT current_setting('application_name')"), c.name) << c.target;
        // The settings the connection was made with.
        PQconninfoOption* used = PQconninfo(store.connection());
        std::string idle;
        for (PQconninfoOption* p = used; p->keyword; ++p)
            if (std::string(p->keyword) == "keepalives_idle" && p->val) idle = p->val;
        PQconninfoFree(used);
        EXPECT_EQ(idle, c.idle) << c.target;
    }
    unsetenv("PGSERVICEFILE");
}

TEST_F(LineServerTest, AServerThatLostAcknowledgedEventsGetsThemAgainAfterTheReconnect) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_failover");
    journal::start(settings(db.uri()));
    for (const char* s : {"DRIVE ADJ", "BIAS ADJ", "FOS ADJUSTMENT"}) {
        journal::record("store", s, "stored");
        wait_once();
        ASSERT_TRUE(journal::settle(10000));
    }
    ASSERT_EQ(db.ids().size(), 4u);
    // The old primary had taken the last two; the promoted standby never got them,
    // and the station's session ends with the old primary.
    db.exec("DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id DESC LIMIT 2)");
    EXPECT_EQ(db.column("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND application_name = "
                        "'iicadj station line1-st04'"),
              (std::vector<std::string>{"t"}));
    journal::record("command", "DEGAUSS", "acknowledged");
    wait_once();
    journal::settle(10000);  // the send over the lost session fails
    journal::record("tool", "WRITE 2421", "chksum = 00");
    wait_once();
    ASSERT_TRUE(journal::settle(10000));
    wait_once();
    ASSERT_TRUE(journal::settle(10000));
    EXPECT_EQ(journal::finish(0), "");
    // Every event once, in the station's order.
    const auto local = read_file_journal();
    std::vector<std::string> ids;
    for (const auto& e : local) ids.push_back(e.e.event_id);
    EXPECT_EQ(db.ids(), ids);
}

TEST_F(JournalTest, TheServersNoteNeverHoldsAKey) {
    int64_t paused = 0;
    watch.on_pause = [&](int64_t ms) { paused += ms; };
    const std::string text = " Journal server unreachable! Events kept locally ";
    // A key already pressed: the note is drawn and gives way at once, the key stays
    // for the screen.
    fe.key(platform::kKeyEsc);
    platform::say(text, {.gives_way = true, .keep_screen = true});
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(platform::key_read(), platform::kKeyEsc);
    // No key: it stands its second.
    platform::say(text, {.gives_way = true, .keep_screen = true});
    EXPECT_EQ(paused, 1000);
}

}  // namespace
