#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QVector>
#include <functional>

#include "access/AccessRules.h"
#include "access/Credentials.h"
#include "access/RuleEditor.h"
#include "host/Prompts.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace korvath::ui {

// The icon of the catalogue server with an ID; a null icon when no server
// has it (the rule list then shows the default server picture).
using TServerIconOf = std::function<QIcon(const QString& ServerID)>;

// The access rule editor: the main permissions, the rule list ("Server
// Defaults" and one entry per server rule) with "Add Server" and "Delete",
// and the view, page and action boxes of the selected entry. Its work is
// done by Editor; "Done!" accepts, "Cancel" rejects.
class RuleEditorDialog final : public QDialog {
    Q_OBJECT
public:
    RuleEditorDialog(TRuleEditor& Editor, TServerIconOf IconOf, QWidget* Parent);

    QListWidget* ruleList() const { return FRuleList; }

private:
    // The rule list from the editor, its selected entry shown.
    void FillRuleList();
    // Every check box and the "Server ID:" value from the editor's record.
    void ShowEntry();
    // What the check boxes say now.
    TRuleBoxes BoxValues() const;
    // A check box was changed by the user.
    void OnBoxClicked();
    // Runs an action of the editor, then shows the rule list and entry anew.
    void RunEditorAction(const std::function<void()>& Action);

    TRuleEditor& FEditor;
    TServerIconOf FIconOf;
    QVector<QCheckBox*> FPermBoxes;
    QCheckBox* FViewBox = nullptr;
    QVector<QCheckBox*> FPageBoxes;
    QVector<QCheckBox*> FActionBoxes;
    QListWidget* FRuleList = nullptr;
    QLabel* FServerID = nullptr;
    QLabel* FScope = nullptr;
};

// Shows the rule editor modally over a copy of Rules and of Credentials (the
// connection details "Load from" replaces). "Done!" copies the edited rules
// into Rules and the editor's connection details into Credentials and gives
// true; "Cancel" leaves both untouched and gives false. The rules come back
// in force (Enabled).
bool EditRulesInDialog(QWidget* Parent, TAccess& Rules, TCredentials& Credentials,
                       IPrompts& Prompts, std::function<int(const QString&)> SearchServerID,
                       std::function<QIcon(const QString& ServerID)> IconOf);

}  // namespace korvath::ui
