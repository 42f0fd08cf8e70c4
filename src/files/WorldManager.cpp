/*
 * Manages the world folders of the selected server. One framed command reads the datapack names,
 * the world layout and the folder sizes into page state. Deletion, download as a zip and upload of
 * a zip all work on the server's folder on the host, and Parts maps each delete choice to its
 * folders. Steps that remove or replace folders run under the host lock behind a check of the
 * server's tmux session, whose exit code 4 is shown as RunningRefusedText. An upload passes
 * through UploadWorldZip, UploadWorldFrom and then ReplaceWorld.
 */
#include "files/WorldManager.h"

#include <zip.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <memory>

#include "access/AccessChecks.h"
#include "host/FormatText.h"
#include "host/FramedCommand.h"
#include "host/HexTransfer.h"
#include "host/HostLock.h"
#include "host/HostPaths.h"
#include "host/RemoteFiles.h"
#include "host/SilentAbort.h"
#include "host/SizeText.h"
#include "servers/Tmux.h"
#include "session/ClientSession.h"

namespace korvath {

namespace {

// Paths are relative to the server folder, and Folder splits them on "/" into child steps.
constexpr std::array<const char*, 1> EverythingFolders{"world"};
constexpr std::array<const char*, 4> OverworldFolders{"world/data", "world/entities", "world/poi",
                                                      "world/region"};
// The nether can lie inside the world or beside it, so both places are listed and deleting the
// entry clears either layout.
constexpr std::array<const char*, 2> NetherFolders{"world/DIM-1", "world_nether"};
constexpr std::array<const char*, 2> EndFolders{"world/DIM1", "world_the_end"};
constexpr std::array<const char*, 1> PlayerDataFolders{"world/playerdata"};
constexpr std::array<const char*, 1> StatsFolders{"world/stats"};
constexpr std::array<const char*, 1> AdvancementsFolders{"world/advancements"};
constexpr std::array<const char*, 1> DatapacksFolders{"world/datapacks"};

// Each entry holds the text shown in questions, the word WorldPartOfWord matches, and its folders.
// For WorldPartEverything, DeleteWorldPart takes every entry from that index to the last one.
constexpr std::array<TWorldPartInfo, 8> Parts{{
    {"Everything", "everything", EverythingFolders},
    {"Overworld", "overworld", OverworldFolders},
    {"Nether", "nether", NetherFolders},
    {"End", "end", EndFolders},
    {"Player Data", "playerdata", PlayerDataFolders},
    {"Player Stats", "stats", StatsFolders},
    {"Player Advancements", "advancements", AdvancementsFolders},
    {"Datapacks", "datapacks", DatapacksFolders},
}};

// The plain files of the datapack folder (links to plain files too), names
// starting with "." left out, each name followed by "/", which no name holds.
const QString ListDatapacksFormat = QStringLiteral(
    "if [ -d %S ]; then find %S/ -mindepth 1 -maxdepth 1 -xtype f ! -name '.*' -printf '%%f/'; "
    "fi");
// Prints "true" or "false" on its own line for each of the two folders, in the order given.
const QString ExistsFormat = QStringLiteral(
    "for p in %S %S; do if [ -d \"$p\" ]; then echo true; else echo false; fi; done");
// The apparent size in bytes of each path, 0 for a missing one, one a line.
const QString SizesFormat = QStringLiteral(
    "for p in %S %S %S %S %S; do if [ -e \"$p\" ]; then du -sb \"$p\" | cut -f1; else echo 0; "
    "fi; done");
// Refuses (exit 4) while the server's session runs; run under the host lock,
// which starting a server also takes, so that no start comes in between.
const QString NotRunningFormat =
    QStringLiteral("if %S 2>/dev/null; then echo 'the server is running' >&2; exit 4; fi; ");
// Throws away the errors of rm and ends in true, so a failed removal does not by itself fail the
// command.
const QString RemoveFormat = QStringLiteral("rm -rf %S 2>/dev/null; true");
// Moves the world aside, puts the new one in its place and removes the old
// one; when the new one cannot take its place the old one goes back.
const QString SwapFormat = QStringLiteral(
    "if [ -e %S ] || [ -L %0:S ]; then mv -T %0:S %S || exit; fi; "
    "if mv -T %S %0:S; then rm -rf %1:S; else s=$?; "
    "if [ -e %1:S ]; then mv -T %1:S %0:S; fi; exit $s; fi");

const QString WorldFolder = QStringLiteral("world");

// zip_discard closes the archive without writing anything back, and through unique_ptr every
// return of ReadZipNames closes it.
struct TZipCloser {
    void operator()(zip_t* Zip) const { zip_discard(Zip); }
};

// Reads line Index of the sizes output as a byte count. A missing line, non-numeric text or a
// value of 0 or less gives 0: for ["4096", "x"], index 0 gives 4096, and indexes 1 and 7 give 0.
int64_t SizeOf(const QStringList& Lines, int Index) {
    if (Index >= Lines.size()) return 0;
    bool ok = false;
    const qlonglong value = Lines[Index].trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

}  // namespace

const QString TWorldManager::NestedText = QStringLiteral(
    "The world files must be at the root of the zip file. Not nested in another folder.\r"
    "\r"
    "Good Example: zipfile.zip/<world files>\r"
    "Bad Example: zipfile.zip/world/<world files>\r"
    "\r"
    "Please fix this as the world will not work otherwise.");

std::span<const TWorldPartInfo> WorldParts() {
    return Parts;
}

// Linear, case-sensitive search by word: "nether" gives 2, while "Nether" or an unknown word gives
// -1.
int WorldPartOfWord(const QString& Word) {
    for (qsizetype i = 0; i < static_cast<qsizetype>(Parts.size()); ++i)
        if (Word == QString::fromLatin1(Parts[i].Word)) return static_cast<int>(i);
    return -1;
}

// Without separate folders, the nether and end lie inside world, so the world's size already
// counts them and they are subtracted. World 1000, Nether 200 and End 100 give Overworld 700 and
// Total 1000; separate folders give Overworld 1000 and Total 1300.
TWorldSizes WorldSizesOf(bool SeparateDimensions, int64_t World, int64_t Nether, int64_t End) {
    TWorldSizes sizes;
    sizes.SeparateDimensions = SeparateDimensions;
    sizes.Nether = Nether;
    sizes.End = End;
    sizes.Overworld = SeparateDimensions ? World : World - Nether - End;
    sizes.Total = sizes.Overworld + sizes.Nether + sizes.End;
    return sizes;
}

// Counts only plain files, skipping folder entries and desktop.ini, and tracks whether all of them
// share one first path component (empty for a file at the root).
TWorldZipVerdict WorldZipVerdict(const QStringList& Names) {
    int count = 0;
    QString previous;
    bool oneFolder = true;
    for (const QString& name : Names) {
        if (name.endsWith(QLatin1Char('/'))) continue;
        if (TRemoteFiles::ServExtractFileName(name) == QStringLiteral("desktop.ini")) continue;
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        const QString top = slash < 0 ? QString() : name.left(slash);
        // Example: "world/level.dat" and "world/region/r.0.0.mca" both give "world", so the
        // verdict is Nested. "level.dat" and "region/r.0.0.mca" give "" and "region", so it is
        // Valid.
        if (count > 0 && top != previous) oneFolder = false;
        previous = top;
        ++count;
    }
    if (count == 0) return TWorldZipVerdict::Empty;
    return oneFolder ? TWorldZipVerdict::Nested : TWorldZipVerdict::Valid;
}

// Lists names that start with "/" or "\" or that have a ".." component once backslashes count as
// separators. "a\..\..\b" is listed, but "a..b/c" is not.
QStringList EscapingZipNames(const QStringList& Names) {
    QStringList out;
    for (const QString& name : Names) {
        bool escapes = name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'));
        for (const QString& part :
             QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
            if (part == QStringLiteral("..")) escapes = true;
        if (escapes) out << name;
    }
    return out;
}

// Opens the local archive read-only, and an open failure becomes the libzip message after the
// archive name. Names are read with encoding guessing as UTF-8, and any unreadable name fails the
// whole list.
TResult<QStringList> ReadZipNames(const QString& Archive) {
    int code = 0;
    std::unique_ptr<zip_t, TZipCloser> zip(
        zip_open(QFile::encodeName(Archive).constData(), ZIP_RDONLY, &code));
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        return Fail(QStringLiteral("%1: %2").arg(Archive, text));
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    QStringList names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (name == nullptr)
            return Fail(QStringLiteral("%1: %2").arg(
                Archive, QString::fromLocal8Bit(zip_strerror(zip.get()))));
        names << QString::fromUtf8(name);
    }
    return names;
}

TResult<TWorldZipVerdict> ValidateWorldZip(const QString& Archive) {
    const TResult<QStringList> names = ReadZipNames(Archive);
    if (!names) return Fail(names.Error());
    return WorldZipVerdict(*names);
}

THostPath TWorldManager::ServerFolder() const {
    return FSession.Servers.CurrentServer().FolderPath();
}

// Walks the relative path one component at a time: "world/DIM-1" gives the server folder's child
// world, then that folder's child DIM-1.
THostPath TWorldManager::Folder(const char* Relative) const {
    THostPath folder = ServerFolder();
    for (const QString& part : QString::fromLatin1(Relative).split(QLatin1Char('/')))
        folder = folder.Child(part);
    return folder;
}

QString TWorldManager::WorldPath() const {
    if (!FSession.Servers.HasSelection()) return {};
    return FSession.Servers.CurrentServer().GetPath() + QStringLiteral("/world/");
}

QString TWorldManager::SizeLabel(int64_t Bytes) {
    return SizeText(Bytes, 2);
}

void TWorldManager::RequireRight(TGuardedAction Action) const {
    RequireAccess(FSession.Access.UserAccess, FSession.Servers, FPrompts, Action);
}

bool TWorldManager::RunsNow() const {
    return FSession.Servers.HasSelection() && FSession.Servers.CurrentServer().Running();
}

bool TWorldManager::Refuse(const QString& Title, const QString& Text) {
    FPrompts.ShowMessage(Title, Text, TMsgKind::Warning);
    return false;
}

void TWorldManager::OpenPage() {
    FServerRunning = RunsNow();
    LoadWorldInfo();
}

// Clears every field first, so with no server selected, or after a failed read, the page shows no
// world and zero sizes. On failure FLoadError holds the reason.
bool TWorldManager::LoadWorldInfo() {
    FSizes = TWorldSizes();
    FDatapacks.clear();
    FWorldExists = false;
    FLoadError.clear();
    if (!FSession.Servers.HasSelection()) return true;

    // One command with three parts, read by index below: part 0 holds datapack names, part 1 says
    // which folders exist, and part 2 holds five sizes.
    const QString datapacks = Folder("world/datapacks").Text();
    TFramedCommand command(TFramedCommand::NewMarker());
    command.Add(FormatS(ListDatapacksFormat, {datapacks, datapacks}), TOutputForm::Text);
    command.Add(FormatS(ExistsFormat, {Folder("world").Text(), Folder("world_nether").Text()}),
                TOutputForm::Text);
    command.Add(FormatS(SizesFormat, {Folder("world").Text(), Folder("world_nether").Text(),
                                      Folder("world_the_end").Text(), Folder("world/DIM-1").Text(),
                                      Folder("world/DIM1").Text()}),
                TOutputForm::Text);
    const TFramedCommand::TResults results = command.Run(FSession.Runner, false);
    // The first failed part supplies FLoadError and stops the read, which leaves the cleared
    // fields in place.
    for (const TCommandResult& part : results.Parts)
        if (!part.Succeeded()) {
            FLoadError = part.ErrorText();
            return false;
        }

    // Each name arrives followed by "/", which no file name holds. Splitting there recovers names
    // that contain spaces or newlines.
    QStringList names = results.Parts[0].Output.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The order ls gives in the C locale: by the bytes of the names.
    std::sort(names.begin(), names.end(),
              [](const QString& A, const QString& B) { return A.toUtf8() < B.toUtf8(); });
    FDatapacks = names;
    const QStringList exists = results.Parts[1].Output.split(QLatin1Char('\n'));
    FWorldExists = exists.value(0) == QStringLiteral("true");
    const bool separate = exists.value(1) == QStringLiteral("true");
    const QStringList sizes = results.Parts[2].Output.split(QLatin1Char('\n'));
    FSizes = separate ? WorldSizesOf(true, SizeOf(sizes, 0), SizeOf(sizes, 1), SizeOf(sizes, 2))
                      : WorldSizesOf(false, SizeOf(sizes, 0), SizeOf(sizes, 3), SizeOf(sizes, 4));
    return true;
}

// Checks the running state locally first, then again on the host inside the locked command, where
// exit code 4 marks a server started in between.
bool TWorldManager::DeleteWorldPart(int Index) {
    if (Index < 0 || Index >= static_cast<int>(Parts.size()) || !FSession.Servers.HasSelection())
        return false;
    RequireRight(TGuardedAction::DeleteWorld);
    if (RunsNow()) return Refuse(QStringLiteral("Delete World"), RunningRefusedText);
    // Every folder of the entry (for "Everything" of every entry, "world/"
    // first) in one command, under the host lock with the server's session
    // checked, so that no start comes in between.
    QStringList folders;
    // Example: the nether entry alone gives world/DIM-1 and world_nether, while
    // WorldPartEverything gathers the folders of every entry up to the last.
    const int last = Index == WorldPartEverything ? static_cast<int>(Parts.size()) - 1 : Index;
    for (int index = Index; index <= last; ++index)
        for (const char* folder : Parts[index].Folders) folders << Folder(folder).Text();
    const QString id = FSession.Servers.CurrentServer().UXID;
    const TCommandResult result = FSession.Runner.Execute(
        HostLock::Locked(FormatS(NotRunningFormat, {Tmux::HasSessionCommand(id)}) +
                         FormatS(RemoveFormat, {folders.join(QLatin1Char(' '))})),
        {});
    // Exit code 4 is the running check's refusal; any other failure shows the command's own error
    // text.
    if (!result.Succeeded()) {
        FPrompts.ShowMessage(QStringLiteral("Delete World"),
                             result.ExitCode == 4 ? RunningRefusedText : result.ErrorText(),
                             TMsgKind::Warning);
        return false;
    }
    return true;
}

// Works on the entry in FPart. It needs an authenticating guard and a yes to a question naming
// that entry, and it reloads the world info whether or not the delete succeeded.
bool TWorldManager::DeleteWorld() {
    if (!FSession.Servers.HasSelection()) return false;
    RequireRight(TGuardedAction::DeleteWorld);
    if (!FSession.Guard || !FSession.Guard->Authenticate()) return false;
    if (FPart < 0 || FPart >= static_cast<int>(Parts.size())) return false;
    if (!FPrompts.AskYesNo(
            QStringLiteral("Are you sure?"),
            FormatS(QStringLiteral("Delete the %S?"), {QString::fromLatin1(Parts[FPart].Text)})))
        return false;
    const bool done = DeleteWorldPart(FPart);
    LoadWorldInfo();
    return done;
}

bool TWorldManager::DownloadWorldZip() {
    if (!FSession.Servers.HasSelection()) return false;
    RequireRight(TGuardedAction::DownloadWorld);
    std::optional<QString> name =
        FPrompts.SaveFile(QStringLiteral("Download World"), QStringLiteral("Zip Files|*.zip"),
                          QStringLiteral("world.zip"));
    if (!name || name->isEmpty()) return false;
    // The check is case-sensitive, so "World.ZIP" becomes "World.ZIP.zip".
    if (!name->endsWith(QStringLiteral(".zip"))) name->append(QStringLiteral(".zip"));
    const TResult<> done = DownloadWorldTo(*name);
    if (!done)
        FPrompts.ShowMessage(QStringLiteral("Download World"),
                             DownloadFailedText + QLatin1Char('\n') + done.Error(),
                             TMsgKind::Warning);
    return done.Ok();
}

TResult<> TWorldManager::DownloadWorldTo(const QString& Archive) {
    if (!FSession.Servers.HasSelection()) return Fail(QStringLiteral("no server is selected"));
    RequireRight(TGuardedAction::DownloadWorld);
    THexTransfer& transfer = FSession.Transfer;
    TRemoteFiles& files = transfer.Files();
    // The world is zipped on the host into the temp folder under a name with a new token. That
    // archive is deleted after a zip failure and again after the download.
    const THostPath archive = HostPaths::TempFolder.Child(
        QStringLiteral("world.") + THexTransfer::NewToken() + QStringLiteral(".zip"));
    const TResult<> zipped = files.ZipFolder(Folder("world"), archive);
    if (!zipped) {
        (void)files.DeleteFile(archive);
        return Fail(zipped.Error());
    }
    // The window of this download, else the one of downloads, else the one
    // of uploads, which the windows set up once for every transfer.
    ITransferProgress* const shown = transfer.DownloadProgress;
    if (Progress != nullptr)
        transfer.DownloadProgress = Progress;
    else if (shown == nullptr)
        transfer.DownloadProgress = transfer.Progress;
    // DownloadProgress is put back right after the transfer, so the window chosen above serves
    // only this download. LastError is kept for the failure result.
    const bool fetched = transfer.Download(archive, Archive);
    transfer.DownloadProgress = shown;
    const QString reason = transfer.LastError;
    (void)files.DeleteFile(archive);
    if (!fetched) return Fail(reason);
    return {};
}

bool TWorldManager::UploadWorldZip() {
    if (!FSession.Servers.HasSelection()) return false;
    RequireRight(TGuardedAction::UploadWorld);
    if (RunsNow()) return Refuse(QStringLiteral("Upload World"), RunningRefusedText);
    TRemoteFiles files(FSession.Runner);
    // Checked before the file choice, so a user who declines to delete the current world is never
    // asked for a file.
    if (files.FolderExists(Folder("world"))) {
        if (!FPrompts.AskYesNo(QStringLiteral("The current world needs to be deleted"),
                               QStringLiteral("You will need to delete the current world to "
                                              "upload a new one. Delete now?")))
            return false;
        // The world goes only once the new one is in place, but the right to
        // remove it is needed all the same.
        RequireRight(TGuardedAction::UploadWorldDeleteCurrent);
    }
    const QStringList chosen =
        FPrompts.OpenFiles(QStringLiteral("Upload minecraft world"),
                           QStringLiteral("Zip Files|*.zip"), false, QStringLiteral("world.zip"));
    if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
    const bool validate = FPrompts.AskYesNo(QStringLiteral("Validate world file?"),
                                            QStringLiteral("Would you like to validate the world "
                                                           "zipped file?"));
    // The answer decides only whether WorldZipVerdict is checked; the escaping-name check in
    // UploadWorldFrom runs either way.
    return UploadWorldFrom(chosen.first(), validate);
}

bool TWorldManager::UploadWorldFrom(const QString& Archive, bool Validate) {
    if (!FSession.Servers.HasSelection()) return false;
    RequireRight(TGuardedAction::UploadWorld);
    if (RunsNow()) return Refuse(QStringLiteral("Upload World"), RunningRefusedText);
    // Replacing a world removes it: the right to delete it is needed too (the
    // page asked for it already once the user agreed).
    if (TRemoteFiles(FSession.Runner).FolderExists(Folder("world")))
        RequireRight(TGuardedAction::UploadWorldDeleteCurrent);
    // The names are read from the local archive before anything is sent, so a bad archive costs no
    // upload.
    const TResult<QStringList> names = ReadZipNames(Archive);
    if (!names) return Refuse(UploadFailedTitle, names.Error());
    const QStringList escaping = EscapingZipNames(*names);
    if (!escaping.isEmpty())
        return Refuse(UploadFailedTitle,
                      QStringLiteral("The archive holds entries that would land outside the "
                                     "world folder:\n") +
                          escaping.join(QLatin1Char('\n')));
    // Validation refuses an archive with no files, or with every file under one top component, and
    // shows EmptyText or NestedText.
    if (Validate) {
        const TWorldZipVerdict verdict = WorldZipVerdict(*names);
        if (verdict == TWorldZipVerdict::Empty) return Refuse(ValidationFailedTitle, EmptyText);
        if (verdict == TWorldZipVerdict::Nested) return Refuse(ValidationFailedTitle, NestedText);
    }
    const TResult<> replaced = ReplaceWorld(Archive);
    if (!replaced)
        FPrompts.ShowMessage(UploadFailedTitle,
                             UploadFailedText + QLatin1Char('\n') + replaced.Error(),
                             TMsgKind::Warning);
    LoadWorldInfo();
    return replaced.Ok();
}

TResult<> TWorldManager::ReplaceWorld(const QString& Archive) {
    if (!FSession.Servers.HasSelection()) return Fail(QStringLiteral("no server is selected"));
    RequireRight(TGuardedAction::UploadWorld);
    THexTransfer& transfer = FSession.Transfer;
    TRemoteFiles& files = transfer.Files();
    const QString token = THexTransfer::NewToken();
    // Beside the world, so that the swap is a rename on one file system.
    const THostPath archive =
        ServerFolder().Child(QStringLiteral(".world-upload.") + token + QStringLiteral(".zip"));
    // The unpacked and old folders are hidden siblings of world and carry the same token as the
    // uploaded archive.
    const THostPath unpacked = ServerFolder().Child(QStringLiteral(".world-new.") + token);
    const THostPath old = ServerFolder().Child(QStringLiteral(".world-old.") + token);
    const THostPath world = ServerFolder().Child(WorldFolder);

    // Progress is swapped in for this upload only and restored right after it, whether or not the
    // upload succeeded.
    ITransferProgress* const shown = transfer.Progress;
    if (Progress != nullptr) transfer.Progress = Progress;
    const bool sent = transfer.Upload(Archive, archive);
    transfer.Progress = shown;
    if (!sent) {
        const QString reason = transfer.LastError;
        (void)files.DeleteFile(archive);
        return Fail(reason);
    }
    // The unpack folder is created first and the archive is unzipped into it. The archive is
    // deleted either way, and on failure the unpacked folder is removed.
    TResult<> unzipped = files.CreateDirectory(unpacked);
    if (unzipped) unzipped = files.UnzipFile(archive, unpacked);
    (void)files.DeleteFile(archive);
    QString data;
    if (!unzipped) {
        (void)RunBounded(FSession.Runner, FormatS(RemoveFormat, {unpacked.Text()}), data, false);
        return Fail(unzipped.Error());
    }
    const QString id = FSession.Servers.CurrentServer().UXID;
    // SwapFormat gets world, old and unpacked in that order. It runs after the running check under
    // the host lock, and mv -T renames onto the exact name rather than moving into an existing
    // folder.
    const TCommandResult swapped = FSession.Runner.Execute(
        HostLock::Locked(FormatS(NotRunningFormat, {Tmux::HasSessionCommand(id)}) +
                         FormatS(SwapFormat, {world.Text(), old.Text(), unpacked.Text()})),
        {});
    // A failed swap leaves the unpacked folder behind, so it is removed here; exit code 4 again
    // means the server was found running.
    if (!swapped.Succeeded()) {
        (void)RunBounded(FSession.Runner, FormatS(RemoveFormat, {unpacked.Text()}), data, false);
        return Fail(swapped.ExitCode == 4 ? RunningRefusedText : swapped.ErrorText());
    }
    return {};
}

}  // namespace korvath
