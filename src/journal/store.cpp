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

std::string column_list() {
    std::string s = "id";
    for (const char* c : kColumns) s += std::string(", ") + c;
    return s;
}

}  // namespace

std::string select_sql(const Filter& f, char mark, std::vector<std::string>* params) {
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
    std::string sql = "SELECT " + column_list() + " FROM events";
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
