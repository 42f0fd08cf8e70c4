/*
 * Gathers the name, ID, folder and software for a new server. Every text change reruns CheckValid,
 * which enables Create from IsValid and shows the first problem found. The ID and folder are
 * rewritten in place through their clean functions, by way of ReplaceText. Create accepts only
 * after IsValid is checked again. Ask runs the dialog modally and returns Values.
 */
#include "ui/CreateServerDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Theme.h"

namespace korvath::ui {

namespace {

// The caption is used only as the accessible name; the visible row label comes from addRow.
QLineEdit* Field(const QString& Caption, const QString& Hint, const QString& ObjectName,
                 QWidget* Parent) {
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(ObjectName);
    edit->setPlaceholderText(Hint);
    edit->setAccessibleName(Caption);
    return edit;
}

}  // namespace

CreateServerDialog::CreateServerDialog(const QStringList& Software, QWidget* Parent)
    : QDialog(Parent) {
    setObjectName(QStringLiteral("createServerDialog"));
    setWindowTitle(QStringLiteral("Create new software"));
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(12);

    auto* heading = new QLabel(QStringLiteral("Create new minecraft server"), this);
    QFont hf = heading->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    hf.setBold(true);
    heading->setFont(hf);
    layout->addWidget(heading);

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(10);
    FName = Field(QStringLiteral("Server Name"), QStringLiteral("Epic Server"),
                  QStringLiteral("nameEdit"), this);
    FID =
        Field(QStringLiteral("Server ID"), QStringLiteral("epic"), QStringLiteral("idEdit"), this);
    FFolder = Field(QStringLiteral("Folder Name"), QStringLiteral("Epic-Server"),
                    QStringLiteral("folderEdit"), this);
    FSoftware = new QComboBox(this);
    FSoftware->setObjectName(QStringLiteral("softwareCombo"));
    FSoftware->setAccessibleName(QStringLiteral("Server Software"));
    FSoftware->addItems(Software);
    // An empty list leaves the index at -1, which keeps IsValid false and makes CheckValid show
    // the empty-store message.
    FSoftware->setCurrentIndex(Software.isEmpty() ? -1 : 0);
    form->addRow(QStringLiteral("Server Name"), FName);
    form->addRow(QStringLiteral("Server ID"), FID);
    form->addRow(QStringLiteral("Folder Name"), FFolder);
    form->addRow(QStringLiteral("Server Software"), FSoftware);
    layout->addLayout(form);

    FProblem = new QLabel(this);
    FProblem->setObjectName(QStringLiteral("problemLabel"));
    FProblem->setWordWrap(true);
    FProblem->setStyleSheet(TextColorStyle(Colors::Warning));
    layout->addWidget(FProblem);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(this);
    // The default button, so Enter in a field presses Create.
    FCreate = buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
    FCreate->setObjectName(QStringLiteral("createButton"));
    FCreate->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // IsValid is checked again here, so the dialog never accepts values that IsValid rejects.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (IsValid()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(FName, &QLineEdit::textChanged, this, [this] { CheckValid(); });
    connect(FID, &QLineEdit::textChanged, this, [this](const QString& Text) {
        // The setText inside ReplaceText fires textChanged again, so this lambda runs once more on
        // the cleaned text.
        ReplaceText(FID, TServerLifecycle::CleanServerID(Text));
        CheckValid();
    });
    connect(FFolder, &QLineEdit::textChanged, this, [this](const QString& Text) {
        ReplaceText(FFolder, TServerLifecycle::CleanFolderName(Text));
        CheckValid();
    });
    // The first call sets the button and message for the fields as they start out: Create is
    // disabled, and a message shows only when the list is empty.
    CheckValid();
}

// The dialog lives on the stack; Values is read after exec returns, while the dialog still exists.
std::optional<TNewServer> CreateServerDialog::Ask(const QStringList& Software, QWidget* Parent) {
    CreateServerDialog dialog(Software, Parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Values();
}

TNewServer CreateServerDialog::Values() const {
    // currentText is empty at index -1, but accepting requires an index of 0 or more.
    return {FName->text(), FID->text(), FFolder->text(), FSoftware->currentText()};
}

void CreateServerDialog::ReplaceText(QLineEdit* Edit, const QString& Value) {
    if (Edit->text() == Value) return;
    // setText would move the caret to the end, so the old position is restored and typing in the
    // middle of the text continues there.
    const int caret = Edit->cursorPosition();
    Edit->setText(Value);
    Edit->setCursorPosition(caret);
}

bool CreateServerDialog::IsValid() const {
    return TServerLifecycle::IsValid(FName->text(), FID->text(), FFolder->text()) &&
           FSoftware->currentIndex() >= 0;
}

void CreateServerDialog::CheckValid() {
    FCreate->setEnabled(IsValid());
    // What stands in the way, for a field that holds something already; an
    // empty field only keeps "Create" disabled.
    QString problem;
    // Checked in this order; the first non-empty field with a problem wins, and later fields are
    // not checked. For example, an empty name and a bad ID show the ID's message.
    const std::pair<QLineEdit*, QString (*)(const QString&)> checks[] = {
        {FName, &TServerLifecycle::NameProblem},
        {FID, &TServerLifecycle::IDProblem},
        {FFolder, &TServerLifecycle::FolderProblem}};
    for (const auto& [edit, check] : checks) {
        if (!edit->text().isEmpty() && problem.isEmpty()) problem = check(edit->text());
    }
    // The empty-store message shows only when no field has a problem.
    if (problem.isEmpty() && FSoftware->count() == 0)
        problem = QStringLiteral(
            "The software store is empty: put server software into ~/Servers/Data/Software/ "
            "first.");
    FProblem->setText(problem);
    // Hidden when there is no message, so the label takes no room in the layout.
    FProblem->setVisible(!problem.isEmpty());
}

}  // namespace korvath::ui
