// A line's journal on a PostgreSQL server: the same events table as the station's
// file, shared by every station of the line. An event is inserted once whatever
// happens: a station that sends an event again (because it never heard that the
// first send arrived) leaves the row that is there.
#pragma once
#include <string>
#include <vector>

#include "journal/store.h"

struct pg_conn;

namespace journal {

// A connection URI with its password (user:PASSWORD@ or password=...) masked,
// for messages.
std::string mask_password(const std::string& uri);
// Whether a --journal target names a server rather than a file.
bool is_server_uri(const std::string& target);

class PgStore {
public:
    explicit PgStore(std::string uri) : uri_(std::move(uri)) {}
    ~PgStore();
    PgStore(const PgStore&) = delete;
    PgStore& operator=(const PgStore&) = delete;

    // Connect (at most a few seconds) and make the schema when it is missing.
    bool connect(std::string* err);
    bool connected() const { return conn_ != nullptr; }
    void disconnect();

    // The events, in order, in one transaction; false (and disconnected) when the
    // server could not take them all.
    bool insert(const std::vector<Event>& events, std::string* err);
    bool query(const Filter& f, std::vector<StoredEvent>* out, std::string* err);

private:
    bool fail(const std::string& what, std::string* err);
    bool exec(const char* sql, std::string* err);
    std::string uri_;
    pg_conn* conn_ = nullptr;
};

}  // namespace journal
