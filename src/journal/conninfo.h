// A line server's connection string as libpq reads it (a postgresql:// URI or
// key=value pairs, service=NAME included): what the line's own settings say (the
// string, then the service file it names), the program's defaults where they say
// nothing, and the hosts of a host list, each to be tried on its own with its own
// time bound.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "process/outcome.h"

namespace journal {

// Whether the text is a connection string libpq would take as one: a URI or
// key=value pairs beginning with a word and "=" (host=a,b dbname=journal,
// service=line1). A path is none (./a=b is a file).
bool looks_like_conninfo(const std::string& text);

// libpq's reason why the connection string cannot be used (an unknown keyword, an
// unterminated quote, a URI that is not one), or empty.
std::string conninfo_problem(const std::string& conninfo);

// Whether the string itself carries a password (user:PASSWORD@ or password=).
bool conninfo_has_password(const std::string& conninfo);

// One connection attempt: libpq's keywords and values, one host.
struct HostAttempt {
    std::vector<std::pair<std::string, std::string>> params;
    std::string host;         // as messages name it ("primary:5432"), or empty
    int64_t bound_ms = 0;     // how long this host may take to answer
};

// The attempts, in the order libpq would try the hosts: the settings of the string
// first, then those of its service file, then the program's defaults
// (fallback_application_name = app_name, keepalives, tcp_user_timeout) where
// neither says anything. Each host's bound is the line's connect_timeout (at least
// 2 s, as libpq has it) or default_bound_ms. A failure when the string cannot be
// read.
platform::Outcome<std::vector<HostAttempt>> host_attempts(const std::string& conninfo, const std::string& app_name,
                                                          int64_t default_bound_ms);

// The settings a service file gives the service (PGSERVICEFILE or
// ~/.pg_service.conf, else the system's pg_service.conf), as libpq reads them;
// empty when it has none.
std::map<std::string, std::string> service_settings(const std::string& service);

}  // namespace journal
