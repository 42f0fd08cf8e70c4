#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "host/CommandRunner.h"
#include "host/HexTransfer.h"
#include "host/Prompts.h"
#include "host/RemoteFiles.h"
#include "servers/Catalogue.h"
#include "servers/LifecycleGuard.h"
#include "servers/ServerRecords.h"
#include "servers/ServerSoftware.h"

namespace korvath {

// What the create dialog hands back: the three texts and the chosen software.
struct TNewServer {
    QString Name;
    QString ID;
    QString Folder;
    QString Software;
};

// What the lifecycle asks of the windows (or of whoever drives it); each may
// be left empty.
struct TLifecycleHooks {
    // The catalogue and the session list read again, the list shown again.
    std::function<void()> ReloadServers;
    // One background pass: the session list read again, the view refreshed
    // when it changed.
    std::function<void()> BackgroundUpdate;
    std::function<void()> PauseBackgroundWork;
    std::function<void()> ResumeBackgroundWork;
    // The selected server's header, pages and list row shown again.
    std::function<void()> ShowServerInformation;
    // The console shows the server's answer to a typed line.
    std::function<void()> CaptureConsole;
    // The create dialog over the store's names; nothing when cancelled.
    std::function<std::optional<TNewServer>(const QStringList& Software)> AskNewServer;
};

// Starting, stopping and terminating servers, creating, cloning, renaming and
// deleting them, and their pictures: the work of the "Start", "Stop" and
// terminate buttons, of "New" and of the "Server Management" page, without
// widgets. Every action acts on the selected server, tests its right first and
// says what went wrong through the prompts.
class TServerLifecycle final {
public:
    TServerLifecycle(ICommandRunner& Runner, THexTransfer& Transfer, TServerState& State,
                     TCatalogue& Catalogue, TServerSoftware& Software, IPrompts& Prompts,
                     ILifecycleGuard& Guard)
        : FRunner(Runner),
          FFiles(Runner),
          FTransfer(Transfer),
          FState(State),
          FCatalogue(Catalogue),
          FSoftware(Software),
          FPrompts(Prompts),
          FGuard(Guard) {}

    TLifecycleHooks Hooks;
    // Why the last action did nothing or failed where the windows stay silent
    // (a taken ID at creation, a running server at deletion, a terminate that
    // found no session); empty after an action that was done.
    QString LastError;

    // Runs the service script of ID; true when it exited with status 0. It
    // runs in one command holding the host's lock, and only while the script
    // exists and the catalogue on the host still holds ID: a deletion from
    // another client comes before it (nothing is started, LastError says so)
    // or after it (the deletion finds the server running).
    bool StartServer(const QString& ID);

    // "Start": the right, then the service script; "Could not start server"
    // when it fails. True when it started.
    bool Start();
    // "Stop": the right, then "stop" typed into the running server's console.
    // False when the server does not run, and when tmux refuses the typing
    // (LastError and the message "Could not stop server" give tmux's reason).
    bool Stop();
    // The terminate button: the right, the confirmation, the session killed
    // (its exact name), a background pass. True when a session was killed.
    bool Terminate();

    // "New": the right, the administrator confirmation, the store list, the
    // create dialog, CreateServer. True when a server was created.
    bool New();
    // Creates the server's folder, catalogue line, service script, template
    // files and installs the software. Nothing is created (false, LastError
    // set, nothing shown) when the ID or the folder is taken, also by a server
    // hidden from the user: in the loaded catalogue, and again in the host's
    // catalogue by the one locked command that makes the folder, the script
    // and the line, so that of two clients creating the same ID at once one
    // wins and the other changes nothing. A name, ID or folder outside what is
    // allowed is refused with a message. A service script template that cannot
    // be filled, and a step of the host command that fails, are reported, and
    // what this creation made is removed again.
    bool CreateServer(const QString& AName, const QString& AID, const QString& AFolder,
                      const QString& ASoftware);
    // The clone's record: " - Clone" after the name, the first free ID and the
    // first free folder made by appending 1, 2, 3 ...
    TServer MakeCloneRecord(int Index) const;
    // "Clone Server" and "Clone Server Config": the right, the administrator
    // confirmation, then CloneServer / CloneServerConfig of the selected server.
    bool Clone();
    bool CloneConfig();
    bool CloneServer(int ServerIndex);
    bool CloneServerConfig(int ServerIndex);

    // "Delete Server": the right, the administrator confirmation, the
    // question, then DeleteServer of the selected server.
    bool Delete();
    // Removes a stopped server's catalogue line, folder and script, in one
    // command holding the host's lock that checks first that no session of
    // the ID runs and that the host's catalogue still holds its line. A
    // running server, or an entry whose folder is not a plain folder name, is
    // left alone (LastError; the latter also shown); a line already gone
    // (deleted meanwhile) changes nothing and is reported.
    bool DeleteServer(int ServerIndex);

    bool ChangeServerName();
    bool ChangeServerID();
    bool ChangeFolderName();
    // Recreates the selected server's service script from the template.
    bool WriteServiceScript();
    // "Load new picture": a local 64 by 64 PNG uploaded as the server's icon.
    bool LoadNewPicture();

    // The pure parts.
    // The create dialog's cleaning of "Server ID" (spaces to "-", A to Z in
    // lower case) and "Folder Name" (spaces to "-").
    static QString CleanServerID(const QString& Text);
    static QString CleanFolderName(const QString& Text);
    // "Change Server ID" cleans more: every letter in lower case.
    static QString CleanRenamedID(const QString& Text);
    // Why a name, ID or folder name cannot be used for a new or renamed
    // server; empty when it can. A name may hold anything but a comma or a
    // line break and may not start with "#"; an ID only letters, digits, "-"
    // and "_"; a folder name also ".", though not first.
    static QString NameProblem(const QString& Name);
    static QString IDProblem(const QString& ID);
    static QString FolderProblem(const QString& Folder);
    // The create dialog's test: the three texts filled and usable.
    static bool IsValid(const QString& Name, const QString& ID, const QString& Folder);
    // Whether Folder names exactly one folder inside ~/Servers/ (so removing
    // it recursively removes that folder only).
    static bool IsPlainFolder(const QString& Folder);
    // Whether an entry, shown or hidden, uses this ID or folder.
    static bool IDTaken(const TServerState& State, const QString& ID);
    static bool FolderTaken(const TServerState& State, const QString& Folder);

private:
    bool WriteScript(const QString& ID, const QString& Folder, QString& Why);
    bool SaveCatalogue();
    void ShowInformation();
    void Reload();

    ICommandRunner& FRunner;
    TRemoteFiles FFiles;
    THexTransfer& FTransfer;
    TServerState& FState;
    TCatalogue& FCatalogue;
    TServerSoftware& FSoftware;
    IPrompts& FPrompts;
    ILifecycleGuard& FGuard;
    // The last StartServer did not run the script: the lock stayed taken, or
    // the server was no longer there.
    bool FStartRefused = false;
};

}  // namespace korvath
