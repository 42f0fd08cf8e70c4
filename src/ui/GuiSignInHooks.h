#pragma once

#include <functional>

#include "access/SignIn.h"

namespace korvath::ui {

class MainWindow;

// The sign-in's windows: the login dialog, the Security Login dialog, the main
// window shown and hidden, its welcome line, and the program's end. What a
// reload and the background work do is filled in by whoever wires the client.
class GuiSignInHooks final : public ISignInHooks {
public:
    explicit GuiSignInHooks(MainWindow& Window);

    // The sign-in these hooks serve; set before it first asks for a window.
    void SetSignIn(TSignIn& SignIn) { FSignIn = &SignIn; }

    std::function<void()> OnReloadServers;
    std::function<void()> OnPauseBackgroundWork;
    std::function<void()> OnResumeBackgroundWork;
    // Runs before the program is told to quit.
    std::function<void()> OnEndProgram;

    void SetWelcomeText(const QString& Text) override;
    void ReloadServers() override;
    bool ShowLoginDialog() override;
    bool ShowSecurityLogin() override;
    void ShowMainWindow() override;
    void HideMainWindow() override;
    void PauseBackgroundWork() override;
    void ResumeBackgroundWork() override;
    void EndProgram() override;

private:
    MainWindow& FWindow;
    TSignIn* FSignIn = nullptr;
};

}  // namespace korvath::ui
