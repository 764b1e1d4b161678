// A journal target's kind, its station file and shown name, and its store opened
// for reading.
#include "journal/target.h"

#include <filesystem>
#include <system_error>

#include "journal/journal.h"
#include "journal/pg_store.h"
#include "journal/sqlite_store.h"

namespace journal {

TargetKind target_kind(const std::string& target) {
    const bool uri = target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
    return uri ? TargetKind::kServer : TargetKind::kFile;
}

std::string station_file(const std::string& target) {
    return target.empty() || is_server_uri(target) ? kDefaultFile : target;
}

std::string shown_target(const std::string& target) {
    return is_server_uri(target) ? mask_password(target) : station_file(target);
}

TargetReader::TargetReader(const std::string& target) {
    if (is_server_uri(target))
        server_ = std::make_unique<PgStore>(target);
    else
        path_ = station_file(target);
}

TargetReader::~TargetReader() = default;

bool TargetReader::missing() const {
    std::error_code ec;
    return !server_ && !std::filesystem::exists(path_, ec);
}

bool TargetReader::open(std::string* err) {
    if (server_ || file_) return true;
    file_ = std::make_unique<SqliteStore>();
    if (file_->open(path_, true, err)) return true;
    file_.reset();
    return false;
}

bool TargetReader::query(const Filter& f, std::vector<StoredEvent>* out, std::string* err) {
    if (!open(err)) return false;
    return server_ ? server_->query(f, out, err) : file_->query(f, out, err);
}

bool TargetReader::each(const Filter& f, const EachEvent& take, std::string* err) {
    if (!open(err)) return false;
    return server_ ? server_->each(f, take, err) : file_->each(f, take, err);
}

bool TargetReader::set_aside(std::vector<SetAsideEvent>* out, std::string* err) {
    out->clear();
    if (!open(err)) return false;
    return server_ || file_->set_aside_list(out, err);
}

}  // namespace journal
