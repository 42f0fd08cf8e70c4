#pragma once

#include <QDialog>

#include "access/SecurityLogin.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvath::ui {

// "Security Login": proves the password of the host account the client is
// signed in with before an administrative action, on a session of its own.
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
