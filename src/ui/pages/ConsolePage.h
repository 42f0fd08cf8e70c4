#pragma once

#include <QWidget>
#include <memory>

#include "servers/Console.h"
#include "ui/PageKit.h"
#include "ui/pages/ServerPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvath::ui {

// The "Console" page: the selected server's console output, read-only and
// refreshed once a second while the page is current, the " > " command line
// with "Run", "Copy logs" and "Keep logs after shutdown". Its work is done by
// TConsole, which the "Players && Bans" page shares. A capture that fails
// leaves the output as it was and shows why in a line under it, until a
// capture succeeds again; a line that could not be typed into the console is
// told in a message box. Ctrl+F opens a find bar over the output; lines the
// game wrote at the WARN and ERROR levels are coloured; a stopped server's
// last log can be shown in place of the offline text.
class ConsolePage final : public QWidget, public ServerPage {
    Q_OBJECT
public:
    ConsolePage(const PageContext& Context, QWidget* Parent);
    ~ConsolePage() override;

    TServPageAccess PageAccess() const override { return TServPageAccess::Console; }
    QWidget* Widget() override { return this; }
    void ShowServer() override;
    void ForgetServer() override;
    void BecameCurrent() override;
    void NoLongerCurrent() override;
    void PauseTimers() override;
    void ResumeTimers() override;

    TConsole& Console() { return *FConsole; }
    // "Keep logs after shutdown", as the settings file keeps it.
    bool KeepLogs() const;
    void SetKeepLogs(bool Keep);
    bool UpdateTimerActive() const;

    QPlainTextEdit* outputView() const { return FOutput; }
    QLineEdit* commandLine() const { return FCommandLine; }
    QLabel* captureErrorLabel() const { return FCaptureError; }
    QLineEdit* findField() const { return FFindField; }

    // Opens the find bar with its field focused; Next and Previous move to
    // the next or previous place of the field's text (around the end), every
    // place of it highlighted, how many there are said beside it.
    void OpenFind();
    void CloseFind();
    bool FindNext(bool Backward = false);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ApplyChange(const TConsoleChange& Change);
    void RunInput();
    void ShowSendFailure(const QString& Reason);
    void HighlightMatches();
    void UpdateLastLogButton();

    PageContext FContext;
    std::unique_ptr<TConsole> FConsole;
    QPlainTextEdit* FOutput = nullptr;
    QLabel* FCaptureError = nullptr;
    QLineEdit* FCommandLine = nullptr;
    QPushButton* FRunButton = nullptr;
    QPushButton* FCopyButton = nullptr;
    QCheckBox* FKeepLogs = nullptr;
    QPushButton* FLastLog = nullptr;
    QWidget* FFindBar = nullptr;
    QLineEdit* FFindField = nullptr;
    QLabel* FFindResult = nullptr;
    std::unique_ptr<TPageTimer> FConsoleUpdate;
};

}  // namespace korvath::ui
