/*
 * Runs the built command-line client as a child process for tests and builds its connection
 * options. RunCli feeds standard input and collects both output streams; RunCliOnTerminal instead
 * gives standard error a pseudo-terminal, which it drains while the client runs.
 * CliAccessConnection writes a login file into a settings folder and WriteHostAccount writes an
 * account file on the test host, so together they let the client sign in through an access
 * account.
 */
#include "CliProcess.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "access/Accounts.h"
#include "access/Credentials.h"
#include "access/IniFile.h"
#include "access/LoginFiles.h"

namespace korvath::test {

TCliResult RunCli(const QStringList& Args, const QByteArray& Input, const QString& XdgDataHome) {
    QProcess p;
    // The environment is replaced only when XdgDataHome is given; otherwise the child inherits the
    // test's.
    if (!XdgDataHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), XdgDataHome);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(KORVATH_CLI_PATH), Args);
    p.waitForStarted();
    if (!Input.isEmpty()) p.write(Input);
    // Closing standard input means a question read from it sees end of input rather than waiting.
    p.closeWriteChannel();
    // A run that crashes or takes more than 120 seconds reports Code -1.
    const bool finished = p.waitForFinished(120000);
    return {finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TCliResult RunCliOnTerminal(const QStringList& Args) {
    int master = -1;
    int slave = -1;
    // When no pseudo-terminal can be opened, the default result is returned, with Code -1.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    termios mode{};
    tcgetattr(slave, &mode);
    // Raw mode stops the terminal from turning "\n" into "\r\n", so Err matches what the client
    // wrote.
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    QProcess p;
    // Runs in the child before exec: standard error goes to the terminal, and both descriptors are
    // closed there, leaving only fd 2 on it.
    p.setChildProcessModifier([slave, master] {
        dup2(slave, STDERR_FILENO);
        close(slave);
        close(master);
    });
    p.start(QStringLiteral(KORVATH_CLI_PATH), Args);
    p.waitForStarted();
    p.closeWriteChannel();
    // The parent drops its copy of the slave side, so reads on master fail once the child has
    // exited instead of blocking.
    close(slave);
    // Read the terminal while the client runs, so that it never blocks on a
    // full terminal; its end shows as an error once the client has gone.
    QByteArray err;
    bool finished = false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000) {
        pollfd fd{master, POLLIN, 0};
        const bool ready = poll(&fd, 1, 50) > 0;
        if (ready) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                err.append(buffer, n);
                continue;
            }
        }
        // Once the client has finished, one more pass takes what is left.
        if (finished) break;
        // When poll reported ready but the read gave nothing, the terminal has closed; waiting 50
        // ms for the exit keeps the loop from spinning.
        finished = p.waitForFinished(ready ? 50 : 0);
    }
    // After the 120-second loop the client gets one more second to finish.
    if (!finished) finished = p.waitForFinished(1000);
    close(master);
    return {finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(err)};
}

QStringList CliConnection(const TTestHost& Host, const QString& KnownHostsFile,
                          const QString& PasswordFile) {
    // An empty PasswordFile falls back to the host's own.
    return {QStringLiteral("--host"),
            Host.Host,
            QStringLiteral("--port"),
            QString::number(Host.Port),
            QStringLiteral("--user"),
            Host.User,
            QStringLiteral("--password-file"),
            PasswordFile.isEmpty() ? Host.PasswordFile : PasswordFile,
            QStringLiteral("--accept-new-host-key"),
            QStringLiteral("--known-hosts"),
            KnownHostsFile};
}

QStringList CliAccessConnection(const TTestHost& Host, const QString& DataRoot,
                                const QString& UserID, const QString& Password) {
    const QString folder = SettingsFolder(DataRoot);
    const TCredentials creds{Host.Host, Host.Port, Host.User, Host.Password};
    // The login file holds a hash of the host credentials plus the account's user ID and password,
    // under LoginSection.
    TIniFile ini(folder + AccessLoginName);
    ini.WriteString(LoginSection, QStringLiteral("Hash"), MakeLoginKey(creds));
    ini.WriteString(LoginSection, QStringLiteral("Username"), UserID);
    ini.WriteString(LoginSection, QStringLiteral("Password"), Password);
    const bool saved = ini.Save();
    EXPECT_TRUE(saved) << folder.toStdString();
    if (!saved) return {};
    // The options point the client at that settings folder and at a known_hosts file directly
    // under DataRoot.
    return {QStringLiteral("--known-hosts"), QDir(DataRoot).filePath(QStringLiteral("known_hosts")),
            QStringLiteral("--accept-new-host-key"), QStringLiteral("--settings-dir"), folder};
}

void WriteHostAccount(const QString& UserID, const QString& Password, const TServerAccess& Server) {
    TAccess rules;
    rules.UserID = UserID;
    rules.AddServer(Server);
    // printf '%s' writes the serialized rules with no newline added, into the account's file name
    // on the host.
    HostShell(QStringLiteral("printf '%s' %1 > %2")
                  .arg(rules.ToString(Password, false, TCredentials()),
                       TAccount{UserID, true, false}.GetFileName().Text()));
}

}  // namespace korvath::test
