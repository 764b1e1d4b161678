// A journal target's kind, its station file and shown name, and its store opened
// for reading.
#include "journal/target.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "journal/conninfo.h"
#include "journal/journal.h"
#include "journal/pg_store.h"
#include "journal/sqlite_store.h"

namespace journal {

TargetKind target_kind(const std::string& target) {
    // With position 0, rfind matches only at the very start, so a URI is settled here without
    // looking at the disk.
    if (target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0) return TargetKind::kServer;
    // host=... dbname=..., service=line1: libpq's other form, unless a file of that
    // name is already there.
    std::error_code ec;
    // An existing file wins over the key=value form: with a file named service=line1 in place,
    // that target is a file. The disk is asked at each call, so the answer can change once such a
    // file is made.
    return looks_like_conninfo(target) && !std::filesystem::exists(target, ec) ? TargetKind::kServer
                                                                                : TargetKind::kFile;
}

std::string target_problem(const std::string& target) {
    if (is_server_uri(target)) {
        const std::string why = conninfo_problem(target);
        // The target goes into the message, so its password is masked first.
        return why.empty() ? "" : mask_password(target) + ": not a connection string libpq takes: " + why;
    }
    const char* kForms = "nor a server's connection string (postgresql://HOST/DB, host=HOST dbname=DB, service=NAME)";
    std::error_code ec;
    const std::filesystem::path path(target);
    if (std::filesystem::exists(path, ec)) {
        // Directories, sockets and devices exist too but cannot be a journal.
        if (!std::filesystem::is_regular_file(path, ec)) return target + ": not a journal file";
        // An empty file becomes one; anything else must begin as SQLite's files do.
        static const std::string kMagic("SQLite format 3\0", 16);
        std::ifstream in(target, std::ios::binary);
        char head[16] = {};
        in.read(head, sizeof head);
        const auto n = static_cast<size_t>(in.gcount());
        // Only the bytes read are compared: a 6-byte file holding "SQLite" passes, one holding
        // "hello" does not.
        if (n != 0 && std::string(head, n) != kMagic.substr(0, n))
            return target + ": not a journal file (not an SQLite database)";
        return "";
    }
    // A bare name such as a.db has no parent path and is made in the current directory; logs/a.db
    // needs logs.
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    if (!std::filesystem::is_directory(dir, ec))
        return target + ": neither a journal file, nor a file that can be made (no directory " + dir.string() + "), " +
               kForms;
    // Making a file takes both write and search permission on its directory.
    if (access(dir.c_str(), W_OK | X_OK) != 0)
        return target + ": neither a journal file, nor a file that can be made (directory " + dir.string() +
               " not writable), " + kForms;
    return "";
}

std::string password_warning(const std::string& option, const std::string& target) {
    if (!is_server_uri(target) || !conninfo_has_password(target)) return "";
    return "iicadj: warning: " + option + " holds a password, which the process list and the shell's history show;"
           " keep it in a password file (PGPASSFILE, ~/.pgpass) or a service file (PGSERVICEFILE, service=NAME)";
}

std::string station_file(const std::string& target) {
    return target.empty() || is_server_uri(target) ? kDefaultFile : target;
}

std::string shown_target(const std::string& target) {
    return is_server_uri(target) ? mask_password(target) : station_file(target);
}

// The kind is settled once, here: either server_ is set or path_ is, and the other methods branch
// on server_.
TargetReader::TargetReader(const std::string& target, const std::string& app_name) {
    if (is_server_uri(target)) {
        server_ = std::make_unique<PgStore>(target);
        server_->set_app_name(app_name);
    } else
        path_ = station_file(target);
}

// Defined here because the header only declares the two stores, and unique_ptr needs their full
// types to delete them.
TargetReader::~TargetReader() = default;

// A path whose status cannot be read counts as missing too, since the error is not passed on.
bool TargetReader::missing() const {
    std::error_code ec;
    return !server_ && !std::filesystem::exists(path_, ec);
}

// Every read calls this first; once a store is there it does nothing.
platform::Outcome<> TargetReader::open() {
    if (server_ || file_) return {};
    file_ = std::make_unique<SqliteStore>();
    auto opened = file_->open(path_, true);
    // A store that failed to open is dropped, so the next read tries again and version() does not
    // ask it.
    if (!opened) file_.reset();
    return opened;
}

// Before a file's first successful read this is kSchemaVersion, so ask after reading.
int TargetReader::version() const { return file_ ? file_->version() : kSchemaVersion; }

platform::Outcome<std::vector<StoredEvent>> TargetReader::query(const Filter& f) {
    if (auto o = open(); !o) return platform::failure(o.reason());
    return server_ ? server_->query(f) : file_->query(f);
}

platform::Outcome<> TargetReader::each(const Filter& f, const EachEvent& take) {
    if (auto o = open(); !o) return o;
    return server_ ? server_->each(f, take) : file_->each(f, take);
}

platform::Outcome<std::vector<SetAsideEvent>> TargetReader::set_aside() {
    if (auto o = open(); !o) return platform::failure(o.reason());
    // For a server, open() returns at once, so this answer needs no connection.
    if (server_) return std::vector<SetAsideEvent>{};
    return file_->set_aside_list();
}

}  // namespace journal
