#include "CommandRunner.h"

#include <exception>

#include "Exception.h"
#include "SilentAbort.h"

namespace korvath {

bool TCommandRunner::RunCommand(const QString& Command, QString& Data, bool ErrShow,
                                bool Silent) {
    Data.clear();
    CommandBusy = true;
    const bool watch = !Silent && FHooks->CanWatch();
    if (watch) RequestStartTime = QDateTime::currentDateTime();

    QString output;
    QString errOutput;
    int exitCode = 0;
    bool transportFailed = false;
    std::exception_ptr foreign;
    FHooks->RunExec(
        [&] {
            try {
                if (!SshExec)
                    throw ESshError(
                        QStringLiteral("LibSsh2 session is not connected and authorised"));
                SshExec->Exec(Command, output, errOutput, exitCode);
            } catch (const Exception& e) {
                exitCode = -1;
                errOutput = e.Message();
                transportFailed = true;
            } catch (...) {
                foreign = std::current_exception();
            }
        },
        watch);
    if (foreign) {
        CommandBusy = false;
        std::rethrow_exception(foreign);
    }
    if (transportFailed) ++ErrorCount;

    bool result = false;
    if (exitCode == 0) {
        Data = output;
        result = true;
    } else if (ErrShow) {
        Data = QStringLiteral("Error Code") + QString::number(exitCode) + QStringLiteral(": ") +
               errOutput;
    }
    CommandBusy = false;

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
        QStringLiteral("Way to many server errors were encountered. So we logged you off. Log back in?"));
    if (again) {
        FHooks->ShowMainWindow();
        FHooks->BeginLogin();
        FHooks->ResumeBackgroundWork();
    } else {
        FHooks->OpenLoginUI();
    }
}

}  // namespace korvath
