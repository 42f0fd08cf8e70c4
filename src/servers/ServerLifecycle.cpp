#include "servers/ServerLifecycle.h"

#include <QFile>
#include <QImage>

#include "host/FormatText.h"
#include "host/HostPaths.h"
#include "host/RemoteFiles.h"
#include "servers/ConsoleSend.h"
#include "servers/GameServerContract.h"
#include "servers/Tmux.h"
#include "ssh/Exception.h"

namespace korvath {

namespace {

const QString CloneSuffix = QStringLiteral(" - Clone");
const QString AreYouSure = QStringLiteral("Are you sure?");
const QString ImageError = QStringLiteral("Image error");
const QString CouldNotCreate = QStringLiteral("Could not create server");

bool IsAsciiLetterOrDigit(QChar C) {
    const char16_t u = C.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The ID and folder fields of an entry, a hidden one's from its stored line.
QString StoredField(const TServer& Server, int Field) {
    if (Server.StoredLine.isEmpty()) return Field == 1 ? Server.UXID : Server.Folder;
    const QStringList fields = Server.StoredLine.split(QLatin1Char(','));
    return fields.value(Field);
}

}  // namespace

// ---- pure parts ----

QString TServerLifecycle::CleanServerID(const QString& Text) {
    QString id = Text;
    id.replace(QLatin1Char(' '), QLatin1Char('-'));
    for (QChar& c : id)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = c.toLower();
    return id;
}

QString TServerLifecycle::CleanFolderName(const QString& Text) {
    QString folder = Text;
    return folder.replace(QLatin1Char(' '), QLatin1Char('-'));
}

QString TServerLifecycle::CleanRenamedID(const QString& Text) {
    return Text.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

QString TServerLifecycle::NameProblem(const QString& Name) {
    if (Name.isEmpty()) return QStringLiteral("A server needs a name.");
    if (Name.contains(QLatin1Char(',')) || Name.contains(QLatin1Char('\n')) ||
        Name.contains(QLatin1Char('\r')) || Name.startsWith(QLatin1Char('#')))
        return QStringLiteral(
            "A server name may not hold a comma or a line break, nor start with \"#\".");
    return {};
}

QString TServerLifecycle::IDProblem(const QString& ID) {
    if (ID.isEmpty()) return QStringLiteral("A server needs an ID.");
    for (const QChar c : ID)
        if (!IsAsciiLetterOrDigit(c) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return QStringLiteral(
                "A server ID may hold only the letters a to z, the digits 0 to 9, \"-\" and "
                "\"_\".");
    return {};
}

QString TServerLifecycle::FolderProblem(const QString& Folder) {
    if (Folder.isEmpty()) return QStringLiteral("A server needs a folder name.");
    bool plain = !Folder.startsWith(QLatin1Char('.'));
    for (const QChar c : Folder)
        if (!IsAsciiLetterOrDigit(c) && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.'))
            plain = false;
    if (plain) return {};
    return QStringLiteral(
        "A folder name may hold only the letters a to z and A to Z, the digits 0 to 9, \"-\", "
        "\"_\" and \".\", and may not start with \".\".");
}

bool TServerLifecycle::IsValid(const QString& Name, const QString& ID, const QString& Folder) {
    return NameProblem(Name).isEmpty() && IDProblem(ID).isEmpty() &&
           FolderProblem(Folder).isEmpty();
}

bool TServerLifecycle::IsPlainFolder(const QString& Folder) {
    if (Folder.isEmpty() || Folder == QStringLiteral(".") || Folder == QStringLiteral(".."))
        return false;
    for (const QChar c : Folder)
        if (c == QLatin1Char('/') || c.unicode() < 0x20) return false;
    return true;
}

bool TServerLifecycle::IDTaken(const TServerState& State, const QString& ID) {
    for (const TServer& s : State.Servers)
        if (StoredField(s, 1) == ID) return true;
    return false;
}

bool TServerLifecycle::FolderTaken(const TServerState& State, const QString& Folder) {
    for (const TServer& s : State.Servers)
        if (StoredField(s, 2) == Folder) return true;
    return false;
}

// ---- helpers ----

void TServerLifecycle::ShowInformation() {
    if (Hooks.ShowServerInformation) Hooks.ShowServerInformation();
}

void TServerLifecycle::Reload() {
    if (Hooks.ReloadServers) Hooks.ReloadServers();
}

bool TServerLifecycle::SaveCatalogue() {
    if (FCatalogue.SaveServerCatalogue()) return true;
    LastError = FCatalogue.LastError;
    FPrompts.ShowMessage(QStringLiteral("Server catalogue"), FCatalogue.LastError, TMsgKind::Error);
    Reload();
    return false;
}

bool TServerLifecycle::WriteScript(const QString& ID, const QString& Folder, QString& Why) {
    const THostPath script = HostPaths::ServiceScript(ID);
    // The copy keeps the template's mode, so the script is executable.
    if (const TResult<> copied = FFiles.CopyFile(HostPaths::TemplateScript, script); !copied) {
        Why = QStringLiteral("The service script template %1 could not be copied: %2")
                  .arg(HostPaths::TemplateScript.Text(), copied.Error().trimmed());
        return false;
    }
    const std::optional<QString> text = FormatText(FTransfer.LoadFileText(script), {ID, Folder});
    if (!text) {
        Why = QStringLiteral(
                  "The service script template %1 cannot be filled in: a percent sign in it is "
                  "neither a placeholder (%s) nor doubled (%%), or it has more placeholders than "
                  "the server ID and the folder name.")
                  .arg(HostPaths::TemplateScript.Text());
        return false;
    }
    if (!FTransfer.WriteFileText(script, *text)) {
        Why = QStringLiteral("The service script %1 could not be written: %2")
                  .arg(script.Text(), FTransfer.LastError.trimmed());
        return false;
    }
    return true;
}

// ---- start, stop, terminate ----

bool TServerLifecycle::StartServer(const QString& ID) {
    QString output;
    const bool ok = FRunner.RunCommand(HostPaths::ServiceScript(ID).Text(), output, true, false);
    LastError = ok ? QString() : output.trimmed();
    return ok;
}

bool TServerLifecycle::Start() {
    FGuard.Require(TLifecycleRight::Start);
    if (!FState.HasSelection()) return false;
    if (StartServer(FState.CurrentServer().UXID)) return true;
    FPrompts.ShowMessage(QStringLiteral("Could not start server"),
                         QStringLiteral("There was an error starting the server"),
                         TMsgKind::Warning);
    return false;
}

bool TServerLifecycle::Stop() {
    FGuard.Require(TLifecycleRight::Stop);
    if (!FState.HasSelection()) return false;
    const TServer s = FState.CurrentServer();
    if (!s.Running()) {
        LastError = QStringLiteral("The server %1 is not running.").arg(s.UXID);
        return false;
    }
    const TResult<> sent =
        SendConsoleCommand(FRunner, true, s.UXID, GameServer::StopCommand, Hooks.CaptureConsole);
    LastError = sent.Error();
    if (!sent)
        FPrompts.ShowMessage(QStringLiteral("Could not stop server"), sent.Error(),
                             TMsgKind::Warning);
    return sent.Ok();
}

bool TServerLifecycle::Terminate() {
    FGuard.Require(TLifecycleRight::Terminate);
    if (!FState.HasSelection()) return false;
    if (!FPrompts.AskYesNo(
            AreYouSure,
            QStringLiteral(
                "Are you sure you wish to terminate this server? Data could be corrupted")))
        return false;
    QString output;
    const bool killed = FRunner.RunCommand(Tmux::KillSessionCommand(FState.CurrentServer().UXID),
                                           output, true, false);
    LastError = killed ? QString() : output.trimmed();
    if (Hooks.BackgroundUpdate) Hooks.BackgroundUpdate();
    return killed;
}

// ---- create and clone ----

bool TServerLifecycle::New() {
    FGuard.Require(TLifecycleRight::Create);
    if (!FGuard.Authenticate()) return false;
    FSoftware.LoadSoftwareList();
    if (!Hooks.AskNewServer) return false;
    const std::optional<TNewServer> answer = Hooks.AskNewServer(FSoftware.SoftwareList);
    if (!answer) return false;
    return CreateServer(answer->Name, answer->ID, answer->Folder, answer->Software);
}

bool TServerLifecycle::CreateServer(const QString& AName, const QString& AID,
                                    const QString& AFolder, const QString& ASoftware) {
    LastError.clear();
    for (const QString& problem : {NameProblem(AName), IDProblem(AID), FolderProblem(AFolder)}) {
        if (problem.isEmpty()) continue;
        LastError = problem;
        FPrompts.ShowMessage(CouldNotCreate, problem, TMsgKind::Warning);
        return false;
    }
    if (IDTaken(FState, AID)) {
        LastError = QStringLiteral("The ID %1 is already used by another server.").arg(AID);
        return false;
    }
    if (FolderTaken(FState, AFolder)) {
        LastError = QStringLiteral("The folder %1 is already used by another server.").arg(AFolder);
        return false;
    }
    const THostPath folder = HostPaths::ServerFolder(AFolder);
    // An existing folder is reused; one this creation made goes again if it fails.
    const bool madeFolder = FFiles.CreateDirectory(folder).Ok();

    TServer entry;
    entry.Name = AName;
    entry.Version = TCatalogue::VersionFromSoftware(ASoftware);
    entry.Software = ASoftware;
    entry.Avalabile = true;
    entry.UXID = AID;
    entry.Folder = AFolder;
    FState.Servers.append(entry);
    const int index = static_cast<int>(FState.Servers.size()) - 1;

    // Takes back what this creation made: the entry, the script, a new folder.
    const auto undo = [&] {
        if (index < FState.Servers.size() && FState.Servers[index].UXID == AID &&
            FState.Servers[index].StoredLine.isEmpty())
            FState.Servers.removeAt(index);
        // Undone as far as it goes: what cannot be removed stays.
        (void)FFiles.DeleteFile(HostPaths::ServiceScript(AID));
        if (madeFolder) (void)FFiles.DeleteFolder(folder);
    };

    QString why;
    if (!WriteScript(AID, AFolder, why)) {
        undo();
        LastError = why + QStringLiteral(" Nothing was created.");
        FPrompts.ShowMessage(CouldNotCreate, LastError, TMsgKind::Error);
        return false;
    }
    if (!FCatalogue.SaveServerCatalogue()) {
        const QString saveError = FCatalogue.LastError;
        undo();
        LastError = saveError;
        FPrompts.ShowMessage(CouldNotCreate, saveError, TMsgKind::Error);
        Reload();
        return false;
    }

    for (const QString& name : {GameServer::EulaFile, GameServer::StartScript}) {
        if (FFiles.FileExists(HostPaths::ServerFile(AFolder, name))) continue;
        // The server is made even when a template cannot be copied.
        (void)FFiles.CopyIntoFolder(HostPaths::TemplatesFolder.Child(name), folder);
    }
    if (!FSoftware.InstallSoftware(index, ASoftware))
        LastError = QStringLiteral(
                        "The server %1 was created, but its software %2 could not be "
                        "installed.")
                        .arg(AID, ASoftware);
    Reload();
    return true;
}

TServer TServerLifecycle::MakeCloneRecord(int Index) const {
    TServer clone = FState.Servers.at(Index);
    clone.Name += CloneSuffix;
    for (int n = 1;; ++n) {
        const QString id = clone.UXID + QString::number(n);
        if (!IDTaken(FState, id)) {
            clone.UXID = id;
            break;
        }
    }
    for (int n = 1;; ++n) {
        const QString folder = clone.Folder + QString::number(n);
        if (!FolderTaken(FState, folder)) {
            clone.Folder = folder;
            break;
        }
    }
    clone.SessionIndex = -1;
    clone.StoredLine.clear();
    return clone;
}

bool TServerLifecycle::Clone() {
    FGuard.Require(TLifecycleRight::Create);
    if (!FGuard.Authenticate() || !FState.HasSelection()) return false;
    return CloneServer(FState.SelectedServer);
}

bool TServerLifecycle::CloneConfig() {
    FGuard.Require(TLifecycleRight::Create);
    if (!FGuard.Authenticate() || !FState.HasSelection()) return false;
    return CloneServerConfig(FState.SelectedServer);
}

bool TServerLifecycle::CloneServer(int ServerIndex) {
    if (ServerIndex < 0 || ServerIndex >= FState.Servers.size()) return false;
    const TServer source = FState.Servers[ServerIndex];
    const TServer clone = MakeCloneRecord(ServerIndex);
    if (!CreateServer(clone.Name, clone.UXID, clone.Folder, clone.Software)) return false;
    // A source folder with nothing to copy leaves the clone as created.
    (void)FFiles.CopyFolderContents(source.FolderPath(), clone.FolderPath());
    Reload();
    return true;
}

bool TServerLifecycle::CloneServerConfig(int ServerIndex) {
    if (ServerIndex < 0 || ServerIndex >= FState.Servers.size()) return false;
    const TServer clone = MakeCloneRecord(ServerIndex);
    return CreateServer(clone.Name, clone.UXID, clone.Folder, clone.Software);
}

// ---- delete ----

bool TServerLifecycle::Delete() {
    FGuard.Require(TLifecycleRight::Delete);
    if (!FGuard.Authenticate() || !FState.HasSelection()) return false;
    if (FPrompts.MessageBox(AreYouSure, QStringLiteral("Delete the ENTIRE server?"),
                            TMsgKind::Warning, TMsgButtons::YesNo) != TMsgResult::Yes)
        return false;
    return DeleteServer(FState.SelectedServer);
}

bool TServerLifecycle::DeleteServer(int ServerIndex) {
    LastError.clear();
    if (Hooks.PauseBackgroundWork) Hooks.PauseBackgroundWork();
    const auto leave = [this](const QString& Why) {
        LastError = Why;
        if (Hooks.ResumeBackgroundWork) Hooks.ResumeBackgroundWork();
        return false;
    };
    if (ServerIndex < 0 || ServerIndex >= FState.Servers.size())
        return leave(QStringLiteral("There is no such server."));
    // The running state is read afresh: removing the folder of a server that
    // someone started since the last refresh would pull it from under the game.
    try {
        FCatalogue.LoadSessions();
        FState.UpdateSessionIndexes();
    } catch (const Exception& e) {
        FPrompts.ShowMessage(QStringLiteral("Delete Server"), e.Message(), TMsgKind::Error);
        return leave(e.Message());
    }
    const TServer server = FState.Servers[ServerIndex];
    if (server.Running())
        return leave(QStringLiteral("The server %1 is running: stop it before deleting it.")
                         .arg(server.UXID));
    if (!server.StoredLine.isEmpty() || !IsPlainFolder(server.Folder) ||
        !IsValidServerID(server.UXID) || server.UXID.isEmpty()) {
        const QString why =
            QStringLiteral(
                "The server's folder name \"%1\" does not name one folder inside "
                "~/Servers/, so nothing was deleted: removing it could remove other "
                "servers' files.")
                .arg(server.Folder);
        FPrompts.ShowMessage(QStringLiteral("Delete Server"), why, TMsgKind::Error);
        return leave(why);
    }
    FState.Servers.removeAt(ServerIndex);
    // The line goes first: when the catalogue cannot be saved, the files stay.
    if (!FCatalogue.SaveServerCatalogue()) {
        LastError = FCatalogue.LastError;
        FPrompts.ShowMessage(QStringLiteral("Server catalogue"), LastError, TMsgKind::Error);
        Reload();
        if (!Hooks.ReloadServers && Hooks.ResumeBackgroundWork) Hooks.ResumeBackgroundWork();
        return false;
    }
    // The entry is gone: files that cannot be removed are left behind.
    (void)FFiles.DeleteFolder(server.FolderPath());
    (void)FFiles.DeleteFile(HostPaths::ServiceScript(server.UXID));
    if (FState.SelectedServer >= FState.Servers.size()) FState.SelectedServer = -1;
    Reload();
    if (!Hooks.ReloadServers && Hooks.ResumeBackgroundWork) Hooks.ResumeBackgroundWork();
    return true;
}

// ---- renames ----

bool TServerLifecycle::ChangeServerName() {
    FGuard.Require(TLifecycleRight::EditInfo);
    if (!FState.HasSelection()) return false;
    const std::optional<QString> text = FPrompts.InputBox(
        QStringLiteral("Change Server Name"), QStringLiteral("Please enter a server name"),
        FState.CurrentServer().Name);
    if (!text || text->isEmpty()) return false;
    if (const QString problem = NameProblem(*text); !problem.isEmpty()) {
        LastError = problem;
        FPrompts.ShowMessage(QStringLiteral("Could not change name"), problem, TMsgKind::Warning);
        return false;
    }
    FState.Servers[FState.SelectedServer].Name = *text;
    if (!SaveCatalogue()) return false;
    ShowInformation();
    return true;
}

bool TServerLifecycle::ChangeServerID() {
    FGuard.Require(TLifecycleRight::EditInfo);
    if (!FState.HasSelection()) return false;
    if (FGuard.RulesInForce())
        FPrompts.ShowMessage(
            QStringLiteral("Message"),
            QStringLiteral(
                "Changing this setting may not allow you to access the server anymore."));
    const TServer current = FState.CurrentServer();
    if (current.Running()) return false;
    const std::optional<QString> text =
        FPrompts.InputBox(QStringLiteral("Change Server ID"),
                          QStringLiteral("Please enter a new server ID"), current.UXID);
    if (!text || text->isEmpty()) return false;
    const QString id = CleanRenamedID(*text);
    const QString title = QStringLiteral("Could not change ID");
    if (const QString problem = IDProblem(id); !problem.isEmpty()) {
        LastError = problem;
        FPrompts.ShowMessage(title, problem, TMsgKind::Warning);
        return false;
    }
    if (IDTaken(FState, id)) {
        LastError = QStringLiteral("That ID is already used by another server");
        FPrompts.ShowMessage(title, LastError, TMsgKind::Information);
        return false;
    }
    FState.Servers[FState.SelectedServer].UXID = id;
    FState.UpdateSessionIndexes();
    if (!SaveCatalogue()) return false;
    (void)FFiles.DeleteFile(HostPaths::ServiceScript(current.UXID));  // rewritten next
    WriteServiceScript();
    ShowInformation();
    return true;
}

bool TServerLifecycle::ChangeFolderName() {
    FGuard.Require(TLifecycleRight::EditInfo);
    if (!FState.HasSelection()) return false;
    const TServer current = FState.CurrentServer();
    if (current.Running()) return false;
    const std::optional<QString> text =
        FPrompts.InputBox(QStringLiteral("Change Server Folder Name"),
                          QStringLiteral("Please enter a new server folder name"), current.Folder);
    if (!text || text->isEmpty()) return false;
    const QString folder = CleanFolderName(*text);
    const QString title = QStringLiteral("Could not change Folder Name");
    QString problem = FolderProblem(folder);
    TMsgKind kind = TMsgKind::Warning;
    if (problem.isEmpty() && FolderTaken(FState, folder)) {
        problem = QStringLiteral("That Name is already used by another server");
        kind = TMsgKind::Information;
    } else if (problem.isEmpty() && FFiles.FolderExists(HostPaths::ServerFolder(folder))) {
        // mv would move the server's folder into that one.
        problem = QStringLiteral("A folder named %1 already exists in ~/Servers/.").arg(folder);
    }
    if (!problem.isEmpty()) {
        LastError = problem;
        FPrompts.ShowMessage(title, problem, kind);
        return false;
    }
    const THostPath from = current.FolderPath();
    const THostPath to = HostPaths::ServerFolder(folder);
    if (!FFiles.MoveFolder(from, to)) {
        LastError = QStringLiteral("The folder %1 could not be renamed.").arg(current.GetPath());
        FPrompts.ShowMessage(title, LastError, TMsgKind::Error);
        return false;
    }
    FState.Servers[FState.SelectedServer].Folder = folder;
    if (!FCatalogue.SaveServerCatalogue()) {
        // The catalogue still names the old folder: it keeps its name.
        (void)FFiles.MoveFolder(to, from);
        LastError = FCatalogue.LastError;
        FPrompts.ShowMessage(QStringLiteral("Server catalogue"), LastError, TMsgKind::Error);
        Reload();
        return false;
    }
    (void)FFiles.DeleteFile(HostPaths::ServiceScript(current.UXID));  // rewritten next
    WriteServiceScript();
    ShowInformation();
    return true;
}

bool TServerLifecycle::WriteServiceScript() {
    if (!FState.HasSelection()) return false;
    const TServer s = FState.CurrentServer();
    QString why;
    if (WriteScript(s.UXID, s.Folder, why)) return true;
    LastError = why;
    FPrompts.ShowMessage(QStringLiteral("Service script"), why, TMsgKind::Error);
    return false;
}

// ---- picture ----

bool TServerLifecycle::LoadNewPicture() {
    FGuard.Require(TLifecycleRight::EditInfo);
    if (!FState.HasSelection()) return false;
    const QStringList files = FPrompts.OpenFiles(QStringLiteral("Load new picture"),
                                                 QStringLiteral("PNG pictures (*.png)"), false);
    if (files.isEmpty()) return false;
    QFile file(files.first());
    QImage image;
    if (!file.open(QIODevice::ReadOnly) || !image.loadFromData(file.readAll(), "PNG")) {
        FPrompts.ShowMessage(ImageError,
                             QStringLiteral("The server icon must be a valid PNG file."),
                             TMsgKind::Warning);
        return false;
    }
    if (image.width() != GameServer::IconSize || image.height() != GameServer::IconSize) {
        FPrompts.ShowMessage(ImageError,
                             QStringLiteral("The server icon must be a 64x64 png file."),
                             TMsgKind::Warning);
        return false;
    }
    if (FTransfer.Upload(files.first(),
                         FState.CurrentServer().FolderPath().Child(GameServer::IconFile))) {
        Reload();
        return true;
    }
    FPrompts.ShowMessage(ImageError, QStringLiteral("Could not upload server icon."),
                         TMsgKind::Warning);
    return false;
}

}  // namespace korvath
