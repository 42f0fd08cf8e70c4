/*
 * A modal dialog that lists the host's access accounts and passes every user action to a
 * TUsersManager built from the session. Each action runs through RunAction, which calls the
 * manager and then rebuilds every row from the manager's Accounts and LoadError. The state label
 * in a row carries the row's index, so the event filter can toggle that account on a click. Space
 * on the list toggles the selected account. After each rebuild no row is selected, so Edit and
 * Delete wait for a new pick.
 */
#include "ui/UsersManagerWindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "host/SilentAbort.h"
#include "session/ClientSession.h"
#include "ui/DialogKit.h"
#include "ui/Pictures.h"
#include "ui/RuleEditorDialog.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {

// The dynamic property that stores, on each state label, the account's index in the manager's
// list.
const char* const IndexProperty = "accountIndex";

// The colours of the state label: orange for an enabled account, red for a
// disabled one, with text that reads on both.
const QColor EnabledBackground{0xd9, 0x8a, 0x1f};
const QColor DisabledBackground{0xc0, 0x39, 0x2b};
const QColor StateText{0x1a, 0x12, 0x08};
const QColor OnlineMarker{0x3d, 0xc1, 0x5d};
const QColor OfflineMarker{0xd6, 0x45, 0x45};

// A leading and trailing space pad the caption inside its coloured label.
QString StateCaption(bool Enabled) {
    return Enabled ? QStringLiteral(" ☑️ Enabled ") : QStringLiteral(" ❎️ Disabled ");
}

// What a screen reader says for a row.
QString RowText(const TAccount& Account) {
    // For example, an enabled account that is signed out reads "name, enabled, offline".
    return QStringLiteral("%1, %2, %3")
        .arg(Account.Username,
             Account.Enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"),
             Account.Online ? QStringLiteral("online") : QStringLiteral("offline"));
}

}  // namespace

