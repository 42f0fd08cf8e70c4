#pragma once

#include <QDialog>

#include "host/Prompts.h"
#include "access/SignIn.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace korvath::ui {

// "Minecraft Server Login": account login (login key, then account name and
// password), credentials login and access-file login.
class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    LoginDialog(TSignIn& SignIn, IPrompts& Prompts, QWidget* Parent = nullptr);

    enum Page { KeyPage, AccountPage, ProgressPage };
    Page CurrentPage() const;

private:
    void ShowPage(Page P);
    void DisableLoginButtons();
    void EnableLoginButtons();
    void OnNext();
    void OnLoginWithAccount();
    void OnCredentialsLogin();
    void OnAccessKey();

    TSignIn& FSignIn;
    IPrompts& FPrompts;
    QStackedWidget* FPages;
    QLineEdit* FKey;
    QLineEdit* FUsername;
    QLineEdit* FPassword;
    QLabel* FStatus;
    QPushButton* FCredentialsButton;
    QPushButton* FAccessButton;
    QPushButton* FLoginButton;
    QPushButton* FStartOverButton;
};

// "Connect to Minecraft Server host": the host's SSH details.
class ConnectDialog final : public QDialog {
    Q_OBJECT
public:
    ConnectDialog(TSignIn& SignIn, const TCredentials& Credentials, QWidget* Parent = nullptr);

private:
    TSignIn& FSignIn;
    QLineEdit* FHost;
    QLineEdit* FPort;
    QLineEdit* FUsername;
    QLineEdit* FPassword;
};

// "Security Login": proves the host account's password before an
// administrative action, on a session of its own.
class SecurityLoginDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int YesResult = 6;

    explicit SecurityLoginDialog(TSignIn& SignIn, QWidget* Parent = nullptr);
    QString ErrorLine() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void done(int Result) override;

private:
    void Submit();
    void ShowError(const QString& Text);

    TSecurityLogin FLogin;
    QLineEdit* FUsername;
    QLineEdit* FPassword;
    QPushButton* FLoginButton;
    QLabel* FError;
};

}  // namespace korvath::ui
