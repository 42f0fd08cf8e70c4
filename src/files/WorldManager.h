#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

#include "access/AccessTable.h"
#include "host/HostPath.h"
#include "host/Prompts.h"
#include "ssh/Result.h"

namespace korvath {

class TClientSession;
class ITransferProgress;

// One entry of the "Deletion" list: its text and the folders it removes,
// below the server's folder.
struct TWorldPartInfo {
    const char* Text;
    // The word that names the entry on the command line ("nether").
    const char* Word;
    std::span<const char* const> Folders;
};

// The eight entries in their order; the index of an entry is its part.
std::span<const TWorldPartInfo> WorldParts();
inline constexpr int WorldPartEverything = 0;
inline constexpr int WorldPartOverworld = 1;
// The part named by Word on the command line, or -1.
int WorldPartOfWord(const QString& Word);

// The sizes of a world in bytes as the host reports them; 0 for a missing
// folder.
struct TWorldSizes {
    int64_t Total = 0;
    int64_t Overworld = 0;
    int64_t Nether = 0;
    int64_t End = 0;
    // Whether the Nether and the End are kept beside "world/"
    // ("world_nether/", "world_the_end/") rather than inside it.
    bool SeparateDimensions = false;

    bool operator==(const TWorldSizes&) const = default;
};

// The sizes of the two layouts: with SeparateDimensions, World, Nether and
// End are the sizes of "world/", "world_nether/" and "world_the_end/";
// without, of "world/", "world/DIM-1/" and "world/DIM1/", the overworld being
// what the world holds beside the other two.
TWorldSizes WorldSizesOf(bool SeparateDimensions, int64_t World, int64_t Nether, int64_t End);

// What the layout check of a world archive found.
enum class TWorldZipVerdict {
    // The files do not all share one top component.
    Valid,
    // No file counted (folder entries and "desktop.ini" files are not).
    Empty,
    // Every file lies under one folder, or every file at the root.
    Nested,
};

// The verdict on the entry names of an archive, in archive order.
TWorldZipVerdict WorldZipVerdict(const QStringList& Names);
// The names of an archive that would land outside the folder it is unpacked
// into: absolute names and names with a ".." component ("/" or "\" separated).
QStringList EscapingZipNames(const QStringList& Names);
// The entry names of a local zip archive in archive order; a failure carries
// the zip reader's reason.
TResult<QStringList> ReadZipNames(const QString& Archive);
// ReadZipNames, then WorldZipVerdict.
TResult<TWorldZipVerdict> ValidateWorldZip(const QString& Archive);

// The "World" page's work on the selected server, without widgets: the sizes,
// the datapack list, the "Deletion" list and the actions of its three buttons
// with their rights, questions and messages.
//
// Replacing the world never leaves the server without one: the archive is
// chosen and checked first, uploaded beside the world and unpacked into a
// folder of its own there; only then does "world/" move aside, the new folder
// take its name and the old one go. A failure at any step leaves the world as
// it was. A world is never replaced or deleted while the server runs.
class TWorldManager final {
public:
    TWorldManager(TClientSession& Session, IPrompts& Prompts)
        : FSession(Session), FPrompts(Prompts) {}

    // Opening the page: whether the server runs (which disables "Delete
    // World" until the page is opened again) and LoadWorldInfo.
    void OpenPage();
    bool ServerRunning() const { return FServerRunning; }
    // "Delete World" is enabled only when the server was stopped at opening.
    bool DeleteEnabled() const { return !FServerRunning; }

    // Reads, with one host command, the datapack list (the plain files of
    // "world/datapacks/", no names starting with ".", by the bytes of the
    // names), whether "world/" and "world_nether/" exist, and the sizes. False,
    // with LoadError saying why, when the host could not be asked; sizes and
    // list are then empty.
    bool LoadWorldInfo();
    const TWorldSizes& Sizes() const { return FSizes; }
    const QStringList& Datapacks() const { return FDatapacks; }
    bool WorldExists() const { return FWorldExists; }
    const QString& LoadError() const { return FLoadError; }
    // "~/Servers/" + the server's folder + "/world/".
    QString WorldPath() const;
    // A size as the page shows it: two decimals, "1.5 GB", "512 B".
    static QString SizeLabel(int64_t Bytes);

