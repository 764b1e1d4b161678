// The journal on a line's PostgreSQL server, through libpq with bound parameters.
#include "journal/pg_store.h"

#include <libpq-fe.h>
#include <poll.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <memory>

#include "journal/conninfo.h"
#include "process/clock.h"

namespace journal {

namespace {

// The line's server holds the journal and the model repository, under one version.
const std::string kServerSchema = schema_sql(Dialect::kPostgres) + models_schema_sql() + identity_schema_sql(Dialect::kPostgres);

// Version 1 kept the time and the detail as text, and event ids unique over all
// stations; the rows stay, in their new types.
constexpr const char* kUpgradeFrom1 =
    "ALTER TABLE events ALTER COLUMN time TYPE TIMESTAMPTZ USING time::timestamptz,"
    " ALTER COLUMN detail TYPE JSONB USING detail::jsonb,"
    " ADD COLUMN model_sha256 TEXT NOT NULL DEFAULT '',"
    " ADD COLUMN unit TEXT NOT NULL DEFAULT '',"
    " ADD COLUMN operator TEXT NOT NULL DEFAULT '',"
    " ADD COLUMN hash TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE events DROP CONSTRAINT IF EXISTS events_event_id_key;"
    "ALTER TABLE events ADD UNIQUE (station, event_id);"
    "UPDATE journal_schema SET version = 2;";

// The station's session on the server.
constexpr const char* kSessionSettings = "SET idle_in_transaction_session_timeout = '5s'";

// Any number: the lock that keeps two stations from making the schema at once.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7317501)";

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// How long one look at the socket lasts, and how long a call waits for a silent
// server before it asks give_way: a server on the same machine or the line's
// network answers well within that.
constexpr int kSliceMs = 20;
constexpr int64_t kPatienceMs = 200;


// Where the passwords of a connection URI are: user:PASSWORD@ and password=....
std::vector<std::pair<size_t, size_t>> password_spans(const std::string& s) {
    std::vector<std::pair<size_t, size_t>> spans;
    // postgresql://user:secret@host/db
    const size_t scheme = s.find("://");
    if (scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t end = s.find_first_of("/?", start);
        const size_t at = s.rfind('@', end == std::string::npos ? s.size() : end);
        if (at != std::string::npos && at >= start) {
            const size_t colon = s.find(':', start);
            if (colon != std::string::npos && colon < at) spans.emplace_back(colon + 1, at - colon - 1);
        }
    }
    // ...?password=secret&... in a URI; password=secret or password = 'a secret' in
    // key=value pairs; the same for sslpassword.
    const bool uri = scheme != std::string::npos;
    for (const char* key : {"password", "sslpassword"}) {
        const size_t key_len = std::strlen(key);
        for (size_t pos = 0; (pos = s.find(key, pos)) != std::string::npos; pos += key_len) {
            const bool starts = pos == 0 || s[pos - 1] == '?' || s[pos - 1] == '&' || std::isspace(static_cast<unsigned char>(s[pos - 1]));
            size_t v = pos + key_len;
            if (!uri)
                while (v < s.size() && std::isspace(static_cast<unsigned char>(s[v]))) ++v;
            if (!starts || v >= s.size() || s[v] != '=') continue;
            ++v;
            if (uri) {
                const size_t end = s.find('&', v);
                spans.emplace_back(v, (end == std::string::npos ? s.size() : end) - v);
                continue;
            }
            while (v < s.size() && std::isspace(static_cast<unsigned char>(s[v]))) ++v;
            size_t end = v;
            if (end < s.size() && s[end] == '\'') {
                for (++end; end < s.size() && s[end] != '\''; ++end)
                    if (s[end] == '\\') ++end;
                end = std::min(end + 1, s.size());
            } else {
                while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) end += s[end] == '\\' ? 2 : 1;
                end = std::min(end, s.size());
            }
            spans.emplace_back(v, end - v);
        }
    }
    // In order, and none inside another (a "password=" inside the user's password).
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<size_t, size_t>> out;
    for (const auto& sp : spans)
        if (out.empty() || sp.first >= out.back().first + out.back().second) out.push_back(sp);
    return out;
}

}  // namespace

