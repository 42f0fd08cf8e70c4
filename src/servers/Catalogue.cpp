#include "servers/Catalogue.h"

#include <QBuffer>

#include "host/HexText.h"
#include "host/HostPaths.h"
#include "host/RemoteFiles.h"
#include "servers/GameServerContract.h"
#include "servers/ServerPictures.h"
#include "servers/Tmux.h"
#include "ssh/Exception.h"

namespace korvath {

namespace {

const QString HiddenName = QStringLiteral("Server access denied");
const QString InvalidIDName = QStringLiteral("Invalid server ID");
const QString Unknown = QStringLiteral("unknown");

constexpr int DefaultPictureSize = 64;
constexpr int LockPictureSize = 128;

const QLatin1Char Comma(',');
const QLatin1Char LineFeed('\n');
const QLatin1Char CommentMark('#');

QString SplashStep(qsizetype Index, qsizetype Last) {
    return QStringLiteral("Loading Server %1/%2").arg(Index).arg(Last);
}

THostPath IconPath(const QString& Folder) {
    return HostPaths::ServerFile(Folder, GameServer::IconFile);
}

// Reads the icons of many servers in one command. The function r is the
// bounded read of a single icon (only a regular file or a link to one, at most
// the given number of bytes), with its dump framed by a line that holds the
// marker, the read's exit status and the dump's length; the command
// substitution drops the dump's last line feed, printf puts one back after
// the counted bytes. The dump holds nothing but hexadecimal digits and line
// feeds, so its length in characters is its length in bytes.
QString IconBatchPrefix(const QString& Marker) {
    return QStringLiteral("k=") + Marker +
           QStringLiteral("; r() { if [ -f \"$1\" ]; then o=$(xxd -g 1 -ps -l ") +
           QString::number(TCatalogue::MaxIconBytes + 1) +
           QStringLiteral(
               " \"$1\" 2>/dev/null); s=$?; else o=; s=1; fi; "
               "printf '%s %s %s\\n' \"$k\" \"$s\" \"${#o}\"; printf '%s\\n' \"$o\"; }");
}

// Reads the icons of the servers of the catalogue file as the host finds it,
// for a command that reads the catalogue too: for each line that gives an
// entry (not empty, not a comment, three fields at least) a frame of the
// line's folder name, then the framed read of r of that folder's icon. It runs
// in the C locale, so that lines and fields are split at their bytes and a
// name's length is counted in bytes.
QString CatalogueIconsTail(const QString& Marker) {
    return QStringLiteral("(LC_ALL=C; ") + IconBatchPrefix(Marker) +
           QStringLiteral(
               "; while IFS= read -r l || [ -n \"$l\" ]; do case $l in '' | \\#*) continue ;; "
               "*,*,*) ;; *) continue ;; esac; f=${l#*,}; f=${f#*,}; f=${f%%,*}; "
               "printf '%s 0 %s\\n%s\\n' \"$k\" \"${#f}\" \"$f\"; r ") +
           HostPaths::ServersRoot.Text() + QStringLiteral("\"$f\"/") +
           TRemoteFiles::EscapeShellCharacters(GameServer::IconFile) +
           QStringLiteral("; done) 2>/dev/null < ") + HostPaths::CatalogueFile.Text();
}

}  // namespace

QString TCatalogue::VersionFromSoftware(const QString& Software) {
    QString version = Software;
    version.replace(QLatin1Char('_'), QLatin1Char(' '));
    version.remove(QStringLiteral(".jar"), Qt::CaseInsensitive);
    if (!version.isEmpty() && version[0] >= QLatin1Char('a') && version[0] <= QLatin1Char('z'))
        version[0] = version[0].toUpper();
    return version;
}

bool TCatalogue::Storable(const TServer& Server) {
    if (!Server.StoredLine.isEmpty()) return true;
    for (const QString* field : {&Server.Name, &Server.UXID, &Server.Folder, &Server.Software})
        if (field->contains(Comma) || field->contains(LineFeed)) return false;
    return !Server.Name.startsWith(CommentMark);
}

std::optional<TServer> TCatalogue::EntryFromLine(const QString& Line,
                                                 const TViewAllowed& ViewAllowed) {
    if (Line.isEmpty() || Line.startsWith(CommentMark)) return std::nullopt;
    const QStringList fields = Line.split(Comma);
    if (fields.size() < 3) return std::nullopt;
    TServer entry;
    const bool viewable = ViewAllowed ? ViewAllowed(fields[1]) : true;
    entry.Avalabile = viewable && IsValidServerID(fields[1]);
    if (entry.Avalabile) {
        entry.Name = fields[0];
        entry.Software = fields.size() > 3 ? fields[3] : QString();
        entry.Version = VersionFromSoftware(entry.Software);
        entry.UXID = fields[1];
        entry.Folder = fields[2];
    } else {
        // Nothing of a hidden server reaches the user, and nothing of a server
        // whose ID no command may take reaches the host; its line goes back
        // into the file as it came.
        entry.Name = viewable ? InvalidIDName : HiddenName;
        entry.Software = Unknown;
        entry.Version = Unknown;
        entry.UXID = Unknown;
        entry.StoredLine = Line;
    }
    return entry;
}

QVector<TServer> TCatalogue::ParseCatalogue(const QString& Text, const TViewAllowed& ViewAllowed) {
    QVector<TServer> servers;
    for (const QString& line : Text.split(LineFeed))
        if (std::optional<TServer> entry = EntryFromLine(line, ViewAllowed))
            servers.append(std::move(*entry));
    return servers;
}

QVector<TSession> TCatalogue::ParseSessions(const QString& Text) {
    QVector<TSession> sessions;
    for (const QString& line : Text.split(LineFeed)) {
        if (line.isEmpty()) continue;
        // The creation time follows the last comma: tmux lets a session name
        // hold commas, and no such name can be a server ID.
        const qsizetype comma = line.lastIndexOf(Comma);
        if (comma < 0) continue;
        const QString time = line.mid(comma + 1);
        bool ok = false;
        const qint64 seconds = time.toLongLong(&ok, 10);
        if (!ok)
            throw Exception(
                QStringLiteral("'%1' is not a valid creation time of the tmux session '%2'")
                    .arg(time, line.left(comma)));
        sessions.append(TSession{line.left(comma), QDateTime::fromSecsSinceEpoch(seconds)});
    }
    return sessions;
}

namespace {

// The number (from 1) of the first line of Bytes that is not valid UTF-8; 0
// when every line is.
qsizetype FirstLineNotUtf8(const QByteArray& Bytes) {
    const QList<QByteArray> lines = Bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!QUtf8StringView(lines[i]).isValidUtf8()) return i + 1;
    return 0;
}

}  // namespace

