#pragma once
// What a call that can be refused returns: its value, or the reason it was
// refused. One convention for every layer; the interface is std::expected's
// (has_value, value, error, *, ->), so the two can be swapped once the whole
// project builds as C++23.
//
//   Result<Bytes> read(...);
//   if (!r) return fail(r.error());   // pass the reason on
//   use(*r);
//
// Header only, plain C++: the Qt-free layers use it too.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace veltra {

// The reason a call was refused, on its way into a Result.
template <class E>
struct Failure {
  E reason;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& reason) {
  return {std::forward<E>(reason)};
}
inline Failure<std::string> fail(const char* reason) { return {reason}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  // A value is a success and fail(...) a refusal, each without a word more.
  // NOLINTNEXTLINE(google-explicit-constructor)
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
  // NOLINTNEXTLINE(google-explicit-constructor)
  Result(Failure<F> f) : v_(std::in_place_index<1>, E(std::move(f.reason))) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// A call that gives nothing back but may be refused.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F>
  // NOLINTNEXTLINE(google-explicit-constructor): fail(...) is a refusal
  Result(Failure<F> f) : error_(E(std::move(f.reason))) {}

  bool has_value() const { return !error_; }
  explicit operator bool() const { return has_value(); }
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace veltra
