#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "ssh/SshSession.h"

namespace korvath {

// Runs one command at a time over an authorised SSH session, each on a channel of its own.
class ISshExec {
public:
    virtual ~ISshExec() = default;
    virtual void SetBufferSize(int64_t Size) = 0;
    // Safe from another thread: an Exec in progress stops at its next wait or read.
    virtual void Cancel() = 0;
    // Runs Command; returns when both output streams have ended and the channel is
    // closed, or when cancelled (ExitCode 130). Raises ESshError / ESocketError.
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
};

using ISshExecPtr = std::shared_ptr<ISshExec>;

ISshExecPtr CreateSshExec(ISshSessionPtr Session);

constexpr uint32_t ExecWindowSize = 0x10000;
constexpr uint32_t ExecPacketSize = 0x8000;
constexpr int64_t ExecBufferSize = 8191;
constexpr int ExecCancelledExitCode = 130;

}  // namespace korvath
