#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace korvath {

// Who may read an INI file once it is saved.
enum class TIniAccess {
    Shared,    // as the process umask allows; an existing file keeps its rights
    OwnerOnly  // its owner alone (0600) from its first byte, whatever it was before
};

// A plain INI file of "[Section]" headers and "Key=Value" lines, UTF-8.
//
// Values are stored exactly as given: no quoting, no escaping, no trimming,
// so ";", "=", "#", quotes, blanks and any letter read back as written, and a
// file typed by hand in the same form reads as expected. Section and key
// names match without regard to letter case; a key line is split at its first
// "="; blanks around the key are ignored; whole lines starting with ";" or "#"
// are comments. Lines this class does not change are written back untouched.
class TIniFile final {
public:
    // Reads FileName when it exists; a missing file reads as empty.
    explicit TIniFile(QString FileName);

    const QString& FileName() const { return FFileName; }

    std::optional<QString> Value(const QString& Section, const QString& Key) const;
    QString ReadString(const QString& Section, const QString& Key, const QString& Default) const;
    // The value as a whole decimal number (blanks around it allowed), or
    // Default when the key is missing or its value is not a whole number.
    int64_t ReadInteger(const QString& Section, const QString& Key, int64_t Default) const;

    // A value holding a line break (or NUL) cannot be stored in a line and is
    // refused: false, and nothing changes.
    static bool CanStore(const QString& Value);
    bool WriteString(const QString& Section, const QString& Key, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Key, int64_t Value);

    // Writes the whole file, replacing it atomically.
    bool Save(TIniAccess Access = TIniAccess::Shared) const;

private:
    struct TKeyLine {
        QString Key;
        QString Value;
    };
    static std::optional<QString> SectionName(const QString& Line);
    static std::optional<TKeyLine> SplitKeyLine(const QString& Line);
    // Index of the line of Key in Section, or -1.
    qsizetype FindKey(const QString& Section, const QString& Key) const;

    QString FFileName;
    QStringList FLines;
};

}  // namespace korvath
