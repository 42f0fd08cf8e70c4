#pragma once

#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QWidget>

#include "files/EditedFile.h"
#include "host/HostPath.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace korvath {
class IPrompts;
class TClientSession;
}  // namespace korvath

namespace korvath::ui {

// "Text Editor": one text file of the host in a plain text box, read whole and
// written back whole. A window of its own that blocks nothing and deletes
// itself when closed; several can be open at once. The opener makes it, runs
// LoadFile (not for a file it just created empty: the box then starts empty
// and saves over that empty file) and shows it.
class TextEditorWindow final : public QWidget {
    Q_OBJECT
public:
    TextEditorWindow(TClientSession& Session, IPrompts& Prompts, const THostPath& Filepath,
                     const QString& FileNameFiltered, QWidget* Parent = nullptr);

    // The file on the host, and its name as the footer shows it.
    const THostPath& Filepath() const { return FFile.Filepath(); }
    const QString& FileNameFiltered() const { return FFileNameFiltered; }

    // Reads the file into the box (also "Reload File", which asks first when
    // the box holds unsaved changes). A file that cannot be read shows why,
    // and can then be neither edited nor saved.
    void LoadFile();
    // Writes the box back ("Save", Ctrl+S); true when it was written.
    bool SaveFile();
    // Shows the caret's line and column in the footer.
    void UpdatePositionText();
    // Ctrl+Backspace: removes the word before the caret.
    void DeleteWordBeforeCaret();

    // The box's lines, as a save writes them.
    QStringList Lines() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    // A change of the box's text.
    void TextChanged();
    void ReloadClicked();
    // Whether unsaved changes may be dropped: asks when there are any.
    bool MayDropChanges(const QString& Question);
    // What Ctrl+Backspace works on: the box's text up to the caret from the
    // last line break it may reach, each break marked as Ctrl+Backspace left
    // it; where that text starts in the box, and the block after its first
    // break (invalid when it has none).
    struct TWordWindow {
        TBoxText Box;
        int Start = 0;
        QTextBlock FirstBreakBlock;
    };
    TWordWindow BoxText() const;
    void ShowLoadError(const QString& Why);

    IPrompts& FPrompts;
    TEditedFile FFile;
    QString FFileNameFiltered;
    QPlainTextEdit* FBox;
    QLabel* FLoadError;
    QLabel* FPosition;
    QLabel* FFileName;
    QPushButton* FReloadButton;
    QPushButton* FSaveButton;
    // Set while the window itself puts text into the box.
    bool FSettingText = false;
};

}  // namespace korvath::ui
