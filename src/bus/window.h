// A bounded window over a stream of records: the most recent ones, oldest first.
// A shift-long session keeps its memory flat; the files hold the whole record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace bus {

template <class T>
class Window {
public:
    explicit Window(size_t capacity) : capacity_(capacity) {}

    void push_back(T item) {
        if (items_.size() >= capacity_) items_.pop_front();
        items_.push_back(std::move(item));
        ++total_;
    }
    // Forget what is kept; the count of records seen goes on.
    void clear() { items_.clear(); }

    const std::deque<T>& items() const { return items_; }
    T& back() { return items_.back(); }
    bool empty() const { return items_.empty(); }
    // Records seen since the start, kept or not.
    uint64_t total() const { return total_; }

private:
    size_t capacity_;
    std::deque<T> items_;
    uint64_t total_ = 0;
};

}  // namespace bus
