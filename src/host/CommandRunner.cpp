#include "host/CommandRunner.h"

#include <exception>

#include "host/SilentAbort.h"
#include "ssh/Exception.h"

namespace korvath {

QString TCommandResult::ErrorText() const {
    return QStringLiteral("Error Code") + QString::number(ExitCode) + QStringLiteral(": ") +
           ErrOutput;
}

bool ICommandRunner::RunCommand(const QString& Command, QString& Data, bool ErrShow, bool Silent) {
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
    const bool watch = !Options.Silent && FHooks->CanWatch();
    if (watch) RequestStartTime = QDateTime::currentDateTime();

    TCommandResult result;
    std::exception_ptr foreign;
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
                    result.ErrOutput = QString::fromUtf8(errBytes);
                }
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
    CommandBusy = false;
    if (foreign) std::rethrow_exception(foreign);
    if (result.TransportFailed) ++ErrorCount;

    if (ErrorCount < ErrorLimit) return result;

    // Too many transport failures: sign off and let the error checker offer a new sign-in.
    FHooks->PauseBackgroundWork();
    FHooks->SetMainWindowEnabled(false);
    LoginMode = 0;
    if (SshSession) {
        try {
            SshSession->Disconnect();
        } catch (...) {
        }
    }
    FHooks->SetErrorCheckerEnabled(true);
    SilentAbort();
}

void TCommandRunner::ErrorCheckerTimer(IPrompts& Prompts) {
    ErrorCount = 0;
    FHooks->SetErrorCheckerEnabled(false);
    FHooks->SetMainWindowEnabled(true);
    const bool again = Prompts.AskYesNo(
        QStringLiteral("Error and errors"),
        QStringLiteral(
            "Way to many server errors were encountered. So we logged you off. Log back in?"));
    if (again) {
        FHooks->ShowMainWindow();
        FHooks->BeginLogin();
        FHooks->ResumeBackgroundWork();
    } else {
        FHooks->OpenLoginUI();
    }
}

}  // namespace korvath
