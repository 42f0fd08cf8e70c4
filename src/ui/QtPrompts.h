#pragma once

#include <QPointer>
#include <QWidget>

#include "host/Prompts.h"

namespace korvath::ui {

// The user-facing prompts as Qt dialogs, each modal over the given window.
class QtPrompts final : public IPrompts {
public:
    explicit QtPrompts(QWidget* Owner = nullptr) : FOwner(Owner) {}
    void SetOwner(QWidget* Owner) { FOwner = Owner; }

    TMsgResult MessageBox(const QString& Title, const QString& Text, TMsgKind Kind,
                          TMsgButtons Buttons) override;
    std::optional<QString> InputBox(const QString& Title, const QString& Prompt,
                                    const QString& Default, bool Secret) override;
    QStringList OpenFiles(const QString& Title, const QString& Filter, bool Multiple,
                          const QString& DefaultName) override;
    std::optional<QString> SaveFile(const QString& Title, const QString& Filter,
                                    const QString& DefaultName) override;
    void SetClipboardText(const QString& Text) override;

    // A filter as the core writes it, pairs of a description and its patterns
    // separated by "|" ("Zip Files|*.zip|All|*.*", patterns separated by
    // ";"), in the form Qt's file dialogs read ("Zip Files (*.zip);;All
    // (*.*)"). A text without "|" is taken to be in Qt's form already.
    static QString QtFilter(const QString& Filter);

private:
    QPointer<QWidget> FOwner;
};

}  // namespace korvath::ui
