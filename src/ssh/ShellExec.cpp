#include "ssh/ShellExec.h"

#include <libssh2.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <atomic>
#include <utility>
#include <vector>

#include "ssh/ChannelWait.h"
#include "ssh/ShellQuote.h"

namespace korvath {

namespace {

// The shell that stays open. It reads frames from standard input: a line with
// the command's marker and the length of its text in bytes, then the text. It
// writes the marker and "<" to both outputs, runs the command in the
// background (with job control on, so in a process group of its own as a
// command of its own channel is, and with SIGINT not ignored), waits for it
// and for the end of its outputs, then writes the marker and ">" to both
// outputs, on standard output followed by the exit status and the name of the
// signal that ended the command, or "-". The command's two outputs are pipes
// (fifos) that a "cat" each copies into the channel's two streams: a cat ends
// only when every process holding its pipe closed it, so the end mark comes
// when nothing can write the command's output any more, as a channel of its
// own ends only when its outputs close. A process the command leaves in the
// background holding an output keeps the command running until it ends or
// closes it; a daemon that sends its outputs elsewhere does not. The next
// command's two cats start as soon as one ends, while the shell waits for the
// next frame. Whether a status above 128 came from a signal or from exit shows
// only in the job list, which the CHLD trap adds to a file while the job is
// still listed (the last listing of the command's job, once it ended, tells).
// Its own messages go to /dev/null: the command's error output stays its own.
constexpr char DriverScript[] = R"(set +o posix
set -m
exec 3>&2 2>/dev/null
kv_dir=$(mktemp -d) || exit 1
trap 'rm -rf "$kv_dir"' EXIT
trap 'exit 1' HUP PIPE TERM
trap 'LC_ALL=C jobs -l >>"$kv_dir/jobs"' CHLD
mkfifo "$kv_dir/1" "$kv_dir/2" || exit 1
kv_pipes() {
    cat <"$kv_dir/1" 3>&- &
    kv_out=$!
    cat <"$kv_dir/2" >&3 3>&- &
    kv_err=$!
    exec 4>"$kv_dir/1" 5>"$kv_dir/2"
}
kv_pipes
printf '%s=\n' "$1"
while IFS=' ' read -r kv_mark kv_length &&
    IFS= LC_ALL=C read -r -N "$kv_length" kv_command; do
    : >"$kv_dir/jobs"
    printf '%s<' "$kv_mark"
    printf '%s<' "$kv_mark" >&3
    exec -a bash "$BASH" -c "$kv_command" </dev/null >&4 2>&5 3>&- 4>&- 5>&- &
    kv_pid=$!
    exec 4>&- 5>&-
    wait "$kv_pid"
    kv_status=$?
    wait "$kv_out" "$kv_err"
    kv_signal=
    if [ "$kv_status" -gt 128 ]; then
        while read -r kv_job kv_jobpid kv_state kv_rest; do
            if [ "$kv_jobpid" = "$kv_pid" ]; then
                case $kv_state in Running) ;; Done* | Exit) kv_signal= ;; *) kv_signal=1 ;; esac
            fi
        done <"$kv_dir/jobs"
    fi
    printf '%s>\n' "$kv_mark" >&3
    printf '%s>%s ' "$kv_mark" "$kv_status"
    if [ -n "$kv_signal" ]; then kill -l "$kv_status"; else printf -- '-\n'; fi
    kv_pipes
done
)";

// Window of the shell's channel: as for a channel per command.
constexpr uint32_t ShellWindowSize = ExecWindowSize;

QByteArray RandomMarker() {
    std::array<quint32, 4> bits{};
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    return QByteArray(reinterpret_cast<const char*>(bits.data()),
                      static_cast<qsizetype>(sizeof bits))
        .toHex();
}

// Return codes that mean the link failed rather than that the channel or the
// shell on it went away.
bool IsLinkFailure(int ReturnCode) {
    switch (ReturnCode) {
        case LIBSSH2_ERROR_SOCKET_NONE:
        case LIBSSH2_ERROR_SOCKET_SEND:
        case LIBSSH2_ERROR_TIMEOUT:
        case LIBSSH2_ERROR_SOCKET_DISCONNECT:
        case LIBSSH2_ERROR_PROTO:
        case LIBSSH2_ERROR_SOCKET_TIMEOUT:
        case LIBSSH2_ERROR_SOCKET_RECV:
        case LIBSSH2_ERROR_DECRYPT:
        case LIBSSH2_ERROR_ALLOC:
            return true;
        default:
            return false;
    }
}

