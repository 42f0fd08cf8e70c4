#include "ssh/SshExec.h"

#include <libssh2.h>

#include <QElapsedTimer>
#include <utility>
#include <vector>

#include "ssh/ChannelWait.h"
#include "ssh/ShellExec.h"

namespace korvath {

namespace {

class TSshExec final : public ISshExec {
public:
    explicit TSshExec(ISshSessionPtr Session) : FSession(std::move(Session)) {}

    void SetBufferSize(int64_t Size) override { FBufferSize = Size > 0 ? Size : ExecBufferSize; }
    void SetOutputLimit(int64_t Bytes) override { FOutputLimit = Bytes > 0 ? Bytes : 0; }
    void Cancel() override { FCancelled = true; }

    void Exec(const QString& Command, QString& Output, QString& ErrOutput, int& ExitCode) override {
        QByteArray out;
        QByteArray err;
        if (Run(Command, out, err, ExitCode,
                FOutputLimit > 0 ? FOutputLimit : ExecTextOutputLimit)) {
            Output = out.isEmpty() ? QString() : FSession->DecodeText(out);
            ErrOutput = err.isEmpty() ? QString() : FSession->DecodeText(err);
        }
    }

    void ExecBytes(const QString& Command, QByteArray& Output, QByteArray& ErrOutput,
                   int& ExitCode) override {
        QByteArray out;
        QByteArray err;
        if (Run(Command, out, err, ExitCode, FOutputLimit > 0 ? FOutputLimit : ExecOutputLimit)) {
            Output = std::move(out);
            ErrOutput = std::move(err);
        }
    }

private:
    // Runs the command; true when the outputs were read (not cancelled).
    bool Run(const QString& Command, QByteArray& out, QByteArray& err, int& ExitCode,
             int64_t Limit) {
        if (FSession->GetSessionState() != session_Authorized)
            throw ESshError(QStringLiteral("LibSsh2 session is not connected and authorised"));
        FCancelled = false;
        LIBSSH2_SESSION* session = FSession->GetSessionHandle();
        // Every step runs without blocking and waits in AwaitStep, so that the
        // link is checked for life the whole time.
        TNonBlockingScope nonBlocking(*FSession);
        LIBSSH2_CHANNEL* channel = nullptr;
        AwaitStep(
            *FSession,
            [&] {
                channel = libssh2_channel_open_ex(session, "session", sizeof("session") - 1,
                                                  ExecWindowSize, ExecPacketSize, nullptr, 0);
                if (channel != nullptr) return 0;
                const int rc = libssh2_session_last_errno(session);
                return rc < 0 ? rc : LIBSSH2_ERROR_CHANNEL_FAILURE;
            },
            QStringLiteral("libssh2_channel_open_session"));

        // Whatever happens from here on, the channel is released and the session
        // goes back to blocking mode.
        struct Cleanup {
            ISshSession* s;
            LIBSSH2_CHANNEL* c;
            ~Cleanup() {
                // In blocking mode, so that a channel left open by a cancel is
                // really closed and released rather than dropped on would-block.
                // On a link found dead the socket is shut down, so this returns
                // at once.
                s->SetBlockingMode(true);
                libssh2_channel_free(c);
            }
        } cleanup{FSession.get(), channel};

        const QByteArray command = FSession->EncodeText(Command);
        AwaitStep(
            *FSession,
            [&] {
                return libssh2_channel_process_startup(channel, "exec", sizeof("exec") - 1,
                                                       command.constData(),
                                                       static_cast<unsigned>(command.size()));
            },
            QStringLiteral("libssh2_channel_exec"));
        // Nothing is ever written to a command: one that reads standard input
        // finds its end at once instead of waiting for ever.
        AwaitStep(
            *FSession, [&] { return libssh2_channel_send_eof(channel); },
            QStringLiteral("libssh2_channel_send_eof"));

        ReadBothStreams(channel, out, err, Limit);
        if (FCancelled) {
            // Closed without waiting for the host.
            libssh2_channel_close(channel);
            ExitCode = ExecCancelledExitCode;
            return false;
        }
        // The close waits for the host's own close, and with it for the exit
        // status, which may arrive after the end of both streams. A channel that
        // does not close never delivered one: that is a failure, not a success.
        AwaitStep(
            *FSession, [&] { return libssh2_channel_close(channel); },
            QStringLiteral("libssh2_channel_close"));
        ExitCode = libssh2_channel_get_exit_status(channel);
        char* signal = nullptr;
        size_t signalLength = 0;
        if (libssh2_channel_get_exit_signal(channel, &signal, &signalLength, nullptr, nullptr,
                                            nullptr, nullptr) == 0 &&
            signal != nullptr) {
            // Killed (by the host's memory guard, an administrator, itself): what
            // it printed is cut short, so this is a failure whatever the status says.
            const QByteArray name(signal, static_cast<qsizetype>(signalLength));
            libssh2_free(session, signal);
            const int number = SignalNumber(name);
            ExitCode = number > 0 ? 128 + number : ExecUnknownSignalExitCode;
            if (!err.isEmpty() && !err.endsWith('\n')) err.append('\n');
            err.append(SignalLine(*FSession, name));
        }
        return true;
    }

