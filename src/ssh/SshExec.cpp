#include "ssh/SshExec.h"

#include <libssh2.h>
#include <poll.h>

#include <QElapsedTimer>
#include <cerrno>
#include <vector>

namespace korvath {

namespace {

class TSshExec final : public ISshExec {
public:
    explicit TSshExec(ISshSessionPtr Session) : FSession(std::move(Session)) {}

    void SetBufferSize(int64_t Size) override { FBufferSize = Size > 0 ? Size : ExecBufferSize; }
    void Cancel() override { FCancelled = true; }

    void Exec(const QString& Command, QString& Output, QString& ErrOutput,
              int& ExitCode) override {
        QByteArray out;
        QByteArray err;
        if (Run(Command, out, err, ExitCode)) {
            Output = out.isEmpty() ? QString() : FSession->DecodeText(out);
            ErrOutput = err.isEmpty() ? QString() : FSession->DecodeText(err);
        }
    }

    void ExecBytes(const QString& Command, QByteArray& Output, QByteArray& ErrOutput,
                   int& ExitCode) override {
        QByteArray out;
        QByteArray err;
        if (Run(Command, out, err, ExitCode)) {
            Output = std::move(out);
            ErrOutput = std::move(err);
        }
    }

private:
    // Runs the command; true when the outputs were read (not cancelled).
    bool Run(const QString& Command, QByteArray& out, QByteArray& err, int& ExitCode) {
        if (FSession->GetSessionState() != session_Authorized)
            throw ESshError(QStringLiteral("LibSsh2 session is not connected and authorised"));
        FCancelled = false;
        LIBSSH2_SESSION* session = FSession->GetSessionHandle();
        LIBSSH2_CHANNEL* channel = libssh2_channel_open_ex(
            session, "session", sizeof("session") - 1, ExecWindowSize, ExecPacketSize, nullptr, 0);
        if (channel == nullptr)
            RaiseLibSsh2Error(libssh2_session_last_errno(session), FSession.get(),
                              QStringLiteral("libssh2_channel_open_session"));

        // Whatever happens from here on, the channel is released and the session
        // goes back to blocking mode.
        struct Cleanup {
            ISshSession* s;
            LIBSSH2_CHANNEL* c;
            ~Cleanup() {
                // In blocking mode, so that a channel left open by a cancel is
                // really closed and released rather than dropped on would-block.
                s->SetBlockingMode(true);
                libssh2_channel_free(c);
            }
        } cleanup{FSession.get(), channel};

        const QByteArray command = FSession->EncodeText(Command);
        CheckLibSsh2Result(
            libssh2_channel_process_startup(channel, "exec", sizeof("exec") - 1,
                                            command.constData(),
                                            static_cast<unsigned>(command.size())),
            FSession.get(), QStringLiteral("libssh2_channel_exec"));

        ReadBothStreams(channel, out, err);
        const bool read = !FCancelled;
        // The reads left the session non-blocking. A finished command is closed
        // in blocking mode: the close then waits for the host's own close, and
        // with it for the exit status, which may arrive after the end of both
        // streams. A cancelled one is closed without waiting.
        FSession->SetBlockingMode(!FCancelled);
        libssh2_channel_close(channel);
        ExitCode = FCancelled ? ExecCancelledExitCode : libssh2_channel_get_exit_status(channel);
        return read;
    }

    // Waits up to one step for the session's socket to become readable.
    bool WaitReadable(int Milliseconds) {
        pollfd fd{FSession->GetSocketHandle(), POLLIN, 0};
        int directions = libssh2_session_block_directions(FSession->GetSessionHandle());
        if ((directions & LIBSSH2_SESSION_BLOCK_OUTBOUND) != 0) fd.events |= POLLOUT;
        const int rc = ::poll(&fd, 1, Milliseconds);
        if (rc < 0 && errno != EINTR) CheckSocketResult(errno, QStringLiteral("select"));
        return rc > 0;
    }

    // Drains standard output and error output as data arrives on either, so a
    // command that fills one stream's window while the other is still open never
    // stalls. Before the first data the wait has no limit; once data flowed, a
    // silence longer than the session time-out fails as a read time-out.
    void ReadBothStreams(LIBSSH2_CHANNEL* channel, QByteArray& out, QByteArray& err) {
        LIBSSH2_SESSION* session = FSession->GetSessionHandle();
        const long timeout = libssh2_session_get_timeout(session);
        std::vector<char> buffer(static_cast<size_t>(FBufferSize));
        FSession->SetBlockingMode(false);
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
                    const ssize_t n = libssh2_channel_read_ex(channel, stream, buffer.data(),
                                                              buffer.size());
                    if (n == LIBSSH2_ERROR_EAGAIN) break;
                    CheckLibSsh2Result(static_cast<int>(n), FSession.get(),
                                       QStringLiteral("libssh2_channel_read_ex"));
                    if (n == 0) {  // the host closed its side: end of this stream
                        ended = true;
                        break;
                    }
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
            if (WaitReadable(1000)) continue;
            if (started && timeout > 0 && idle.elapsed() >= timeout) {
                libssh2_session_set_last_error(session, LIBSSH2_ERROR_TIMEOUT,
                                               "Timed out waiting on socket");
                RaiseLibSsh2Error(LIBSSH2_ERROR_TIMEOUT, FSession.get(),
                                  QStringLiteral("libssh2_channel_read_ex"));
            }
        }
    }

    ISshSessionPtr FSession;
    int64_t FBufferSize = ExecBufferSize;
    std::atomic<bool> FCancelled{false};
};

}  // namespace

ISshExecPtr CreateSshExec(ISshSessionPtr Session) {
    return std::make_shared<TSshExec>(std::move(Session));
}

}  // namespace korvath
