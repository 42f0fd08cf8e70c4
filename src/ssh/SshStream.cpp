/*
 * Runs one command on an SSH channel of its own and moves its standard input and output as raw
 * bytes, with libssh2 in non-blocking mode. Start opens the channel and starts the command. Read
 * and Write move the bytes, and both call Drain, which keeps error output up to a cap and notes
 * when each output has ended. Finish sends the end of input, drops any remaining standard output,
 * closes the channel and turns the exit status or signal into a code. Every idle wait goes through
 * AwaitProgress, and the cancel flag is checked between steps.
 */
#include "ssh/SshStream.h"

#include <libssh2.h>

#include <QElapsedTimer>
#include <algorithm>
#include <climits>
#include <utility>

#include "ssh/ChannelWait.h"
#include "ssh/SshExec.h"

namespace korvath {

namespace {

// Names of the libssh2 calls, passed to each result check and time-out so the resulting error
// names the call.
const QString ReadApi = QStringLiteral("libssh2_channel_read_ex");
const QString WriteApi = QStringLiteral("libssh2_channel_write_ex");

// A refusal by the host, as opposed to a failed link: the channel or the
// command was declined and nothing ran.
bool IsRefusal(int ReturnCode) {
    // Start returns false for these two codes and hands every other negative code to the result
    // check.
    return ReturnCode == LIBSSH2_ERROR_CHANNEL_FAILURE ||
           ReturnCode == LIBSSH2_ERROR_CHANNEL_REQUEST_DENIED;
}

}  // namespace

// The one read buffer, sized once at StreamBufferSize (256 KiB); every read of either output
// reuses it.
TSshStream::TSshStream(ISshSessionPtr Session)
    : FSession(std::move(Session)), FBuffer(static_cast<size_t>(StreamBufferSize)) {}

TSshStream::~TSshStream() {
    // Null when no channel was ever opened, so there is nothing to free.
    if (FChannel == nullptr) return;
    // In blocking mode, so that the channel is really closed and released; on
    // a link found dead the socket is shut down, so this returns at once.
    FSession->SetBlockingMode(true);
    libssh2_channel_free(FChannel);
}

bool TSshStream::Start(const QString& Command) {
    if (FSession->GetSessionState() != session_Authorized)
        throw ESshError(QStringLiteral("LibSsh2 session is not connected and authorised"));
    LIBSSH2_SESSION* session = FSession->GetSessionHandle();
    TNonBlockingScope nonBlocking(*FSession);
    const QString openApi = QStringLiteral("libssh2_channel_open_session");
    // The lambda turns a null channel into a negative code: the session's last error, or
    // CHANNEL_FAILURE when that is not negative. For example, a last error of 0 becomes
    // CHANNEL_FAILURE, which counts as a refusal, so Start returns false.
    const int opened = AwaitResult(
        *FSession,
        [&] {
            FChannel = libssh2_channel_open_ex(session, "session", sizeof("session") - 1,
                                               StreamWindowSize, StreamPacketSize, nullptr, 0);
            if (FChannel != nullptr) return 0;
            const int rc = libssh2_session_last_errno(session);
            return rc < 0 ? rc : LIBSSH2_ERROR_CHANNEL_FAILURE;
        },
        openApi);
    // Tested before the result check, so a refusal returns false instead of going through the
    // check as an error.
    if (IsRefusal(opened)) return false;
    CheckLibSsh2Result(opened, FSession.get(), openApi);

    // Encoded through the session, and its byte count is passed as the length.
    const QByteArray command = FSession->EncodeText(Command);
    const QString execApi = QStringLiteral("libssh2_channel_exec");
    const int started = AwaitResult(
        *FSession,
        [&] {
            return libssh2_channel_process_startup(FChannel, "exec", sizeof("exec") - 1,
                                                   command.constData(),
                                                   static_cast<unsigned>(command.size()));
        },
        execApi);
    if (IsRefusal(started)) return false;
    CheckLibSsh2Result(started, FSession.get(), execApi);
    return true;
}

// Error output is read first, until EAGAIN or an empty read, with no budget. Standard output comes
// next and stops at Budget, cancel, EAGAIN or its end. Moved adds up across calls, so the caller's
// counter carries over.
bool TSshStream::Drain(const TStreamSink* Sink, int64_t Budget, int64_t& Moved) {
    bool progress = false;
    while (!FErrEnded) {
        const ssize_t n = libssh2_channel_read_ex(FChannel, SSH_EXTENDED_DATA_STDERR,
                                                  FBuffer.data(), FBuffer.size());
        if (n == LIBSSH2_ERROR_EAGAIN) break;
        CheckLibSsh2Result(static_cast<int>(n), FSession.get(), ReadApi);
        if (n == 0) {
            // libssh2 1.10 also answers 0 when nothing came for this stream
            // yet; only the channel's end says it ended.
            if (libssh2_channel_eof(FChannel) != 0) FErrEnded = true;
            break;
        }
        // Once the cap is reached, room is 0: the bytes are still read but dropped. For example,
        // with 1,048,000 bytes kept, a read of 4,000 keeps 576.
        const qsizetype room = StreamErrOutputLimit - FErrOutput.size();
        FErrOutput.append(FBuffer.data(), std::min<qsizetype>(room, n));
        progress = true;
    }
    // Budget is tested only before each read, so a read can overshoot it by up to one buffer: with
    // Moved at 999 and Budget at 1000, a read of 4,000 leaves Moved at 4,999.
    while (!FOutEnded && Moved < Budget && !FCancelled) {
        const ssize_t n = libssh2_channel_read_ex(FChannel, 0, FBuffer.data(), FBuffer.size());
        if (n == LIBSSH2_ERROR_EAGAIN) break;
        CheckLibSsh2Result(static_cast<int>(n), FSession.get(), ReadApi);
        if (n == 0) {
            if (libssh2_channel_eof(FChannel) != 0) FOutEnded = true;
            break;
        }
        // Write and Finish pass no sink: standard output is then read and only counted.
        if (Sink != nullptr) (*Sink)(QByteArrayView(FBuffer.data(), n));
        Moved += n;
        progress = true;
    }
    return progress;
}

// Checks the link first. A time-out is raised only after bytes have flowed and when the session's
// time-out is above 0: with 30000 ms set and 30500 ms idle, it raises. Otherwise it waits up to
// 1000 ms on the socket.
void TSshStream::AwaitProgress(bool Started, qint64 IdleMilliseconds, const QString& Api) {
    FSession->CheckServerAlive();
    const long timeout = libssh2_session_get_timeout(FSession->GetSessionHandle());
    if (Started && timeout > 0 && IdleMilliseconds >= timeout) RaiseTimeout(*FSession, Api);
    WaitSocket(*FSession, 1000);
}

// moved is local, so Budget counts this call only. Any progress in Drain, error output included,
// restarts the idle timer and sets FStarted.
bool TSshStream::Read(const TStreamSink& Sink, int64_t Budget) {
    TNonBlockingScope nonBlocking(*FSession);
    int64_t moved = 0;
    QElapsedTimer idle;
    idle.start();
    while (!FCancelled) {
        if (Drain(&Sink, Budget, moved)) {
            idle.restart();
            FStarted = true;
        }
        // The end is tested before the budget, so an ended output returns false even when the
        // budget was met.
        if (FOutEnded) return false;
        if (moved >= Budget) return true;
        // A cancel skips the wait, so the loop leaves at once and returns false.
        if (!FCancelled) AwaitProgress(FStarted, idle.elapsed(), ReadApi);
    }
    return false;
}

// Loops over partial writes, and restarts the idle timer whenever the host takes bytes.
bool TSshStream::Write(QByteArrayView Bytes) {
    TNonBlockingScope nonBlocking(*FSession);
    LIBSSH2_SESSION* session = FSession->GetSessionHandle();
    const long timeout = libssh2_session_get_timeout(session);
    qsizetype done = 0;
    int64_t discarded = 0;
    QElapsedTimer idle;
    idle.start();
    while (done < Bytes.size()) {
        const ssize_t rc = libssh2_channel_write_ex(FChannel, 0, Bytes.data() + done,
                                                    static_cast<size_t>(Bytes.size() - done));
        if (rc > 0) {
            done += rc;
            idle.restart();
        } else if (rc != 0 && rc != LIBSSH2_ERROR_EAGAIN) {
            CheckLibSsh2Result(static_cast<int>(rc), FSession.get(), WriteApi);
        } else if ((libssh2_session_block_directions(session) & LIBSSH2_SESSION_BLOCK_OUTBOUND) !=
                   0) {
            // A packet is half sent: libssh2 takes nothing else on the session
            // (not even a keepalive) until the same write completes it.
            if (timeout > 0 && idle.elapsed() >= timeout) RaiseTimeout(*FSession, WriteApi);
            WaitSocket(*FSession, 1000);
            // Skips the cancel test and Drain, so a cancel waits until the half-sent packet has
            // gone.
            continue;
        }
        // Between whole packets: a command that ended or a cancel stops here.
        if (FCancelled) return false;
        // Keeps error output and drops standard output meanwhile, and notes the end of each.
        if (Drain(nullptr, INT64_MAX, discarded)) idle.restart();
        if (FOutEnded) return false;
        // Waits only when this write took nothing; after a partial write the loop tries again at
        // once.
        if (rc <= 0) AwaitProgress(true, idle.elapsed(), WriteApi);
    }
    return true;
}

// Its result is ignored: under Finish's non-blocking scope it does not wait for the host, and the
// destructor frees the channel later.
void TSshStream::CloseWithoutWaiting() {
    if (FChannel == nullptr) return;
    libssh2_channel_close(FChannel);
}

int TSshStream::Finish() {
    TNonBlockingScope nonBlocking(*FSession);
    if (FCancelled) {
        CloseWithoutWaiting();
        return ExecCancelledExitCode;
    }
    // The flag keeps a repeated Finish from sending the end of input twice.
    if (!FEofSent) {
        AwaitStep(
            *FSession, [&] { return libssh2_channel_send_eof(FChannel); },
            QStringLiteral("libssh2_channel_send_eof"));
        FEofSent = true;
    }
    // Whatever standard output still brings is dropped; error output is kept.
    int64_t moved = 0;
    QElapsedTimer idle;
    idle.start();
    // Runs until both outputs have ended, rechecking cancel on each pass. Standard output is
    // dropped; error output is kept up to its cap.
    while (!(FOutEnded && FErrEnded)) {
        if (FCancelled) {
            CloseWithoutWaiting();
            return ExecCancelledExitCode;
        }
        moved = 0;
        // After progress it reads again without waiting.
        if (Drain(nullptr, INT64_MAX, moved)) {
            idle.restart();
            continue;
        }
        if (!(FOutEnded && FErrEnded)) AwaitProgress(FStarted, idle.elapsed(), ReadApi);
    }
    // The close waits for the host's own close and with it for the exit status.
    AwaitStep(
        *FSession, [&] { return libssh2_channel_close(FChannel); },
        QStringLiteral("libssh2_channel_close"));
    // Read only after the close has completed.
    int exitCode = libssh2_channel_get_exit_status(FChannel);
    char* signal = nullptr;
    size_t signalLength = 0;
    // libssh2 allocates the signal name, which is copied and then freed on the session.
    if (libssh2_channel_get_exit_signal(FChannel, &signal, &signalLength, nullptr, nullptr, nullptr,
                                        nullptr) == 0 &&
        signal != nullptr) {
        const QByteArray name(signal, static_cast<qsizetype>(signalLength));
        libssh2_free(FSession->GetSessionHandle(), signal);
        const int number = SignalNumber(name);
        // A name that SignalNumber maps to 9 gives 137; one mapped to 0 or less gives
        // ExecUnknownSignalExitCode.
        exitCode = number > 0 ? 128 + number : ExecUnknownSignalExitCode;
        // Ends any unfinished last line, so the signal line starts a line of its own.
        if (!FErrOutput.isEmpty() && !FErrOutput.endsWith('\n')) FErrOutput.append('\n');
        FErrOutput.append(SignalLine(*FSession, name));
    }
    return exitCode;
}

}  // namespace korvath
