#pragma once
// A failure as a value: what a step made, or why it made nothing. The reason is a text for
// the log or the user; a step that makes nothing but may fail returns TOutcome<>.

#include <optional>
#include <string>
#include <utility>

namespace qln {

template <class T = void>
class [[nodiscard]] TOutcome {
 public:
  // Not explicit: a step returns its value as it is.
  TOutcome(T value) : Value_(std::move(value)) {}
  static TOutcome Failed(const std::string& reason) {
    TOutcome outcome;
    outcome.Reason_ = reason;
    return outcome;
  }

  explicit operator bool() const { return Value_.has_value(); }
  T& operator*() { return *Value_; }
  const T& operator*() const { return *Value_; }
  T* operator->() { return &*Value_; }
  const T* operator->() const { return &*Value_; }
  // Why the step failed; empty when it did not.
  const std::string& Reason() const { return Reason_; }

 private:
  TOutcome() = default;

  std::optional<T> Value_;
  std::string Reason_;
};

template <>
class [[nodiscard]] TOutcome<void> {
 public:
  TOutcome() = default;  // done
  static TOutcome Failed(const std::string& reason) {
    TOutcome outcome;
    outcome.Failed_ = true;
    outcome.Reason_ = reason;
    return outcome;
  }

  explicit operator bool() const { return !Failed_; }
  const std::string& Reason() const { return Reason_; }

 private:
  bool Failed_ = false;
  std::string Reason_;
};

}  // namespace qln
