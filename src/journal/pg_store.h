// A line's journal on a PostgreSQL server: the same events table as the station's
// file, shared by every station of the line. An event is inserted once whatever
// happens: a station that sends an event again (because it never heard that the
// first send arrived) leaves the row that is there.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "journal/conninfo.h"
#include "journal/store.h"
#include "process/outcome.h"

struct pg_conn;
struct pg_cancel;
struct pg_result;

namespace journal {

// A connection URI with its password (user:PASSWORD@ or password=...) masked,
// for messages.
std::string mask_password(const std::string& uri);
// The same in place, with as many stars as the password has characters, for a
// command-line argument: the process list shows the arguments to every user.
void hide_password(char* arg);
// A libpq message on one line, without the line feed it ends with.
std::string one_line(const char* msg);

class PgStore {
public:
    // connect_ms: how long a connection may take, from its start to the schema
    // checked (made where it is missing), the wait for the schema's lock included.
    explicit PgStore(std::string uri, int64_t connect_ms = kConnectMs)
        : uri_(std::move(uri)), connect_ms_(connect_ms) {}
    ~PgStore();
    PgStore(const PgStore&) = delete;
    PgStore& operator=(const PgStore&) = delete;
    // What the server's pg_stat_activity shows for the session ("iicadj" unless set),
    // unless the line's own settings (the string, its service file, PGAPPNAME) name one.
    void set_app_name(std::string name) { app_name_ = std::move(name); }

    // How long a connection to one host may take, from its start to the schema made,
    // unless the store is given another bound or the line's connect_timeout says
    // otherwise; each host of a list has its own.
    static constexpr int64_t kConnectMs = 5000;
    // The longest the server may stay silent while a statement runs before the
    // connection is given up (a frozen server holds nothing for longer).
    static constexpr int64_t kAnswerMs = 30000;
    // How long cancel() waits for the server to take the request.
    static constexpr int64_t kCancelMs = 300;

    // Connect and make the schema when it is missing. The connection goes on as
    // long as the server answers; when a call has waited 200 ms and give_way (if
    // given) says so, connect returns kPending and goes on from there at the next
    // call. kFailed after an error or connect_ms from the start; give_way that says
    // so while the schema is checked also ends the connection (kFailed). Every
    // wait of the store from then on ends as soon as give_way says so.
    enum class Step { kDone, kPending, kFailed };
    Step connect(const std::function<bool()>& give_way, std::string* err);
    platform::Outcome<> connect() {
        std::string err;
        if (connect(nullptr, &err) == Step::kDone) return {};
        return platform::failure(err);
    }
    // From another thread: asks the server to give up the statement it is running
    // for this connection, waiting at most kCancelMs for it to take the request (a
    // frozen server never does; the request is then left to itself). Nothing when
    // there is no connection.
    void cancel();
    bool connected() const { return ready_; }
    void disconnect();
    // The connection made (the model repository's statements go over it), or nullptr.
    // It does not block: a statement sent over it is flushed with flush().
    pg_conn* connection() const { return ready_ ? conn_ : nullptr; }
    // Sends what the connection holds for the server, until deadline (steady-clock
    // milliseconds); a failure when the server takes none of it in time.
    platform::Outcome<> flush(int64_t deadline);

    // The events, in order, in one transaction, on a connection made before (or one
    // made here without giving way); false (and disconnected) when the server could
    // not take them all. *refused (if given) then says whether the server refused
    // an event itself (a text it cannot keep, a value its types cannot hold), not
    // the connection or the station.
    bool insert(const std::vector<Event>& events, std::string* err, bool* refused = nullptr);
    // Claims the station name for the identity (a station's file's own): the first
    // identity to claim a name holds it. The identity that holds it now.
    platform::Outcome<std::string> claim_station(const std::string& name, const std::string& identity);
    // The station's newest event on the server (by time), or empty when it has none.
    platform::Outcome<std::string> newest(const std::string& station);
    // The station's event the server took last (the head of its chain there), or
    // empty when it has none.
    struct ChainHead {
        std::string event_id, hash;
    };
    platform::Outcome<ChainHead> chain_head(const std::string& station);
    // Sessions made so far: a new one after a lost one may be on another server.
    uint64_t sessions() const { return sessions_; }
    // The hosts the string names (1 for one or none; 0 when it cannot be read).
    size_t hosts() const;
    platform::Outcome<std::vector<StoredEvent>> query(const Filter& f);
    // The same events one at a time as the server sends them (row by row, so a
    // year of events is never held whole).
    platform::Outcome<> each(const Filter& f, const EachEvent& take);

private:
    bool fail(const std::string& what, std::string* err);
    bool start_host(std::string* err);
    bool next_host(const std::string& why, std::string* err);
    // A statement (its parameters bound as text), sent and its results awaited
    // without blocking: until deadline (0: kAnswerMs of silence) or give_way. The
    // last result, or false with *err (the first error).
    bool run(const char* sql, const std::vector<const char*>& params, int64_t deadline,
             std::unique_ptr<pg_result, void (*)(pg_result*)>* out, std::string* err);
    // Waits until the next result can be taken without blocking.
    bool await(int64_t deadline, std::string* err);
    bool exec(const char* sql, std::string* err);
    bool make_schema(std::string* err);
    bool chain_upgraded(std::string* err);
    bool select(const Filter& f, const EachEvent& take, std::string* err);
    std::string uri_;
    std::string app_name_ = "iicadj";
    std::vector<HostAttempt> attempts_;  // of the connection under way, one per host
    size_t host_ = 0;                    // the one being tried
    std::string reasons_;                // why the hosts tried before gave up
    uint64_t sessions_ = 0;
    pg_conn* conn_ = nullptr;
    int64_t connect_ms_;
    std::function<bool()> give_way_;
    std::mutex cancel_mutex_;
    std::shared_ptr<pg_cancel> cancel_;  // made with the connection, for cancel()
    bool ready_ = false;    // connected, schema made
    int polling_ = 0;       // the last answer of the connection's state machine
    int64_t deadline_ = 0;  // of the connection, steady-clock milliseconds
    std::string sqlstate_;  // of the last statement's error, or empty
};

}  // namespace journal
