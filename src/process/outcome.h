// What a call below the screens came to, as one value: what it made, or why it could
// not (the reason in the words the messages use, naming the file or the device).
// The bus's transactions have their own typed result (i2c::Result); everything
// else that can fail for a reason answers with an Outcome.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace platform {

// Why a call could not do its work.
struct Failure {
    std::string reason;
};

inline Failure failure(std::string reason) { return Failure{std::move(reason)}; }

template <class T = void>
class [[nodiscard]] Outcome {
public:
    Outcome(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Outcome(Failure f) : v_(std::in_place_index<1>, std::move(f)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& operator*() { return std::get<0>(v_); }
    const T& operator*() const { return std::get<0>(v_); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    // Empty when ok.
    const std::string& reason() const {
        static const std::string none;
        return ok() ? none : std::get<1>(v_).reason;
    }

private:
    std::variant<T, Failure> v_;
};

template <>
class [[nodiscard]] Outcome<void> {
public:
    Outcome() = default;
    Outcome(Failure f) : failure_(std::move(f)) {}

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }
    const std::string& reason() const {
        static const std::string none;
        return failure_ ? failure_->reason : none;
    }

private:
    std::optional<Failure> failure_;
};

// For a caller that still takes its reason through a pointer: the reason into *error
// (when given) on failure; whether it was ok.
template <class T>
bool said(const Outcome<T>& o, std::string* error) {
    if (!o && error) *error = o.reason();
    return o.ok();
}

// The same, with the value into *value when it was ok (a caller's output left as it
// was otherwise).
template <class T>
bool said(Outcome<T>&& o, T* value, std::string* error) {
    if (o) *value = std::move(*o);
    return said(o, error);
}

}  // namespace platform
