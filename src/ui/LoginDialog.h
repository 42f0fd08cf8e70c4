/*
 * Declares the login dialog that drives TSignIn's account, credentials and access-key logins,
 * reporting success through the Accepted result of exec().
 */
#pragma once

#include <QDialog>

#include "access/SignIn.h"
#include "host/Prompts.h"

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

    // The values are the indexes of the stacked pages, from 0 to 2, which CurrentPage casts
    // directly.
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

}  // namespace korvath::ui
