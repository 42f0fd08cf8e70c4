#include "ui/LoginDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Pictures.h"
#include "host/SilentAbort.h"

namespace korvath::ui {

namespace {

QLabel* Heading(const QString& Text, QWidget* Parent) {
    auto* l = new QLabel(Text, Parent);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 1.35);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLineEdit* Field(const QString& Name, const QString& Placeholder, QWidget* Parent) {
    auto* e = new QLineEdit(Parent);
    e->setAccessibleName(Name);
    e->setPlaceholderText(Placeholder);
    e->setMinimumWidth(260);
    return e;
}

// Shows a password in clear only while the pointer rests on the eye button.
class RevealWhileHovered final : public QObject {
public:
    RevealWhileHovered(QLineEdit* Field, QObject* Parent) : QObject(Parent), FField(Field) {}

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Enter) FField->setEchoMode(QLineEdit::Normal);
        if (Event->type() == QEvent::Leave) FField->setEchoMode(QLineEdit::Password);
        return false;
    }

private:
    QLineEdit* FField;
};

}  // namespace

// Enter is wired to the right button explicitly; no button of these dialogs
// takes it by being the default.
static void NoAutoDefault(QWidget* Dialog) {
    for (QPushButton* b : Dialog->findChildren<QPushButton*>()) b->setAutoDefault(false);
}

LoginDialog::LoginDialog(TSignIn& SignIn, IPrompts& Prompts, QWidget* Parent)
    : QDialog(Parent), FSignIn(SignIn), FPrompts(Prompts) {
    setObjectName(QStringLiteral("loginDialog"));
    setWindowTitle(QStringLiteral("Minecraft Server Login"));
    setWindowIcon(BuiltInIcon(TPicture::Product));

    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap::fromImage(BuiltInPicture(TPicture::Product, 48)));
    auto* head = new QHBoxLayout;
    head->addWidget(logo);
    head->addWidget(Heading(QStringLiteral("Please choose your login method"), this), 1);

    // Account login: key page, account page, progress page.
    auto* account = new QGroupBox(QStringLiteral("Account login"), this);
    FPages = new QStackedWidget(account);

    auto* keyPage = new QWidget(FPages);
    auto* keyLayout = new QVBoxLayout(keyPage);
    keyLayout->addWidget(new QLabel(QStringLiteral("Login Key:"), keyPage));
    FKey = Field(QStringLiteral("Login Key:"), QStringLiteral("Enter your login key here"), keyPage);
    FKey->setObjectName(QStringLiteral("keyEdit"));
    keyLayout->addWidget(FKey);
    auto* next = new QPushButton(QStringLiteral("Next"), keyPage);
    next->setObjectName(QStringLiteral("nextButton"));
    keyLayout->addWidget(next, 0, Qt::AlignRight);
    keyLayout->addStretch();
    connect(next, &QPushButton::clicked, this, [this] { RunGuarded([this] { OnNext(); }); });
    connect(FKey, &QLineEdit::returnPressed, next, &QPushButton::click);

    auto* accountPage = new QWidget(FPages);
    auto* form = new QFormLayout(accountPage);
    FUsername = Field(QStringLiteral("Username"), QStringLiteral("Your username (eg. John)"), accountPage);
    FUsername->setObjectName(QStringLiteral("usernameEdit"));
    FPassword = Field(QStringLiteral("Password"), QStringLiteral("Your password"), accountPage);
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
    connect(FLoginButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { OnLoginWithAccount(); }); });
    connect(FPassword, &QLineEdit::returnPressed, FLoginButton, &QPushButton::click);
    connect(FStartOverButton, &QPushButton::clicked, this, [this] { ShowPage(KeyPage); });

    auto* progressPage = new QWidget(FPages);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addStretch();
    progressLayout->addWidget(new QLabel(QStringLiteral("Authenticating with server..."), progressPage));
    FStatus = new QLabel(progressPage);
    FStatus->setObjectName(QStringLiteral("statusLabel"));
    FStatus->setStyleSheet(QStringLiteral("color: #9aa3ad;"));
    progressLayout->addWidget(FStatus);
    progressLayout->addStretch();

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
    connect(FCredentialsButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { OnCredentialsLogin(); }); });
    connect(FAccessButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { OnAccessKey(); }); });

    auto* help = new QPushButton(QStringLiteral("Which is for me?"), this);
    help->setObjectName(QStringLiteral("helpButton"));
    help->setFlat(true);
    connect(help, &QPushButton::clicked, this, [this] { RunGuarded([this] { FSignIn.ShowHelp(); }); });
    auto* quit = new QPushButton(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("quitButton"));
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
    NoAutoDefault(this);
    ShowPage(KeyPage);
}

LoginDialog::Page LoginDialog::CurrentPage() const { return static_cast<Page>(FPages->currentIndex()); }

void LoginDialog::ShowPage(Page P) {
    FPages->setCurrentIndex(P);
    if (P == KeyPage) FKey->setFocus();
    if (P == AccountPage) FUsername->setFocus();
}

void LoginDialog::DisableLoginButtons() {
    for (QPushButton* b : {FCredentialsButton, FAccessButton, FLoginButton, FStartOverButton}) b->setEnabled(false);
}

void LoginDialog::EnableLoginButtons() {
    for (QPushButton* b : {FCredentialsButton, FAccessButton, FLoginButton, FStartOverButton}) b->setEnabled(true);
}

void LoginDialog::OnNext() {
    if (FSignIn.AccountKeyNext(FKey->text())) ShowPage(AccountPage);
}