std::string one_line(const char* msg) {
    // libpq breaks its messages into lines and indents the further ones with a tab
    // ("...failed: Connection refused\n\tIs the server running..."): every run of
    // blanks and control characters becomes one blank.
    std::string s;
    for (const char* p = msg ? msg : ""; *p; ++p) {
        const bool blank = static_cast<unsigned char>(*p) <= ' ' || *p == 0x7F;
        if (!blank) s += *p;
        else if (!s.empty() && s.back() != ' ') s += ' ';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string mask_password(const std::string& uri) {
    std::string s = uri;
    const auto spans = password_spans(uri);
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) s.replace(it->first, it->second, "***");
    return s;
}

void hide_password(char* arg) {
    // The value of --journal=VALUE, or the whole argument.
    const std::string whole = arg;
    const size_t eq = whole.find('=');
    const size_t at = whole.rfind("--", 0) == 0 && eq != std::string::npos ? eq + 1 : 0;
    const std::string s = whole.substr(at);
    if (!looks_like_conninfo(s)) return;
    for (const auto& [first, length] : password_spans(s)) std::memset(arg + at + first, '*', length);
}

PgStore::~PgStore() { disconnect(); }

size_t PgStore::hosts() const {
    const auto attempts = host_attempts(uri_, app_name_, connect_ms_);
    return attempts ? attempts->size() : 0;
}

void PgStore::disconnect() {
    {
        const std::lock_guard<std::mutex> lock(cancel_mutex_);
        cancel_.reset();
    }
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    ready_ = false;
}

bool PgStore::fail(const std::string& what, std::string* err) {
    *err = mask_password(uri_) + ": " + what;
    return false;
}

namespace {

std::string within(int64_t ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms";
}

}  // namespace

platform::Outcome<> PgStore::flush(int64_t deadline) {
    const auto failed = [this](const std::string& what) { return platform::failure(mask_password(uri_) + ": " + what); };
    for (;;) {
        const int f = PQflush(conn_);
        if (f == 0) return {};
        if (f < 0) return failed(one_line(PQerrorMessage(conn_)));
        if (give_way_ && give_way_()) return failed("stopped");
        const int64_t left = deadline - platform::steady_ms();
        if (left <= 0) return failed("no answer within " + within(ready_ ? kAnswerMs : connect_ms_));
        // The server's answers are read meanwhile, so that it is never stuck
        // writing to a station that is stuck writing to it.
        pollfd p{PQsocket(conn_), POLLIN | POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(std::min<int64_t>(left, kSliceMs))) > 0 && (p.revents & POLLIN) &&
            !PQconsumeInput(conn_))
            return failed(one_line(PQerrorMessage(conn_)));
    }
}

bool PgStore::await(int64_t deadline, std::string* err) {
    const bool silence = deadline == 0;
    int64_t until = silence ? platform::steady_ms() + kAnswerMs : deadline;
    if (!platform::said(flush(until), err)) return false;
    while (PQisBusy(conn_)) {
        if (give_way_ && give_way_()) return fail("stopped", err);
        const int64_t left = until - platform::steady_ms();
        if (left <= 0) return fail("no answer within " + within(silence ? kAnswerMs : connect_ms_), err);
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min<int64_t>(left, kSliceMs))) > 0) {
            if (!PQconsumeInput(conn_)) return fail(one_line(PQerrorMessage(conn_)), err);
            if (silence) until = platform::steady_ms() + kAnswerMs;
        }
    }
    return true;
}

bool PgStore::run(const char* sql, const std::vector<const char*>& params, int64_t deadline, Result* out,
                  std::string* err) {
    const int sent = params.empty() ? PQsendQuery(conn_, sql)
                                    : PQsendQueryParams(conn_, sql, static_cast<int>(params.size()), nullptr,
                                                        params.data(), nullptr, nullptr, 0);
    if (!sent) return fail(one_line(PQerrorMessage(conn_)), err);
    // Every result is taken, so that the connection is ready for the next statement.
    std::string problem;
    sqlstate_.clear();
    Result last(nullptr, PQclear);
    for (;;) {
        if (!await(deadline, err)) return false;
        Result r(PQgetResult(conn_), PQclear);
        if (!r) break;
        const ExecStatusType st = PQresultStatus(r.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && problem.empty()) {
            problem = one_line(PQresultErrorMessage(r.get()));
            const char* code = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            sqlstate_ = code ? code : "";
        }
        last = std::move(r);
    }
    if (!problem.empty()) return fail(problem, err);
    if (out) *out = std::move(last);
    return true;
}

