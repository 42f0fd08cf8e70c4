#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "host/Prompts.h"
#include "ssh/SshExec.h"
#include "ssh/SshSession.h"

namespace korvath {

// How a command's standard output comes back.
enum class TOutputForm { Text, Bytes };

// How a command runs.
struct TRunOptions {
    // Never watched: no wait box, however long the command runs.
    bool Silent = false;
    TOutputForm Form = TOutputForm::Text;
};

// What one command gave, its parts kept apart.
struct TCommandResult {
    // The command's exit status; -1 when it could not run (TransportFailed).
    int ExitCode = 0;
    // Standard output: Output in the text form, OutputBytes in the byte form.
    QString Output;
    QByteArray OutputBytes;
    // Standard error, or the message of the transport failure.
    QString ErrOutput;
    // The command never ran or its outcome never arrived: the connection failed.
    bool TransportFailed = false;

    bool Succeeded() const { return !TransportFailed && ExitCode == 0; }
    // "Error Code" + exit code + ": " + error output.
    QString ErrorText() const;
};

// The bytes of a command whose standard input or standard output is a raw
// byte stream (see ICommandRunner::ExecuteStream).
struct TStreamIo {
    // Gives the next bytes of standard input, empty at its end; null: the
    // command reads nothing and its standard output goes to Sink.
    std::function<QByteArray()> Source;
    // Takes the bytes of standard output as they arrive; false cancels the
    // command.
    std::function<bool(QByteArrayView Bytes)> Sink;
    // Told on the caller's thread after each step with the bytes moved so
    // far (of standard input with a Source, of standard output otherwise);
    // false cancels the command. Null: the stream runs as one command.
    std::function<bool(int64_t Moved)> Progress;
    // With Progress: told on the caller's thread once the command started.
    std::function<void()> Started;
};

// What a stream command gave.
struct TStreamResult {
    // The host gave the stream its channel and started the command; false:
    // nothing ran, and the bytes have to go another way.
    bool Opened = false;
    TCommandResult Result;
};

// The one door through which shell commands reach the host. Operations built
// on it take this interface, so a scripted runner can stand in for the host
// where a test pins exact command strings or injects faults.
class ICommandRunner {
public:
    virtual ~ICommandRunner() = default;
    // Runs Command and gives its exit code, outputs and whether the connection
    // failed. The only operation a runner implements; the two below are views
    // of its result.
    virtual TCommandResult Execute(const QString& Command, const TRunOptions& Options) = 0;
    // True when the command exited 0; Data is then its standard output. False on
    // a non-zero exit or a transport failure; with ErrShow, Data is
    // "Error Code" + exit code + ": " + error output, otherwise empty.
    virtual bool RunCommand(const QString& Command, QString& Data, bool ErrShow, bool Silent);
    // RunCommand with Data as the bytes the host sent (the error text as
    // UTF-8), for large outputs that are parsed as bytes.
    virtual bool RunCommandBytes(const QString& Command, QByteArray& Data, bool ErrShow,
                                 bool Silent);
    // Runs Command on a channel of its own with a large window, its standard
    // input fed from Io.Source or its standard output passed to Io.Sink as
    // raw bytes; with Io.Progress in steps of about StreamStepBytes. Source
    // and Sink run where the runner runs its commands. A runner without such
    // channels opens none (the default).
    virtual TStreamResult ExecuteStream(const QString& Command, const TStreamIo& Io) {
        (void)Command;
        (void)Io;
        return {};
    }
};

// The bytes a stream moves between two progress reports.
constexpr int64_t StreamStepBytes = int64_t{1} << 20;

// What the runner needs from the program around it: how a command is waited
// for, and what follows when transport failures make it sign the user off.
// The defaults describe a process without windows (the command-line client
// and the tests).
class IRunnerHooks {
public:
    virtual ~IRunnerHooks() = default;
    // Runs Work to completion. With Watch the wait watcher runs alongside and
    // tells the user once the command has kept them waiting.
    virtual void RunExec(const std::function<void()>& Work, bool Watch) {
        (void)Watch;
        Work();
    }
    // Whether a command that keeps the user waiting may say so now: the user
    // sees the program, and no wait and no transfer is being shown already.
    virtual bool CanWatch() const { return false; }
    // Whether the user may act; not while signed off.
    virtual void SetUserActionsEnabled(bool Enabled) { (void)Enabled; }
    // The error checker, which offers a new sign-in after a sign-off.
    virtual void SetErrorCheckerEnabled(bool Enabled) { (void)Enabled; }
    virtual void PauseBackgroundWork() {}
    virtual void ResumeBackgroundWork() {}
    // The runner gave its session up: the user is no longer signed in.
    virtual void SignedOff() {}
    // The user chose to sign in again after a sign-off: the program comes
    // back and signs in with the saved sign-in.
    virtual void SignInAgain() {}
    // The user declined: they must sign in again themselves, or leave.
    virtual void RequireSignIn() {}
};

class TCommandRunner final : public ICommandRunner {
public:
    static constexpr int ErrorLimit = 5;
    static constexpr int ErrorCheckerInterval = 2000;

    TCommandRunner() = default;
    explicit TCommandRunner(IRunnerHooks* Hooks) : FHooks(Hooks) {}

    void SetHooks(IRunnerHooks* Hooks) { FHooks = Hooks != nullptr ? Hooks : &FNoHooks; }
    IRunnerHooks& Hooks() const { return *FHooks; }

    // Counts transport failures; once ErrorLimit is reached it signs off
    // (pauses the background work, stops the user's actions, gives the
    // session up, starts the error checker) and raises the silent abort.
    TCommandResult Execute(const QString& Command, const TRunOptions& Options) override;
    // The stream runs through RunExec as a command does, watched when it runs
    // as one, each step unwatched otherwise; a transport failure counts as
    // one of a command. Cancelled: ExitCode ExecCancelledExitCode.
    TStreamResult ExecuteStream(const QString& Command, const TStreamIo& Io) override;

    // The ErrorChecker timer's tick after a sign-off: offers to sign in again.
    void ErrorCheckerTimer(IPrompts& Prompts);

    ISshSessionPtr SshSession;
    ISshExecPtr SshExec;
    int ErrorCount = 0;
    std::atomic<bool> CommandBusy{false};
    QDateTime RequestStartTime;

private:
    // Counts a transport failure and signs off at the limit.
    void CountFailure(const TCommandResult& Result);

    IRunnerHooks FNoHooks;
    IRunnerHooks* FHooks = &FNoHooks;
};

}  // namespace korvath