QString TCatalogue::CatalogueText(const QString& CurrentFile, const QVector<TServer>& Servers) {
    QString text;
    for (const QString& line : CurrentFile.split(LineFeed))
        if (line.startsWith(CommentMark)) text += line + LineFeed;
    for (const TServer& s : Servers) {
        if (!s.StoredLine.isEmpty())
            text += s.StoredLine;
        else
            text += s.Name + Comma + s.UXID + Comma + s.Folder + Comma + s.Software;
        text += LineFeed;
    }
    return text;
}

TCatalogue::TRead TCatalogue::ReadCatalogue(QString& Text, QByteArray& Bytes,
                                            const TCatalogueRead* Ahead) {
    Text.clear();
    Bytes.clear();
    const TResult<std::optional<QByteArray>> read =
        Ahead != nullptr
            ? FTransfer.LoadOptionalFileResult(HostPaths::CatalogueFile, Ahead->Read, Ahead->Exists)
            : FTransfer.LoadOptionalFile(HostPaths::CatalogueFile);
    if (!read) {
        LastError = QStringLiteral("cannot read %1: %2")
                        .arg(HostPaths::CatalogueFile.Text(), read.Error().trimmed());
        return TRead::Failed;
    }
    if (!read->has_value()) return TRead::Missing;
    Bytes = **read;
    Text = QString::fromUtf8(Bytes);
    return TRead::Ok;
}