bool PgStore::exec(const char* sql, std::string* err) { return run(sql, {}, ready_ ? 0 : deadline_, nullptr, err); }

void PgStore::cancel() {
    std::shared_ptr<pg_cancel> request;
    {
        const std::lock_guard<std::mutex> lock(cancel_mutex_);
        request = cancel_;
    }
    if (!request) return;
    // The request waits for the server's answer without a bound of its own: it runs
    // beside, holding the request, and is waited for kCancelMs at most.
    struct Done {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    std::thread([request, done] {
        char buf[256];
        PQcancel(request.get(), buf, sizeof buf);
        const std::lock_guard<std::mutex> lock(done->m);
        done->done = true;
        done->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(done->m);
    done->cv.wait_for(lock, std::chrono::milliseconds(kCancelMs), [&] { return done->done; });
}

bool PgStore::start_host(std::string* err) {
    const HostAttempt& a = attempts_[host_];
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : a.params) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectStartParams(keys.data(), values.data(), 0);
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) {
        *err = conn_ ? one_line(PQerrorMessage(conn_)) : "out of memory";
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        return false;
    }
    polling_ = PGRES_POLLING_WRITING;
    deadline_ = platform::steady_ms() + a.bound_ms;
    return true;
}

// The host given up: its reason kept, the next host of the list started. False when
// none is left (*err then names every host's reason).
bool PgStore::next_host(const std::string& why, std::string* err) {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    const std::string& label = attempts_[host_].host;
    if (!reasons_.empty()) reasons_ += "; ";
    reasons_ += attempts_.size() > 1 && !label.empty() ? label + ": " + why : why;
    while (++host_ < attempts_.size()) {
        std::string start_err;
        if (start_host(&start_err)) return true;
        reasons_ += "; " + attempts_[host_].host + ": " + start_err;
    }
    const std::string all = reasons_;
    disconnect();
    fail(all, err);
    return false;
}

PgStore::Step PgStore::connect(const std::function<bool()>& give_way, std::string* err) {
    if (ready_) return Step::kDone;
    if (give_way) give_way_ = give_way;
    const std::function<bool()>& may_leave = give_way_;
    if (!conn_) {
        // Each host of a list is tried on its own with its own bound, so that a host
        // that never answers costs only that before the next one is tried (libpq's
        // connect_timeout holds only in its blocking connect). The line's settings
        // win over the program's keepalives and user timeout, which bound how long a
        // server that goes silent in the middle of a transfer can hold the station.
        std::string why;
        auto attempts = host_attempts(uri_, app_name_, connect_ms_);
        attempts_ = attempts ? std::move(*attempts) : std::vector<HostAttempt>{};
        if (!attempts) return fail(attempts.reason(), err), Step::kFailed;
        host_ = 0;
        reasons_.clear();
        if (!start_host(&why) && !next_host(why, err)) return Step::kFailed;
    }
    const int64_t called = platform::steady_ms();
    while (polling_ != PGRES_POLLING_OK) {
        if (polling_ == PGRES_POLLING_FAILED) {
            if (!next_host(one_line(PQerrorMessage(conn_)), err)) return Step::kFailed;
            continue;
        }
        const int64_t left = deadline_ - platform::steady_ms();
        if (left <= 0) {
            if (!next_host("no answer within " + within(attempts_[host_].bound_ms), err)) return Step::kFailed;
            continue;
        }
        pollfd p{PQsocket(conn_), static_cast<short>(polling_ == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int n = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, kSliceMs)));
        if (n == 0 && may_leave && platform::steady_ms() - called >= kPatienceMs && may_leave()) return Step::kPending;
        if (n != 0) polling_ = PQconnectPoll(conn_);
    }
    {
        const std::lock_guard<std::mutex> lock(cancel_mutex_);
        cancel_.reset(PQgetCancel(conn_), PQfreeCancel);
    }
    // The host's bound (the line's connect_timeout) was for the connection; the
    // schema's check has the store's own from here, so that a short connect_timeout
    // on a slow link still leaves it the time of its few statements.
    deadline_ = std::max(deadline_, platform::steady_ms() + connect_ms_);
    // No call waits on the socket from here on: each wait is a poll with a bound.
    if (PQsetnonblocking(conn_, 1) != 0) {
        fail(one_line(PQerrorMessage(conn_)), err);
        disconnect();
        return Step::kFailed;
    }
    if (!make_schema(err)) {
        disconnect();
        return Step::kFailed;
    }
    ready_ = true;
    ++sessions_;
    return Step::kDone;
}

