#pragma once

#include <QString>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvath {

// Why an operation failed, in words a user can read.
struct TFailure {
    QString Message;
};

inline TFailure Fail(QString Message) {
    return TFailure{std::move(Message)};
}

// The outcome of an operation that can fail: a value, or the reason it is
// missing. Operations return it instead of a flag and a "last error" member,
// so that a caller cannot read a value that was never made or lose the reason.
template <class T = void>
class [[nodiscard]] TResult {
public:
    TResult(T Value) : FValue(std::move(Value)) {}
    TResult(TFailure Failure) : FError(std::move(Failure.Message)) {}

    bool Ok() const { return FValue.has_value(); }
    explicit operator bool() const { return Ok(); }

    const T& Value() const& { return *FValue; }
    T& Value() & { return *FValue; }
    T&& Value() && { return std::move(*FValue); }
    const T* operator->() const { return &*FValue; }
    T* operator->() { return &*FValue; }
    const T& operator*() const& { return *FValue; }
    T& operator*() & { return *FValue; }

    // The reason of a failure; empty when the operation succeeded.
    const QString& Error() const { return FError; }

private:
    std::optional<T> FValue;
    QString FError;
};

// The outcome of an operation that gives nothing back but can fail.
template <>
class [[nodiscard]] TResult<void> {
public:
    TResult() = default;
    TResult(TFailure Failure) : FOk(false), FError(std::move(Failure.Message)) {}

    bool Ok() const { return FOk; }
    explicit operator bool() const { return FOk; }
    const QString& Error() const { return FError; }

private:
    bool FOk = true;
    QString FError;
};

}  // namespace korvath