// Session and Prompts are held by reference, both here and in EditRules, so both must outlive the
// window.
UsersManagerWindow::UsersManagerWindow(TClientSession& Session, IPrompts& Prompts, QWidget* Parent)
    : QDialog(Parent),
      FSession(Session),
      FManager(std::make_unique<TUsersManager>(Session.Runner, Session.Transfer, Prompts,
                                               Session.Access.UserAccess,
                                               Session.Access.Credentials)) {
    setObjectName(QStringLiteral("usersManagerWindow"));
    setWindowTitle(QStringLiteral("Access Users Manager"));
    resize(560, 460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->addWidget(DialogHeading(QStringLiteral("Access Users"), this), 1);
    // The eye button runs ShowLoginKey through the manager.
    FKey = IconButton(BuiltInIcon(TPicture::Eye), QStringLiteral("Show login key"),
                      QStringLiteral("loginKeyButton"), this);
    top->addWidget(FKey);
    layout->addLayout(top);

    auto* title = new QLabel(QStringLiteral("Access users"), this);
    title->setStyleSheet(TextColorStyle(Colors::Dim));
    layout->addWidget(title);

    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("accountList"));
    FList->setAccessibleName(QStringLiteral("Access users"));
    FList->setAccessibleDescription(
        QStringLiteral("Space enables or disables the selected account"));
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setMouseTracking(true);
    // The filter catches Space on the list so it toggles the selected account.
    FList->installEventFilter(this);
    title->setBuddy(FList);
    layout->addWidget(FList, 1);

    FEmpty = new QLabel(
        QStringLiteral("No accounts yet. \"Add new user\" makes one: the person then signs in "
                       "with the login key (the eye button), the user name and the password."),
        this);
    FEmpty->setObjectName(QStringLiteral("emptyLabel"));
    FEmpty->setWordWrap(true);
    FEmpty->setStyleSheet(TextColorStyle(Colors::Dim));
    FEmpty->hide();
    layout->addWidget(FEmpty);

    FProblem = new QLabel(this);
    FProblem->setObjectName(QStringLiteral("problemLabel"));
    FProblem->setAccessibleName(QStringLiteral("Problem"));
    FProblem->setWordWrap(true);
    FProblem->setStyleSheet(TextColorStyle(Colors::Error));
    FProblem->hide();
    layout->addWidget(FProblem);

    auto* buttons = new QHBoxLayout;
    // Each button is added left to right into the lower row. Auto-default is off so that Enter
    // does not press a button by itself.
    const auto button = [this, buttons](const QString& Caption, const char* Name) {
        auto* b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setAccessibleName(Caption);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    FAdd = button(QStringLiteral("Add new user"), "addUserButton");
    FEdit = button(QStringLiteral("Edit Access"), "editAccessButton");
    FDelete = button(QStringLiteral("Delete"), "deleteButton");
    FDelete->setStyleSheet(TextColorStyle(Colors::Danger));
    buttons->addStretch();
    FToFile = button(QStringLiteral("To file..."), "toFileButton");
    QPushButton* close = button(QStringLiteral("Close"), "closeButton");
    layout->addLayout(buttons);

    // The default editor opens the rule dialog over this window. It passes two lookups: one maps a
    // server ID to its index in the session's servers, and the other gives that server's picture
    // as an icon.
    EditRules = [this, &Session, &Prompts](TAccess& Rules, TCredentials& Credentials) {
        return EditRulesInDialog(
            this, Rules, Credentials, Prompts,
            [&Session](const QString& ID) { return Session.Servers.SearchServerID(ID); },
            [&Session](const QString& ID) {
                const int i = Session.Servers.SearchServerID(ID);
                // An unknown ID (a negative index) or a server without an image gets an empty
                // icon.
                if (i < 0 || Session.Servers.Servers[i].Image.isNull()) return QIcon();
                return QIcon(QPixmap::fromImage(Session.Servers.Servers[i].Image));
            });
    };

    // Selection changes only enable or disable Edit and Delete; they never call the manager.
    connect(FList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(FAdd, &QPushButton::clicked, this,
            [this] { RunAction([this] { FManager->AddUser(EditRules); }); });
    connect(FEdit, &QPushButton::clicked, this, [this] {
        const int index = SelectedIndex();
        // The index is checked again so that a click that arrives without a valid row does
        // nothing.
        if (index >= 0) RunAction([this, index] { FManager->EditAccess(index, EditRules); });
    });
    connect(FDelete, &QPushButton::clicked, this, [this] {
        const int index = SelectedIndex();
        if (index >= 0) RunAction([this, index] { FManager->DeleteAccount(index); });
    });
    connect(FToFile, &QPushButton::clicked, this,
            [this] { RunAction([this] { FManager->ToFile(EditRules); }); });
    connect(FKey, &QToolButton::clicked, this,
            [this] { RunAction([this] { FManager->ShowLoginKey(); }); });
    // Close ends exec() in Open.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // No row is current yet, so Edit and Delete start disabled.
    UpdateButtons();
}

UsersManagerWindow::~UsersManagerWindow() = default;

// The window lives on the stack, so each call builds a fresh manager and reads the list anew.
void UsersManagerWindow::Open(TClientSession& Session, IPrompts& Prompts, QWidget* Parent,
                              const std::function<void()>& Pause,
                              const std::function<void()>& Resume) {
    UsersManagerWindow window(Session, Prompts, Parent);
    // The right is checked before Pause, so a refusal leaves the background refresh untouched and
    // opens nothing.
    window.manager().RequireOpenRight();
    if (Pause) Pause();
    window.Reload();
    // exec() blocks until the dialog closes, and only then does Resume undo Pause. Either callback
    // may be empty and is then skipped.
    window.exec();
    if (Resume) Resume();
}

void UsersManagerWindow::Reload() {
    // The load runs guarded, and the rows are rebuilt afterwards so a failed load shows its reason
    // in the problem label.
    RunGuarded([this] { FManager->Load(); });
    ShowAccounts();
}

void UsersManagerWindow::RunAction(const std::function<void()>& Action) {
    RunGuarded(Action);
    ShowAccounts();
}

void UsersManagerWindow::ShowAccounts() {
    // Clearing the list drops every row widget and its state label along with it.
    FList->clear();
    const QVector<TAccount>& accounts = FManager->Accounts();
    for (int i = 0; i < accounts.size(); ++i) {
        auto* item = new QListWidgetItem(FList);
        item->setData(Qt::AccessibleTextRole, RowText(accounts[i]));
        // The row is created without a parent, and setItemWidget places it in the list. The item
        // takes the row's size hint so the whole row fits.
        QWidget* row = MakeRow(accounts[i], i);
        item->setSizeHint(row->sizeHint());
        FList->setItemWidget(item, row);
    }
    // As after every reading of the list, no row is selected: "Edit Access"
    // and "Delete" wait for the user to pick one again.
    FList->setCurrentRow(-1);
    // The error label and the empty note never show together: the note appears only for an empty
    // list that loaded without error.
    FProblem->setText(FManager->LoadError());
    FProblem->setAccessibleDescription(FManager->LoadError());
    FProblem->setVisible(!FManager->LoadError().isEmpty());
    FEmpty->setVisible(accounts.isEmpty() && FManager->LoadError().isEmpty());
    UpdateButtons();
}

QWidget* UsersManagerWindow::MakeRow(const TAccount& Account, int Index) {
    // Index is the account's position in the manager's list. It goes onto the state label and
    // later back into ToggleAccount.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(10);
    auto* name = new QLabel(Account.Username, row);
    name->setObjectName(QStringLiteral("userName"));
    name->setAccessibleName(QStringLiteral("User name"));
    name->setAccessibleDescription(Account.Username);
    // Plain text keeps a user name from being read as rich text.
    name->setTextFormat(Qt::PlainText);
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    auto* state = new QLabel(StateCaption(Account.Enabled), row);
    state->setObjectName(QStringLiteral("stateLabel"));
    state->setAccessibleName(QStringLiteral("State of ") + Account.Username);
    state->setAccessibleDescription(Account.Enabled ? QStringLiteral("Enabled")
                                                    : QStringLiteral("Disabled"));
    state->setToolTip(Account.Enabled ? QStringLiteral("Click to disable this account")
                                      : QStringLiteral("Click to enable this account"));
    state->setCursor(Qt::PointingHandCursor);
    state->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 2px 6px; "
                       "font-weight: bold; }")
            .arg((Account.Enabled ? EnabledBackground : DisabledBackground).name(),
                 StateText.name()));
    state->setProperty(IndexProperty, Index);
    // The window filters the label's mouse events so a click on it toggles the account.
    state->installEventFilter(this);
    auto* marker = new QLabel(row);
    marker->setObjectName(QStringLiteral("onlineMarker"));
    marker->setAccessibleName(QStringLiteral("Online state of ") + Account.Username);
    marker->setAccessibleDescription(Account.Online ? QStringLiteral("Online")
                                                    : QStringLiteral("Offline"));
    marker->setToolTip(Account.Online ? QStringLiteral("Signed in now")
                                      : QStringLiteral("Not signed in"));
    // A 12-pixel square with a 6-pixel radius is drawn as a round dot.
    marker->setFixedSize(12, 12);
    marker->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; }")
                              .arg((Account.Online ? OnlineMarker : OfflineMarker).name()));
    layout->addWidget(name, 1);
    layout->addWidget(state);
    layout->addWidget(marker);
    return row;
}