void LoginDialog::OnLoginWithAccount() {
    const TAccountLoginResult result = FSignIn.AccountLogin(
        FUsername->text(), FPassword->text(), [this](const QString& Status) {
            if (FPages->currentIndex() != ProgressPage) {
                ShowPage(ProgressPage);
                DisableLoginButtons();
            }
            FStatus->setText(Status);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    switch (result) {
        case TAccountLoginResult::SignedIn: accept(); return;
        case TAccountLoginResult::ShowKeyPage: EnableLoginButtons(); ShowPage(KeyPage); return;
        case TAccountLoginResult::ShowAccountPage: EnableLoginButtons(); ShowPage(AccountPage); return;
        case TAccountLoginResult::StayOnPage: EnableLoginButtons(); return;
    }
}

void LoginDialog::OnCredentialsLogin() {
    DisableLoginButtons();
    FSignIn.BeginCredentialsLogin();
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
    const bool ok = FSignIn.AccessKeyLogin();
    if (ok) {
        accept();
        return;
    }
    EnableLoginButtons();
}

ConnectDialog::ConnectDialog(TSignIn& SignIn, const TCredentials& Credentials, QWidget* Parent)
    : QDialog(Parent), FSignIn(SignIn) {
    setObjectName(QStringLiteral("connectDialog"));
    setWindowTitle(QStringLiteral("Connect to Minecraft Server host"));
    FHost = Field(QStringLiteral("Host"), QStringLiteral("host name or address"), this);
    FHost->setObjectName(QStringLiteral("hostEdit"));
    FPort = Field(QStringLiteral("Port"), QString(), this);
    FPort->setObjectName(QStringLiteral("portEdit"));
    FUsername = Field(QStringLiteral("Username"), QString(), this);
    FUsername->setObjectName(QStringLiteral("usernameEdit"));
    FPassword = Field(QStringLiteral("Password"), QString(), this);
    FPassword->setObjectName(QStringLiteral("passwordEdit"));
    FPassword->setEchoMode(QLineEdit::Password);
    FHost->setText(Credentials.Host);
    FPort->setText(QString::number(Credentials.Port));
    FUsername->setText(Credentials.Username);
    FPassword->setText(Credentials.Password);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Host"), FHost);
    form->addRow(QStringLiteral("Port"), FPort);
    form->addRow(QStringLiteral("Username"), FUsername);
    form->addRow(QStringLiteral("Password"), FPassword);
    auto* connectButton = new QPushButton(QStringLiteral("Connect"), this);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(connectButton);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(connectButton, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            if (FSignIn.ConnectDialogConnect(FHost->text(), FPort->text(), FUsername->text(), FPassword->text()))
                accept();
        });
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(14);
    layout->addWidget(Heading(QStringLiteral("Connect to minecraft SSH server"), this));
    layout->addLayout(form);
    layout->addLayout(buttons);
    NoAutoDefault(this);
    for (QLineEdit* e : {FHost, FPort, FUsername, FPassword})
        ::QObject::connect(e, &QLineEdit::returnPressed, connectButton, &QPushButton::click);
}

SecurityLoginDialog::SecurityLoginDialog(TSignIn& SignIn, QWidget* Parent)
    : QDialog(Parent), FLogin(SignIn) {
    setObjectName(QStringLiteral("securityLoginDialog"));
    setWindowTitle(QStringLiteral("Security Login"));
    FUsername = Field(QStringLiteral("Username"), QString(), this);
    FUsername->setObjectName(QStringLiteral("usernameEdit"));
    FPassword = Field(QStringLiteral("Password"), QString(), this);
    FPassword->setObjectName(QStringLiteral("passwordEdit"));
    FPassword->setEchoMode(QLineEdit::Password);
    FPassword->installEventFilter(this);
    FError = new QLabel(this);
    FError->setObjectName(QStringLiteral("errorLabel"));
    FError->setStyleSheet(QStringLiteral("color: #ff6b6b;"));
    FError->hide();
    FLoginButton = new QPushButton(QStringLiteral("Login to Server"), this);
    FLoginButton->setObjectName(QStringLiteral("loginButton"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel Login"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(FLoginButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { Submit(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Username"), FUsername);
    form->addRow(QStringLiteral("Password"), FPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(FLoginButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(12);
    layout->addWidget(Heading(QStringLiteral("Authenticate to Minecraft-Server"), this));
    layout->addLayout(form);
    layout->addWidget(FError);
    layout->addLayout(buttons);
    NoAutoDefault(this);

    QString error;
    if (!FLogin.Open(error)) {
        FUsername->setEnabled(false);
        FPassword->setEnabled(false);
        FLoginButton->setEnabled(false);
        ShowError(error);
    }
}

QString SecurityLoginDialog::ErrorLine() const { return FError->isVisible() || !FError->text().isEmpty() ? FError->text() : QString(); }

void SecurityLoginDialog::ShowError(const QString& Text) {
    FError->setText(Text);
    FError->show();
}

void SecurityLoginDialog::Submit() {
    QString error;
    if (FLogin.Submit(FUsername->text(), FPassword->text(), error)) {
        done(YesResult);
        return;
    }
    ShowError(error);
}

bool SecurityLoginDialog::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FPassword && Event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FLoginButton->isEnabled()) {
            RunGuarded([this] { Submit(); });
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void SecurityLoginDialog::done(int Result) {
    FLogin.Close();
    QDialog::done(Result);
}

}  // namespace korvath::ui
