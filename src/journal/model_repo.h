// The line's model repository on its PostgreSQL server (the journal's server or
// another): every published version of each model file with its SHA-256, time,
// publishing user and note, and the version released to the line, which is the one
// every station takes. The tables are part of the server's one schema (store.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "journal/pg_store.h"
#include "process/outcome.h"

namespace journal {

// One version of one model.
struct ModelVersion {
    std::string name;     // the model file's name without ".SFD" (DEMO)
    int version = 0;      // 1, 2, ... in the order they were published
    std::string sha256;   // of the 1253 bytes, 64 hex digits
    std::string time;     // when it was published, UTC: 2026-12-24T06:12:32.123Z
    std::string user;     // who published it
    std::string note;
    bool released = false;  // the version the line uses now
    std::string data;       // the 1253 bytes, where they were asked for
    // Whether the bytes are the ones whose SHA-256 was recorded when they were
    // published (a row changed on the server since is not).
    bool intact() const;
};

// What is said of a version whose bytes are not intact().
inline constexpr const char* kNotIntact = "the bytes on the server are not the ones published (their SHA-256 differs)";

class ModelRepo {
public:
    // Every call of this object ends within budget_ms of the first connection
    // attempt, whatever the server does (a silent server is given up).
    // app_name: the session's name on the server (unless the line's settings give one).
    ModelRepo(std::string uri, int64_t budget_ms, std::string app_name = "iicadj");
    ModelRepo(const ModelRepo&) = delete;
    ModelRepo& operator=(const ModelRepo&) = delete;

    // What publish did.
    enum class Published { kNew, kSameAsReleased, kSameAsLatest };
    struct Publication {
        Published what;
        int version;  // the version stored, or the one the bytes already are
    };
    // Stores the bytes as the next version of the model, unless they are the bytes of
    // the released version or of the latest one (then the version named is that one).
    // Two publishers at once get two versions.
    platform::Outcome<Publication> publish(const std::string& name, const std::string& data, const std::string& user,
                                           const std::string& note);
    // Every version of the model, oldest first, without their bytes.
    platform::Outcome<std::vector<ModelVersion>> history(const std::string& name);
    // One version with its bytes; version 0 is the released one.
    platform::Outcome<ModelVersion> fetch(const std::string& name, int version);
    // Makes the version the one the line uses.
    platform::Outcome<> release(const std::string& name, int version, const std::string& user);
    // The released version of every model, with its bytes, by name.
    platform::Outcome<std::vector<ModelVersion>> released();
    // Whether bytes with this SHA-256 were ever published as a version of the model.
    platform::Outcome<bool> is_published(const std::string& name, const std::string& sha256);

    const std::string& masked_uri() const { return masked_; }
    // Whether the last call failed because the server said no (no right to the
    // tables, a login refused) rather than because it could not be reached.
    bool refused() const { return refused_; }

private:
    using Rows = std::vector<std::vector<std::string>>;
    platform::Outcome<> connect();
    // The statement's rows (none for a command).
    platform::Outcome<Rows> run(const char* sql, const std::vector<std::string>& params = {});
    platform::Failure fail(const std::string& what) const;
    PgStore store_;
    std::string masked_;
    int64_t budget_ms_;
    int64_t deadline_ = 0;  // steady-clock milliseconds, set at the first connection
    bool refused_ = false;
};

}  // namespace journal
