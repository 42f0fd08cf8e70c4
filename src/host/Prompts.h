#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace korvath {

enum class TMsgKind { Information, Warning, Error, Question };
// YesNoCancel answers Cancel also when the box is closed without a button.
enum class TMsgButtons { Ok, YesNo, YesNoCancel };
enum class TMsgResult { Ok, Yes, No, Cancel };

// Every interaction with the user goes through this interface: the windows
// implement it with dialogs, tests with a scripted stand-in.
class IPrompts {
public:
    virtual ~IPrompts() = default;
    virtual TMsgResult MessageBox(const QString& Title, const QString& Text, TMsgKind Kind,
                                  TMsgButtons Buttons) = 0;
    // The entered text, or nothing when the user cancelled.
    virtual std::optional<QString> InputBox(const QString& Title, const QString& Prompt,
                                            const QString& Default, bool Secret = false) = 0;
    // The chosen files, none when cancelled; DefaultName is the name the
    // dialog starts with.
    virtual QStringList OpenFiles(const QString& Title, const QString& Filter, bool Multiple,
                                  const QString& DefaultName = QString()) = 0;
    virtual std::optional<QString> SaveFile(const QString& Title, const QString& Filter,
                                            const QString& DefaultName) = 0;
    virtual void SetClipboardText(const QString& Text) = 0;

    void ShowMessage(const QString& Title, const QString& Text,
                     TMsgKind Kind = TMsgKind::Information) {
        MessageBox(Title, Text, Kind, TMsgButtons::Ok);
    }
    bool AskYesNo(const QString& Title, const QString& Text) {
        return MessageBox(Title, Text, TMsgKind::Question, TMsgButtons::YesNo) == TMsgResult::Yes;
    }
};

}  // namespace korvath