// The schema where it is missing, under a lock: two stations may come at once. The
// check and the lock count against the connection's time: the server is asked to
// give up a wait for a lock, or a statement, that would outlast it.
bool PgStore::make_schema(std::string* err) {
    // Notices ("relation already exists, skipping") are not for the operator's screen.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // A little past the station's own bound: the station gives up first and says
    // so, and the server lets go of the wait right after.
    const std::string left = std::to_string(std::max<int64_t>(1, deadline_ - platform::steady_ms()) + 500);
    // A transaction of a session whose station went silent (a partition, a cable
    // pulled) is ended by the server itself soon, not when its TCP gives up: its
    // locks would hold back the station's next session.
    const std::string begin = std::string(kSessionSettings) + "; BEGIN; SET LOCAL lock_timeout = " + left + "; SET LOCAL statement_timeout = " + left +
                              "; " + kSchemaLock;
    bool ok = exec(begin.c_str(), err);
    int version = 0;
    Result r(nullptr, PQclear);
    // A journal of this version is used as it is: a station's role that may only
    // add rows makes nothing.
    if (ok)
        ok = run("SELECT to_regclass('journal_schema') IS NOT NULL AND to_regclass('events') IS NOT NULL", {},
                 deadline_, &r, err) &&
             (PQntuples(r.get()) == 1 || fail("cannot read the schema", err));
    if (ok && std::string(PQgetvalue(r.get(), 0, 0)) == "t") {
        Result v(nullptr, PQclear);
        if (!run("SELECT coalesce(max(version), 0) FROM journal_schema", {}, deadline_, &v, err)) return false;
        if (PQntuples(v.get()) == 1 && std::atoi(PQgetvalue(v.get(), 0, 0)) == kSchemaVersion)
            return exec("COMMIT", err);
    }
    ok = ok && exec(kServerSchema.c_str(), err);
    if (ok) {
        ok = run("SELECT coalesce(max(version), 0) FROM journal_schema", {}, deadline_, &r, err) &&
             (PQntuples(r.get()) == 1 || fail("cannot read the schema version", err));
        if (ok) version = std::atoi(PQgetvalue(r.get(), 0, 0));
    }
    if (ok && version > kSchemaVersion)
        ok = fail("journal schema version " + std::to_string(version) + " is newer than this program's " +
                      std::to_string(kSchemaVersion),
                  err);
    // Version 1's rows are chained once they have every column of this version.
    if (ok && version == 1) ok = exec(kUpgradeFrom1, err);
    if (ok && (version == 1 || version == 2)) ok = exec(upgrade_from_2_sql().c_str(), err);
    if (ok && version == 1) ok = chain_upgraded(err);
    if (ok && version >= 1 && version < kSchemaVersion) ok = exec(upgraded_sql().c_str(), err);
    if (ok) ok = exec(index_sql().c_str(), err);
    if (ok && version == 0) {
        const std::string v = std::to_string(kSchemaVersion);
        ok = run("INSERT INTO journal_schema (version) VALUES ($1::integer)", {v.c_str()}, deadline_, nullptr, err);
    }
    return ok && exec("COMMIT", err);
}

// The rows of version 1 get their hashes, each station's chained in the order
// they arrived.
bool PgStore::chain_upgraded(std::string* err) {
    Filter all;
    all.arrival_order = true;
    std::vector<StoredEvent> evs;
    if (!select(all, [&](const StoredEvent& se) { return evs.push_back(se), true; }, err)) return false;
    chain(&evs);
    for (const StoredEvent& se : evs) {
        const std::string id = std::to_string(se.id);
        if (!run("UPDATE events SET hash = $1 WHERE id = $2::bigint", {se.e.hash.c_str(), id.c_str()}, deadline_,
                 nullptr, err))
            return false;
    }
    return true;
}

