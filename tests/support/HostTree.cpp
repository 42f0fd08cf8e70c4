#include "HostTree.h"

#include <QFile>
#include <stdexcept>

#include "TestHost.h"

namespace korvath::test {

QString HostSetupScript() {
    QFile f(QStringLiteral(KORVATH_SETUP_SCRIPT));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " KORVATH_SETUP_SCRIPT);
    return QString::fromUtf8(f.readAll());
}

QString ResetHostTree() {
    HostShell(QStringLiteral("rm -rf ~/Servers"));
    // The script's text is the command: the login shell runs it as it would
    // run "bash -s" with the file as input.
    return HostShell(HostSetupScript());
}

void ChangeWhenTheClientWaitsForTheLock(const QString& Change) {
    QString quoted = Change;
    quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    HostShell(QStringLiteral("nohup flock ~/Servers/Data/.lock sh -c 'for i in $(seq 600); do "
                             "[ \"$(pgrep -c -u \"$(id -u)\" -f \"^flock -w \")\" -ge 1 ] && "
                             "break; sleep 0.05; done; ") +
              quoted + QStringLiteral("' >/dev/null 2>&1 &"));
    HostShell(
        QStringLiteral("for i in $(seq 100); do flock -n ~/Servers/Data/.lock true || break; "
                       "sleep 0.05; done"));
}

}  // namespace korvath::test
