#include "CliConnection.h"

#include <sys/socket.h>

#include <QFile>

#include "Exception.h"

namespace korvath::cli {

namespace {
bool ReadPassword(const QString& File, QString& Password, QString& Error) {
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("cannot read the password file %1: %2").arg(File, f.errorString());
        return false;
    }
    QByteArray line = f.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    Password = QString::fromUtf8(line);
    return true;
}
}  // namespace

bool ConnectRunner(const TConnectOptions& Options, TCommandRunner& Runner, QString& Error) {
    QString password;
    if (!ReadPassword(Options.PasswordFile, password, Error)) return false;
    try {
        ISshSessionPtr session = CreateSshSession(Options.Host, Options.Port);
        session->SetKnownHostCheck(false, {khcaContinue, khcaStop, khcaAsk, khcaStop}, QString());
        session->Connect(AF_INET);
        ISshExecPtr exec = CreateSshExec(session);
        if (!session->AuthenticatePassword(Options.User, password)) {
            session->Disconnect();
            Error = QStringLiteral("authentication as %1 on %2:%3 failed")
                        .arg(Options.User, Options.Host)
                        .arg(Options.Port);
            return false;
        }
        Runner.SshSession = session;
        Runner.SshExec = exec;
        Runner.ErrorCount = 0;
        return true;
    } catch (const Exception& e) {
        Error = QStringLiteral("cannot connect to %1:%2: %3")
                    .arg(Options.Host)
                    .arg(Options.Port)
                    .arg(e.Message());
        return false;
    }
}

}  // namespace korvath::cli