bool PgStore::insert(const std::vector<Event>& events, std::string* err, bool* refused) {
    if (refused) *refused = false;
    if (!ready_ && !platform::said(connect(), err)) return false;
    if (events.empty()) return true;
    // One statement for the whole batch: one round trip, one transaction, nothing
    // left open on the server when the link goes in the middle of it.
    std::string sql = insert_sql(Dialect::kPostgres, "");
    sql.resize(sql.find(" VALUES (") + 8);
    std::vector<const char*> params;
    params.reserve(events.size() * kColumnCount);
    for (size_t n = 0; n < events.size(); ++n) {
        sql += n ? ", (" : "(";
        for (int c = 0; c < kColumnCount; ++c)
            sql += (c ? ", $" : "$") + std::to_string(n * kColumnCount + static_cast<size_t>(c) + 1);
        sql += ")";
        for (const std::string* f : fields(events[n])) params.push_back(f->c_str());
    }
    sql += " ON CONFLICT (station, event_id) DO NOTHING";
    if (run(sql.c_str(), params, 0, nullptr, err)) return true;
    // What the server says of an event itself: data it cannot keep (22), a rule of
    // the table it breaks (23), a limit of the server (54).
    const std::string cls = sqlstate_.substr(0, 2);
    if (refused) *refused = cls == "22" || cls == "23" || cls == "54";
    disconnect();
    return false;
}

platform::Outcome<std::string> PgStore::claim_station(const std::string& name, const std::string& identity) {
    std::string err;
    if (!ready_ && !platform::said(connect(), &err)) return platform::failure(err);
    Result r(nullptr, PQclear);
    if (!run("INSERT INTO stations (name, identity) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING", {name.c_str(), identity.c_str()},
             0, nullptr, &err) ||
        !run("SELECT identity FROM stations WHERE name = $1", {name.c_str()}, 0, &r, &err)) {
        disconnect();
        return platform::failure(err);
    }
    return std::string(PQntuples(r.get()) ? PQgetvalue(r.get(), 0, 0) : "");
}

platform::Outcome<PgStore::ChainHead> PgStore::chain_head(const std::string& station) {
    std::string err;
    if (!ready_ && !platform::said(connect(), &err)) return platform::failure(err);
    Result r(nullptr, PQclear);
    if (!run("SELECT event_id, hash FROM events WHERE station = $1 ORDER BY id DESC LIMIT 1", {station.c_str()}, 0, &r,
             &err)) {
        disconnect();
        return platform::failure(err);
    }
    const bool any = PQntuples(r.get()) > 0;
    return ChainHead{any ? PQgetvalue(r.get(), 0, 0) : "", any ? PQgetvalue(r.get(), 0, 1) : ""};
}

platform::Outcome<std::string> PgStore::newest(const std::string& station) {
    std::string err;
    if (!ready_ && !platform::said(connect(), &err)) return platform::failure(err);
    Result r(nullptr, PQclear);
    if (!run("SELECT event_id FROM events WHERE station = $1 ORDER BY time DESC, id DESC LIMIT 1",
             {station.c_str()}, 0, &r, &err)) {
        disconnect();
        return platform::failure(err);
    }
    return std::string(PQntuples(r.get()) ? PQgetvalue(r.get(), 0, 0) : "");
}

platform::Outcome<std::vector<StoredEvent>> PgStore::query(const Filter& f) {
    std::vector<StoredEvent> out;
    if (auto o = each(f, [&out](const StoredEvent& se) {
            out.push_back(se);
            return true;
        });
        !o)
        return platform::failure(o.reason());
    return out;
}

platform::Outcome<> PgStore::each(const Filter& f, const EachEvent& take) {
    std::string err;
    if (!ready_ && !platform::said(connect(), &err)) return platform::failure(err);
    if (!select(f, take, &err)) return platform::failure(err);
    return {};
}

