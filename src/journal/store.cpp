#include "journal/store.h"

#include <cctype>
#include <string_view>

namespace journal {

namespace {

std::string placeholder(char mark, size_t n) { return std::string(1, mark) + std::to_string(n); }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The schema version that brought the column in.
int column_since(std::string_view column) { return column == "model_sha256" ? 2 : 1; }

std::string column_list(int stored_version) {
    std::string s = "id";
    for (const char* c : kColumns)
        s += column_since(c) <= stored_version ? std::string(", ") + c : std::string(", '' AS ") + c;
    return s;
}

}  // namespace

std::string select_sql(const Filter& f, char mark, std::vector<std::string>* params, int stored_version) {
    std::vector<std::string> where;
    auto bind = [&](std::string value) {
        params->push_back(std::move(value));
        return placeholder(mark, params->size());
    };
    if (!f.since.empty()) where.push_back("time >= " + bind(f.since));
    if (!f.model.empty()) {
        const std::string m = upper(f.model);
        std::string clause = "(upper(model_file) = " + bind(m);
        clause += " OR upper(model_file) = " + bind(m + ".SFD");
        clause += " OR upper(work_name) = " + bind(m) + ")";
        where.push_back(clause);
    }
    if (!f.event.empty()) where.push_back("event = " + bind(f.event));
    std::string sql = "SELECT " + column_list(stored_version) + " FROM events";
    for (size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : " WHERE ") + where[i];
    return sql + " ORDER BY time, id";
}

std::string schema_sql(const char* id_column) {
    std::string sql = "CREATE TABLE IF NOT EXISTS journal_schema (version INTEGER NOT NULL);";
    sql += std::string("CREATE TABLE IF NOT EXISTS events (id ") + id_column;
    for (const char* c : kColumns)
        sql += std::string(", ") + c + " TEXT NOT NULL" + (std::string_view(c) == "event_id" ? " UNIQUE" : "");
    return sql + ");CREATE INDEX IF NOT EXISTS events_time ON events (time);";
}

std::string upgrade_sql(int from_version) {
    std::string sql;
    if (from_version < 2) sql += "ALTER TABLE events ADD COLUMN model_sha256 TEXT NOT NULL DEFAULT '';";
    return sql;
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

std::string insert_sql(char mark, const char* tail) {
    std::string cols, values;
    for (int i = 0; i < kColumnCount; ++i) {
        if (i) {
            cols += ", ";
            values += ", ";
        }
        cols += kColumns[i];
        values += placeholder(mark, static_cast<size_t>(i + 1));
    }
    return "INSERT INTO events (" + cols + ") VALUES (" + values + ")" + tail;
}

}  // namespace journal
