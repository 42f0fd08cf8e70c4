/*
 * Shows a form for host, port, username and password, filled in from Credentials, and passes the
 * texts to the sign-in when Connect is pressed. The dialog accepts only when that call returns
 * true; otherwise it stays open with what was entered. Cancel rejects, and Enter in any field
 * presses Connect.
 */
#include "ui/ConnectDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "host/SilentAbort.h"
#include "ui/DialogKit.h"

namespace korvath::ui {

// Only a reference is kept, so the TSignIn must outlive the dialog.
ConnectDialog::ConnectDialog(TSignIn& SignIn, const TCredentials& Credentials, QWidget* Parent)
    : QDialog(Parent), FSignIn(SignIn) {
    setObjectName(QStringLiteral("connectDialog"));
    setWindowTitle(QStringLiteral("Connect to Minecraft Server host"));
    FHost = DialogField(QStringLiteral("Host"), QStringLiteral("host name or address"), this);
    FHost->setObjectName(QStringLiteral("hostEdit"));
    FPort = DialogField(QStringLiteral("Port"), QString(), this);
    FPort->setObjectName(QStringLiteral("portEdit"));
    FUsername = DialogField(QStringLiteral("Username"), QString(), this);
    FUsername->setObjectName(QStringLiteral("usernameEdit"));
    FPassword = DialogField(QStringLiteral("Password"), QString(), this);
    FPassword->setObjectName(QStringLiteral("passwordEdit"));
    FPassword->setEchoMode(QLineEdit::Password);
    FHost->setText(Credentials.Host);
    // The port is shown as decimal text (22 becomes "22") and handed back as text, unparsed.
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
        // The call runs inside RunGuarded; only a true result closes the dialog.
        RunGuarded([this] {
            if (FSignIn.ConnectDialogConnect(FHost->text(), FPort->text(), FUsername->text(),
                                             FPassword->text()))
                accept();
        });
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(14);
    layout->addWidget(DialogHeading(QStringLiteral("Connect to minecraft SSH server"), this));
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Must come after both buttons exist: it changes only the push buttons that are children at
    // the time of the call.
    NoAutoDefault(this);
    // Enter in a field clicks Connect, taking the same path as pressing it.
    for (QLineEdit* e : {FHost, FPort, FUsername, FPassword})
        ::QObject::connect(e, &QLineEdit::returnPressed, connectButton, &QPushButton::click);
}

}  // namespace korvath::ui
