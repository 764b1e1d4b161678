// The thread that feeds the line's server from the station's file, off the key path.
#include "journal/server_writer.h"

#include <algorithm>
#include <chrono>

#include "process/wait_hook.h"
#include "process/clock.h"

namespace journal {

namespace {

// Events sent to the server in one transaction: at most kBatch, fewer while the
// server is slow, so that a transaction ends within about a second and what a slow
// server has taken is not lost with a transaction cut off at the end.
constexpr int kBatch = 100;
constexpr int64_t kBatchMs = 1000;

}  // namespace

ServerWriter::ServerWriter(std::string uri, std::string file, std::string station)
    : uri_(std::move(uri)),
      file_(std::move(file)),
      station_(std::move(station)),
      server_(uri_) {
    server_.set_app_name(station_.empty() ? "iicadj" : "iicadj station " + station_);
    thread_ = std::thread([this] { run(); });
}

ServerWriter::~ServerWriter() { stop(0); }

void ServerWriter::kick(std::vector<Event> memory_only) {
    const std::lock_guard<std::mutex> lock(mutex_);
    memory_ = std::move(memory_only);
    ++asked_;
    changed_.notify_all();
}

std::vector<std::string> ServerWriter::take_sent_from_memory() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::move(sent_memory_);
}

bool ServerWriter::settle(int64_t ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t wanted = asked_;
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done_ >= wanted; });
}

bool ServerWriter::stop(int64_t budget_ms) {
    if (!thread_.joinable()) return true;
    bool in_time;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stopping_ = true;
        const uint64_t wanted = ++asked_;
        changed_.notify_all();
        in_time = changed_.wait_for(lock, std::chrono::milliseconds(budget_ms), [&] { return done_ >= wanted; });
        abandon_ = true;
        changed_.notify_all();
    }
    if (!in_time) server_.cancel();
    thread_.join();
    if (!in_time) {
        const std::lock_guard<std::mutex> lock(mutex_);
        problem_ = mask_password(uri_) + ": gave up after " + std::to_string(budget_ms / 1000) +
                   " seconds at the end of the session";
    }
    return in_time;
}

std::string ServerWriter::problem() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return problem_;
}

std::vector<std::string> ServerWriter::take_refused() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::move(refused_);
}

void ServerWriter::refused(const Event& e, const std::string& reason) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Said once a session, however often it was offered.
    if (std::find(refused_ids_.begin(), refused_ids_.end(), e.event_id) != refused_ids_.end()) return;
    refused_ids_.push_back(e.event_id);
    refused_.push_back(e.event_id + " (" + e.event + (e.subject.empty() ? "" : " " + e.subject) + "): " + reason);
}

std::string ServerWriter::reason_of(const std::string& err) {
    // The server's own words without the row it quotes back (the event, in full).
    const size_t detail = err.find(" DETAIL: ");
    return detail == std::string::npos ? err : err.substr(0, detail);
}

platform::Outcome<> ServerWriter::connect() {
    std::string err;
    const PgStore::Step step = server_.connect([this] { return abandoned(); }, &err);
    if (step == PgStore::Step::kDone) return {};
    if (step == PgStore::Step::kPending) return platform::failure(mask_password(uri_) + ": no answer");
    return platform::failure(err);
}

bool ServerWriter::abandoned() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return abandon_;
}

void ServerWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // A pass when one is asked for, or again a while after one that failed.
        const bool retry = !problem_.empty();
        const auto asked = [&] { return abandon_ || done_ < asked_; };
        if (retry)
            changed_.wait_for(lock, std::chrono::milliseconds(kRetryMs), asked);
        else
            changed_.wait(lock, asked);
        if (abandon_) break;
        const uint64_t wanted = asked_;
        const bool last = stopping_;
        const std::vector<Event> memory = memory_;
        lock.unlock();
        std::vector<std::string> sent;
        std::string err;
        const bool ok = pass(memory, &sent, &err);
        lock.lock();
        sent_memory_.insert(sent_memory_.end(), sent.begin(), sent.end());
        // A failure the operator has not been told of: the wait in progress shows it.
        const bool newly_failed = !ok && problem_.empty() && !last;
        problem_ = ok ? "" : err;
        done_ = wanted;
        changed_.notify_all();
        if (newly_failed) platform::wake_wait();
        if (last) break;
    }
    lock.unlock();
    server_.disconnect();
    file_store_.close();
}