namespace {

// One field of COPY's text form in place: its escapes undone ("\N", NULL, as empty).
void copy_unescape(const char* p, const char* end, std::string* out) {
    out->clear();
    if (end - p == 2 && p[0] == '\\' && p[1] == 'N') return;
    while (p < end) {
        const char c = *p++;
        if (c != '\\' || p == end) {
            *out += c;
            continue;
        }
        const char e = *p++;
        switch (e) {
            case 'b': *out += '\b'; break;
            case 'f': *out += '\f'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'v': *out += '\v'; break;
            case 'x': {
                int v = 0, k = 0;
                for (; k < 2 && p < end && std::isxdigit(static_cast<unsigned char>(*p)); ++k, ++p)
                    v = v * 16 + (std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (std::tolower(*p) - 'a' + 10));
                *out += static_cast<char>(v);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && p < end && *p >= '0' && *p <= '7'; ++k, ++p) v = v * 8 + (*p - '0');
                    *out += static_cast<char>(v);
                } else {
                    *out += e;
                }
        }
    }
}

}  // namespace

bool PgStore::select(const Filter& f, const EachEvent& take, std::string* err) {
    std::vector<std::string> params;
    const std::string sql = select_sql(f, Dialect::kPostgres, kSchemaVersion, &params);
    // The rows come as COPY's stream: the server sends them as fast as it makes
    // them, with no round trip per batch nor a result per row. COPY takes no
    // parameters, so each value is put in as a literal the server itself escaped;
    // the statement's own text is fixed pieces only, so every '$' in it is a
    // placeholder.
    std::string copy = "COPY (";
    for (size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] != '$' || i + 1 >= sql.size() || !std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
            copy += sql[i];
            continue;
        }
        size_t n = 0;
        while (i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) n = n * 10 + static_cast<size_t>(sql[++i] - '0');
        if (n == 0 || n > params.size()) return fail("a statement without its value", err);
        char* lit = PQescapeLiteral(conn_, params[n - 1].data(), params[n - 1].size());
        if (!lit) return fail(one_line(PQerrorMessage(conn_)), err);
        copy += lit;
        PQfreemem(lit);
    }
    copy += ") TO STDOUT";
    if (!PQsendQuery(conn_, copy.c_str())) return fail(one_line(PQerrorMessage(conn_)), err);
    if (!await(ready_ ? 0 : deadline_, err)) {
        disconnect();
        return false;
    }
    {
        Result r(PQgetResult(conn_), PQclear);
        if (!r || PQresultStatus(r.get()) != PGRES_COPY_OUT) {
            const std::string why = r ? one_line(PQresultErrorMessage(r.get())) : "no answer";
            while (Result more{PQgetResult(conn_), PQclear}) {
            }
            return fail(why, err);
        }
    }
    // Every row is taken to the end, also after the reader stopped, so that the
    // connection is ready for the next statement.
    bool taking = true;
    StoredEvent se;
    std::string field;
    const auto fs = fields(se.e);
    for (;;) {
        char* line = nullptr;
        const int n = PQgetCopyData(conn_, &line, 1);
        if (n > 0) {
            const char* p = line;
            const char* const end = line + n - (n > 0 && line[n - 1] == '\n' ? 1 : 0);
            size_t col = 0;
            while (p <= end && taking) {
                const char* q = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(end - p)));
                if (!q) q = end;
                if (col == 0) {
                    copy_unescape(p, q, &field);
                    se.id = std::atoll(field.c_str());
                } else if (col <= fs.size()) {
                    copy_unescape(p, q, fs[col - 1]);
                }
                ++col;
                p = q + 1;
            }
            PQfreemem(line);
            if (taking) {
                // The server's JSON type spells an object its own way ("{"a": 1}"):
                // the listing shows it compact, as the station's file has it.
                if (!f.server_detail) se.e.detail = canonical_json(se.e.detail);
                taking = take(se);
            }
            continue;
        }
        if (n == 0) {
            // Nothing whole yet: wait for the server, as long as it is not silent.
            pollfd pfd{PQsocket(conn_), POLLIN, 0};
            const int ready = poll(&pfd, 1, static_cast<int>(kAnswerMs));
            if (ready <= 0 || !PQconsumeInput(conn_)) {
                const std::string why = ready == 0 ? "no answer within " + within(kAnswerMs) : one_line(PQerrorMessage(conn_));
                disconnect();
                return fail(why, err);
            }
            continue;
        }
        break;  // -1: the end of the rows; -2: an error, said by the result below
    }
    bool ok = true;
    std::string why;
    while (Result r{PQgetResult(conn_), PQclear}) {
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && ok) {
            ok = false;
            why = one_line(PQresultErrorMessage(r.get()));
        }
    }
    return ok || fail(why, err);
}

}  // namespace journal
