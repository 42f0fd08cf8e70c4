/*
 * Edits one user's access rules behind a widget-free editor: the window asks for Entries and Boxes
 * to draw, hands each box change to ItemChange, and calls AddServer, DeleteServer and LoadFrom for
 * its buttons. FServerIndex selects entry 0 (the default rule) or server rule
 * FServers[FServerIndex-1]. Each method here that changes the length of the rule list then calls
 * ShowEntry, which keeps the index inside the list. Questions and messages go through IPrompts, so
 * the editor runs without a window.
 */
#include "access/RuleEditor.h"

#include <algorithm>
#include <utility>

namespace korvath {

namespace {
const QString DefaultEntryText = QStringLiteral("Server Defaults");
}  // namespace

TRuleEditor::TRuleEditor(IPrompts& Prompts, TCredentials& Credentials,
                         std::function<int(const QString&)> SearchServerID)
    : FPrompts(Prompts),
      FCredentials(Credentials),
      FSearchServerID(std::move(SearchServerID)),
      FAccessItem(EmptyRules()) {}

TAccess TRuleEditor::EmptyRules() {
    TAccess rules;
    rules.Enabled = true;
    return rules;
}

void TRuleEditor::LoadFromAccess(const TAccess& Rules) {
    FAccessItem = Rules;
    FAccessItem.Enabled = true;
    ShowEntry(0);
}

QString TRuleEditor::EntryText(int Index) const {
    // Any index outside 1..EntryCount()-1, negative ones included, yields the default entry's
    // caption instead of indexing FServers.
    if (Index <= 0 || Index >= EntryCount()) return DefaultEntryText;
    return FAccessItem.FServers[Index - 1].ServerID;
}

QStringList TRuleEditor::Entries() const {
    QStringList entries;
    for (int i = 0; i < EntryCount(); ++i) entries.append(EntryText(i));
    return entries;
}

const TServerAccess& TRuleEditor::CurrentServer() const {
    // ShowEntry keeps FServerIndex within 0..EntryCount()-1, so FServerIndex-1 is always a valid
    // FServers index here.
    if (FServerIndex == 0) return FAccessItem.FDefaultAccess;
    return FAccessItem.FServers[FServerIndex - 1];
}

TServerAccess& TRuleEditor::Current() {
    if (FServerIndex == 0) return FAccessItem.FDefaultAccess;
    return FAccessItem.FServers[FServerIndex - 1];
}

void TRuleEditor::ShowEntry(int Index) {
    // EntryCount() is at least 1, so the clamp range never inverts. With two server rules,
    // ShowEntry(7) selects entry 2 and ShowEntry(-1) selects entry 0.
    FServerIndex = std::clamp(Index, 0, EntryCount() - 1);
}

TRuleBoxes TRuleEditor::Boxes() const {
    const TServerAccess& rule = CurrentServer();
    return {FAccessItem.FPerms, rule.ViewServer, rule.PagesAccess, rule.SettingsAccess};
}

TRuleBoxes TRuleEditor::ItemChange(const TRuleBoxes& Boxes) {
    TRuleBoxes stored = Boxes;
    TServerAccess& rule = Current();
    // The default rule applies to every server without a rule of its own.
    const bool viewTicked = Boxes.ViewServer && !rule.ViewServer;
    if (viewTicked && FServerIndex == 0 &&
        FPrompts.MessageBox(
            QStringLiteral("DANGER"),
            QStringLiteral("This will allow anyone to view ALL servers. Very dangerous. Continue?"),
            TMsgKind::Warning, TMsgButtons::YesNo) != TMsgResult::Yes)
        stored.ViewServer = false;
    rule.ViewServer = stored.ViewServer;
    // The main permissions belong to the whole rule set rather than to an entry, so they are
    // stored whichever entry is selected.
    FAccessItem.FPerms = stored.Perms;
    rule.PagesAccess = stored.Pages;
    rule.SettingsAccess = stored.Actions;
    return stored;
}

bool TRuleEditor::AddServer() {
    const std::optional<QString> id = FPrompts.InputBox(
        QStringLiteral("Add new server"), QStringLiteral("Enter server ID"), QString());
    // A cancelled input box and an empty ID both add nothing.
    if (!id || id->isEmpty()) return false;
    // The catalogue check only warns: an ID no server has may still get a rule when the user
    // answers Yes.
    if (FSearchServerID(*id) == -1 &&
        FPrompts.MessageBox(QStringLiteral("Invalid Server ID"),
                            QStringLiteral("That server ID does not match any servers. Would you "
                                           "like to continue anyways"),
                            TMsgKind::Warning, TMsgButtons::YesNo) != TMsgResult::Yes)
        return false;
    // The duplicate check is exact, letter case included, so "Lobby" and "lobby" can both have
    // rules.
    for (const TServerAccess& rule : FAccessItem.FServers) {
        if (rule.ServerID == *id) {
            FPrompts.ShowMessage(
                QStringLiteral("ID already taken"),
                QStringLiteral("That server ID is already taken by a server rule!"),
                TMsgKind::Information);
            return false;
        }
    }
    // The rule copies the default rule as it is now; later changes to the default do not reach it.
    TServerAccess rule = FAccessItem.FDefaultAccess;
    rule.ViewServer = true;
    rule.ServerID = *id;
    const int index = FAccessItem.AddServer(rule);
    // AddServer returns the FServers index of the new rule; adding 1 turns it into an entry
    // number, since entry 0 is the default rule.
    ShowEntry(index + 1);
    return true;
}

bool TRuleEditor::DeleteServer() {
    if (FServerIndex == 0) {
        FPrompts.ShowMessage(
            QStringLiteral("Can't delete default server."),
            QStringLiteral(
                "This server rule applies to all other servers, and so can't be deleted"),
            TMsgKind::Warning);
        return false;
    }
    // After FServers[i-1] is removed, the rule that followed now sits at entry i, and
    // ShowEntry(FServerIndex) selects it. Example: with entries 0..3 and entry 3 removed, index 3
    // clamps to the new last entry 2.
    FAccessItem.FServers.removeAt(FServerIndex - 1);
    ShowEntry(FServerIndex);
    return true;
}

bool TRuleEditor::LoadFrom() {
    const QStringList files = FPrompts.OpenFiles(QStringLiteral("Load Access key"),
                                                 QStringLiteral("Access Files|*.access"), false);
    if (files.isEmpty()) return false;
    const std::optional<QString> password = FPrompts.InputBox(
        QStringLiteral("Enter Password"),
        QStringLiteral("Please enter the access file password. This is only required once."),
        QString(), true);
    if (!password) return false;
    const bool read = FAccessItem.LoadFromFile(files.first(), *password, true, FCredentials);
    if (!read)
        FPrompts.ShowMessage(QStringLiteral("Incorrect password"),
                             QStringLiteral("The password you entered is incorrect."),
                             TMsgKind::Warning);
    // Entry 0 is shown even after a failed read, since a partial read may have changed the number
    // of server rules and the old index could lie outside the list.
    ShowEntry(0);
    return read;
}

}  // namespace korvath
