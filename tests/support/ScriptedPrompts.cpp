/*
 * Stands in for the program's prompts in tests: each prompt is logged in Calls and gets the next
 * queued answer, which must be of the type that prompt returns. A message box takes a TMsgResult,
 * input and save dialogs take an optional string, and open dialogs take a string list.
 */
#include "ScriptedPrompts.h"

#include <stdexcept>

namespace korvath::test {

template <typename T>
T ScriptedPrompts::Next(const Call& C) {
    // The call is logged before the queue is checked, so an unexpected prompt still shows in
    // Calls.
    Calls.push_back(C);
    // A queued answer of the wrong type also counts as unexpected, e.g. QueueYes followed by an
    // InputBox; that answer then stays queued.
    if (FAnswers.empty() || !std::holds_alternative<T>(FAnswers.front())) {
        const QString what =
            C.What + QStringLiteral(" \"") + C.Title + QStringLiteral("\": ") + C.Text;
        Unexpected.append(what);
        throw std::logic_error(("unexpected prompt: " + what).toStdString());
    }
    T answer = std::get<T>(FAnswers.front());
    FAnswers.pop_front();
    return answer;
}

TMsgResult ScriptedPrompts::MessageBox(const QString& Title, const QString& Text, TMsgKind Kind,
                                       TMsgButtons Buttons) {
    return Next<TMsgResult>({QStringLiteral("message"), Title, Text, Kind, Buttons});
}

std::optional<QString> ScriptedPrompts::InputBox(const QString& Title, const QString& Prompt,
                                                 const QString& Default, bool Secret) {
    return Next<std::optional<QString>>({QStringLiteral("input"), Title, Prompt,
                                         TMsgKind::Information, TMsgButtons::Ok, Secret, Default});
}

// The Multiple flag is not recorded; the filter is logged as the call's Text.
QStringList ScriptedPrompts::OpenFiles(const QString& Title, const QString& Filter, bool,
                                       const QString& DefaultName) {
    return Next<QStringList>({QStringLiteral("open"), Title, Filter, TMsgKind::Information,
                              TMsgButtons::Ok, false, DefaultName});
}

std::optional<QString> ScriptedPrompts::SaveFile(const QString& Title, const QString& Filter,
                                                 const QString& DefaultName) {
    return Next<std::optional<QString>>({QStringLiteral("save"), Title, Filter,
                                         TMsgKind::Information, TMsgButtons::Ok, false,
                                         DefaultName});
}

void ScriptedPrompts::SetClipboardText(const QString& Text) {
    // Clipboard writes are logged but use up no queued answer.
    Calls.push_back({QStringLiteral("clipboard"), QString(), Text});
    Clipboard = Text;
}

}  // namespace korvath::test