bool UsersManagerWindow::eventFilter(QObject* Watched, QEvent* Event) {
    // Releasing the mouse on a state label toggles that account, as does
    // Space on the selected row.
    if (Event->type() == QEvent::MouseButtonRelease && Watched != FList) {
        // Only state labels carry the index property, so a release on any other widget falls
        // through to the default handling.
        const QVariant index = Watched->property(IndexProperty);
        auto* label = qobject_cast<QWidget*>(Watched);
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if (index.isValid() && label != nullptr && mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint())) {
            const int i = index.toInt();
            // This marks the clicked row until the rebuild after the toggle clears the selection.
            FList->setCurrentRow(i);
            // The list is rebuilt afterwards, this label with it: act later.
            QMetaObject::invokeMethod(
                this, [this, i] { RunAction([this, i] { FManager->ToggleAccount(i); }); },
                Qt::QueuedConnection);
            // Returning true stops the release at the label, which is about to be destroyed.
            return true;
        }
    }
    if (Watched == FList && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space) {
        const int i = SelectedIndex();
        if (i >= 0) RunAction([this, i] { FManager->ToggleAccount(i); });
        // Space is consumed even when no row is selected, so the list never handles it itself.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

int UsersManagerWindow::SelectedIndex() const {
    // A current row beyond the manager's account count counts as no selection, which guards
    // against a list that is out of step with the manager.
    const int row = FList->currentRow();
    return row >= 0 && row < FManager->Accounts().size() ? row : -1;
}

void UsersManagerWindow::UpdateButtons() {
    const bool selected = SelectedIndex() >= 0;
    FEdit->setEnabled(selected);
    FDelete->setEnabled(selected);
}

}  // namespace korvath::ui
