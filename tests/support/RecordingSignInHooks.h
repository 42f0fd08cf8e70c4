#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <stdexcept>

#include "access/SignIn.h"

namespace korvath::test {

// Sign-in hooks that count what the sign-in asked of the windows. The login
// dialog runs OnLoginDialog (false when unset); the Security Login answers
// from SecurityAnswers, and asking it with none queued is a test failure.
class RecordingSignInHooks final : public ISignInHooks {
public:
    QStringList WelcomeTexts;
    int ServerReloads = 0;
    int SoftwareReloads = 0;
    int LoginDialogs = 0;
    int SecurityLogins = 0;
    int Shown = 0;
    int Hidden = 0;
    int Paused = 0;
    int Resumed = 0;
    int Ended = 0;
    std::function<bool()> OnLoginDialog;
    std::deque<bool> SecurityAnswers;

    void SetWelcomeText(const QString& Text) override { WelcomeTexts.append(Text); }
    void ReloadServers() override { ++ServerReloads; }
    void ReloadSoftwareList() override { ++SoftwareReloads; }
    bool ShowLoginDialog() override {
        ++LoginDialogs;
        return OnLoginDialog ? OnLoginDialog() : false;
    }
    bool ShowSecurityLogin() override {
        ++SecurityLogins;
        if (SecurityAnswers.empty()) throw std::logic_error("unexpected Security Login");
        const bool answer = SecurityAnswers.front();
        SecurityAnswers.pop_front();
        return answer;
    }
    void ShowMainWindow() override { ++Shown; }
    void HideMainWindow() override { ++Hidden; }
    void PauseBackgroundWork() override { ++Paused; }
    void ResumeBackgroundWork() override { ++Resumed; }
    void EndProgram() override { ++Ended; }
};

}  // namespace korvath::test