void TCatalogue::LoadServerList(const std::function<void(const Exception& Error)>& SessionsFailed) {
    TFramedCommand command(TFramedCommand::NewMarker());
    const qsizetype sessionsPart = command.Add(Tmux::ListSessionsCommand(), TOutputForm::Text);
    const qsizetype readPart =
        command.Add(THexTransfer::ReadFileCommand(HostPaths::CatalogueFile), TOutputForm::Bytes);
    const qsizetype existsPart =
        command.Add(THexTransfer::ExistsCommand(HostPaths::CatalogueFile), TOutputForm::Text);
    if (LoadIcons) command.SetTail(CatalogueIconsTail(command.Marker()));
    TFramedCommand::TResults results = command.Run(FRunner, false);
    try {
        LoadSessionsFrom(results.Parts[sessionsPart]);
    } catch (const Exception& e) {
        if (!SessionsFailed) throw;
        SessionsFailed(e);
    }
    const TCatalogueRead ahead{std::move(results.Parts[readPart]),
                               std::move(results.Parts[existsPart]), std::move(results.Tail)};
    LoadCatalogue(&ahead);
}

void TCatalogue::LoadServerCatalogue() {
    LoadCatalogue(nullptr);
}

void TCatalogue::LoadCatalogue(const TCatalogueRead* Ahead) {
    LastError.clear();
    FState.Servers.clear();
    // Until every line is in, Servers is not the whole catalogue and must not
    // be saved: a sign-off can abandon the load half-way.
    FCatalogueUnread = true;
    QString text;
    FKnownRead = ReadCatalogue(text, FKnownBytes, Ahead);
    const bool read = FKnownRead != TRead::Failed;
    const QStringList lines = text.split(LineFeed);
    const qsizetype last = lines.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        if (SetSplashStep) SetSplashStep(SplashStep(i, last));
        std::optional<TServer> entry = EntryFromLine(lines[i], ViewAllowed);
        if (!entry) continue;
        if (LoadIcons && !entry->Avalabile) entry->Image = LockPicture();
        FState.Servers.append(std::move(*entry));
    }
    if (LoadIcons) {
        // The icons of all viewable entries come in one command, not one each.
        QStringList folders;
        QVector<qsizetype> owners;
        for (qsizetype i = 0; i < FState.Servers.size(); ++i) {
            if (!FState.Servers[i].Avalabile) continue;
            folders.append(FState.Servers[i].Folder);
            owners.append(i);
        }
        const QVector<QImage> icons =
            Ahead != nullptr ? IconsFromFrames(owners, Ahead->Icons) : LoadServerIcons(folders);
        for (qsizetype i = 0; i < owners.size(); ++i) FState.Servers[owners[i]].Image = icons[i];
    }
    FCatalogueUnread = !read;
    FState.UpdateSessionIndexes();
}