// One output stream of the shell's channel during a command: everything
// before the start mark is left over from before and dropped; what follows up
// to the end mark is the command's; the end mark's line carries the status.
class TMarkedStream final {
public:
    TMarkedStream(QByteArray& Sink, const QByteArray& Marker)
        : FSink(Sink), FStart(Marker + '<'), FEnd(Marker + '>') {}

    void Append(const char* Data, qsizetype Size) {
        FSink.append(Data, Size);
        Sort();
    }

    bool Started() const { return FStarted; }
    bool Ended() const { return FEnded; }
    // What the line of the end mark says after it (without the line break).
    const QByteArray& Trailer() const { return FTrailer; }
    // The command's bytes so far: all but a piece of the end mark at the end.
    qsizetype BodySize() const {
        if (!FStarted) return 0;
        if (FEndAt >= 0) return FEndAt;
        for (qsizetype piece = std::min(FSink.size(), FEnd.size() - 1); piece > 0; --piece)
            if (FSink.endsWith(QByteArrayView(FEnd).first(piece))) return FSink.size() - piece;
        return FSink.size();
    }

private:
    void Sort() {
        if (!FStarted) {
            const qsizetype at =
                FSink.indexOf(FStart, std::max<qsizetype>(0, FScanned - (FStart.size() - 1)));
            if (at < 0) {
                // Only a piece of the mark at the very end can still matter.
                const qsizetype keep = std::min(FSink.size(), FStart.size() - 1);
                FSink.remove(0, FSink.size() - keep);
                FScanned = FSink.size();
                return;
            }
            FSink.remove(0, at + FStart.size());
            FStarted = true;
            FScanned = 0;
        }
        if (FEndAt < 0) {
            FEndAt = FSink.indexOf(FEnd, std::max<qsizetype>(0, FScanned - (FEnd.size() - 1)));
            FScanned = FSink.size();
            if (FEndAt < 0) return;
        }
        const qsizetype lineEnd = FSink.indexOf('\n', FEndAt + FEnd.size());
        if (lineEnd < 0) return;
        FTrailer = FSink.mid(FEndAt + FEnd.size(), lineEnd - FEndAt - FEnd.size());
        FSink.truncate(FEndAt);
        FEnded = true;
    }

    QByteArray& FSink;
    const QByteArray FStart;
    const QByteArray FEnd;
    bool FStarted = false;
    bool FEnded = false;
    qsizetype FScanned = 0;
    qsizetype FEndAt = -1;
    QByteArray FTrailer;
};

class TShellExec final : public ISshExec {
public:
    TShellExec(ISshSessionPtr Session, TShellExecOptions Options)
        : FSession(std::move(Session)),
          FFallback(CreateChannelExec(FSession)),
          FOptions(std::move(Options)) {
        if (!FOptions.NewMarker) FOptions.NewMarker = RandomMarker;
    }
    ~TShellExec() override {
        try {
            LetChannelGo();
        } catch (...) {
        }
    }
    TShellExec(const TShellExec&) = delete;
    TShellExec& operator=(const TShellExec&) = delete;

    void SetBufferSize(int64_t Size) override {
        FBufferSize = Size > 0 ? Size : ExecBufferSize;
        FFallback->SetBufferSize(Size);
    }
    void SetOutputLimit(int64_t Bytes) override {
        FOutputLimit = Bytes > 0 ? Bytes : 0;
        FFallback->SetOutputLimit(Bytes);
    }
    void Cancel() override {
        FCancelled = true;
        FFallback->Cancel();
    }
    TExecTransport Transport() const override {
        return FRefused ? TExecTransport::Channel : TExecTransport::Shell;
    }

    void Exec(const QString& Command, QString& Output, QString& ErrOutput, int& ExitCode) override {
        if (FRefused) return FFallback->Exec(Command, Output, ErrOutput, ExitCode);
        QByteArray out;
        QByteArray err;
        switch (Run(Command, out, err, ExitCode,
                    FOutputLimit > 0 ? FOutputLimit : ExecTextOutputLimit)) {
            case TOutcome::Ran:
                Output = out.isEmpty() ? QString() : FSession->DecodeText(out);
                ErrOutput = err.isEmpty() ? QString() : FSession->DecodeText(err);
                break;
            case TOutcome::Cancelled:
                break;
            case TOutcome::Refused:
                FFallback->Exec(Command, Output, ErrOutput, ExitCode);
                break;
        }
    }

