#pragma once

#include <QString>
#include <cstdint>

#include "CommandRunner.h"

namespace korvath::cli {

struct TConnectOptions {
    QString Host;
    uint16_t Port = 22;
    QString User = QStringLiteral("dizavurez");
    QString PasswordFile;
};

// Connects over IPv4 and authenticates with the password read from the first
// line of PasswordFile; on success Runner holds the session and its command
// channel. On failure returns false and a one-line reason in Error.
bool ConnectRunner(const TConnectOptions& Options, TCommandRunner& Runner, QString& Error);

}  // namespace korvath::cli
