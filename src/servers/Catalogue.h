#pragma once

#include <QImage>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

#include "host/CommandRunner.h"
#include "host/FramedCommand.h"
#include "host/HexTransfer.h"
#include "servers/ServerRecords.h"
#include "ssh/Exception.h"

namespace korvath {

// The server catalogue "~/Servers/Data/info.conf" and the host's tmux session
// list, read into and written from the shared server records.
class TCatalogue final {
public:
    using TViewAllowed = std::function<bool(const QString& ID)>;

    TCatalogue(ICommandRunner& Runner, THexTransfer& Transfer, TServerState& State)
        : FRunner(Runner), FTransfer(Transfer), FState(State) {}

    // Whether the signed-in user may view the server with this ID.
    TViewAllowed ViewAllowed = [](const QString&) { return true; };
    // Reports a start-up step ("Loading Server %D/%D"); may be empty.
    std::function<void(const QString& Step)> SetSplashStep;
    // Whether loading gives each entry its picture. The command-line client,
    // which shows none, turns it off and saves one command per server.
    bool LoadIcons = true;
    // Why the last load or save fell short: the catalogue could not be read,
    // an entry cannot be stored, or the write failed. Empty otherwise.
    QString LastError;

    // What ReloadServers reads, in one command: LoadSessions, then
    // LoadServerCatalogue, the session list, the catalogue and the icons of
    // its servers coming from that one command. Each is read, parsed and
    // reported as LoadSessions and LoadServerCatalogue do, except that a
    // session list that cannot be read goes to SessionsFailed (before the
    // catalogue loads, which it still does) instead of being raised. An icon
    // the command could not give for its entry (the catalogue changed between
    // the reads, or a folder name the host's shell reads otherwise) is read as
    // LoadServerIcons reads it.
    void LoadServerList(const std::function<void(const Exception& Error)>& SessionsFailed);
    // Replaces Servers with the catalogue read from the host, then updates the
    // running state. Servers hidden from the user become placeholders that keep
    // their stored line. A catalogue that exists but cannot be read loads as
    // empty and sets LastError.
    void LoadServerCatalogue();
    // Rewrites the catalogue: the current file's comment lines first, then one
    // line per entry; a placeholder writes back its stored line unchanged.
    // Writes nothing and returns false when an entry cannot be stored (see
    // Storable), when the current file exists but cannot be read, or when the
    // last load could not read the catalogue: Servers then lacks entries the
    // file holds, and writing it would drop them. When the file is no longer
    // what the last load or save found (another administrator changed it),
    // writes nothing either: reloads Servers from it and says so in LastError.
    bool SaveServerCatalogue();
    // Replaces Sessions with the host's tmux session list; when no tmux server
    // runs, the list is empty. Raises korvath::Exception when the list cannot
    // be read (tmux missing or failing, the connection failing), leaving
    // Sessions as it was, and when a session's creation time is not a number,
    // after emptying Sessions and marking every entry stopped.
    void LoadSessions();
    // LoadSessions with more commands run in the same command: Results
    // receives the result of each of AlongWith, as if it had run alone, before
    // the session list is parsed (so also when LoadSessions raises). Runs
    // LoadSessions alone, leaving Results empty, when the command would be
    // longer than the SSH channel accepts.
    void LoadSessions(const QStringList& AlongWith, QVector<TCommandResult>& Results);
    // The icon of a server folder, or the default server picture when the
    // folder has none, it is not a regular file of at most MaxIconBytes, or it
    // is not a PNG image.
    QImage LoadServerIcon(const QString& Folder);
    // The icons of these folders, in their order, each as LoadServerIcon gives
    // it, read with as few commands as the command length allows (one for any
    // usual catalogue) instead of one per folder. Each read is the same
    // bounded, regular-file-only read; a read that fails, or a batch whose
    // command fails, gives the default picture.
    QVector<QImage> LoadServerIcons(const QStringList& Folders);
    // Far more than any icon of 64 by 64 pixels takes.
    static constexpr qint64 MaxIconBytes = qint64{1024} * 1024;

    static QString VersionFromSoftware(const QString& Software);

    // Whether an entry can be written as a catalogue line that reads back as
    // the same entry: no field holds a comma or a line feed, and the name does
    // not start with "#" (the line would read back as a comment). A
    // placeholder always can.
    static bool Storable(const TServer& Server);

    // The pure parts, for tests and benchmarks.
    // One catalogue line as an entry without its picture and running state;
    // nothing for a comment, an empty line or one with fewer than three fields.
    // A line whose ID is not valid (IsValidServerID) becomes a placeholder
    // named "Invalid server ID" that keeps the line, like a hidden server.
    static std::optional<TServer> EntryFromLine(const QString& Line,
                                                const TViewAllowed& ViewAllowed);
    static QVector<TServer> ParseCatalogue(const QString& Text, const TViewAllowed& ViewAllowed);
    static QVector<TSession> ParseSessions(const QString& Text);
    static QString CatalogueText(const QString& CurrentFile, const QVector<TServer>& Servers);
    // The commands that read these icon paths, in order, each within the
    // command length limit; every read is framed by a line of Marker, its
    // exit status and the byte length of its dump.
    struct TIconBatch {
        QString Command;
        // Which of the paths the command reads, in the order it reads them.
        QVector<qsizetype> Indexes;
    };
    // A path too long for any command is in no batch: it stays unread.
    static QVector<TIconBatch> IconBatchCommands(const QVector<THostPath>& Paths,
                                                 const QString& Marker);
    // Splits the output of one batch command into the dumps of its Count
    // reads; a read that failed, or that the output lacks, gives nothing.
    static QVector<std::optional<QByteArray>> SplitIconBatch(const QByteArray& Output,
                                                             const QString& Marker,
                                                             qsizetype Count);

private:
    enum class TRead { Ok, Missing, Failed };
    // What a command that read ahead gave for the catalogue: its read, the
    // test whether it exists, and the frames of its servers' icons.
    struct TCatalogueRead {
        TCommandResult Read;
        TCommandResult Exists;
        QVector<TFrame> Icons;
    };
    // Reads the catalogue file into Text (and its bytes into Bytes); tells a
    // missing file from one that could not be read. With Ahead, from what that
    // command gave.
    TRead ReadCatalogue(QString& Text, QByteArray& Bytes, const TCatalogueRead* Ahead = nullptr);
    void LoadCatalogue(const TCatalogueRead* Ahead);
    // The body of LoadSessions once the list was read.
    void LoadSessionsFrom(const TCommandResult& Result);
    // The icons of the entries of Servers at Owners, taken from the frames of
    // the command that read them along with the catalogue: a pair of frames
    // per catalogue line that gives an entry, its folder name and its icon
    // read. Entries the frames do not answer for are read with
    // LoadServerIcons.
    QVector<QImage> IconsFromFrames(const QVector<qsizetype>& Owners,
                                    const QVector<TFrame>& Frames);
    const QImage& DefaultPicture();
    QImage IconFromDump(const std::optional<QByteArray>& Dump);
    const QImage& LockPicture();

    ICommandRunner& FRunner;
    THexTransfer& FTransfer;
    TServerState& FState;
    // The last load could not read a catalogue that exists, or did not finish.
    bool FCatalogueUnread = false;
    // The catalogue as the last load read it or the last save wrote it: Ok
    // with its bytes, or Missing; Failed before any load.
    TRead FKnownRead = TRead::Failed;
    QByteArray FKnownBytes;
    QImage FDefaultPicture;
    QImage FLockPicture;
};

}  // namespace korvath