    void ExecBytes(const QString& Command, QByteArray& Output, QByteArray& ErrOutput,
                   int& ExitCode) override {
        if (FRefused) return FFallback->ExecBytes(Command, Output, ErrOutput, ExitCode);
        QByteArray out;
        QByteArray err;
        switch (
            Run(Command, out, err, ExitCode, FOutputLimit > 0 ? FOutputLimit : ExecOutputLimit)) {
            case TOutcome::Ran:
                Output = std::move(out);
                ErrOutput = std::move(err);
                break;
            case TOutcome::Cancelled:
                break;
            case TOutcome::Refused:
                FFallback->ExecBytes(Command, Output, ErrOutput, ExitCode);
                break;
        }
    }

private:
    enum class TOutcome { Ran, Cancelled, Refused };
    // How a command's answer ended.
    enum class TAnswer { Complete, Cancelled, NeverStarted };

    TOutcome Run(const QString& Command, QByteArray& out, QByteArray& err, int& ExitCode,
                 int64_t Limit) {
        if (FSession->GetSessionState() != session_Authorized)
            throw ESshError(QStringLiteral("LibSsh2 session is not connected and authorised"));
        FCancelled = false;
        TNonBlockingScope nonBlocking(*FSession);
        const QByteArray command = FSession->EncodeText(Command);
        const QByteArray marker = FOptions.NewMarker();
        const QByteArray request =
            marker + ' ' + QByteArray::number(command.size()) + '\n' + command;
        try {
            // A shell that ended while idle shows it only when asked: the
            // command then never started, and goes to a new shell once.
            for (int attempt = 0;; ++attempt) {
                if (!ChannelAlive()) {
                    if (!StartShell()) {
                        FRefused = true;
                        return TOutcome::Refused;
                    }
                }
                if (FCancelled) {
                    CloseChannel();
                    ExitCode = ExecCancelledExitCode;
                    return TOutcome::Cancelled;
                }
                TAnswer answer = TAnswer::NeverStarted;
                if (Send(request)) answer = ReadAnswer(marker, out, err, ExitCode, Limit);
                switch (answer) {
                    case TAnswer::Complete:
                        return TOutcome::Ran;
                    case TAnswer::Cancelled:
                        CloseChannel();
                        ExitCode = ExecCancelledExitCode;
                        return TOutcome::Cancelled;
                    case TAnswer::NeverStarted:
                        CloseChannel();
                        if (attempt > 0)
                            throw ESshError(QStringLiteral(
                                "The shell on the host ended before the command started"));
                        out.clear();
                        err.clear();
                        break;
                }
            }
        } catch (...) {
            // The shell's state is unknown: the next command gets a new one.
            CloseChannel();
            throw;
        }
    }

    // True when the shell's channel is open on the session's current connection.
    bool ChannelAlive() const {
        return FChannel != nullptr && FSession->GetSessionHandle() != nullptr &&
               FSession->ConnectionNumber() == FChannelConnection;
    }

    // Opens a channel and starts the shell on it; false when the host refused
    // the channel or the shell did not say it was ready (it could not start).
    bool StartShell() {
        FChannel = nullptr;
        LIBSSH2_SESSION* session = FSession->GetSessionHandle();
        LIBSSH2_CHANNEL* channel = nullptr;
        const int opened = AwaitResult(
            *FSession,
            [&] {
                channel = libssh2_channel_open_ex(session, "session", sizeof("session") - 1,
                                                  ShellWindowSize, ExecPacketSize, nullptr, 0);
                if (channel != nullptr) return 0;
                const int rc = libssh2_session_last_errno(session);
                return rc < 0 ? rc : LIBSSH2_ERROR_CHANNEL_FAILURE;
            },
            QStringLiteral("libssh2_channel_open_session"));
        if (opened < 0) {
            if (IsLinkFailure(opened))
                RaiseLibSsh2Error(opened, FSession.get(),
                                  QStringLiteral("libssh2_channel_open_session"));
            return false;
        }
        FChannel = channel;
        FChannelConnection = FSession->ConnectionNumber();

        const QByteArray ready = FOptions.NewMarker();
        const QByteArray start =
            (FOptions.StartCommand.isEmpty()
                 ? "exec bash --norc --noprofile -c " +
                       QuoteShellWord(QString::fromLatin1(DriverScript)).toLatin1() +
                       " korvath-shell"
                 : FSession->EncodeText(FOptions.StartCommand)) +
            ' ' + ready;
        const int started = AwaitResult(
            *FSession,
            [&] {
                return libssh2_channel_process_startup(channel, "exec", sizeof("exec") - 1,
                                                       start.constData(),
                                                       static_cast<unsigned>(start.size()));
            },
            QStringLiteral("libssh2_channel_exec"));
        if (started < 0) {
            if (IsLinkFailure(started))
                RaiseLibSsh2Error(started, FSession.get(), QStringLiteral("libssh2_channel_exec"));
            CloseChannel();
            return false;
        }
        if (!AwaitReady(ready + "=\n")) {
            CloseChannel();
            return false;
        }
        return true;
    }

