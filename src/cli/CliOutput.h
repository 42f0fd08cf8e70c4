#pragma once

#include <QString>
#include <cstdio>
#include <optional>

namespace korvath::cli {

// Exit status of every command.
enum TExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2, ExitConnect = 3 };

// Writes Text as UTF-8 and flushes.
void Print(FILE* Stream, const QString& Text);
inline void PrintOut(const QString& Text) {
    Print(stdout, Text);
}
inline void PrintErr(const QString& Text) {
    Print(stderr, Text);
}

// "korvath-cli: MESSAGE" and the pointer to --help on standard error; ExitUsage.
int UsageError(const QString& Message);

// "korvath-cli: MESSAGE" as one line on standard error, control characters
// (say, from a wrongly deciphered text) shown as "?"; ExitFailed.
int Failure(QString Message);

// A value as one tab-separated field: a tab, carriage return or backslash
// inside it written as \t, \r or \\.
QString TabField(const QString& Value);

// Reads a secret (a password, a login key) as one line of standard input; on
// a terminal it asks with Prompt on standard error and does not echo what is
// typed. Nothing at the end of input.
std::optional<QString> AskSecret(const QString& Prompt);

// The first line of a local file (a password file), without its line end.
bool ReadFirstLine(const QString& File, QString& Line, QString& Error);

}  // namespace korvath::cli
