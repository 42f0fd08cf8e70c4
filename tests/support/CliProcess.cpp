#include "CliProcess.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace korvath::test {

TCliResult RunCli(const QStringList& Args, const QByteArray& Input, const QString& XdgDataHome) {
    QProcess p;
    if (!XdgDataHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), XdgDataHome);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(KORVATH_CLI_PATH), Args);
    p.waitForStarted();
    if (!Input.isEmpty()) p.write(Input);
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(120000);
    return {finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QStringList CliConnection(const TTestHost& Host, const QString& KnownHostsFile,
                          const QString& PasswordFile) {
    return {QStringLiteral("--host"), Host.Host, QStringLiteral("--port"), QString::number(Host.Port),
            QStringLiteral("--user"), Host.User, QStringLiteral("--password-file"),
            PasswordFile.isEmpty() ? Host.PasswordFile : PasswordFile,
            QStringLiteral("--accept-new-host-key"), QStringLiteral("--known-hosts"), KnownHostsFile};
}

}  // namespace korvath::test