    // Reads standard output up to the line Ready (dropping whatever the
    // host's start-up files printed before it); false when the channel ended
    // or the session's time-out passed first.
    bool AwaitReady(const QByteArray& Ready) {
        const long timeout = libssh2_session_get_timeout(FSession->GetSessionHandle());
        std::vector<char> buffer(static_cast<size_t>(FBufferSize));
        QByteArray seen;
        QElapsedTimer elapsed;
        elapsed.start();
        for (;;) {
            const ssize_t n = libssh2_channel_read_ex(FChannel, 0, buffer.data(), buffer.size());
            if (n > 0) {
                seen.append(buffer.data(), n);
                if (seen.contains(Ready)) return true;
                continue;
            }
            if (n != LIBSSH2_ERROR_EAGAIN) {
                RaiseOnLinkFailure(n);
                return false;  // the shell ended before it was ready
            }
            if (FCancelled) return true;  // the caller sees the cancel next
            DrainErrorOutput();
            FSession->CheckServerAlive();
            if (timeout > 0 && elapsed.elapsed() >= timeout) return false;
            WaitSocket(*FSession, 1000);
        }
    }

    // Raises the link's failure behind a read's result that is not data: an
    // error code, or the 0 that libssh2 also gives when the link failed
    // under it before the channel ended.
    void RaiseOnLinkFailure(ssize_t ReadResult) {
        int rc = static_cast<int>(ReadResult);
        if (rc == 0 && libssh2_channel_eof(FChannel) == 0)
            rc = libssh2_session_last_errno(FSession->GetSessionHandle());
        if (rc < 0 && IsLinkFailure(rc))
            RaiseLibSsh2Error(rc, FSession.get(), QStringLiteral("libssh2_channel_read_ex"));
    }

    // Drops what arrived on the error output while nothing reads it, so that
    // it cannot fill the channel's window.
    void DrainErrorOutput() {
        std::array<char, 4096> buffer{};
        while (libssh2_channel_read_ex(FChannel, 1, buffer.data(), buffer.size()) > 0) {
        }
    }

    // Writes the request; false when the shell's channel is no longer there
    // to take it (the command never started).
    bool Send(const QByteArray& Request) {
        qsizetype sent = 0;
        while (sent < Request.size()) {
            const int rc = AwaitResult(
                *FSession,
                [&] {
                    return static_cast<int>(
                        libssh2_channel_write_ex(FChannel, 0, Request.constData() + sent,
                                                 static_cast<size_t>(Request.size() - sent)));
                },
                QStringLiteral("libssh2_channel_write_ex"));
            if (rc < 0) {
                if (IsLinkFailure(rc))
                    RaiseLibSsh2Error(rc, FSession.get(),
                                      QStringLiteral("libssh2_channel_write_ex"));
                return false;
            }
            sent += rc;
            if (FCancelled) return true;
        }
        return true;
    }

