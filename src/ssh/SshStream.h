#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "ssh/SshSession.h"

struct _LIBSSH2_CHANNEL;
using LIBSSH2_CHANNEL = struct _LIBSSH2_CHANNEL;

namespace korvath {

// The window a stream channel offers the host: large enough that a link of
// 100 ms round trip still carries 160 MB/s before the window holds it back.
constexpr uint32_t StreamWindowSize = uint32_t{16} << 20;
constexpr uint32_t StreamPacketSize = 0x8000;
// Bytes read from the channel at a time.
constexpr qsizetype StreamBufferSize = qsizetype{256} * 1024;
// The most error output a stream keeps; more is dropped.
constexpr qsizetype StreamErrOutputLimit = 1 << 20;

// Takes the next bytes of a command's standard output.
using TStreamSink = std::function<void(QByteArrayView Bytes)>;

// One command on a channel of its own whose standard input and standard
// output are raw bytes: no conversion, no limit on their size, nothing kept
// in memory beyond one buffer and what libssh2 queues of the window. The
// channel's window is StreamWindowSize.
//
// The operations run without blocking and wait on the socket, checking the
// link for life as commands do (see ChannelWait.h): a link found dead raises
// ESshError, and so does a host that neither sends nor takes a byte for the
// session's time-out once bytes flowed. Cancel, from any thread, stops the
// operation in progress at its next wait (a write first completes the packet
// it half sent); Finish then closes the channel without waiting for the
// host. Operations run one at a time, like every call on the session; between
// them the session is free for other commands.
class TSshStream final {
public:
    explicit TSshStream(ISshSessionPtr Session);
    ~TSshStream();
    TSshStream(const TSshStream&) = delete;
    TSshStream& operator=(const TSshStream&) = delete;

    // Opens the channel and starts Command as the host's shell runs "bash -c"
    // with it. False when the host refuses the channel or the command: nothing
    // ran, and the caller may move the bytes another way.
    bool Start(const QString& Command);
    // Passes standard output to Sink as it arrives, until at least Budget bytes
    // passed or it ended; error output is kept meanwhile. False once standard
    // output ended or the stream was cancelled.
    bool Read(const TStreamSink& Sink, int64_t Budget);
    // Sends Bytes to the command's standard input. False when the command
    // ended (its outputs closed) before it took them all, or when cancelled;
    // the bytes not taken are dropped.
    bool Write(QByteArrayView Bytes);
    // Ends standard input, drops what standard output still brings, waits for
    // the end of the command and gives its exit status: 128 plus the signal's
    // number for one ended by a signal (with a line naming it at the end of
    // the error output), ExecCancelledExitCode when cancelled.
    int Finish();
    // What the command printed on its error output (at most
    // StreamErrOutputLimit bytes).
    const QByteArray& ErrOutput() const { return FErrOutput; }

    void Cancel() { FCancelled = true; }
    bool Cancelled() const { return FCancelled; }

private:
    // Reads what is there of error output and, with Sink, of standard output;
    // true when a byte came. Marks the ends of both.
    bool Drain(const TStreamSink* Sink, int64_t Budget, int64_t& Moved);
    // Waits for the socket after a step without progress; raises when the
    // link is dead or silent for the time-out once bytes flowed.
    void AwaitProgress(bool Started, qint64 IdleMilliseconds, const QString& Api);
    void CloseWithoutWaiting();

    ISshSessionPtr FSession;
    LIBSSH2_CHANNEL* FChannel = nullptr;
    std::vector<char> FBuffer;
    QByteArray FErrOutput;
    // Standard output brought a byte: from then on a silence counts.
    bool FStarted = false;
    bool FOutEnded = false;
    bool FErrEnded = false;
    bool FEofSent = false;
    std::atomic<bool> FCancelled{false};
};

}  // namespace korvath
