/*
 * Writes text to the standard streams as UTF-8, formats usage and failure messages together with
 * their exit codes, reads a secret from standard input with echo turned off on a terminal, reads a
 * password file's first line, and escapes values for tab-separated output.
 */
#include "cli/CliOutput.h"

#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <iostream>
#include <string>

namespace korvath::cli {

void Print(FILE* Stream, const QString& Text) {
    const QByteArray bytes = Text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), Stream);
    // Flushed at once so a prompt on standard error shows before input is read, and the two
    // streams stay in order.
    std::fflush(Stream);
}

int UsageError(const QString& Message) {
    PrintErr(QStringLiteral("korvath-cli: ") + Message +
             QStringLiteral("\nTry 'korvath-cli --help'.\n"));
    return ExitUsage;
}

int Failure(QString Message) {
    while (Message.endsWith(QLatin1Char('\n'))) Message.chop(1);
    for (QChar& c : Message)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') &&
            c != QLatin1Char('\t'))
            c = QLatin1Char('?');
    PrintErr(QStringLiteral("korvath-cli: ") + Message + QLatin1Char('\n'));
    return ExitFailed;
}

std::optional<QString> AskSecret(const QString& Prompt) {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        Print(stderr, Prompt);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards input typed before echo was turned off.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        // Echo is restored before anything else, and a line end is printed because the Enter key
        // was not echoed.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        Print(stderr, QStringLiteral("\n"));
    }
    // Nothing is returned only when no character was read; a last line without a line end still
    // counts.
    if (!read && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

bool ReadFirstLine(const QString& File, QString& Line, QString& Error) {
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("cannot read the password file %1: %2").arg(File, f.errorString());
        return false;
    }
    // Only the first line is read; an empty file gives an empty line and true.
    QByteArray line = f.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    Line = QString::fromUtf8(line);
    return true;
}

// Each character is escaped on its own; "a<tab>b\" becomes "a\tb\\".
QString TabField(const QString& Value) {
    QString out;
    out.reserve(Value.size());
    for (const QChar c : Value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

}  // namespace korvath::cli