bool TCatalogue::SaveServerCatalogue() {
    LastError.clear();
    for (const TServer& s : FState.Servers) {
        if (!Storable(s)) {
            LastError = QStringLiteral(
                            "the server %1 cannot be stored in the catalogue: its name, ID, folder "
                            "or software holds a comma or a line feed, or its name starts with #")
                            .arg(s.Name);
            return false;
        }
    }
    if (FCatalogueUnread) {
        LastError = QStringLiteral("the catalogue was not read at the last load; reload it first");
        return false;
    }
    // Writing Servers over what someone else saved since the last load would
    // throw that away: the catalogue is reloaded instead, and nothing saved.
    const auto changedSinceLoaded = [this] {
        LoadServerCatalogue();
        const QString reloadError = LastError;
        LastError = QStringLiteral(
                        "The server catalogue %1 was changed on the host since it was loaded, "
                        "perhaps by another administrator. Nothing was saved: the catalogue has "
                        "been reloaded with that change, so make yours again.")
                        .arg(HostPaths::CatalogueFile.Text());
        if (!reloadError.isEmpty())
            LastError += QStringLiteral(" The reload failed: ") + reloadError;
        return false;
    };
    QString current;
    QByteArray currentBytes;
    const TRead now = ReadCatalogue(current, currentBytes);
    if (now == TRead::Failed) return false;
    if (now != FKnownRead || currentBytes != FKnownBytes) return changedSinceLoaded();
    // The lines are kept as text: a line that is not UTF-8 would come back
    // with other bytes, so such a catalogue is not written at all.
    if (const qsizetype bad = FirstLineNotUtf8(currentBytes); bad > 0) {
        LastError = QStringLiteral(
                        "line %1 of the server catalogue %2 is not UTF-8 text, and saving would "
                        "change its bytes. Nothing was saved; correct that line on the host first.")
                        .arg(bad)
                        .arg(HostPaths::CatalogueFile.Text());
        return false;
    }
    // The write itself is conditional too: a change that lands between this
    // read and the write is found on the host, under the host's lock.
    const QString text = CatalogueText(current, FState.Servers);
    const QByteArray bytes = text.toUtf8();
    const TResult<TWriteOutcome> written = FTransfer.WriteFileIfUnchanged(
        HostPaths::CatalogueFile,
        now == TRead::Missing ? std::nullopt : std::optional<QByteArray>(currentBytes), bytes);
    if (!written) {
        LastError = QStringLiteral("cannot write %1: %2")
                        .arg(HostPaths::CatalogueFile.Text(), written.Error().trimmed());
        return false;
    }
    if (*written == TWriteOutcome::ChangedSinceRead) return changedSinceLoaded();
    FKnownRead = TRead::Ok;
    FKnownBytes = bytes;
    return true;
}

void TCatalogue::LoadSessions() {
    LoadSessionsFrom(
        FRunner.Execute(Tmux::ListSessionsCommand(), {.Silent = true, .Form = TOutputForm::Text}));
}

void TCatalogue::LoadSessions(const QStringList& AlongWith, QVector<TCommandResult>& Results) {
    Results.clear();
    TFramedCommand command(TFramedCommand::NewMarker());
    const qsizetype sessionsPart = command.Add(Tmux::ListSessionsCommand(), TOutputForm::Text);
    for (const QString& along : AlongWith) command.Add(along, TOutputForm::Bytes);
    if (Utf8Length(command.Command()) > MaxCommandBytes) {
        LoadSessions();
        return;
    }
    TFramedCommand::TResults results = command.Run(FRunner, true);
    const TCommandResult sessions = std::move(results.Parts[sessionsPart]);
    results.Parts.removeAt(sessionsPart);
    Results = std::move(results.Parts);
    LoadSessionsFrom(sessions);
}

void TCatalogue::LoadSessionsFrom(const TCommandResult& Result) {
    if (!Result.Succeeded()) {
        if (Tmux::NoServerRunning(Result)) {
            FState.Sessions.clear();
            return;
        }
        // The states are unknown: the last known ones stay, and the caller hears why.
        const QString why = Result.ErrOutput.trimmed();
        throw Exception(QStringLiteral("cannot list the tmux sessions: ") +
                        (why.isEmpty() ? Result.ErrorText() : why));
    }
    FState.Sessions.clear();
    try {
        FState.Sessions = ParseSessions(Result.Output);
    } catch (const Exception&) {
        // No entry may keep pointing into the list that is gone.
        FState.UpdateSessionIndexes();
        throw;
    }
}

QVector<TCatalogue::TIconBatch> TCatalogue::IconBatchCommands(const QVector<THostPath>& Paths,
                                                              const QString& Marker) {
    const QString prefix = IconBatchPrefix(Marker);
    QVector<TIconBatch> batches;
    TIconBatch batch;
    for (qsizetype i = 0; i < Paths.size(); ++i) {
        const QString call = QStringLiteral("; r ") + Paths[i].Text();
        if (Utf8Length(prefix) + Utf8Length(call) > MaxCommandBytes) continue;
        if (!batch.Indexes.isEmpty() &&
            Utf8Length(batch.Command) + Utf8Length(call) > MaxCommandBytes) {
            batches.append(std::move(batch));
            batch = TIconBatch();
        }
        if (batch.Indexes.isEmpty()) batch.Command = prefix;
        batch.Command += call;
        batch.Indexes.append(i);
    }
    if (!batch.Indexes.isEmpty()) batches.append(std::move(batch));
    return batches;
}

