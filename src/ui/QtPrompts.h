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
    QStringList OpenFiles(const QString& Title, const QString& Filter, bool Multiple) override;
    std::optional<QString> SaveFile(const QString& Title, const QString& Filter,
                                    const QString& DefaultName) override;
    void SetClipboardText(const QString& Text) override;

private:
    QPointer<QWidget> FOwner;
};

}  // namespace korvath::ui
