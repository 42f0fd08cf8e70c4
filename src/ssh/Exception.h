#pragma once

#include <QString>
#include <exception>
#include <string>

namespace korvath {

// Base of every error type the system raises; carries one message text.
class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};

// Failure of the operating system's socket layer.
class ESocketError : public Exception {
public:
    using Exception::Exception;
};

// Failure reported by libssh2 or by the SSH objects built on it.
class ESshError : public Exception {
public:
    using Exception::Exception;
};

// A command whose output passed the limit and was stopped. The link itself
// is sound: the command failed, not the connection.
class EOutputLimit final : public ESshError {
public:
    using ESshError::ESshError;
};

}  // namespace korvath
