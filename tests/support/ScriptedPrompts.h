#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <variant>
#include <vector>

#include "host/Prompts.h"

namespace korvath::test {

// Records every prompt the code under test shows and answers from a queue.
// A prompt with no queued answer is a test failure: it is recorded in
// Unexpected and raised as std::logic_error.
class ScriptedPrompts final : public IPrompts {
public:
    struct Call {
        QString What;  // "message", "input", "open", "save", "clipboard"
        QString Title;
        QString Text;
        TMsgKind Kind = TMsgKind::Information;
        TMsgButtons Buttons = TMsgButtons::Ok;
        bool Secret = false;          // an input box that masks what is typed
        QString Default = QString();  // an input box's preset text, a save dialog's name
    };
    using Answer = std::variant<TMsgResult, std::optional<QString>, QStringList>;

    void Queue(Answer A) { FAnswers.push_back(std::move(A)); }
    void QueueOk() { Queue(TMsgResult::Ok); }
    void QueueYes() { Queue(TMsgResult::Yes); }
    void QueueNo() { Queue(TMsgResult::No); }
    void QueueInput(std::optional<QString> Text) { Queue(std::move(Text)); }
    void QueueFiles(QStringList Files) { Queue(std::move(Files)); }
    bool AllAnswered() const { return FAnswers.empty(); }

    std::vector<Call> Calls;
    QStringList Unexpected;
    QString Clipboard;

    TMsgResult MessageBox(const QString& Title, const QString& Text, TMsgKind Kind,
                          TMsgButtons Buttons) override;
    std::optional<QString> InputBox(const QString& Title, const QString& Prompt,
                                    const QString& Default, bool Secret) override;
    QStringList OpenFiles(const QString& Title, const QString& Filter, bool Multiple,
                          const QString& DefaultName) override;
    std::optional<QString> SaveFile(const QString& Title, const QString& Filter,
                                    const QString& DefaultName) override;
    void SetClipboardText(const QString& Text) override;

private:
    template <typename T>
    T Next(const Call& C);
    std::deque<Answer> FAnswers;
};

}  // namespace korvath::test
