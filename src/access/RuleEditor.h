#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "access/AccessRules.h"
#include "access/Credentials.h"
#include "host/Prompts.h"

namespace korvath {

// What the rule editor's check boxes show: the four main permissions, and for
// the selected entry "Allow View Server", the eight pages and the eighteen
// actions.
struct TRuleBoxes {
    TMainPermsSet Perms;
    bool ViewServer = false;
    TServPageAccessSet Pages;
    TServAccessSet Actions;

    bool operator==(const TRuleBoxes&) const = default;
};

// The rule editor without widgets: one user's rules (AccessItem) with the
// entry of its rule list that is selected (entry 0 the default rule, shown as
// "Server Defaults"; entry n >= 1 the server rule FServers[n-1]), and the
// actions of its buttons with their questions and messages.
//
// The rules being edited are rules in force (Enabled): a rule set made here
// restricts whoever holds it, in memory as well as once written and read
// back (reading an access string always sets Enabled).
class TRuleEditor final {
public:
    // SearchServerID gives the catalogue index of a server ID, -1 when no
    // server has it. Credentials are the connection details "Load from"
    // replaces with those of the access file; they must outlive the editor.
    // A new editor holds EmptyRules() with entry 0 shown.
    TRuleEditor(IPrompts& Prompts, TCredentials& Credentials,
                std::function<int(const QString&)> SearchServerID);

    // No main permissions, a default rule that allows nothing, no server
    // rules; Enabled.
    static TAccess EmptyRules();

    // Replaces the rules being edited with Rules (made Enabled) and shows
    // entry 0.
    void LoadFromAccess(const TAccess& Rules);

    const TAccess& AccessItem() const { return FAccessItem; }
    const TCredentials& Credentials() const { return FCredentials; }

    // The rule list: "Server Defaults", then the ID of each server rule.
    int EntryCount() const { return static_cast<int>(FAccessItem.FServers.size()) + 1; }
    QString EntryText(int Index) const;
    QStringList Entries() const;

    // The selected entry and its rule.
    int ServerIndex() const { return FServerIndex; }
    const TServerAccess& CurrentServer() const;

    // Selects entry Index (clamped to the list) and shows it. Showing changes
    // nothing in the rules.
    void ShowEntry(int Index);
    // The check boxes as the record says for the selected entry.
    TRuleBoxes Boxes() const;

    // The user changed a check box; Boxes holds all of them. Stores them into
    // the record: the main permissions, and view, pages and actions of the
    // selected entry. Ticking "Allow View Server" on "Server Defaults" asks
    // "DANGER" first; No leaves it unticked. Returns the boxes as stored,
    // which the window shows.
    TRuleBoxes ItemChange(const TRuleBoxes& Boxes);

    // "Add Server": asks for the ID; an ID no catalogue server has is added
    // only when the user confirms, an ID a server rule has already is
    // refused. The new rule is a copy of the default rule as it is now, with
    // "Allow View Server" and the ID; it is selected and shown. True when a
    // rule was added.
    bool AddServer();
    // "Delete": removes the selected server rule and shows the entry now at
    // its place (the last one when it was the last); "Server Defaults" is
    // refused. True when a rule was removed.
    bool DeleteServer();
    // "Load from": an access file and its password; its server rules are
    // appended to these, its main permissions and default rule replace
    // these, and its connection details replace Credentials. On a wrong
    // password what was read before the failure stays. Shows entry 0 after
    // any read. True when the file was read whole.
    bool LoadFrom();

private:
    TServerAccess& Current();

    IPrompts& FPrompts;
    TCredentials& FCredentials;
    std::function<int(const QString&)> FSearchServerID;
    TAccess FAccessItem;
    int FServerIndex = 0;
};

}  // namespace korvath
