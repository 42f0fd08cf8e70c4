#pragma once

#include <QString>
#include <memory>

#include "ssh/Exception.h"

namespace korvath {

class ISshSession;

// Keeps libssh2 initialised while any holder lives: the first instance runs the
// library's global initialisation, releasing the last one its global exit.
class ILibSsh2 {
public:
    virtual ~ILibSsh2() = default;
    virtual QString Version() const = 0;
};

class TLibSSh2 final : public ILibSsh2 {
public:
    TLibSSh2();
    ~TLibSSh2() override;
    TLibSSh2(const TLibSSh2&) = delete;
    TLibSSh2& operator=(const TLibSSh2&) = delete;
    QString Version() const override;
    static int InstanceCount();
};

std::shared_ptr<ILibSsh2> GetLibSsh2();

// Returns quietly for 0 and positive codes, and for the would-block code when a
// session is given; otherwise raises ESshError
// "LibSSh2 error: %s (%d), on API "%s"" with the session's last error text.
void CheckLibSsh2Result(int ReturnCode, const ISshSession* Session, const QString& Api);

// Raises the same error unconditionally (for failures reported by a null result).
[[noreturn]] void RaiseLibSsh2Error(int ReturnCode, const ISshSession* Session, const QString& Api);

}  // namespace korvath
