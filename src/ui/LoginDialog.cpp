/*
 * Builds a modal dialog with a stacked area of three pages (login key, account name and password,
 * progress) and buttons for credentials and access-key login. Each action runs its handler through
 * RunGuarded and calls into TSignIn, which decides the outcome. The dialog accepts on success, and
 * otherwise re-enables the buttons and chooses which page shows. During an account login, each
 * status line from the sign-in switches to the progress page and processes pending events so the
 * text paints while the call still runs.
 */
#include "ui/LoginDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "host/SilentAbort.h"
#include "ui/ConnectDialog.h"
#include "ui/DialogKit.h"
#include "ui/Pictures.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {

// Shows a password in clear only while the pointer rests on the eye button.
class RevealWhileHovered final : public QObject {
public:
    // The filter is parented to the eye button, so it is deleted along with that button.
    RevealWhileHovered(QLineEdit* Field, QObject* Parent) : QObject(Parent), FField(Field) {}

protected:
    // Enter shows the password in clear and Leave masks it again. Returning false lets the button
    // still handle its own hover.
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Enter) FField->setEchoMode(QLineEdit::Normal);
        if (Event->type() == QEvent::Leave) FField->setEchoMode(QLineEdit::Password);
        return false;
    }

private:
    QLineEdit* FField;
};

}  // namespace

LoginDialog::LoginDialog(TSignIn& SignIn, IPrompts& Prompts, QWidget* Parent)
    : QDialog(Parent), FSignIn(SignIn), FPrompts(Prompts) {
    setObjectName(QStringLiteral("loginDialog"));
    setWindowTitle(QStringLiteral("Minecraft Server Login"));
    setWindowIcon(BuiltInIcon(TPicture::Product));

    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap::fromImage(BuiltInPicture(TPicture::Product, 48)));
    auto* head = new QHBoxLayout;
    head->addWidget(logo);
    // A stretch factor of 1 lets the heading take all spare width beside the logo.
    head->addWidget(DialogHeading(QStringLiteral("Please choose your login method"), this), 1);

    // Account login: key page, account page, progress page.
    auto* account = new QGroupBox(QStringLiteral("Account login"), this);
    // Pages are added later in the order of the Page enum, because the enum values are used as
    // stack indexes.
    FPages = new QStackedWidget(account);

    auto* keyPage = new QWidget(FPages);
    auto* keyLayout = new QVBoxLayout(keyPage);
    keyLayout->addWidget(new QLabel(QStringLiteral("Login Key:"), keyPage));
    // The label above and the field's accessible name share the same text.
    FKey = DialogField(QStringLiteral("Login Key:"), QStringLiteral("Enter your login key here"),
                       keyPage);
    FKey->setObjectName(QStringLiteral("keyEdit"));
    keyLayout->addWidget(FKey);
    auto* next = new QPushButton(QStringLiteral("Next"), keyPage);
    next->setObjectName(QStringLiteral("nextButton"));
    keyLayout->addWidget(next, 0, Qt::AlignRight);
    keyLayout->addStretch();
    // The handler runs under RunGuarded; its result is not used here.
    connect(next, &QPushButton::clicked, this, [this] { RunGuarded([this] { OnNext(); }); });
    // Enter in the key field clicks Next explicitly, since NoAutoDefault leaves no default button
    // to catch it.
    connect(FKey, &QLineEdit::returnPressed, next, &QPushButton::click);

    auto* accountPage = new QWidget(FPages);
    auto* form = new QFormLayout(accountPage);
    FUsername = DialogField(QStringLiteral("Username"), QStringLiteral("Your username (eg. John)"),
                            accountPage);
    FUsername->setObjectName(QStringLiteral("usernameEdit"));
    FPassword =
        DialogField(QStringLiteral("Password"), QStringLiteral("Your password"), accountPage);
    FPassword->setObjectName(QStringLiteral("passwordEdit"));
    FPassword->setEchoMode(QLineEdit::Password);
    auto* eye = new QToolButton(accountPage);
    eye->setIcon(BuiltInIcon(TPicture::Eye));
    eye->setAutoRaise(true);
    eye->setToolTip(QStringLiteral("Rest the pointer here to show the password"));
    eye->setAccessibleName(QStringLiteral("Show password"));
    eye->installEventFilter(new RevealWhileHovered(FPassword, eye));
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(FPassword, 1);
    passwordRow->addWidget(eye);
    form->addRow(QStringLiteral("Username"), FUsername);
    form->addRow(QStringLiteral("Password"), passwordRow);
    FLoginButton = new QPushButton(QStringLiteral("Login with account"), accountPage);
    FLoginButton->setObjectName(QStringLiteral("loginWithAccountButton"));
    FStartOverButton = new QPushButton(QStringLiteral("Start over"), accountPage);
    FStartOverButton->setObjectName(QStringLiteral("startOverButton"));
    auto* accountButtons = new QHBoxLayout;
    accountButtons->addWidget(FStartOverButton);
    accountButtons->addStretch();
    accountButtons->addWidget(FLoginButton);
    form->addRow(accountButtons);
    connect(FLoginButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { OnLoginWithAccount(); }); });
    // Enter in the password field logs in; Enter in the username field is not wired to anything.
    connect(FPassword, &QLineEdit::returnPressed, FLoginButton, &QPushButton::click);
    // Start over returns to the key page without calling the sign-in; the typed username and
    // password stay in their fields.
    connect(FStartOverButton, &QPushButton::clicked, this, [this] { ShowPage(KeyPage); });

    auto* progressPage = new QWidget(FPages);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addStretch();
    progressLayout->addWidget(
        new QLabel(QStringLiteral("Authenticating with server..."), progressPage));
    FStatus = new QLabel(progressPage);
    FStatus->setObjectName(QStringLiteral("statusLabel"));
    FStatus->setStyleSheet(TextColorStyle(Colors::Dim));
    progressLayout->addWidget(FStatus);
    progressLayout->addStretch();

    // The order gives KeyPage 0, AccountPage 1 and ProgressPage 2, matching the enum.
    FPages->addWidget(keyPage);
    FPages->addWidget(accountPage);
    FPages->addWidget(progressPage);
    auto* accountLayout = new QVBoxLayout(account);
    accountLayout->addWidget(FPages);

    auto* other = new QGroupBox(QStringLiteral("Other logins"), this);
    auto* otherLayout = new QHBoxLayout(other);
    FCredentialsButton = new QPushButton(QStringLiteral("Credentials Login"), other);
    FCredentialsButton->setObjectName(QStringLiteral("credentialsButton"));
    FAccessButton = new QPushButton(QStringLiteral("Access Key"), other);
    FAccessButton->setObjectName(QStringLiteral("accessKeyButton"));
    otherLayout->addWidget(FCredentialsButton);
    otherLayout->addWidget(FAccessButton);
    connect(FCredentialsButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { OnCredentialsLogin(); }); });
    connect(FAccessButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { OnAccessKey(); }); });

    auto* help = new QPushButton(QStringLiteral("Which is for me?"), this);
    help->setObjectName(QStringLiteral("helpButton"));
    help->setFlat(true);
    connect(help, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { FSignIn.ShowHelp(); }); });
    auto* quit = new QPushButton(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("quitButton"));
    // Quit rejects the dialog, which ShowLoginDialog reports as false.
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(quit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(14);
    layout->addLayout(head);
    layout->addWidget(account);
    layout->addWidget(other);
    layout->addLayout(bottom);
    setMinimumWidth(460);
    // Called after every button exists, so it covers all of them.
    NoAutoDefault(this);
    ShowPage(KeyPage);
}

