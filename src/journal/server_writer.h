// The line server's side of the journal, off the key path: a thread of its own with
// its own connections to the station's file and to the server. The program writes
// each event to the station's file (the first, durable copy) and tells the writer;
// the writer sends what the file holds for the server, oldest first, and takes it
// off the file's queue once the server has it. However slow or silent the server,
// the program's thread never waits for it while the session runs.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "journal/event.h"
#include "journal/pg_store.h"
#include "journal/sqlite_store.h"
#include "process/outcome.h"

namespace journal {

class ServerWriter {
public:
    // uri: the server; file: the station's file, made before the first kick;
    // station: whose events the writer sends (the server's session is named after it).
    ServerWriter(std::string uri, std::string file, std::string station = "");
    // Ends the thread at once: a statement under way is cancelled.
    ~ServerWriter();
    ServerWriter(const ServerWriter&) = delete;
    ServerWriter& operator=(const ServerWriter&) = delete;

    // A pass over the file's queue, soon. memory_only: the events the file could not
    // take, sent after the file's (empty when the file took them all).
    void kick(std::vector<Event> memory_only);
    // The ids of the events of memory_only the server has taken since the last call.
    std::vector<std::string> take_sent_from_memory();
    // Waits at most ms for the passes asked for so far to end; true when they did.
    bool settle(int64_t ms);
    // One last pass within budget_ms, then the thread ends; a pass still running then
    // is cancelled. True when the last pass ended in time.
    bool stop(int64_t budget_ms);
    // Why the last pass could not deliver everything; empty when it did.
    std::string problem();
    // Whether the server holds the station's name for another station (another
    // file's identity): nothing is sent then, the events wait in the file.
    bool name_refused();
    // The events the server refused since the last call (each set aside in the
    // file, or only kept in memory), one line each: the event and the server's
    // reason.
    std::vector<std::string> take_refused();

    // A pass that failed is tried again after this long, without a kick.
    static constexpr int64_t kRetryMs = 5000;

private:
    void run();
    // One pass: the file's queue, then memory. False with *err when the server or
    // the file stopped it.
    bool pass(const std::vector<Event>& memory, std::vector<std::string>* sent_memory, std::string* err);
    platform::Outcome<> send_file_queue();
    bool send_memory(const std::vector<Event>& memory, std::vector<std::string>* sent_memory, std::string* err);
    bool abandoned();
    platform::Outcome<> claim();
    platform::Outcome<Event> splice(const Event& next);
    std::string name_refusal() const;
    // The server refused e for the reason given.
    void refused(const Event& e, const std::string& reason);
    static std::string reason_of(const std::string& err);
    platform::Outcome<> connect();

    // After a new session: what the file holds after the station's newest event on
    // the server is queued again.
    platform::Outcome<> catch_up();

    std::string uri_, file_, station_;
    uint64_t sessions_seen_ = 0;  // of server_, when the writer last caught up
    std::string first_sent_;      // the first event this writer sent
    PgStore server_;
    SqliteStore file_store_;  // the thread's own connection to the station's file
    int batch_ = 1;           // events in the next transaction
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t asked_ = 0;  // passes asked for
    uint64_t done_ = 0;   // the last pass asked for that has ended
    bool stopping_ = false;
    bool abandon_ = false;
    std::vector<Event> memory_;
    std::vector<std::string> sent_memory_;
    std::vector<std::string> refused_;        // not yet taken
    std::vector<std::string> refused_ids_;    // every event refused this session
    std::vector<std::string> refused_memory_;  // ids of memory's events the server refused
    std::string splice_head_;     // the server's head a gap is to be chained to, or empty
    bool claimed_ = false;        // the station's name is this station's on the server
    bool name_refused_ = false;   // it is another's
    bool requeued_ = false;                   // the events set aside before are queued again
    std::string problem_;
    std::thread thread_;
};

}  // namespace journal
