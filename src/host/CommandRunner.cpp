#include "host/CommandRunner.h"

#include <exception>

#include "ssh/Exception.h"
#include "host/SilentAbort.h"

namespace korvath {

bool TCommandRunner::RunCommand(const QString& Command, QString& Data, bool ErrShow,
                                bool Silent) {
    QByteArray unused;
    return Run(Command, ErrShow, Silent, &Data, unused);
}

bool TCommandRunner::RunCommandBytes(const QString& Command, QByteArray& Data, bool ErrShow,
                                     bool Silent) {
    return Run(Command, ErrShow, Silent, nullptr, Data);
}

bool TCommandRunner::Run(const QString& Command, bool ErrShow, bool Silent, QString* Text,
                         QByteArray& Bytes) {
    if (Text != nullptr) Text->clear();
    Bytes.clear();
    CommandBusy = true;
    const bool watch = !Silent && FHooks->CanWatch();
    if (watch) RequestStartTime = QDateTime::currentDateTime();

    QString output;
    QString errOutput;
    QByteArray outputBytes;
    QByteArray errBytes;
    int exitCode = 0;
    bool transportFailed = false;
    std::exception_ptr foreign;
    FHooks->RunExec(
        [&] {
            try {
                if (!SshExec)
                    throw ESshError(
                        QStringLiteral("LibSsh2 session is not connected and authorised"));
                if (Text != nullptr) {
                    SshExec->Exec(Command, output, errOutput, exitCode);
                } else {
                    SshExec->ExecBytes(Command, outputBytes, errBytes, exitCode);
                    if (exitCode != 0) errOutput = QString::fromUtf8(errBytes);
                }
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
        if (Text != nullptr) *Text = std::move(output);
        else Bytes = std::move(outputBytes);
        result = true;
    } else if (ErrShow) {
        const QString error = QStringLiteral("Error Code") + QString::number(exitCode) +
                              QStringLiteral(": ") + errOutput;
        if (Text != nullptr) *Text = error;
        else Bytes = error.toUtf8();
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
