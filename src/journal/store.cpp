// What both journal stores share: the schema, the listing's filter and the hash chain.
#include "journal/store.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <nlohmann/json.hpp>
#include <string_view>

namespace journal {

namespace {

std::string placeholder(Dialect d, size_t n) { return std::string(1, d == Dialect::kSqlite ? '?' : '$') + std::to_string(n); }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A column as the listing reads it: the server's time in the stored form (UTC, with
// milliseconds), its detail as text; the columns a version 1 journal lacks as empty.
std::string column_read(std::string_view c, Dialect d, int version) {
    if (version < 2 && (c == "model_sha256" || c == "unit" || c == "operator" || c == "hash"))
        return "'' AS " + std::string(c);
    if (version < 3 && since_version_3(c)) return "'' AS " + std::string(c);
    if (d == Dialect::kPostgres && c == "time")
        return R"(to_char(time AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"') AS time)";
    if (d == Dialect::kPostgres && c == "detail") return "detail::text AS detail";
    return std::string(c);
}

}  // namespace

std::string select_sql(const Filter& f, Dialect d, int version, std::vector<std::string>* params) {
    std::vector<std::string> where;
    auto bind = [&](std::string value) {
        params->push_back(std::move(value));
        return placeholder(d, params->size());
    };
    if (!f.since.empty()) where.push_back("time >= " + bind(f.since));
    if (!f.until.empty()) where.push_back("time < " + bind(f.until));
    if (!f.model.empty()) {
        const std::string m = upper(f.model);
        std::string clause = "(upper(model_file) = " + bind(m);
        clause += " OR upper(model_file) = " + bind(m + ".SFD");
        clause += " OR upper(work_name) = " + bind(m) + ")";
        where.push_back(clause);
    }
    if (!f.event.empty()) where.push_back("event = " + bind(f.event));
    if (!f.station.empty()) where.push_back("station = " + bind(f.station));
    if (!f.unit.empty()) where.push_back(version < 2 ? "false" : "unit = " + bind(f.unit));
    std::string sql = "SELECT id";
    for (const char* c : kColumns) {
        const bool wanted = f.columns.empty() || std::find(f.columns.begin(), f.columns.end(), c) != f.columns.end();
        sql += ", " + (wanted ? column_read(c, d, version) : "'' AS " + std::string(c));
    }
    sql += " FROM events";
    for (size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : " WHERE ") + where[i];
    return sql + (f.arrival_order ? " ORDER BY id" : " ORDER BY time, id");
}

std::string schema_sql(Dialect d) {
    const bool pg = d == Dialect::kPostgres;
    std::string sql = "CREATE TABLE IF NOT EXISTS journal_schema (version INTEGER NOT NULL);";
    sql += std::string("CREATE TABLE IF NOT EXISTS events (id ") +
           (pg ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY");
    for (const char* c : kColumns) {
        const std::string_view name = c;
        const char* type = pg && name == "time" ? "TIMESTAMPTZ" : pg && name == "detail" ? "JSONB" : "TEXT";
        sql += std::string(", ") + c + " " + type + " NOT NULL";
        // The station's file is also the queue for the server, by event id.
        if (!pg && name == "event_id") sql += " UNIQUE";
        if (name == "model_sha256" || name == "unit" || name == "operator" || name == "hash" || since_version_3(name))
            sql += " DEFAULT ''";
    }
    return sql + ", UNIQUE (station, event_id));";
}

std::string models_schema_sql() {
    return "CREATE TABLE IF NOT EXISTS models ("
           "name TEXT NOT NULL, version INTEGER NOT NULL CHECK (version > 0), "
           "data BYTEA NOT NULL CHECK (octet_length(data) = 1253), sha256 TEXT NOT NULL, "
           "time TIMESTAMPTZ NOT NULL DEFAULT now(), published_by TEXT NOT NULL, "
           "db_user TEXT NOT NULL DEFAULT session_user, note TEXT NOT NULL, "
           "PRIMARY KEY (name, version));"
           "CREATE TABLE IF NOT EXISTS model_releases ("
           "id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, name TEXT NOT NULL, version INTEGER NOT NULL, "
           "time TIMESTAMPTZ NOT NULL DEFAULT now(), released_by TEXT NOT NULL, "
           "db_user TEXT NOT NULL DEFAULT session_user, "
           "FOREIGN KEY (name, version) REFERENCES models (name, version));";
}

std::string upgrade_from_2_sql() {
    std::string sql;
    for (const char* c : kColumns)
        if (since_version_3(c)) sql += std::string("ALTER TABLE events ADD COLUMN ") + c + " TEXT NOT NULL DEFAULT '';";
    return sql;
}

std::string upgraded_sql() { return "UPDATE journal_schema SET version = " + std::to_string(kSchemaVersion) + ";"; }

std::string identity_schema_sql(Dialect d) {
    if (d == Dialect::kSqlite) return "CREATE TABLE IF NOT EXISTS station_identity (identity TEXT NOT NULL);";
    return "CREATE TABLE IF NOT EXISTS stations (name TEXT PRIMARY KEY, identity TEXT NOT NULL, "
           "time TIMESTAMPTZ NOT NULL DEFAULT now());";
}

std::string index_sql() {
    return "CREATE INDEX IF NOT EXISTS events_time ON events (time);"
           "CREATE INDEX IF NOT EXISTS events_station ON events (station, time);";
}

std::string insert_sql(Dialect d, const char* tail) {
    std::string cols, values;
    for (int i = 0; i < kColumnCount; ++i) {
        if (i) {
            cols += ", ";
            values += ", ";
        }
        cols += kColumns[i];
        values += placeholder(d, static_cast<size_t>(i + 1));
    }
    return "INSERT INTO events (" + cols + ") VALUES (" + values + ")" + tail;
}

bool gap_links(const Event& e, GapLinks* out) {
    *out = GapLinks();
    if (e.event != "gap") return false;
    const nlohmann::json j = nlohmann::json::parse(e.detail, nullptr, false);
    if (!j.is_object()) return true;
    auto text = [&](const char* key, std::string* v, bool* has) {
        const auto at = j.find(key);
        if (at == j.end() || !at->is_string()) return;
        *v = at->get<std::string>();
        if (has) *has = true;
    };
    text("reason", &out->reason, nullptr);
    text("head", &out->head, &out->has_head);
    text("resume", &out->resume, &out->has_resume);
    return true;
}

std::string chained_after(const Event& e) {
    GapLinks g;
    return gap_links(e, &g) && g.has_resume ? g.resume : e.hash;
}

ChainCheck check_chain(const std::vector<StoredEvent>& evs, bool version_1) {
    ChainCheck c;
    std::map<std::string, std::string> last;  // station: what its next event is chained to
    for (size_t i = 0; i < evs.size(); ++i) {
        const Event& e = evs[i].e;
        std::string& prev = last[e.station];
        if (version_1 && e.hash.empty()) {
            ++c.unchained;
            continue;
        }
        GapLinks g;
        const bool gap = gap_links(e, &g);
        const bool linked = e.hash == chain_hash(prev, e);
        if (!linked && !(gap && g.has_head && e.hash == chain_hash(g.head, e))) {
            c.broken = static_cast<long long>(i);
            return c;
        }
        // Something is missing here, as the station said: what came before the
        // gap's head, or what its resume passes over.
        if (gap && (!linked || g.has_resume)) c.gaps.push_back({i, g.reason});
        prev = chained_after(e);
    }
    return c;
}

long long first_broken_link(const std::vector<StoredEvent>& evs) { return check_chain(evs).broken; }

void chain(std::vector<StoredEvent>* evs) {
    std::map<std::string, std::string> last;
    for (StoredEvent& se : *evs) {
        std::string& prev = last[se.e.station];
        se.e.hash = chain_hash(prev, se.e);
        prev = se.e.hash;
    }
}

}  // namespace journal
