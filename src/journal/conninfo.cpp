// Connection strings read as libpq reads them, and split into one attempt per host.
#include "journal/conninfo.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace journal {

namespace {

// Lets Options release the array PQconninfoParse allocates on every way out of a function.
// Keywords and values point into that array, so they must be copied before the Options goes.
struct OptionsDeleter {
    void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsDeleter>;

// Parsed, or nullptr with libpq's reason.
Options parse(const std::string& conninfo, std::string* err) {
    // libpq allocates the message itself; it stays null when there was no memory for one, hence
    // the fallback text below.
    char* msg = nullptr;
    Options o(PQconninfoParse(conninfo.c_str(), &msg));
    if (!o) {
        std::string why = msg ? msg : "out of memory";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        if (err) *err = why;
    }
    // Freed only after the text was copied into why; PQfreemem accepts null, so success needs no
    // separate case.
    PQfreemem(msg);
    return o;
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Empty entries are kept so that positions in the host, address and port lists still correspond:
// "a,,b" gives "a", "" and "b". Only an empty string gives an empty list.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    size_t pos = 0;
    for (;;) {
        const size_t comma = s.find(',', pos);
        out.push_back(trim(s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return out;
}

// An unset variable and an empty one look the same to the callers: both give "".
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The section of one service in one file; found says whether the file has it.
std::map<std::string, std::string> read_service(const std::string& path, const std::string& service, bool* found) {
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // The next section header ends the wanted section, so a later section of the same name
            // is not read.
            if (inside) break;
            inside = line == "[" + service + "]";
            if (inside) *found = true;
            continue;
        }
        const size_t eq = line.find('=');
        // Splits at the first '=' only, so "options=-c a=b" keeps "-c a=b" as its value. emplace
        // leaves an existing key alone: the first of two equal keys wins.
        if (inside && eq != std::string::npos) out.emplace(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return out;
}

// The program's own settings where the line's say nothing: a server that goes silent
// in the middle of a transfer is noticed within about 5 s (idle 5 s, then two probes
// 2 s apart; unacknowledged data 5 s).
const std::pair<const char*, const char*> kDefaults[] = {
    {"keepalives", "1"}, {"keepalives_idle", "5"}, {"keepalives_interval", "2"},
    {"keepalives_count", "2"}, {"tcp_user_timeout", "5000"},
};

}  // namespace

// Tests the form only, not whether the keyword exists. "host = a" passes, since blanks may stand
// before the '='; "dir/a=b" does not, since the word ends at the '/'. A plain file name such as
// "a=b" does count as a connection string.
bool looks_like_conninfo(const std::string& text) {
    if (text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0) return true;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t word = i;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
    // The first word must exist and begin with a letter: "./a=b" stops here with an empty word.
    if (i == word || !std::isalpha(static_cast<unsigned char>(text[word]))) return false;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i < text.size() && text[i] == '=';
}

std::string conninfo_problem(const std::string& conninfo) {
    std::string err;
    if (!parse(conninfo, &err)) return err;
    return "";
}

// Looks only at what the string gives, because PQconninfoParse fills in neither the environment
// nor a service file. An empty password counts as none, and so does a string that cannot be
// parsed.
bool conninfo_has_password(const std::string& conninfo) {
    const Options o = parse(conninfo, nullptr);
    if (!o) return false;
    for (const PQconninfoOption* p = o.get(); p->keyword; ++p)
        if ((std::string(p->keyword) == "password" || std::string(p->keyword) == "sslpassword") && p->val &&
            *p->val)
            return true;
    return false;
}

std::map<std::string, std::string> service_settings(const std::string& service) {
    if (service.empty()) return {};
    bool found = false;
    std::string user_file = env("PGSERVICEFILE");
    // PGSERVICEFILE takes the place of the file in the home directory; the two are not both
    // searched.
    if (user_file.empty() && !env("HOME").empty()) user_file = env("HOME") + "/.pg_service.conf";
    if (!user_file.empty()) {
        auto s = read_service(user_file, service, &found);
        // The test is on found, not on the map: a section without settings still ends the search,
        // so the system's file cannot add to it.
        if (found) return s;
    }
    const std::string sysconf = env("PGSYSCONFDIR").empty() ? "/etc/postgresql-common" : env("PGSYSCONFDIR");
    return read_service(sysconf + "/pg_service.conf", service, &found);
}

// Collects settings in order of precedence into one list, adding a key only while it is absent,
// then copies that list into each host's attempt. The service file must be merged before the
// timeout and the host lists are looked up, since it may supply them.
platform::Outcome<std::vector<HostAttempt>> host_attempts(const std::string& conninfo, const std::string& app_name,
                                                          int64_t default_bound_ms) {
    std::string err;
    const Options o = parse(conninfo, &err);
    if (!o) return platform::failure(err);
    // The line's settings: the string's, then its service file's.
    std::vector<std::pair<std::string, std::string>> given;
    const auto has = [&](const std::string& k) {
        return std::any_of(given.begin(), given.end(), [&](const auto& kv) { return kv.first == k; });
    };
    // The environment is asked only when neither the string nor the service file has the key. Such
    // values are not added to given.
    const auto value = [&](const std::string& k, const char* env_name) {
        for (const auto& kv : given)
            if (kv.first == k) return kv.second;
        return env_name ? env(env_name) : std::string();
    };
    // A null val marks a keyword the string did not mention; leaving it out lets the later sources
    // supply it.
    for (const PQconninfoOption* p = o.get(); p->keyword; ++p)
        if (p->val) given.emplace_back(p->keyword, p->val);
    const std::string service = value("service", "PGSERVICE");
    for (const auto& [k, v] : service_settings(service))
        if (!has(k)) given.emplace_back(k, v);
    for (const auto& [k, v] : kDefaults)
        if (!has(k)) given.emplace_back(k, v);
    if (!has("fallback_application_name")) given.emplace_back("fallback_application_name", app_name);

    int64_t bound = default_bound_ms;
    const std::string timeout = value("connect_timeout", "PGCONNECT_TIMEOUT");
    // connect_timeout=1 gives 2000 ms and 10 gives 10000 ms. Empty, zero, negative or non-numeric
    // text leaves default_bound_ms in force.
    if (const long t = std::strtol(timeout.c_str(), nullptr, 10); t > 0) bound = std::max<long>(t, 2) * 1000;

    const std::vector<std::string> hosts = split(value("host", "PGHOST"));
    const std::vector<std::string> addrs = split(value("hostaddr", "PGHOSTADDR"));
    const std::vector<std::string> ports = split(value("port", "PGPORT"));
    const size_t n = std::max(hosts.size(), addrs.size());
    // With one host or none the settings pass through unchanged. A host that came from the
    // environment appears only in a.host, not in params; libpq reads PGHOST and the like itself.
    if (n <= 1) {
        HostAttempt a;
        a.params = given;
        a.host = hosts.empty() ? (addrs.empty() ? "" : addrs[0]) : hosts[0];
        if (!a.host.empty() && ports.size() == 1) a.host += ":" + ports[0];
        a.bound_ms = bound;
        return std::vector<HostAttempt>{a};
    }
    // Entries are paired by index below, so the lengths must agree. For two hosts, no port, one
    // shared port or two ports are accepted, and three are refused.
    if ((!hosts.empty() && !addrs.empty() && hosts.size() != addrs.size()) || (ports.size() > 1 && ports.size() != n)) {
        return platform::failure("the lists of hosts, host addresses and ports do not match: " + std::to_string(n) +
                                 " hosts, " + std::to_string(ports.size()) + " ports");
    }
    std::vector<HostAttempt> out;
    for (size_t i = 0; i < n; ++i) {
        HostAttempt a;
        // The list-valued keys are left out and added again with a single entry each; otherwise
        // every attempt would go through the whole host list under one host's bound.
        for (const auto& kv : given)
            if (kv.first != "host" && kv.first != "hostaddr" && kv.first != "port") a.params.push_back(kv);
        if (!hosts.empty()) a.params.emplace_back("host", hosts[i]);
        if (!addrs.empty()) a.params.emplace_back("hostaddr", addrs[i]);
        // Hosts "a,b" with port "5433" give "a:5433" and "b:5433"; with ports "5432,5433" they
        // give "a:5432" and "b:5433".
        const std::string port = ports.empty() ? "" : ports.size() == 1 ? ports[0] : ports[i];
        if (!port.empty()) a.params.emplace_back("port", port);
        a.host = (hosts.empty() ? addrs[i] : hosts[i]) + (port.empty() ? "" : ":" + port);
        a.bound_ms = bound;
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace journal
