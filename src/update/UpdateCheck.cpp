/*
 * Checks the update service for a newer program version and acts on the answer. CheckForUpdates
 * asks for the latest version. When a newer version has an address, it shows a message and hands
 * over to Download. Download either saves the file for the user, when there is no checksum, or
 * puts it in a new private folder, compares the checksum and starts it as an installer before
 * ending the program. Every prompt waits through WhenMayPrompt until MayPrompt allows it. Download
 * failures are logged and kept in FLastDownloadError, but the check is still reported as having
 * found a newer version.
 */
#include "update/UpdateCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdlib>

namespace korvath {

namespace {

// The file name a download is saved under: the last part of its address when
// that is a plain name, else "korvath-download".
QString DownloadFileName(const QString& Url) {
    // A name that is empty, starts with a dot or holds a backslash is replaced by the fixed
    // default.
    QString name = QUrl(Url).fileName();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("korvath-download");
    return name;
}

// Folder/Name, or Folder/"stem (N).suffix" with the first N that names no file yet.
QString UnusedPath(const QString& Folder, const QString& Name) {
    const QDir folder(Folder);
    QString path = folder.filePath(Name);
    const QFileInfo info(Name);
    // Only the last suffix is split off: "setup.tar.gz" gives stem "setup.tar", so the free names
    // tried are "setup.tar (1).gz", "setup.tar (2).gz" and so on. A name with no suffix becomes
    // "name (1)".
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = Name.left(Name.size() - suffix.size());
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
    return path;
}

}  // namespace

QString DefaultDownloadsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // When the system names no downloads folder, the home folder is used.
    return folder.isEmpty() ? QDir::homePath() : folder;
}

bool StartDownloadedInstaller(const QString& Path) {
    QFile file(Path);
    // The owner's execute bits are added before starting; if they cannot be set, nothing is
    // started.
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser))
        return false;
    // The installer is started detached with the single argument "-ad", so it keeps running after
    // this program ends.
    return QProcess::startDetached(Path, {QStringLiteral("-ad")});
}

// Installers go under the system temp folder by default, and EndProgram exits the process with
// status 0.
TUpdateCheck::TUpdateCheck(TUpdateService& Service, IPrompts& Prompts, QObject* Parent)
    : QObject(Parent),
      InstallerFolder(QDir::tempPath()),
      EndProgram([] { std::exit(0); }),
      FService(Service),
      FPrompts(Prompts) {}

void TUpdateCheck::WhenMayPrompt(std::function<void()> Show) {
    // With no MayPrompt set, Show runs at once. Otherwise MayPrompt is asked again every 100 ms on
    // this object's timer until it allows it, and Show then runs exactly once.
    if (!MayPrompt || MayPrompt()) {
        Show();
        return;
    }
    QTimer::singleShot(100, this, [this, Show = std::move(Show)] { WhenMayPrompt(Show); });
}

void TUpdateCheck::CheckForUpdates(int TimeoutMs, TCheckDone Done) {
    FService.QueryLatestVersion(
        TimeoutMs, [this, Done = std::move(Done)](const TResult<>& Queried) {
            // Done gets the query's error, false when no newer version is known, and true when one
            // is, even if there is nothing to download.
            if (!Queried) return Done(Fail(Queried.Error()));
            if (!FService.NewerAvailable()) return Done(false);
            const std::optional<QString> url = FService.LatestAnswer().UpdateUrl();
            if (!url) return Done(true);
            WhenMayPrompt([this, url = *url, Done] {
                FPrompts.ShowMessage(
                    QStringLiteral("New version found"),
                    QStringLiteral("The server confirms that a new version has been released. "
                                   "Version \"%1\". We will now download this version from \r%2")
                        .arg(VersionText(FService.LatestVersion), ProductPageAddress));
                Download(url, Done);
            });
        });
}