    // Drains standard output and error output as data arrives on either, so a
    // command that fills one stream's window while the other is still open never
    // stalls. Before the first data the wait has no limit as long as the host
    // answers the liveness check; once data flowed, a silence longer than the
    // session time-out fails as a read time-out. More output than Limit fails.
    void ReadBothStreams(LIBSSH2_CHANNEL* channel, QByteArray& out, QByteArray& err,
                         int64_t Limit) {
        LIBSSH2_SESSION* session = FSession->GetSessionHandle();
        const long timeout = libssh2_session_get_timeout(session);
        std::vector<char> buffer(static_cast<size_t>(FBufferSize));
        bool started = false;
        bool outEnded = false;
        bool errEnded = false;
        QElapsedTimer idle;
        idle.start();
        while (!FCancelled) {
            bool progress = false;
            for (int stream : {0, 1}) {
                bool& ended = stream == 0 ? outEnded : errEnded;
                QByteArray& sink = stream == 0 ? out : err;
                while (!ended && !FCancelled) {
                    const ssize_t n =
                        libssh2_channel_read_ex(channel, stream, buffer.data(), buffer.size());
                    if (n == LIBSSH2_ERROR_EAGAIN) break;
                    CheckLibSsh2Result(static_cast<int>(n), FSession.get(),
                                       QStringLiteral("libssh2_channel_read_ex"));
                    if (n == 0) {
                        // The host closed its side: the end of this stream.
                        // libssh2 1.10 also answers 0 when nothing came for
                        // this stream yet; only the channel's end says it ended.
                        if (libssh2_channel_eof(channel) != 0) ended = true;
                        break;
                    }
                    if (out.size() + err.size() + n > Limit) RaiseOutputLimit(Limit);
                    sink.append(buffer.data(), n);
                    progress = true;
                }
            }
            if (outEnded && errEnded) return;
            if (progress) {
                started = true;
                idle.restart();
                continue;
            }
            FSession->CheckServerAlive();
            if (WaitSocket(*FSession, 1000)) continue;
            if (started && timeout > 0 && idle.elapsed() >= timeout)
                RaiseTimeout(*FSession, QStringLiteral("libssh2_channel_read_ex"));
        }
    }

    ISshSessionPtr FSession;
    int64_t FBufferSize = ExecBufferSize;
    int64_t FOutputLimit = 0;  // 0: the default of the form
    std::atomic<bool> FCancelled{false};
};

}  // namespace

ISshExecPtr CreateChannelExec(ISshSessionPtr Session) {
    return std::make_shared<TSshExec>(std::move(Session));
}

ISshExecPtr CreateSshExec(ISshSessionPtr Session) {
    return CreateShellExec(std::move(Session));
}

}  // namespace korvath
