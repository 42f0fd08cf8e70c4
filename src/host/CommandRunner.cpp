/*
 * Runs shell commands on the host and turns their outcome into TCommandResult values. RunCommand
 * and RunCommandBytes are thin views over Execute; TCommandRunner::Execute runs the command
 * through the hooks' RunExec, turning a caught Exception into a result marked TransportFailed.
 * ExecuteStream drives a TSshStream either as one piece of work or step by step with progress.
 * Both keep CommandBusy set while running and pass their results to CountFailure, which counts
 * transport failures and at ErrorLimit signs the user off; ErrorCheckerTimer later resets the
 * count and offers a new sign-in.
 */
#include "host/CommandRunner.h"

#include <exception>

#include "host/SilentAbort.h"
#include "ssh/Exception.h"
#include "ssh/SshStream.h"

namespace korvath {

QString TCommandResult::ErrorText() const {
    // No space follows "Error Code": exit code 2 with error output "x" gives "Error Code2: x".
    return QStringLiteral("Error Code") + QString::number(ExitCode) + QStringLiteral(": ") +
           ErrOutput;
}

bool ICommandRunner::RunCommand(const QString& Command, QString& Data, bool ErrShow, bool Silent) {
    // Cleared first so a failure without ErrShow leaves Data empty, as the interface promises.
    Data.clear();
    TCommandResult result = Execute(Command, {.Silent = Silent, .Form = TOutputForm::Text});
    if (result.Succeeded()) {
        Data = std::move(result.Output);
        return true;
    }
    if (ErrShow) Data = result.ErrorText();
    return false;
}

bool ICommandRunner::RunCommandBytes(const QString& Command, QByteArray& Data, bool ErrShow,
                                     bool Silent) {
    Data.clear();
    TCommandResult result = Execute(Command, {.Silent = Silent, .Form = TOutputForm::Bytes});
    if (result.Succeeded()) {
        Data = std::move(result.OutputBytes);
        return true;
    }
    if (ErrShow) Data = result.ErrorText().toUtf8();
    return false;
}

TCommandResult TCommandRunner::Execute(const QString& Command, const TRunOptions& Options) {
    CommandBusy = true;
    // A silent command is never watched; otherwise the hooks decide, and the start time is
    // recorded only for a watched command.
    const bool watch = !Options.Silent && FHooks->CanWatch();
    if (watch) RequestStartTime = QDateTime::currentDateTime();

    TCommandResult result;
    std::exception_ptr foreign;
    // An output over the limit fails the command, not the link: it does not
    // count towards signing off.
    bool linkFailed = true;
    FHooks->RunExec(
        [&] {
            try {
                if (!SshExec)
                    throw ESshError(
                        QStringLiteral("LibSsh2 session is not connected and authorised"));
                if (Options.Form == TOutputForm::Text) {
                    SshExec->Exec(Command, result.Output, result.ErrOutput, result.ExitCode);
                } else {
                    QByteArray errBytes;
                    SshExec->ExecBytes(Command, result.OutputBytes, errBytes, result.ExitCode);
                    // In the byte form only standard output stays raw; standard error is still
                    // decoded as UTF-8 text.
                    result.ErrOutput = QString::fromUtf8(errBytes);
                }
            } catch (const Exception& e) {
                // Any partial output of the failed call is dropped, so the result holds only the
                // failure.
                result = TCommandResult();
                result.ExitCode = -1;
                result.ErrOutput = e.Message();
                result.TransportFailed = true;
                // Only an output over the limit skips CountFailure entirely.
                linkFailed = dynamic_cast<const EOutputLimit*>(&e) == nullptr;
            } catch (...) {
                // Other exceptions are held and rethrown after RunExec returns and CommandBusy is
                // cleared, so the flag never stays set.
                foreign = std::current_exception();
            }
        },
        watch);
    CommandBusy = false;
    if (foreign) std::rethrow_exception(foreign);
    if (linkFailed) CountFailure(result);
    return result;
}

TStreamResult TCommandRunner::ExecuteStream(const QString& Command, const TStreamIo& Io) {
    TStreamResult out;
    // Without an authorized session nothing runs: Opened stays false and no failure is counted.
    if (!SshSession || SshSession->GetSessionState() != session_Authorized) return out;
    CommandBusy = true;
    // Without progress to tell, the stream runs as one command, watched like
    // one; with it, in steps between which the progress is told (its window
    // shows instead of the wait box).
    const bool watch = !Io.Progress && FHooks->CanWatch();
    if (watch) RequestStartTime = QDateTime::currentDateTime();
    std::exception_ptr foreign;
    TCommandResult& result = out.Result;
    // Runs Work as a command runs; false when it failed.
    const auto guarded = [&](const std::function<void()>& Work) {
        // Stays false when Work threw; result then already holds the transport failure.
        bool done = false;
        FHooks->RunExec(
            [&] {
                try {
                    Work();
                    done = true;
                } catch (const Exception& e) {
                    result = TCommandResult();
                    result.ExitCode = -1;
                    result.ErrOutput = e.Message();
                    result.TransportFailed = true;
                } catch (...) {
                    foreign = std::current_exception();
                }
            },
            watch);
        return done;
    };
    {
        TSshStream stream(SshSession);
        int64_t moved = 0;
        bool more = true;
        const auto start = [&] { out.Opened = stream.Start(Command); };
        // Moves the next piece of standard input, or what standard output
        // brings up to a step's worth.
        const auto move = [&] {
            if (Io.Source) {
                const QByteArray bytes = Io.Source();
                // An empty piece marks the end of the input; a failed write means the command has
                // ended.
                if (bytes.isEmpty() || !stream.Write(bytes))
                    more = false;  // the end of the input, or the command ended
                else
                    moved += bytes.size();
            } else {
                more = stream.Read(
                    [&](QByteArrayView Bytes) {
                        moved += Bytes.size();
                        // A Sink refusing the bytes cancels the stream, which ends both loops
                        // below.
                        if (Io.Sink && !Io.Sink(Bytes)) stream.Cancel();
                    },
                    StreamStepBytes);
            }
        };
        const auto finish = [&] {
            result.ExitCode = stream.Finish();
            // A cancelled stream reports its cancellation in place of whatever came on standard
            // error.
            result.ErrOutput = stream.Cancelled() ? QStringLiteral("The transfer was cancelled")
                                                  : QString::fromUtf8(stream.ErrOutput());
        };
        if (!Io.Progress) {
            // Without progress, start, every move and finish run as one piece of work, so an
            // exception anywhere stops the rest.
            guarded([&] {
                start();
                if (!out.Opened) return;
                while (more && !stream.Cancelled()) move();
                finish();
            });
        } else if (guarded(start) && out.Opened) {
            if (Io.Started) Io.Started();
            int64_t reported = 0;
            bool ok = true;
            while (more && ok && !stream.Cancelled()) {
                ok = guarded(move);
                // Told after every step that moved bytes, the last one too.
                if (ok && (more || moved != reported) && !Io.Progress(moved)) stream.Cancel();
                reported = moved;
            }
            // A step that threw skips finish, leaving result as the transport failure.
            if (ok) guarded(finish);
        }
    }
    CommandBusy = false;
    if (foreign) std::rethrow_exception(foreign);
    // A refused channel ran nothing: the bytes go another way, and nothing failed.
    if (!out.Opened && !result.TransportFailed) return out;
    // A transport failure counts as an opened stream so the caller treats it as a failed command
    // instead of sending the bytes another way.
    out.Opened = true;
    CountFailure(result);
    return out;
}

void TCommandRunner::CountFailure(const TCommandResult& Result) {
    // Successes never lower the count; only ErrorCheckerTimer resets it. With ErrorLimit 5 the
    // fifth transport failure signs off, and so does any later call until the reset.
    if (Result.TransportFailed) ++ErrorCount;
    if (ErrorCount < ErrorLimit) return;

    // Too many transport failures: sign off and let the error checker offer a new sign-in.
    FHooks->PauseBackgroundWork();
    FHooks->SetUserActionsEnabled(false);
    FHooks->SignedOff();
    if (SshSession) {
        try {
            // A failure to disconnect is ignored so the sign-off still finishes.
            SshSession->Disconnect();
        } catch (...) {
        }
    }
    FHooks->SetErrorCheckerEnabled(true);
    // Raised last, after the error checker has been enabled.
    SilentAbort();
}

void TCommandRunner::ErrorCheckerTimer(IPrompts& Prompts) {
    // Reset first so commands after the new sign-in count afresh; the checker is disabled so the
    // question is asked once.
    ErrorCount = 0;
    FHooks->SetErrorCheckerEnabled(false);
    FHooks->SetUserActionsEnabled(true);
    const bool again = Prompts.AskYesNo(
        QStringLiteral("Error and errors"),
        QStringLiteral(
            "Way to many server errors were encountered. So we logged you off. Log back in?"));
    // On a refusal the background work paused at sign-off is not resumed.
    if (again) {
        FHooks->SignInAgain();
        FHooks->ResumeBackgroundWork();
    } else {
        FHooks->RequireSignIn();
    }
}

}  // namespace korvath
