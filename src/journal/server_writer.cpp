// The thread that feeds the line's server from the station's file, off the key path.
#include "journal/server_writer.h"

#include <algorithm>
#include <chrono>

namespace journal {

namespace {

// Events sent to the server in one transaction: at most kBatch, fewer while the
// server is slow, so that a transaction ends within about a second and what a slow
// server has taken is not lost with a transaction cut off at the end.
constexpr int kBatch = 100;
constexpr int64_t kBatchMs = 1000;

int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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
        problem_ = ok ? "" : err;
        done_ = wanted;
        changed_.notify_all();
        if (last) break;
    }
    lock.unlock();
    server_.disconnect();
    file_store_.close();
}

bool ServerWriter::catch_up(std::string* err) {
    if (station_.empty()) return true;
    std::string newest;
    if (!server_.newest(station_, &newest, err)) return false;
    long long n = 0;
    if (!file_store_.requeue_after(station_, newest, first_sent_, &n, err)) return file_store_.close(), false;
    return true;
}

bool ServerWriter::pass(const std::vector<Event>& memory, std::vector<std::string>* sent_memory, std::string* err) {
    const PgStore::Step step = server_.connect([this] { return abandoned(); }, err);
    if (step == PgStore::Step::kPending) {
        *err = mask_password(uri_) + ": no answer";
        return false;
    }
    if (step == PgStore::Step::kFailed) return false;
    // The file's queue, oldest first, in batches; each batch is taken off the queue
    // once the server has it.
    SqliteStore& file = file_store_;
    const bool file_ok = file.is_open() || file.open(file_, false, err);
    if (file_ok && server_.sessions() != sessions_seen_) {
        if (!catch_up(err)) return false;
        sessions_seen_ = server_.sessions();
    }
    while (file_ok && !abandoned()) {
        std::vector<Event> batch;
        if (!file.pending(batch_, &batch, err)) return file.close(), false;
        if (batch.empty()) break;
        const int64_t t0 = steady_ms();
        if (!server_.insert(batch, err)) {
            batch_ = 1;
            return false;
        }
        const int64_t took = steady_ms() - t0;
        if (first_sent_.empty()) first_sent_ = batch.front().event_id;
        // Sent again later, they change nothing on the server.
        if (!file.sent(batch, err)) return file.close(), false;
        if (took > kBatchMs)
            batch_ = std::max(1, batch_ / 2);
        else if (took < kBatchMs / 2)
            batch_ = std::min(kBatch, batch_ * 2);
    }
    // What the file could not take goes straight from memory.
    for (size_t at = 0; at < memory.size() && !abandoned(); at += kBatch) {
        const size_t n = std::min(memory.size() - at, static_cast<size_t>(kBatch));
        const std::vector<Event> batch(memory.begin() + static_cast<long>(at),
                                       memory.begin() + static_cast<long>(at + n));
        if (!server_.insert(batch, err)) return false;
        for (const Event& e : batch) sent_memory->push_back(e.event_id);
    }
    if (abandoned()) {
        *err = mask_password(uri_) + ": stopped";
        return false;
    }
    // A file the writer could not open: the server has what memory held, the file's
    // queue waits for the next pass.
    return file_ok;
}

}  // namespace journal
