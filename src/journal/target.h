// What a journal target names (--journal, report --journal, the model repository's
// --models, --to and --from): a line's server or a file. This is the one place
// that tells them apart; everything that opens a journal or a repository asks it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "journal/store.h"
#include "process/outcome.h"

namespace journal {

class PgStore;
class SqliteStore;

enum class TargetKind {
    kFile,    // a journal file (empty: the default file)
    // A line's PostgreSQL server: a postgresql:// (or postgres://) URI, or libpq's
    // key=value form (host=a,b dbname=journal, service=line1) where no file of that
    // name is there.
    kServer,
};

// What the target names.
TargetKind target_kind(const std::string& target);
inline bool is_server_uri(const std::string& target) { return target_kind(target) == TargetKind::kServer; }

// Why the target can be used neither as a server nor as a journal file, or empty: a
// connection string libpq refuses (with its reason), a file that is no journal, a
// path where no file can be made.
std::string target_problem(const std::string& target);
// The warning for standard error when a server's target holds a password, or empty.
std::string password_warning(const std::string& option, const std::string& target);

// The station's own file for a target: the file it names, or the default file
// when it is empty or names a server (the station keeps its copy and its queue for
// the server there).
std::string station_file(const std::string& target);

// The target as messages show it: a server's URI with its password masked, a
// file's path (the default file for an empty target).
std::string shown_target(const std::string& target);

// The journal a target names, opened for reading (a file read only, nothing made;
// a server connected at the first read).
class TargetReader {
public:
    // app_name: the session's name on a server (unless the line's settings give one).
    explicit TargetReader(const std::string& target, const std::string& app_name = "iicadj");
    ~TargetReader();
    TargetReader(const TargetReader&) = delete;
    TargetReader& operator=(const TargetReader&) = delete;

    // A file that is not there (a server is never missing: its faults come with
    // the first read).
    bool missing() const;
    platform::Outcome<std::vector<StoredEvent>> query(const Filter& f);
    platform::Outcome<> each(const Filter& f, const EachEvent& take);
    // The schema version of what was read (a file read as it stands may be older).
    int version() const;
    // The events of a station's file that the line's server refused (a server has
    // none of its own).
    platform::Outcome<std::vector<SetAsideEvent>> set_aside();

private:
    platform::Outcome<> open();
    std::string path_;
    std::unique_ptr<PgStore> server_;
    std::unique_ptr<SqliteStore> file_;
};

}  // namespace journal