platform::Outcome<> ServerWriter::catch_up() {
    if (station_.empty()) return {};
    // The head of the station's chain on the server: when the file does not hold it,
    // the server took events from memory that the file never got (it could not be
    // written), and the file's next event is not chained to it. The place is
    // recorded on the server as a gap before the next event sent.
    const platform::Outcome<PgStore::ChainHead> head = server_.chain_head(station_);
    if (!head) return platform::failure(head.reason());
    const std::string &head_id = head->event_id, &head_hash = head->hash;
    bool held = true;
    if (!head_id.empty()) {
        const platform::Outcome<bool> holds = file_store_.holds(station_, head_id);
        if (!holds) {
            file_store_.close();
            return platform::failure(holds.reason());
        }
        held = *holds;
    }
    splice_head_ = held ? "" : head_hash;
    const platform::Outcome<std::string> newest = server_.newest(station_);
    if (!newest) return platform::failure(newest.reason());
    if (auto requeued = file_store_.requeue_after(station_, *newest, first_sent_); !requeued) {
        file_store_.close();
        return platform::failure(requeued.reason());
    }
    return {};
}

std::string ServerWriter::name_refusal() const {
    return mask_password(uri_) + ": the station name " + station_ +
           " is held there by another station (another journal file); give this station its own --station NAME";
}

bool ServerWriter::name_refused() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return name_refused_;
}

// The station's name on the server for the identity of its file: a second station
// of the same name (a cloned PC keeps its host name) would write a chain of its own
// among the first one's. The first to come holds the name.
platform::Outcome<> ServerWriter::claim() {
    if (claimed_ || station_.empty()) return {};
    const platform::Outcome<std::string> identity = file_store_.identity();
    if (!identity) {
        file_store_.close();
        return platform::failure(identity.reason());
    }
    const std::string& mine = *identity;
    const platform::Outcome<std::string> holder = server_.claim_station(station_, mine);
    if (!holder) return platform::failure(holder.reason());
    if (*holder != mine) {
        const std::lock_guard<std::mutex> lock(mutex_);
        name_refused_ = true;
        return platform::failure(name_refusal());
    }
    claimed_ = true;
    return {};
}

// The gap before next, chained to the server's head, resuming where next is chained
// in the file.
platform::Outcome<Event> ServerWriter::splice(const Event& next) {
    const platform::Outcome<std::string> resume = file_store_.chained_before(next);
    if (!resume) {
        file_store_.close();
        return platform::failure(resume.reason());
    }
    Event gap_event = next;
    Event* gap = &gap_event;
    gap->event_id = "gap-" + next.event_id;  // the same again if it is sent again
    gap->event = "gap";
    gap->subject = "journal file";
    gap->outcome = "";
    gap->detail = Detail()
                      .add("reason", "the events before this one on the server are not in the station's file: the "
                                     "server took them from memory while the file could not be written")
                      .add("resume", *resume)
                      .str();
    gap->hash = chain_hash(splice_head_, *gap);
    return gap_event;
}

bool ServerWriter::pass(const std::vector<Event>& memory, std::vector<std::string>* sent_memory, std::string* err) {
    if (name_refused()) {
        *err = name_refusal();
        return false;
    }
    if (!platform::said(connect(), err)) return false;
    SqliteStore& file = file_store_;
    const bool file_ok = file.is_open() || (platform::said(file.open(file_, false), err) && (file.keep_log_on_close(), true));
    if (file_ok && !platform::said(claim(), err)) {
        if (name_refused()) *err = name_refusal();
        return false;
    }
    // What the server refused before is asked again once a session.
    if (file_ok && !requeued_) {
        if (!platform::said(file.requeue_set_aside(), err)) return file.close(), false;
        requeued_ = true;
    }
    if (file_ok && server_.sessions() != sessions_seen_) {
        if (!platform::said(catch_up(), err)) return false;
        sessions_seen_ = server_.sessions();
    }
    if (file_ok && !platform::said(send_file_queue(), err)) return false;
    if (!send_memory(memory, sent_memory, err)) return false;
    if (abandoned()) {
        *err = mask_password(uri_) + ": stopped";
        return false;
    }
    // A file the writer could not open: the server has what memory held, the file's
    // queue waits for the next pass.
    return file_ok;
}