    // The entry of the "Deletion" list; "Overworld" at first.
    int SelectedPart() const { return FPart; }
    void SetSelectedPart(int Part) { FPart = Part; }

    // Removes what the entry Index (0 to 7) stands for with one host command:
    // for "Everything" the folders of every entry, "world/" first, for any
    // other entry its own. A folder that is missing or cannot be removed is
    // passed over. Checks the right and refuses while the server runs (the
    // host checks the server's session under its lock); no question. True
    // when the command ran.
    bool DeleteWorldPart(int Index);
    // "Delete World": the right, the administrator check, "Delete the %S?",
    // DeleteWorldPart, LoadWorldInfo. True when the folders were removed.
    bool DeleteWorld();

    // "Download World": the right, the save dialog (".zip" appended), then
    // DownloadWorldTo, whose failure is reported with its reason.
    bool DownloadWorldZip();
    // The host-side zip of "world/" into the local file Archive, replaced
    // only when complete. A failure carries the reason.
    TResult<> DownloadWorldTo(const QString& Archive);
    // Said beside a download while the server runs.
    static inline const QString RunningCopyNote = QStringLiteral(
        "The server is running: the downloaded copy may be inconsistent while the game writes "
        "the world.");

    // "Upload World": the right, the running server refused, "Delete now?"
    // (and its right) when a world exists, the file dialog, the optional
    // validation, then ReplaceWorld and LoadWorldInfo; every failure shown.
    bool UploadWorldZip();
    // The right to delete the world when there is one, the archive's names
    // checked (unreadable archives and names leaving the folder refused; with
    // Validate, the verdict must be valid), then
    // ReplaceWorld. The refusals are reported through Prompts; the command
    // line uses it with its own prompts. True when the world was replaced.
    bool UploadWorldFrom(const QString& Archive, bool Validate);
    // Uploads Archive beside the world, unpacks it into a folder of its own
    // there and swaps it in for "world/" under the host lock, refusing when
    // the server's session runs. The old world stays until the new one is in
    // place; a failure leaves it as it was and carries the reason.
    TResult<> ReplaceWorld(const QString& Archive);

    // The progress of uploads and downloads; when null, the transfer's own.
    ITransferProgress* Progress = nullptr;

    // The titles and texts of the page's messages.
    static inline const QString ValidationFailedTitle = QStringLiteral("Validation Failed!");
    static inline const QString EmptyText = QStringLiteral("The world zipped folder is empty!");
    static const QString NestedText;
    static inline const QString UploadFailedTitle = QStringLiteral("World upload failed.");
    static inline const QString UploadFailedText =
        QStringLiteral("The world failed to upload, is the zip file valid?");
    static inline const QString RunningRefusedText = QStringLiteral(
        "The server is running. Stop it first: the game keeps writing its world, and a world "
        "replaced or deleted under it is corrupted.");
    static inline const QString DownloadFailedText =
        QStringLiteral("The world could not be downloaded.");

private:
    THostPath ServerFolder() const;
    THostPath Folder(const char* Relative) const;
    void RequireRight(TGuardedAction Action) const;
    // Whether the selected server runs as the catalogue last saw it.
    bool RunsNow() const;
    // Shows Title and Text and gives false.
    bool Refuse(const QString& Title, const QString& Text);

    TClientSession& FSession;
    IPrompts& FPrompts;
    bool FServerRunning = false;
    TWorldSizes FSizes;
    QStringList FDatapacks;
    bool FWorldExists = false;
    QString FLoadError;
    int FPart = WorldPartOverworld;
};

}  // namespace korvath
