// The line's model repository on its PostgreSQL server: versions published and
// fetched with their digests.
#include "journal/model_repo.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "files/digest.h"
#include "process/clock.h"

namespace journal {

namespace {

// The deadline of the connection under way (one at a time: the program has one thread).
int64_t g_deadline = 0;
bool past_deadline() { return platform::steady_ms() >= g_deadline; }


// The publication time as the journal writes its times.
constexpr const char* kTime = "to_char(m.time AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";
// The released version of each model: its latest release.
constexpr const char* kReleased =
    "(SELECT DISTINCT ON (name) name, version FROM model_releases ORDER BY name, id DESC)";

std::string from_hex(const std::string& hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

std::string to_hex(const std::string& data) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * data.size());
    for (const char c : data) {
        const auto u = static_cast<unsigned char>(c);
        out += kHex[u >> 4];
        out += kHex[u & 0x0F];
    }
    return out;
}

}  // namespace

ModelRepo::ModelRepo(std::string uri, int64_t budget_ms, std::string app_name)
    : store_(uri, budget_ms), masked_(mask_password(uri)), budget_ms_(budget_ms) {
    store_.set_app_name(std::move(app_name));
}

platform::Failure ModelRepo::fail(const std::string& what) const { return platform::failure(masked_ + ": " + what); }

bool ModelVersion::intact() const { return platform::sha256_hex(data.data(), data.size()) == sha256; }

namespace {

// A login the server turned down, in libpq's words (a connection has no SQLSTATE).
bool login_refused(const std::string& why) {
    for (const char* said : {"authentication failed", "pg_hba.conf", "permission denied", "role \"", "no password supplied"})
        if (why.find(said) != std::string::npos) return true;
    return false;
}

// The server's classes of "no": an insufficient privilege, an authorization refused.
bool refusal_state(const char* sqlstate) {
    if (!sqlstate) return false;
    const std::string s = sqlstate;
    return s == "42501" || s.rfind("28", 0) == 0;
}

}  // namespace

platform::Outcome<> ModelRepo::connect() {
    if (store_.connected()) return {};
    // Each host of a list has the budget: a silent first host leaves the second its
    // whole budget.
    if (deadline_ == 0) deadline_ = platform::steady_ms() + budget_ms_ * static_cast<int64_t>(std::max<size_t>(1, store_.hosts()));
    g_deadline = deadline_;
    std::string err;
    const PgStore::Step step = store_.connect(past_deadline, &err);
    if (step == PgStore::Step::kDone) return {};
    store_.disconnect();
    // The schema's check (and its lock) count against the budget as the rest.
    if (step == PgStore::Step::kPending || past_deadline())
        return fail("no answer within " + std::to_string(budget_ms_) + " ms");
    refused_ = login_refused(err);
    return platform::failure(err);
}

