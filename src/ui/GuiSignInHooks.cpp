/*
 * Implements the sign-in hooks on the main window. The login and Security Login dialogs run
 * modally on FSignIn, which SetSignIn must set before either is shown. The window is shown or
 * hidden directly, and reload, background work and program end go to optional callbacks.
 */
#include "ui/GuiSignInHooks.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "ui/LoginDialog.h"
#include "ui/MainWindow.h"
#include "ui/SecurityLoginDialog.h"
#include "ui/Sidebar.h"

namespace korvath::ui {

GuiSignInHooks::GuiSignInHooks(MainWindow& Window) : FWindow(Window) {}

void GuiSignInHooks::SetWelcomeText(const QString& Text) {
    FWindow.sidebar()->SetWelcomeText(Text);
}

void GuiSignInHooks::ReloadServers() {
    if (OnReloadServers) OnReloadServers();
}

bool GuiSignInHooks::ShowLoginDialog() {
    // Parented only when the window is visible, so at startup the dialog stands alone rather than
    // over a hidden window.
    LoginDialog dialog(*FSignIn, FWindow.prompts(), FWindow.isVisible() ? &FWindow : nullptr);
    return dialog.exec() == QDialog::Accepted;
}

bool GuiSignInHooks::ShowSecurityLogin() {
    SecurityLoginDialog dialog(*FSignIn, &FWindow);
    // Only YesResult counts as success; any other exit code returns false.
    return dialog.exec() == SecurityLoginDialog::YesResult;
}

void GuiSignInHooks::ShowMainWindow() {
    FWindow.show();
}
void GuiSignInHooks::HideMainWindow() {
    FWindow.hide();
}

void GuiSignInHooks::PauseBackgroundWork() {
    if (OnPauseBackgroundWork) OnPauseBackgroundWork();
}

void GuiSignInHooks::ResumeBackgroundWork() {
    if (OnResumeBackgroundWork) OnResumeBackgroundWork();
}

void GuiSignInHooks::EndProgram() {
    if (OnEndProgram) OnEndProgram();
    // Queued, so the quit happens once control returns to the event loop, after OnEndProgram has
    // run.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace korvath::ui