    // Reads both outputs as data arrives on either, so that a command that
    // fills one stream's window while the other is still open never stalls,
    // until both end marks came. Before the command's first output the wait
    // has no limit as long as the host answers the liveness check; once it
    // printed, a silence longer than the session time-out fails as a read
    // time-out. More output than Limit fails.
    TAnswer ReadAnswer(const QByteArray& Marker, QByteArray& out, QByteArray& err, int& ExitCode,
                       int64_t Limit) {
        const long timeout = libssh2_session_get_timeout(FSession->GetSessionHandle());
        std::vector<char> buffer(static_cast<size_t>(FBufferSize));
        TMarkedStream outStream(out, Marker);
        TMarkedStream errStream(err, Marker);
        qsizetype printed = 0;
        QElapsedTimer idle;
        idle.start();
        while (!FCancelled) {
            bool arrived = false;
            for (int stream : {0, 1}) {
                TMarkedStream& marked = stream == 0 ? outStream : errStream;
                while (!marked.Ended() && !FCancelled) {
                    const ssize_t n =
                        libssh2_channel_read_ex(FChannel, stream, buffer.data(), buffer.size());
                    if (n == LIBSSH2_ERROR_EAGAIN) break;
                    if (n > 0) {
                        marked.Append(buffer.data(), n);
                        arrived = true;
                        continue;
                    }
                    // libssh2 1.10 also answers 0 when nothing came for this
                    // stream yet (data of the other one waiting, say): only
                    // with the host's end of the channel is it the end.
                    if (n == 0 && libssh2_channel_eof(FChannel) == 0) {
                        RaiseOnLinkFailure(n);
                        break;
                    }
                    RaiseOnLinkFailure(n);
                    // The shell is gone: before the start mark the command
                    // never ran; after it, its outcome is lost.
                    if (!outStream.Started() && !errStream.Started()) return TAnswer::NeverStarted;
                    throw ESshError(
                        QStringLiteral("The shell on the host ended during the command"));
                }
            }
            const qsizetype body = outStream.BodySize() + errStream.BodySize();
            if (body > Limit) RaiseOutputLimit(Limit);
            if (outStream.Ended() && errStream.Ended()) break;
            if (arrived) {
                if (body > printed) {
                    printed = body;
                    idle.restart();
                }
                continue;
            }
            FSession->CheckServerAlive();
            if (WaitSocket(*FSession, 1000)) continue;
            if (printed > 0 && timeout > 0 && idle.elapsed() >= timeout)
                RaiseTimeout(*FSession, QStringLiteral("libssh2_channel_read_ex"));
        }
        if (FCancelled) return TAnswer::Cancelled;

        // "<status> <signal name, or ->"
        const QByteArray trailer = outStream.Trailer();
        const qsizetype space = trailer.indexOf(' ');
        bool numeric = false;
        const int status = trailer.left(space).toInt(&numeric);
        if (space < 0 || !numeric)
            throw ESshError(QStringLiteral("The shell on the host gave no exit status"));
        ExitCode = status;
        const QByteArray signal = trailer.mid(space + 1);
        if (signal != "-") {
            // Killed (by the host's memory guard, an administrator, itself):
            // what it printed is cut short, so this is a failure whatever the
            // status says.
            if (!err.isEmpty() && !err.endsWith('\n')) err.append('\n');
            err.append(SignalLine(*FSession, signal));
        }
        return TAnswer::Complete;
    }

    // Closes the shell's channel and releases it. In blocking mode, so that it
    // is really closed rather than dropped on would-block; on a link found
    // dead the socket is shut down, so this returns at once.
    void CloseChannel() {
        if (FChannel == nullptr) return;
        if (ChannelAlive()) {
            FSession->SetBlockingMode(true);
            libssh2_channel_free(FChannel);
            FSession->SetBlockingMode(false);
        }
        FChannel = nullptr;
    }

    // Lets the shell go without waiting for the host: its channel is asked to
    // close and is released with the session.
    void LetChannelGo() {
        if (ChannelAlive()) {
            const bool blocking = FSession->GetBlockingMode();
            FSession->SetBlockingMode(false);
            // The close must leave whole: a packet half sent would stop the
            // session's next one. Its answer is not awaited.
            QElapsedTimer elapsed;
            elapsed.start();
            while (libssh2_channel_close(FChannel) == LIBSSH2_ERROR_EAGAIN &&
                   (libssh2_session_block_directions(FSession->GetSessionHandle()) &
                    LIBSSH2_SESSION_BLOCK_OUTBOUND) != 0 &&
                   elapsed.elapsed() < 1000)
                WaitSocket(*FSession, 100);
            FSession->SetBlockingMode(blocking);
        }
        FChannel = nullptr;
    }

    ISshSessionPtr FSession;
    ISshExecPtr FFallback;
    TShellExecOptions FOptions;
    LIBSSH2_CHANNEL* FChannel = nullptr;
    uint64_t FChannelConnection = 0;
    bool FRefused = false;
    int64_t FBufferSize = ExecBufferSize;
    int64_t FOutputLimit = 0;  // 0: the default of the form
    std::atomic<bool> FCancelled{false};
};

}  // namespace

ISshExecPtr CreateShellExec(ISshSessionPtr Session, TShellExecOptions Options) {
    return std::make_shared<TShellExec>(std::move(Session), std::move(Options));
}

}  // namespace korvath