// The file's queue, oldest first, in batches; each batch is taken off the queue
// once the server has it.
platform::Outcome<> ServerWriter::send_file_queue() {
    SqliteStore& file = file_store_;
    std::string err;
    const auto closed = [&file](std::string why) {
        file.close();
        return platform::failure(std::move(why));
    };
    while (!abandoned()) {
        std::vector<Event> batch;
        platform::Outcome<std::vector<Event>> pending = file.pending(batch_);
        if (!pending) return closed(pending.reason());
        batch = std::move(*pending);
        if (batch.empty()) {
            // Everything the file held is sent. A file removed or replaced under the
            // program has nothing more: the one at the path now takes over.
            if (file.in_place()) break;
            file.close();
            if (auto opened = file.open(file_, false); !opened) return opened;
            file.keep_log_on_close();
            continue;
        }
        if (!splice_head_.empty() && batch.front().station == station_) {
            platform::Outcome<Event> gap = splice(batch.front());
            if (!gap) return platform::failure(gap.reason());
            batch.insert(batch.begin(), *gap);
        }
        const int64_t t0 = platform::steady_ms();
        bool refused_one = false;
        if (!platform::said(connect(), &err) || !server_.insert(batch, &err, &refused_one)) {
            if (!refused_one) {
                batch_ = 1;
                return platform::failure(err);
            }
            // The server refused an event of the batch: one at a time finds it; it
            // is set aside, with the server's reason, and the rest goes on.
            if (batch.size() == 1) {
                if (auto set = file.set_aside(batch[0], reason_of(err)); !set) return closed(set.reason());
                refused(batch[0], reason_of(err));
            }
            batch_ = 1;
            continue;
        }
        const int64_t took = platform::steady_ms() - t0;
        if (!batch.empty() && batch.front().event == "gap" && batch.front().event_id.rfind("gap-", 0) == 0)
            splice_head_.clear();
        if (first_sent_.empty()) first_sent_ = batch.front().event_id;
        // Sent again later, they change nothing on the server.
        if (auto taken = file.sent(batch); !taken) return closed(taken.reason());
        if (took > kBatchMs)
            batch_ = std::max(1, batch_ / 2);
        else if (took < kBatchMs / 2)
            batch_ = std::min(kBatch, batch_ * 2);
    }
    return {};
}

// What the file could not take goes straight from memory, one by one after a
// refusal, and what the server refused is not sent again this session.
bool ServerWriter::send_memory(const std::vector<Event>& memory, std::vector<std::string>* sent_memory,
                               std::string* err) {
    std::vector<Event> left;
    for (const Event& e : memory)
        if (std::find(refused_memory_.begin(), refused_memory_.end(), e.event_id) == refused_memory_.end())
            left.push_back(e);
    size_t step = kBatch;
    for (size_t at = 0; at < left.size() && !abandoned();) {
        const size_t n = std::min(left.size() - at, step);
        const std::vector<Event> batch(left.begin() + static_cast<long>(at), left.begin() + static_cast<long>(at + n));
        bool refused_one = false;
        if (!platform::said(connect(), err) || !server_.insert(batch, err, &refused_one)) {
            if (!refused_one) return false;
            if (n == 1) {
                refused_memory_.push_back(batch[0].event_id);
                refused(batch[0], reason_of(*err));
                ++at;
            }
            step = 1;
            continue;
        }
        for (const Event& e : batch) sent_memory->push_back(e.event_id);
        at += n;
    }
    return true;
}

}  // namespace journal
