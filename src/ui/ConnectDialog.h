#pragma once

#include <QDialog>

#include "access/SignIn.h"

class QLineEdit;

namespace korvath::ui {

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

}  // namespace korvath::ui