QVector<std::optional<QByteArray>> TCatalogue::SplitIconBatch(const QByteArray& Output,
                                                              const QString& Marker,
                                                              qsizetype Count) {
    QVector<std::optional<QByteArray>> dumps(Count);
    const QVector<TFrame> frames = SplitFrames(Output, Marker);
    for (qsizetype i = 0; i < Count && i < frames.size(); ++i)
        if (frames[i].Status == 0) dumps[i] = frames[i].Bytes;
    return dumps;
}

QVector<QImage> TCatalogue::IconsFromFrames(const QVector<qsizetype>& Owners,
                                            const QVector<TFrame>& Frames) {
    QVector<QImage> images(Owners.size());
    QStringList unanswered;
    QVector<qsizetype> unansweredAt;
    for (qsizetype i = 0; i < Owners.size(); ++i) {
        // Entry j came from the j-th line that gives an entry, as the host's
        // frames do; they count only for the very folder the entry names.
        const qsizetype j = Owners[i];
        const QString& folder = FState.Servers[j].Folder;
        if (2 * j + 1 < Frames.size() && Frames[2 * j].Bytes == folder.toUtf8()) {
            const TFrame& read = Frames[2 * j + 1];
            images[i] = IconFromDump(read.Status == 0 ? std::optional<QByteArray>(read.Bytes)
                                                      : std::nullopt);
        } else {
            unanswered.append(folder);
            unansweredAt.append(i);
        }
    }
    if (!unanswered.isEmpty()) {
        const QVector<QImage> read = LoadServerIcons(unanswered);
        for (qsizetype i = 0; i < unansweredAt.size(); ++i) images[unansweredAt[i]] = read[i];
    }
    return images;
}

QVector<QImage> TCatalogue::LoadServerIcons(const QStringList& Folders) {
    QVector<THostPath> paths;
    paths.reserve(Folders.size());
    for (const QString& folder : Folders) paths.append(IconPath(folder));
    QVector<QImage> images(Folders.size(), DefaultPicture());
    const QString marker = QStringLiteral("korvath-part-") + THexTransfer::NewToken();
    for (const TIconBatch& batch : IconBatchCommands(paths, marker)) {
        QByteArray output;
        if (!RunBoundedBytes(FRunner, batch.Command, output, true)) continue;
        const QVector<std::optional<QByteArray>> dumps =
            SplitIconBatch(output, marker, batch.Indexes.size());
        for (qsizetype i = 0; i < dumps.size(); ++i)
            images[batch.Indexes[i]] = IconFromDump(dumps[i]);
    }
    return images;
}

QImage TCatalogue::IconFromDump(const std::optional<QByteArray>& Dump) {
    QByteArray bytes;
    if (!Dump || !ParseHexDump(QByteArrayView(*Dump), bytes) || bytes.size() > MaxIconBytes)
        return DefaultPicture();
    QImage image;
    if (image.loadFromData(bytes, "PNG")) return image;
    return DefaultPicture();
}

QImage TCatalogue::LoadServerIcon(const QString& Folder) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (FTransfer.LoadFileStream(IconPath(Folder), buffer, MaxIconBytes)) {
        QImage image;
        if (image.loadFromData(buffer.data(), "PNG")) return image;
    }
    return DefaultPicture();
}

const QImage& TCatalogue::DefaultPicture() {
    if (FDefaultPicture.isNull())
        FDefaultPicture = ServerPicture(TServerPicture::DefaultServer, DefaultPictureSize);
    return FDefaultPicture;
}

const QImage& TCatalogue::LockPicture() {
    if (FLockPicture.isNull()) FLockPicture = ServerPicture(TServerPicture::Lock, LockPictureSize);
    return FLockPicture;
}

}  // namespace korvath
