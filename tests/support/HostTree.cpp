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

}  // namespace korvath::test
