/*
 * Finds the test host by reading the KEY=value env file named in KORVATH_TESTHOST_ENV, once per
 * process, and opens sessions and command runners signed in to it. Get keeps Load's result and its
 * failure reason in function statics, so every later caller sees the same host or the same reason.
 * ConnectTestSession and ConnectTestRunner open a new connection on each call. HostShell connects
 * one runner on its first call and reuses it for the rest of the process.
 */
#include "TestHost.h"

#include <sys/socket.h>

#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <stdexcept>

namespace korvath::test {

namespace {
// Strips one pair of enclosing single quotes, so 'a b' becomes a b; a lone "'" has size 1 and is
// kept, and inner quotes are left as they are.
QString Unquote(QString v) {
    if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
        return v.mid(1, v.size() - 2);
    return v;
}

// Returns nullptr with Why set at the first problem it meets: the variable is unset, the env file
// or the password file can't be read, or the port is zero or the user is empty.
std::unique_ptr<TTestHost> Load(QString& Why) {
    const QString file = qEnvironmentVariable("KORVATH_TESTHOST_ENV");
    if (file.isEmpty()) {
        Why = QStringLiteral(
            "KORVATH_TESTHOST_ENV is not set: no test host (scripts/test starts one)");
        return nullptr;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        Why = QStringLiteral("no test host: cannot read %1 (scripts/test starts one as root)")
                  .arg(file);
        return nullptr;
    }
    QHash<QString, QString> vars;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The eq > 0 test skips lines with no "=" and lines with an empty key; a repeated key
        // keeps its last value because insert replaces it.
        if (eq > 0) vars.insert(line.left(eq), Unquote(line.mid(eq + 1)));
    }
    auto h = std::make_unique<TTestHost>();
    h->EnvFile = file;
    h->Host = vars.value(QStringLiteral("KORVATH_HOST"));
    // toUInt gives 0 for a missing or non-numeric value, and the check below reports that as a
    // malformed file.
    h->Port = static_cast<uint16_t>(vars.value(QStringLiteral("KORVATH_PORT")).toUInt());
    h->KbdIntPort =
        static_cast<uint16_t>(vars.value(QStringLiteral("KORVATH_KBDINT_PORT")).toUInt());
    h->User = vars.value(QStringLiteral("KORVATH_USER"));
    h->Home = vars.value(QStringLiteral("KORVATH_HOME"));
    h->PasswordFile = vars.value(QStringLiteral("KORVATH_PASSWORD_FILE"));
    h->KeyFile = vars.value(QStringLiteral("KORVATH_KEY_FILE"));
    h->ProtectedKeyFile = vars.value(QStringLiteral("KORVATH_KEY_FILE_PROTECTED"));
    h->KeyPassphrase = vars.value(QStringLiteral("KORVATH_KEY_PASSPHRASE"));
    h->HostKeyLine = vars.value(QStringLiteral("KORVATH_HOST_KEY"));
    // This runs even when the key is missing; an empty name makes open fail, and that reason is
    // reported before the malformed-file check.
    QFile pw(h->PasswordFile);
    if (!pw.open(QIODevice::ReadOnly)) {
        Why = QStringLiteral("cannot read the test host's password file %1").arg(h->PasswordFile);
        return nullptr;
    }
    // Only the first line, trimmed, is used as the password.
    h->Password = QString::fromUtf8(pw.readLine()).trimmed();
    if (h->Port == 0 || h->User.isEmpty()) {
        Why = QStringLiteral("malformed test host file %1").arg(file);
        return nullptr;
    }
    return h;
}
}  // namespace

const TTestHost* TTestHost::Get(QString* Why) {
    static QString why;
    // Load runs once; a failed load is never retried, so every later call returns the same null
    // and the same reason.
    static std::unique_ptr<TTestHost> host = Load(why);
    if (!host && Why != nullptr) *Why = why;
    return host.get();
}

ISshSessionPtr ConnectTestSession(const TTestHost& Host) {
    ISshSessionPtr s = CreateSshSession(Host.Host, Host.Port);
    s->SetKnownHostCheck(false, {khcaContinue, khcaStop, khcaAsk, khcaStop}, QString());
    // Connects over IPv4 only.
    s->Connect(AF_INET);
    if (!s->AuthenticatePassword(Host.User, Host.Password))
        throw std::runtime_error("cannot authenticate on the test host");
    return s;
}

std::unique_ptr<TCommandRunner> ConnectTestRunner(const TTestHost& Host) {
    auto r = std::make_unique<TCommandRunner>();
    r->SshSession = ConnectTestSession(Host);
    // The exec is built on the runner's own session, so the runner holds the connection it uses.
    r->SshExec = CreateSshExec(r->SshSession);
    return r;
}

QString HostShell(const QString& Command) {
    const TTestHost* h = TTestHost::Get();
    if (h == nullptr) throw std::runtime_error("no test host");
    // Connected on the first call and shared by every later command in the process.
    static std::unique_ptr<TCommandRunner> runner = ConnectTestRunner(*h);
    QString data;
    if (!runner->RunCommand(Command, data, true, true))
        throw std::runtime_error(("host command failed: " + Command + " -> " + data).toStdString());
    return data;
}

}  // namespace korvath::test