// The last error is cleared first, so after a run it holds only a failure from this download.
// Every failure path still reports true to Done.
void TUpdateCheck::Download(const QString& Url, const TCheckDone& Done) {
    FLastDownloadError.clear();
    const QByteArray expected = FService.LatestAnswer().Sha256();
    const auto failed = [this, Done](const QString& Why) {
        FLastDownloadError = Why;
        qWarning("Update download: %s", qUtf8Printable(Why));
        Done(true);
    };
    if (expected.isEmpty()) {
        // Nothing to check the file against: it is kept for the user, never run.
        if (!QDir().mkpath(DownloadsFolder))
            return failed(QStringLiteral("Cannot make the folder \"%1\"").arg(DownloadsFolder));
        // A free name in the downloads folder is used, so an earlier download with the same name
        // is not overwritten.
        const QString path = UnusedPath(DownloadsFolder, DownloadFileName(Url));
        FService.DownloadToFile(
            Url, path, [this, path, Done, failed](const TResult<QByteArray>& Got) {
                if (!Got) return failed(Got.Error());
                WhenMayPrompt([this, path, Done] {
                    FPrompts.ShowMessage(
                        QStringLiteral("New version downloaded"),
                        QStringLiteral(
                            "The new version was saved as \"%1\". It was not started: the "
                            "update service gave no checksum to check the download "
                            "against. Install it from there when you have checked it.")
                            .arg(QDir::toNativeSeparators(path)));
                    Done(true);
                });
            });
        return;
    }
    // A folder of this user's alone, so that nobody can swap the file
    // between its check and its start.
    QTemporaryDir folder(QDir(InstallerFolder).filePath(QStringLiteral("korvath-update-XXXXXX")));
    if (!folder.isValid())
        return failed(QStringLiteral("Cannot make a folder in \"%1\"").arg(InstallerFolder));
    // The folder must outlive this QTemporaryDir, which is destroyed when Download returns, before
    // the asynchronous download ends. It is removed by hand on a mismatch or a failed download.
    folder.setAutoRemove(false);
    const QString folderPath = folder.path();
    const QString path = QDir(folderPath).filePath(DownloadFileName(Url));
    FService.DownloadToFile(
        Url, path,
        [this, path, folderPath, expected, Done, failed](const TResult<QByteArray>& Got) {
            // The value the download reports is compared with the expected text as exact bytes;
            // both are shown as Latin-1 text in the failure message.
            if (!Got || *Got != expected) {
                QDir(folderPath).removeRecursively();
                return failed(
                    Got ? QStringLiteral("The download's SHA-256 %1 is not the %2 "
                                         "the update service named; it was not started")
                              .arg(QString::fromLatin1(*Got), QString::fromLatin1(expected))
                        : Got.Error());
            }
            if (!StartInstaller(path))
                return failed(QStringLiteral("Cannot start \"%1\"").arg(path));
            // After 500 ms EndProgram runs before Done. With the default EndProgram the process
            // exits there, so Done is reached only when EndProgram has been replaced by one that
            // returns.
            QTimer::singleShot(500, this, [this, Done] {
                EndProgram();
                Done(true);
            });
        });
}

void TUpdateCheck::CheckFromAboutBox(std::function<void()> Done) {
    CheckForUpdates(UserCheckTimeout, [this, Done = std::move(Done)](const TResult<bool>& Checked) {
        // A found update has already shown its own messages, so Done follows at once. An error or
        // "no newer version" shows one message first, after which Done runs.
        if (Checked && *Checked) return Done();
        WhenMayPrompt([this, Checked, Done] {
            if (!Checked)
                FPrompts.ShowMessage(QStringLiteral("Korvath"), Checked.Error(), TMsgKind::Error);
            else
                FPrompts.ShowMessage(
                    QStringLiteral("No updates avalabile"),
                    QStringLiteral("You have the latest version of Korvath\r\rClient Version: "
                                   "%1\rServer Version: %2")
                        .arg(VersionText(AppVersion), VersionText(FService.LatestVersion)));
            Done();
        });
    });
}

}  // namespace korvath
