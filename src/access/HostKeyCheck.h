#pragma once

#include <QString>
#include <cstdint>

#include "ssh/SshSession.h"

namespace korvath {

// The known-host check of every sign-in: a recorded key that matches lets the
// connection go on, a changed key stops it, and a key not yet recorded (or a
// known-hosts file that cannot be used) is put to the user.
inline constexpr TKnownHostCheckPolicy SignInHostKeyPolicy{khcaContinue, khcaStop, khcaAsk,
                                                           khcaAsk};

// The prompt of the session's host-key question.
inline const QString HostKeyQuestionPrompt =
    QStringLiteral("Do you want to continue connecting (yes/no)?");

// Whether a prompt the session asks is its host-key question.
inline bool IsHostKeyQuestion(const QString& Prompt) {
    return Prompt == HostKeyQuestionPrompt;
}

// The host-key question's prompt with the key's fingerprint on a line of its
// own before it, so that the user can compare it with the host's.
QString HostKeyQuestionWithFingerprint(const ISshSession& Session, const QString& Prompt);

// Makes the folder of the known-hosts file when it is missing (readable only
// by its owner, as ssh keeps ~/.ssh), so that the session can create the file.
void EnsureKnownHostsFolder(const QString& KnownHostsFile);

// Why a host key was refused, as a message box shows it.
struct THostKeyRefusal {
    QString Title;
    QString Text;
};

// State is the outcome of the check (ISshSession::LastKnownHostCheck()).
THostKeyRefusal DescribeHostKeyRefusal(TKnownHostCheckState State, const QString& Host,
                                       uint16_t Port, const QString& KnownHostsFile);

}  // namespace korvath
