#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "TestHost.h"
#include "access/AccessRules.h"

namespace korvath::test {

// What a run of the built korvath-cli gave.
struct TCliResult {
    int Code = -1;  // -1 when it crashed or did not finish
    QString Out, Err;
};

// Runs korvath-cli with Args; Input goes to its standard input, which is then
// closed (so a question on the terminal is answered by end of input).
// XdgDataHome, when given, replaces XDG_DATA_HOME for the run.
TCliResult RunCli(const QStringList& Args, const QByteArray& Input = QByteArray(),
                  const QString& XdgDataHome = QString());

// Runs korvath-cli with Args and its standard error on a terminal of its own
// (in raw mode, so that line ends arrive as written). Code as RunCli; Err is
// what the terminal received.
TCliResult RunCliOnTerminal(const QStringList& Args);

// The connection options for the test host: its password file (or another
// one) and a known-hosts file of the test's own, recording the host key
// without a question.
QStringList CliConnection(const TTestHost& Host, const QString& KnownHostsFile,
                          const QString& PasswordFile = QString());

// Writes on the test host the enabled account UserID with Password whose
// rules are Server alone (its ID, view flag, pages and actions).
void WriteHostAccount(const QString& UserID, const QString& Password, const TServerAccess& Server);

// Signs korvath-cli in to the test host through an access file of the
// account UserID (whose file on the host the test makes) with Password,
// saved in the settings folder below DataRoot: the options that use it, a
// known-hosts file there included. Empty, with the test failed, when the
// file could not be saved.
QStringList CliAccessConnection(const TTestHost& Host, const QString& DataRoot,
                                const QString& UserID, const QString& Password);

}  // namespace korvath::test
