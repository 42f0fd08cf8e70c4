#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "ssh/SshSession.h"

namespace korvath {

// How commands reach the host.
enum class TExecTransport {
    // One shell on the host that stays open and runs the commands one after the other.
    Shell,
    // A channel of its own for each command.
    Channel
};

// Runs one command at a time over an authorised SSH session, each as the host's
// shell runs "bash -c" with the command: standard input at its end, the two
// outputs apart, and the exit status.
class ISshExec {
public:
    virtual ~ISshExec() = default;
    virtual void SetBufferSize(int64_t Size) = 0;
    // The most a command may print (standard output and error output
    // together); a command that prints more fails with ESshError. 0 restores
    // the defaults, ExecOutputLimit for the byte form and ExecTextOutputLimit
    // for the text form.
    virtual void SetOutputLimit(int64_t Bytes) { static_cast<void>(Bytes); }
    // Safe from another thread: an Exec in progress stops at its next wait or read.
    virtual void Cancel() = 0;
    // Runs Command; returns when both output streams have ended and the channel is
    // closed, or when cancelled (ExitCode 130). A command ended by a signal
    // gives 128 plus the signal's number (as a shell reports it) and a line
    // naming the signal at the end of ErrOutput. Raises ESshError /
    // ESocketError, also when the link to the host is found dead or the
    // channel closes without an exit status.
    virtual void Exec(const QString& Command, QString& Output, QString& ErrOutput,
                      int& ExitCode) = 0;
    // Exec with the outputs as the bytes the host sent, undecoded: for large
    // outputs (file dumps) that are parsed as bytes anyway.
    virtual void ExecBytes(const QString& Command, QByteArray& Output, QByteArray& ErrOutput,
                           int& ExitCode) {
        QString out = QString::fromUtf8(Output);
        QString err = QString::fromUtf8(ErrOutput);
        Exec(Command, out, err, ExitCode);
        Output = out.toUtf8();
        ErrOutput = err.toUtf8();
    }
    // How the commands travel now.
    virtual TExecTransport Transport() const { return TExecTransport::Channel; }
};

using ISshExecPtr = std::shared_ptr<ISshExec>;

// Runs the commands through one shell on the host that stays open, started by
// the first command; where the host refuses it or it cannot start, each
// command on a channel of its own (see CreateShellExec).
ISshExecPtr CreateSshExec(ISshSessionPtr Session);

// Runs each command on a channel of its own.
ISshExecPtr CreateChannelExec(ISshSessionPtr Session);

constexpr uint32_t ExecWindowSize = 0x10000;
constexpr uint32_t ExecPacketSize = 0x8000;
constexpr int64_t ExecBufferSize = 8191;
constexpr int ExecCancelledExitCode = 130;
// Exit code of a command ended by a signal whose number is not known here.
constexpr int ExecUnknownSignalExitCode = 255;
constexpr int64_t ExecOutputLimit = int64_t{256} << 20;
// Decoded text takes twice its bytes again, so the text form allows less.
constexpr int64_t ExecTextOutputLimit = int64_t{64} << 20;

}  // namespace korvath
