/*
 * Prepares the test host for server tests: it reads scripts and files from the source tree,
 * installs the bundle printed by install-standin.sh, lays out server folders and the demo servers,
 * and manages tmux sessions. Each helper runs its shell commands on the host through HostShell.
 */
#include "DemoHost.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <optional>
#include <stdexcept>

#include "TestHost.h"
#include "host/FormatText.h"
#include "host/HexTransfer.h"
#include "host/HostPaths.h"
#include "ssh/ShellQuote.h"

namespace korvath::test {

namespace {
QString SourceFile(const QString& Relative) {
    // Paths are relative to the source tree compiled in as KORVATH_SOURCE_DIR.
    return QStringLiteral(KORVATH_SOURCE_DIR "/") + Relative;
}

QByteArray ReadSource(const QString& Relative) {
    QFile f(SourceFile(Relative));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + Relative.toStdString());
    return f.readAll();
}
}  // namespace

const QString StandinDir = QStringLiteral(KORVATH_SOURCE_DIR "/host/standin/");

QString StandinBundle() {
    QProcess p;
    p.start(QStringLiteral("bash"),
            {StandinDir + QStringLiteral("install-standin.sh"), QStringLiteral("--bundle")});
    // There is no timeout; a crash or non-zero exit throws with the script's error output.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("install-standin.sh --bundle failed: " +
                                 p.readAllStandardError().toStdString());
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool MakeStandinServer(THexTransfer& Transfer, const QString& ID, const QString& Folder) {
    // The %S fields fill in order: Folder twice, StandinEntry, Folder, then the service script
    // path; the last cp puts the template at that path.
    HostShell(FormatS(QStringLiteral("mkdir ~/Servers/%S && cp ~/Servers/Data/Templates/eula.txt "
                                     "~/Servers/Data/Templates/start.sh ~/Servers/%S/ && "
                                     "cp ~/Servers/Data/Software/%S/* ~/Servers/%S/ -r && "
                                     "cp ~/Servers/Data/Templates/template.sh %S"),
                      {Folder, Folder, StandinEntry, Folder, HostPaths::ServiceScript(ID).Text()}));
    // Fills the template just copied with ID and Folder; when FormatText gives no result, the test
    // fails and nothing is written.
    const std::optional<QString> script =
        FormatText(Transfer.LoadFileText(HostPaths::ServiceScript(ID)), {ID, Folder});
    EXPECT_TRUE(script.has_value());
    if (!script) return false;
    const bool written = Transfer.WriteFileText(HostPaths::ServiceScript(ID), *script);
    EXPECT_TRUE(written);
    return written;
}

void InstallStandin() {
    HostShell(StandinBundle());
}

void MakeDemoServers() {
    const QString script =
        QString::fromUtf8(ReadSource(QStringLiteral("host/demo/make-demo-servers.sh")));
    const QString icon =
        QString::fromLatin1(ReadSource(QStringLiteral("host/demo/lobby-icon.png")).toBase64());
    // The script goes in on standard input through a quoted heredoc, so the host shell does not
    // expand it; the icon is passed base64-encoded so it fits in one shell word.
    HostShell(QStringLiteral("bash -s ") + StandinEntry + QLatin1Char(' ') + icon +
              QStringLiteral(" <<'KORVATH_DEMO_EOF'\n") + script +
              QStringLiteral("\nKORVATH_DEMO_EOF\n"));
}

void StopAllServers() {
    HostShell(QStringLiteral("tmux kill-server 2>/dev/null; true"));
}

void NewTmuxSession(const QString& Name, const QString& Command) {
    // Tries up to 50 times, 0.1 s apart, only while tmux reports "server exited unexpectedly"; any
    // other error breaks out, is printed to stderr and exits 1.
    HostShell(
        QStringLiteral("for i in $(seq 50); do e=$(tmux new-session -d -s %1 %2 2>&1) && exit 0; "
                       "case $e in *'server exited unexpectedly'*) sleep 0.1 ;; *) break ;; esac; "
                       "done; echo \"$e\" >&2; exit 1")
            .arg(QuoteShellWord(Name), QuoteShellWord(Command)));
}

}  // namespace korvath::test
