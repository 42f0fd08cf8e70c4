/*
 * Builds the management page: a label with the name, ID and folder, rename buttons, a 64 by 64
 * picture with a load button, clone buttons and a delete button. Every button is made through
 * LifecycleButton with a TServerLifecycle action and kept in FButtons, so Button can find it by
 * caption. The Delete, Change Server ID and Change Folder Name buttons are also kept in
 * FStoppedOnly; EnableByRunningState disables them and shows a warning note while the current
 * server runs. ShowServer fills the picture and names and then applies the running state.
 * BecameCurrent only applies the running state again, and only when a server is selected.
 */
#include "ui/pages/ManagementPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "servers/ServerLifecycle.h"
#include "session/ClientSession.h"
#include "ui/PageKit.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {

// A dim label that wraps, used for the explaining sentences inside the groups.
QLabel* Note(const QString& Text, QWidget* Parent) {
    QLabel* l = DimLabel(Text, Parent);
    l->setWordWrap(true);
    return l;
}

}  // namespace

ManagementPage::ManagementPage(const PageContext& Context, QWidget* Parent)
    : QScrollArea(Parent), FContext(Context) {
    QGridLayout* grid = SetUpScrollPage(*this, QStringLiteral("managementPage"));
    QWidget* content = widget();

    using L = TServerLifecycle;

    auto* identity = new QGroupBox(QStringLiteral("Name, ID and folder"), content);
    auto* identityLayout = new QVBoxLayout(identity);
    // Holds three lines, filled by ShowServer.
    FNames = new QLabel(identity);
    FNames->setObjectName(QStringLiteral("managedNamesLabel"));
    FNames->setTextInteractionFlags(Qt::TextSelectableByMouse);
    identityLayout->addWidget(FNames);
    auto* renameRow = new QHBoxLayout;
    // Change Server Name stays out of FStoppedOnly, so a server can be renamed while it runs.
    renameRow->addWidget(AddButton(QStringLiteral("Change Server Name"),
                                   QStringLiteral("changeNameButton"), &L::ChangeServerName,
                                   identity));
    // Kept in locals, unlike the name button, so they can be added to FStoppedOnly below.
    QPushButton* changeID =
        AddButton(QStringLiteral("Change Server ID"), QStringLiteral("changeIdButton"),
                  &L::ChangeServerID, identity);
    QPushButton* changeFolder =
        AddButton(QStringLiteral("Change Folder Name"), QStringLiteral("changeFolderButton"),
                  &L::ChangeFolderName, identity);
    renameRow->addWidget(changeID);
    renameRow->addWidget(changeFolder);
    renameRow->addStretch();
    identityLayout->addLayout(renameRow);
    identityLayout->addWidget(
        Note(QStringLiteral("IDs hold letters, digits, \"-\" and \"_\"; folder names may also hold "
                            "\".\" (not first)."),
             identity));

    auto* picture = new QGroupBox(QStringLiteral("Picture"), content);
    auto* pictureLayout = new QHBoxLayout(picture);
    FPicture = new QLabel(picture);
    FPicture->setObjectName(QStringLiteral("managedPictureLabel"));
    // With a fixed size and scaled contents, any picture shown is drawn at 64 by 64 whatever its
    // own size.
    FPicture->setFixedSize(64, 64);
    FPicture->setScaledContents(true);
    FPicture->setAccessibleName(QStringLiteral("Server picture"));
    auto* pictureSide = new QVBoxLayout;
    pictureSide->addWidget(Note(QStringLiteral("A PNG picture of 64 by 64 pixels."), picture));
    pictureSide->addWidget(
        AddButton(QStringLiteral("Load new picture"), QStringLiteral("loadPictureButton"),
                  &L::LoadNewPicture, picture),
        0, Qt::AlignLeft);
    pictureSide->addStretch();
    pictureLayout->addWidget(FPicture, 0, Qt::AlignTop);
    pictureLayout->addLayout(pictureSide, 1);

    auto* copies = new QGroupBox(QStringLiteral("Copies"), content);
    auto* copiesLayout = new QVBoxLayout(copies);
    copiesLayout->addWidget(
        Note(QStringLiteral("\"Clone Server\" copies the server with all its files; \"Clone "
                            "Server Config\" makes a new server with the same software only."),
             copies));
    auto* cloneRow = new QHBoxLayout;
    cloneRow->addWidget(AddButton(QStringLiteral("Clone Server"), QStringLiteral("cloneButton"),
                                  &L::Clone, copies));
    cloneRow->addWidget(AddButton(QStringLiteral("Clone Server Config"),
                                  QStringLiteral("cloneConfigButton"), &L::CloneConfig, copies));
    cloneRow->addStretch();
    copiesLayout->addLayout(cloneRow);

    auto* removal = new QGroupBox(QStringLiteral("Delete"), content);
    auto* removalLayout = new QVBoxLayout(removal);
    removalLayout->addWidget(
        Note(QStringLiteral("Removes the server's folder with its worlds, its service script and "
                            "its catalogue line."),
             removal));
    QPushButton* del = AddButton(QStringLiteral("Delete Server"), QStringLiteral("deleteButton"),
                                 &L::Delete, removal);
    // The danger colour applies only while the button is enabled; a disabled button keeps the
    // style's disabled look.
    del->setStyleSheet(
        QStringLiteral("QPushButton:enabled { color: %1; }").arg(Colors::Danger.name()));
    removalLayout->addWidget(del, 0, Qt::AlignLeft);

    // Its visibility is set by EnableByRunningState; until that first runs it shows.
    FStoppedNote = new QLabel(
        QStringLiteral("The server is running: stop it to delete it or to change its ID or "
                       "folder."),
        content);
    FStoppedNote->setObjectName(QStringLiteral("runningNoteLabel"));
    FStoppedNote->setWordWrap(true);
    FStoppedNote->setStyleSheet(TextColorStyle(Colors::Warning));
    // These three are enabled only while the server is stopped.
    FStoppedOnly = {del, changeID, changeFolder};

    // The note spans both columns above the groups, so it shows before the buttons it explains.
    grid->addWidget(FStoppedNote, 0, 0, 1, 2);
    grid->addWidget(identity, 1, 0, 1, 2);
    grid->addWidget(picture, 2, 0);
    grid->addWidget(copies, 2, 1);
    grid->addWidget(removal, 3, 0, 1, 2);
    // The empty row 4 takes the spare height, which keeps the groups at the top.
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

QPushButton* ManagementPage::AddButton(const QString& ButtonCaption, const QString& ObjectName,
                                       TLifecycleAction Action, QWidget* Parent) {
    QPushButton* b = LifecycleButton(FContext.State, ButtonCaption, ObjectName, Action, Parent);
    // Kept so Button can find it by caption.
    FButtons.append(b);
    return b;
}

QPushButton* ManagementPage::Button(const QString& ButtonCaption) const {
    // A linear search by exact text that returns the first match.
    for (QPushButton* b : FButtons)
        if (b->text() == ButtonCaption) return b;
    return nullptr;
}

void ManagementPage::EnableByRunningState() {
    // The running state is read at call time, so each call reflects the server's current state.
    const bool running = FContext.State.Servers.CurrentServer().Running();
    for (QPushButton* b : FStoppedOnly) b->setEnabled(!running);
    FStoppedNote->setVisible(running);
}

void ManagementPage::ShowServer() {
    const TServer s = FContext.State.Servers.CurrentServer();
    FPicture->setPixmap(QPixmap::fromImage(s.Image));
    // The three-argument arg() fills all markers in one pass, so a "%" sign inside the name is not
    // filled again by the ID or folder.
    FNames->setText(QStringLiteral("Name: %1\nID: %2\nFolder: %3").arg(s.Name, s.UXID, s.Folder));
    EnableByRunningState();
}

void ManagementPage::BecameCurrent() {
    // Only the enabled state is applied again here, not the names or picture; CurrentServer is
    // read only when a server is selected.
    if (FContext.State.Servers.HasSelection()) EnableByRunningState();
}

}  // namespace korvath::ui
