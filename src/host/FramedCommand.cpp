#include "host/FramedCommand.h"

#include "host/HexTransfer.h"
#include "host/RemoteFiles.h"
#include "ssh/ShellQuote.h"

namespace korvath {

namespace {

// Defines two functions (k holds the marker). p prints a frame: the marker,
// the status given, the content's length in bytes (counted in the C locale,
// where a character is a byte), the content and a line feed. c runs the text
// of its argument as a command of its own, as "bash -c" (so that its messages
// read as they would, and an exit or a cd in it ends or changes nothing else),
// and prints the frame of its standard output, then the frame of its standard
// error, both with its exit status. The standard output's frame goes out on
// descriptor 4 (the command's own standard output) from inside the
// substitution that collects the standard error. Each substitution ends its
// output with an "x" that is taken off afterwards, so that trailing line feeds
// stay part of the content; the standard error's carries the exit status
// after its "x". Three processes a part, so that a command of a few parts
// costs the host little more than its parts.
constexpr char FramingFunctions[] =
    R"(exec 4>&1; p() { local LC_ALL=C; printf '%s %s %s\n%s\n' "$k" "$1" "${#2}" "$2"; }; )"
    R"(c() { e=$( { o=$(bash -c "$1"; s=$?; printf x; exit "$s"); s=$?; p "$s" "${o%x}" >&4; } 2>&1; )"
    R"(printf x%s "$s"); p "${e##*x}" "${e%x*}"; })";

const QString MissingPart = QStringLiteral("the host's answer holds no result of this command");

}  // namespace

QVector<TFrame> SplitFrames(const QByteArray& Output, const QString& Marker) {
    QVector<TFrame> frames;
    const QByteArray head = Marker.toUtf8() + ' ';
    qsizetype at = 0;
    while (at < Output.size()) {
        if (!QByteArrayView(Output).sliced(at).startsWith(head)) break;
        const qsizetype end = Output.indexOf('\n', at);
        if (end < 0) break;
        const QList<QByteArray> fields =
            Output.mid(at + head.size(), end - at - head.size()).split(' ');
        if (fields.size() != 2) break;
        bool statusOk = false;
        bool lengthOk = false;
        const int status = fields[0].toInt(&statusOk);
        const qsizetype length = fields[1].toLongLong(&lengthOk);
        const qsizetype start = end + 1;
        if (!statusOk || !lengthOk || length < 0 || Output.size() - start < length + 1 ||
            Output[start + length] != '\n')
            break;
        frames.append(TFrame{status, Output.mid(start, length)});
        at = start + length + 1;
    }
    return frames;
}

QString TFramedCommand::NewMarker() {
    return QStringLiteral("korvath-part-") + THexTransfer::NewToken();
}

qsizetype TFramedCommand::Add(const QString& PartCommand, TOutputForm Form) {
    FParts.append(TPart{PartCommand, Form});
    return FParts.size() - 1;
}

QString TFramedCommand::Command() const {
    QString command = QStringLiteral("k=") + QuoteShellWord(FMarker) + QStringLiteral("; ") +
                      QString::fromLatin1(FramingFunctions);
    for (const TPart& part : FParts)
        command += QStringLiteral("; c ") + QuoteShellWord(part.Command);
    if (!FTail.isEmpty()) command += QStringLiteral("; ") + FTail;
    return command;
}

TFramedCommand::TResults TFramedCommand::Split(const TCommandResult& Whole) const {
    TResults results;
    results.Parts.reserve(FParts.size());
    if (Whole.TransportFailed) {
        TCommandResult failed;
        failed.ExitCode = Whole.ExitCode;
        failed.ErrOutput = Whole.ErrOutput;
        failed.TransportFailed = true;
        results.Parts.fill(failed, FParts.size());
        return results;
    }
    QVector<TFrame> frames = SplitFrames(Whole.OutputBytes, FMarker);
    for (qsizetype i = 0; i < FParts.size(); ++i) {
        TCommandResult part;
        if (2 * i + 1 < frames.size()) {
            TFrame& out = frames[2 * i];
            part.ExitCode = out.Status;
            if (FParts[i].Form == TOutputForm::Text)
                part.Output = QString::fromUtf8(out.Bytes);
            else
                part.OutputBytes = std::move(out.Bytes);
            part.ErrOutput = QString::fromUtf8(frames[2 * i + 1].Bytes);
        } else {
            part.ExitCode = Whole.ExitCode != 0 ? Whole.ExitCode : -1;
            part.ErrOutput = Whole.ErrOutput.isEmpty() ? MissingPart : Whole.ErrOutput;
        }
        results.Parts.append(std::move(part));
    }
    if (frames.size() > 2 * FParts.size()) results.Tail = frames.sliced(2 * FParts.size());
    return results;
}

TFramedCommand::TResults TFramedCommand::Run(ICommandRunner& Runner, bool Silent) const {
    const QString command = Command();
    const qsizetype bytes = Utf8Length(command);
    if (bytes > MaxCommandBytes) {
        TCommandResult refused;
        refused.ExitCode = -1;
        refused.ErrOutput = QStringLiteral(
                                "the command is %1 bytes long, more than the %2 bytes the SSH "
                                "channel accepts")
                                .arg(bytes)
                                .arg(MaxCommandBytes);
        return Split(refused);
    }
    return Split(Runner.Execute(command, {.Silent = Silent, .Form = TOutputForm::Bytes}));
}

}  // namespace korvath
