/*
 * Asks for a username and password and checks them through a TSecurityLogin session built from the
 * given sign-in. The session is opened in the constructor, each submit goes to it, and it is
 * closed in the overridden done(), which accept, reject and window close all pass through. If
 * opening fails, the fields and login button are disabled and the error is shown. A successful
 * submit ends the dialog with YesResult; a failed one keeps it open and shows the message.
 */
#include "ui/SecurityLoginDialog.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "host/SilentAbort.h"
#include "ui/DialogKit.h"
#include "ui/Theme.h"

namespace korvath::ui {

SecurityLoginDialog::SecurityLoginDialog(TSignIn& SignIn, QWidget* Parent)
    : QDialog(Parent), FLogin(SignIn) {
    setObjectName(QStringLiteral("securityLoginDialog"));
    setWindowTitle(QStringLiteral("Security Login"));
    FUsername = DialogField(QStringLiteral("Username"), QString(), this);
    FUsername->setObjectName(QStringLiteral("usernameEdit"));
    FPassword = DialogField(QStringLiteral("Password"), QString(), this);
    FPassword->setObjectName(QStringLiteral("passwordEdit"));
    FPassword->setEchoMode(QLineEdit::Password);
    // The filter watches only the password field, so Return there submits without needing a
    // default button.
    FPassword->installEventFilter(this);
    FError = new QLabel(this);
    FError->setObjectName(QStringLiteral("errorLabel"));
    FError->setStyleSheet(TextColorStyle(Colors::Error));
    // The error label stays hidden until ShowError first gives it text.
    FError->hide();
    FLoginButton = new QPushButton(QStringLiteral("Login to Server"), this);
    FLoginButton->setObjectName(QStringLiteral("loginButton"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel Login"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(FLoginButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Submit(); }); });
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
    layout->addWidget(DialogHeading(QStringLiteral("Authenticate to Minecraft-Server"), this));
    layout->addLayout(form);
    layout->addWidget(FError);
    layout->addLayout(buttons);
    NoAutoDefault(this);

    QString error;
    // The session is opened once per dialog. On failure its message is shown and nothing can be
    // submitted.
    if (!FLogin.Open(error)) {
        FUsername->setEnabled(false);
        FPassword->setEnabled(false);
        FLoginButton->setEnabled(false);
        ShowError(error);
    }
}

QString SecurityLoginDialog::ErrorLine() const {
    // Returns the label's text while it is shown, or whenever it holds text even if hidden.
    // Otherwise the result is empty.
    return FError->isVisible() || !FError->text().isEmpty() ? FError->text() : QString();
}

void SecurityLoginDialog::ShowError(const QString& Text) {
    FError->setText(Text);
    FError->show();
}

void SecurityLoginDialog::Submit() {
    QString error;
    // Only a successful submit ends the dialog. A failure replaces the shown error and leaves the
    // fields as typed.
    if (FLogin.Submit(FUsername->text(), FPassword->text(), error)) {
        done(YesResult);
        return;
    }
    ShowError(error);
}

bool SecurityLoginDialog::eventFilter(QObject* Watched, QEvent* Event) {
    // Return and Enter submit on key release, and only while the login button is enabled, so a
    // failed Open also blocks submission by keyboard. The handled event is consumed.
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
    // The session is closed before the base class finishes, whatever the result code.
    FLogin.Close();
    QDialog::done(Result);
}

}  // namespace korvath::ui