LoginDialog::Page LoginDialog::CurrentPage() const {
    // The cast is only meaningful while the stack order matches the enum.
    return static_cast<Page>(FPages->currentIndex());
}

void LoginDialog::ShowPage(Page P) {
    FPages->setCurrentIndex(P);
    if (P == KeyPage) FKey->setFocus();
    if (P == AccountPage) FUsername->setFocus();
}

void LoginDialog::DisableLoginButtons() {
    // Start over is disabled as well, so the page cannot be left while a login is running.
    for (QPushButton* b : {FCredentialsButton, FAccessButton, FLoginButton, FStartOverButton})
        b->setEnabled(false);
}

void LoginDialog::EnableLoginButtons() {
    for (QPushButton* b : {FCredentialsButton, FAccessButton, FLoginButton, FStartOverButton})
        b->setEnabled(true);
}

void LoginDialog::OnNext() {
    // When AccountKeyNext returns false, the dialog stays on the key page; any message is up to
    // the sign-in.
    if (FSignIn.AccountKeyNext(FKey->text())) ShowPage(AccountPage);
}

void LoginDialog::OnLoginWithAccount() {
    const TAccountLoginResult result =
        FSignIn.AccountLogin(FUsername->text(), FPassword->text(), [this](const QString& Status) {
            // The first status call switches to the progress page and disables the buttons; later
            // calls only update the text.
            if (FPages->currentIndex() != ProgressPage) {
                ShowPage(ProgressPage);
                DisableLoginButtons();
            }
            FStatus->setText(Status);
            // User input is excluded here, so clicks made during the login are not processed
            // inside this call.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    switch (result) {
        case TAccountLoginResult::SignedIn:
            // accept() ends exec() with Accepted, which the caller reads as a successful sign-in.
            accept();
            return;
        case TAccountLoginResult::ShowKeyPage:
            EnableLoginButtons();
            ShowPage(KeyPage);
            return;
        case TAccountLoginResult::ShowAccountPage:
            EnableLoginButtons();
            ShowPage(AccountPage);
            return;
        case TAccountLoginResult::StayOnPage:
            EnableLoginButtons();
            return;
    }
}

void LoginDialog::OnCredentialsLogin() {
    DisableLoginButtons();
    FSignIn.BeginCredentialsLogin();
    // The ConnectDialog runs modally over this dialog on the sign-in's credentials.
    // FinishCredentialsLogin runs only if it is accepted.
    ConnectDialog connect(FSignIn, FSignIn.Credentials(), this);
    if (connect.exec() == QDialog::Accepted) {
        FSignIn.FinishCredentialsLogin();
        accept();
        return;
    }
    EnableLoginButtons();
}

void LoginDialog::OnAccessKey() {
    DisableLoginButtons();
    // The outcome is decided entirely by the sign-in; on false, the buttons come back and the page
    // is unchanged.
    const bool ok = FSignIn.AccessKeyLogin();
    if (ok) {
        accept();
        return;
    }
    EnableLoginButtons();
}

}  // namespace korvath::ui
