#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <utility>

#include "host/CommandRunner.h"

namespace korvath {

// One frame of a framed output: a line holding the marker, a status and the
// length of the content in bytes, then the content, then a line feed.
struct TFrame {
    int Status = 0;
    QByteArray Bytes;

    bool operator==(const TFrame&) const = default;
};

// The frames of Marker at the start of Output, in order, up to the first byte
// that does not begin a whole frame: a frame that is cut short, holds another
// marker or misses its closing line feed ends the list.
QVector<TFrame> SplitFrames(const QByteArray& Output, const QString& Marker);

// Several commands sent to the host as one, so that what a screen shows costs
// one round trip instead of one per command. Each part runs as its own command
// would (its text run by "bash -c", as the runner runs a command), and comes
// back as its own result: its standard output framed with its exit status,
// then its standard error framed the same way. A tail of shell text may follow
// the parts and print frames of its own ("$k" holds the marker). The shell
// keeps no NUL byte in what it collects: a part's outputs must hold none (a
// listing, a hexadecimal dump, a message).
class TFramedCommand final {
public:
    explicit TFramedCommand(QString PartMarker) : FMarker(std::move(PartMarker)) {}
    // A marker no file content holds by chance: "korvath-part-" and a random token.
    static QString NewMarker();

    // Adds PartCommand as the next part and gives its index. Form says how its
    // standard output comes back (text decoded as UTF-8, or the bytes).
    qsizetype Add(const QString& PartCommand, TOutputForm Form);
    // Shell text run after the parts, in the same shell, printing frames of
    // the marker itself; what it prints comes back as the tail's frames.
    void SetTail(const QString& Text) { FTail = Text; }

    const QString& Marker() const { return FMarker; }
    qsizetype Size() const { return FParts.size(); }
    // The whole command.
    QString Command() const;

    struct TResults {
        // One per part, in the order they were added: what running the part
        // alone would have given.
        QVector<TCommandResult> Parts;
        QVector<TFrame> Tail;
    };
    // Splits the result of Command() run in the byte form. When the command
    // never ran or its outcome never came (the connection failed), every part
    // failed that way; a part whose frames the output lacks failed with the
    // whole command's exit code and error output.
    TResults Split(const TCommandResult& Whole) const;
    // Runs Command() through Runner and splits its result. A command longer
    // than the SSH channel accepts is not sent: every part fails as a command
    // that could not run.
    TResults Run(ICommandRunner& Runner, bool Silent) const;

private:
    struct TPart {
        QString Command;
        TOutputForm Form;
    };
    QString FMarker;
    QVector<TPart> FParts;
    QString FTail;
};

}  // namespace korvath
