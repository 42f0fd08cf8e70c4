#include "DemoHost.h"

#include <QFile>
#include <QProcess>
#include <stdexcept>

#include "TestHost.h"

namespace korvath::test {

namespace {
QString SourceFile(const QString& Relative) {
    return QStringLiteral(KORVATH_SOURCE_DIR "/") + Relative;
}

QByteArray ReadSource(const QString& Relative) {
    QFile f(SourceFile(Relative));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + Relative.toStdString());
    return f.readAll();
}
}  // namespace

void InstallStandin() {
    QProcess p;
    p.start(QStringLiteral("bash"), {SourceFile(QStringLiteral("host/standin/install-standin.sh")),
                                     QStringLiteral("--bundle")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error("install-standin.sh --bundle failed");
    HostShell(QString::fromUtf8(p.readAllStandardOutput()));
}

void MakeDemoServers() {
    const QString script =
        QString::fromUtf8(ReadSource(QStringLiteral("host/demo/make-demo-servers.sh")));
    const QString icon =
        QString::fromLatin1(ReadSource(QStringLiteral("host/demo/lobby-icon.png")).toBase64());
    HostShell(QStringLiteral("bash -s ") + StandinEntry + QLatin1Char(' ') + icon +
              QStringLiteral(" <<'KORVATH_DEMO_EOF'\n") + script +
              QStringLiteral("\nKORVATH_DEMO_EOF\n"));
}

void StopAllServers() {
    HostShell(QStringLiteral("tmux kill-server 2>/dev/null; true"));
}

}  // namespace korvath::test