// One statement, its parameters bound as text, its rows as text; the answer is
// waited for until the deadline only.
platform::Outcome<ModelRepo::Rows> ModelRepo::run(const char* sql, const std::vector<std::string>& params) {
    refused_ = false;
    if (auto up = connect(); !up) return platform::failure(up.reason());
    PGconn* c = store_.connection();
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    if (!PQsendQueryParams(c, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0)) {
        const std::string why = one_line(PQerrorMessage(c));
        store_.disconnect();
        return fail(why);
    }
    if (auto sent = store_.flush(deadline_); !sent) {
        store_.disconnect();
        return past_deadline() ? fail("no answer within " + std::to_string(budget_ms_) + " ms") : platform::failure(sent.reason());
    }
    Rows out;
    std::string problem;
    for (;;) {
        while (PQisBusy(c)) {
            const int64_t left = deadline_ - platform::steady_ms();
            if (left <= 0) {
                store_.disconnect();
                return fail("no answer within " + std::to_string(budget_ms_) + " ms");
            }
            pollfd p{PQsocket(c), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
            if (!PQconsumeInput(c)) {
                const std::string why = one_line(PQerrorMessage(c));
                store_.disconnect();
                return fail(why);
            }
        }
        PGresult* r = PQgetResult(c);
        if (!r) break;
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_TUPLES_OK) {
            for (int row = 0; row < PQntuples(r); ++row) {
                std::vector<std::string> cells;
                for (int col = 0; col < PQnfields(r); ++col) cells.emplace_back(PQgetvalue(r, row, col));
                out.push_back(std::move(cells));
            }
        } else if (st != PGRES_COMMAND_OK && problem.empty()) {
            problem = one_line(PQresultErrorMessage(r));
            refused_ = refusal_state(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        }
        PQclear(r);
    }
    if (!problem.empty()) {
        // A transaction that failed part way is given up with the connection.
        store_.disconnect();
        return fail(problem);
    }
    return out;
}

platform::Outcome<ModelRepo::Publication> ModelRepo::publish(const std::string& name, const std::string& data,
                                                              const std::string& user, const std::string& note) {
    const std::string sha = platform::sha256_hex(data.data(), data.size());
    // One publisher at a time takes the next version number; the other waits for it.
    if (auto o = run("BEGIN"); !o) return platform::failure(o.reason());
    if (auto o = run("SELECT pg_advisory_xact_lock(7317502)"); !o) return platform::failure(o.reason());
    const auto latest = run("SELECT version, sha256 FROM models WHERE name = $1 ORDER BY version DESC LIMIT 1", {name});
    if (!latest) return platform::failure(latest.reason());
    const auto released_row = run((std::string("SELECT m.version, m.sha256 FROM ") + kReleased +
                                   " r JOIN models m USING (name, version) WHERE name = $1")
                                      .c_str(),
                                  {name});
    if (!released_row) return platform::failure(released_row.reason());
    std::optional<Publication> same;
    if (!released_row->empty() && (*released_row)[0][1] == sha)
        same = Publication{Published::kSameAsReleased, std::atoi((*released_row)[0][0].c_str())};
    else if (!latest->empty() && (*latest)[0][1] == sha)
        same = Publication{Published::kSameAsLatest, std::atoi((*latest)[0][0].c_str())};
    if (same) {
        if (auto o = run("ROLLBACK"); !o) return platform::failure(o.reason());
        return *same;
    }
    const Publication made{Published::kNew, latest->empty() ? 1 : std::atoi((*latest)[0][0].c_str()) + 1};
    if (auto o = run("INSERT INTO models (name, version, data, sha256, published_by, note) "
                     "VALUES ($1, $2::integer, decode($3, 'hex'), $4, $5, $6)",
                     {name, std::to_string(made.version), to_hex(data), sha, user, note});
        !o)
        return platform::failure(o.reason());
    if (auto o = run("COMMIT"); !o) return platform::failure(o.reason());
    return made;
}

namespace {

// The columns of a version, in the order of version_of.
std::string version_columns(bool with_data) {
    return std::string("m.name, m.version, m.sha256, ") + kTime +
           ", m.published_by, m.note, coalesce(r.version = m.version, false)" +
           (with_data ? ", encode(m.data, 'hex')" : "");
}

ModelVersion version_of(const std::vector<std::string>& row) {
    ModelVersion v;
    v.name = row[0];
    v.version = std::atoi(row[1].c_str());
    v.sha256 = row[2];
    v.time = row[3];
    v.user = row[4];
    v.note = row[5];
    v.released = row[6] == "t";
    if (row.size() > 7) v.data = from_hex(row[7]);
    return v;
}

}  // namespace

platform::Outcome<std::vector<ModelVersion>> ModelRepo::history(const std::string& name) {
    const std::string sql = "SELECT " + version_columns(false) + " FROM models m LEFT JOIN " + kReleased +
                            " r USING (name) WHERE m.name = $1 ORDER BY m.version";
    const auto rows = run(sql.c_str(), {name});
    if (!rows) return platform::failure(rows.reason());
    std::vector<ModelVersion> out;
    for (const auto& row : *rows) out.push_back(version_of(row));
    return out;
}

platform::Outcome<ModelVersion> ModelRepo::fetch(const std::string& name, int version) {
    const std::string sql = "SELECT " + version_columns(true) + " FROM models m LEFT JOIN " + kReleased +
                            " r USING (name) WHERE m.name = $1 AND m.version = " +
                            (version == 0 ? std::string("r.version") : std::string("$2::integer"));
    std::vector<std::string> params{name};
    if (version != 0) params.push_back(std::to_string(version));
    const auto rows = run(sql.c_str(), params);
    if (!rows) return platform::failure(rows.reason());
    if (rows->empty()) {
        const auto any = run("SELECT 1 FROM models WHERE name = $1 LIMIT 1", {name});
        if (!any) return platform::failure(any.reason());
        if (any->empty()) return fail("no model " + name);
        if (version == 0) return fail("no version of " + name + " is released");
        return fail(name + " has no version " + std::to_string(version));
    }
    return version_of((*rows)[0]);
}

platform::Outcome<> ModelRepo::release(const std::string& name, int version, const std::string& user) {
    const auto rows = run("SELECT 1 FROM models WHERE name = $1 AND version = $2::integer", {name, std::to_string(version)});
    if (!rows) return platform::failure(rows.reason());
    if (rows->empty()) return platform::failure(fetch(name, version).reason());  // says which of the two is missing
    if (auto o = run("INSERT INTO model_releases (name, version, released_by) VALUES ($1, $2::integer, $3)",
                     {name, std::to_string(version), user});
        !o)
        return platform::failure(o.reason());
    return {};
}

platform::Outcome<std::vector<ModelVersion>> ModelRepo::released() {
    const std::string sql = "SELECT " + version_columns(true) + " FROM models m JOIN " + kReleased +
                            " r USING (name) WHERE r.version = m.version ORDER BY m.name";
    const auto rows = run(sql.c_str());
    if (!rows) return platform::failure(rows.reason());
    std::vector<ModelVersion> out;
    for (const auto& row : *rows) out.push_back(version_of(row));
    return out;
}

platform::Outcome<bool> ModelRepo::is_published(const std::string& name, const std::string& sha256) {
    const auto rows = run("SELECT 1 FROM models WHERE name = $1 AND sha256 = $2 LIMIT 1", {name, sha256});
    if (!rows) return platform::failure(rows.reason());
    return !rows->empty();
}

}  // namespace journal
