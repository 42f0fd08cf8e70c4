#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "host/Prompts.h"
#include "ssh/Result.h"
#include "update/UpdateService.h"

namespace korvath {

// How long the check may take at start-up, and when the user asked for it.
inline constexpr int StartUpCheckTimeout = 4000;
inline constexpr int UserCheckTimeout = 20000;

// The user's Downloads folder (the home folder when there is none).
QString DefaultDownloadsFolder();

// Makes Path executable by its owner and starts it with the argument "-ad",
// detached from this program; false when it could not be started.
bool StartDownloadedInstaller(const QString& Path);

// The update check as the user meets it: the query, the "New version found"
// message, the download of the new version and what becomes of it. A download
// is started only when the answer carries a "sha256" that the downloaded bytes
// match; without one it is kept in the Downloads folder and the user is told
// where, and that it was not started. Nothing here waits: each step goes on
// when its exchange ends.
class TUpdateCheck final : public QObject {
    Q_OBJECT
public:
    TUpdateCheck(TUpdateService& Service, IPrompts& Prompts, QObject* Parent = nullptr);

    // Where a download without a checksum is kept.
    QString DownloadsFolder = DefaultDownloadsFolder();
    // Where a verified download is put (in a new private folder) before it starts.
    QString InstallerFolder;  // default: the system temporary folder
    // Starts the verified download.
    std::function<bool(const QString& Path)> StartInstaller = StartDownloadedInstaller;
    // Ends the program, 500 ms after the installer started; by default at
    // once, without saving settings or signing off.
    std::function<void()> EndProgram;
    // False while no message may be shown (a host command runs, or start-up
    // has not finished); the next message then waits until it is true.
    std::function<bool()> MayPrompt;

    // Why the last download came to nothing, empty after one that did not fail.
    const QString& LastDownloadError() const { return FLastDownloadError; }

    using TCheckDone = std::function<void(const TResult<bool>&)>;
    // The whole check. Done gets true when the service reports a version
    // newer than the running one (after the download, when there is one, has
    // ended: a started installer ends the program instead), false when it does
    // not, or the failure of the query.
    void CheckForUpdates(int TimeoutMs, TCheckDone Done);
    // The About box's "Check for updates": CheckForUpdates, then the message
    // "No updates avalabile" with both versions when there is nothing newer,
    // or the failure in an error box. Done runs when all of it was shown.
    void CheckFromAboutBox(std::function<void()> Done);

private:
    // Runs Show now when a message may be shown, else as soon as one may.
    void WhenMayPrompt(std::function<void()> Show);
    void Download(const QString& Url, const TCheckDone& Done);

    TUpdateService& FService;
    IPrompts& FPrompts;
    QString FLastDownloadError;
};

}  // namespace korvath
