/*
 * Keeps an INI file as a list of lines in memory. Lookups scan those lines while tracking the
 * current section, and writes edit or insert single lines, so lines not touched are saved exactly
 * as read. Save joins the lines with LF and replaces the file, through the private-file writer or
 * a QSaveFile.
 */
#include "access/IniFile.h"

#include <QFile>
#include <QSaveFile>

#include "access/DecimalText.h"
#include "access/PrivateFile.h"

namespace korvath {

TIniFile::TIniFile(QString FileName) : FFileName(std::move(FileName)) {
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = f.readAll();
    // A UTF-8 byte-order mark would otherwise stay at the start of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    if (bytes.isEmpty()) return;
    FLines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // The line end of the last line does not start another line.
    if (FLines.last().isEmpty()) FLines.removeLast();
    // Lines are split at LF only; dropping a trailing CR lets CRLF files read the same, and Save
    // writes them back with LF.
    for (QString& line : FLines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
}

std::optional<QString> TIniFile::SectionName(const QString& Line) {
    const QString t = Line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    // Text after the closing bracket is ignored: "[ Login ] ; note" names the section "Login".
    return t.mid(1, close - 1).trimmed();
}

std::optional<TIniFile::TKeyLine> TIniFile::SplitKeyLine(const QString& Line) {
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    if (eq < 0) return std::nullopt;
    const QString key = Line.left(eq).trimmed();
    // A key starting with ";" or "#" marks a comment line, so "#Port=22" defines no key.
    if (key.isEmpty() || key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('#')))
        return std::nullopt;
    return TKeyLine{key, Line.mid(eq + 1)};
}

qsizetype TIniFile::FindKey(const QString& Section, const QString& Key) const {
    bool inSection = false;
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        if (const auto name = SectionName(FLines[i])) {
            // Each header resets the flag, so a key is found only in its own section; a repeated
            // section is searched again, and the first match wins.
            inSection = name->compare(Section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const auto kv = SplitKeyLine(FLines[i]);
        if (kv && kv->Key.compare(Key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

std::optional<QString> TIniFile::Value(const QString& Section, const QString& Key) const {
    const qsizetype i = FindKey(Section, Key);
    if (i < 0) return std::nullopt;
    return SplitKeyLine(FLines[i])->Value;
}

QString TIniFile::ReadString(const QString& Section, const QString& Key,
                             const QString& Default) const {
    return Value(Section, Key).value_or(Default);
}

int64_t TIniFile::ReadInteger(const QString& Section, const QString& Key, int64_t Default) const {
    const std::optional<QString> v = Value(Section, Key);
    if (!v) return Default;
    return ParseDecimal(v->trimmed()).value_or(Default);
}

bool TIniFile::CanStore(const QString& Value) {
    return !Value.contains(QLatin1Char('\n')) && !Value.contains(QLatin1Char('\r')) &&
           !Value.contains(QChar(u'\0'));
}

bool TIniFile::WriteString(const QString& Section, const QString& Key, const QString& Value) {
    if (!CanStore(Value)) return false;
    const qsizetype at = FindKey(Section, Key);
    if (at >= 0) {
        // Keep the key as it is spelled in the file.
        FLines[at] = SplitKeyLine(FLines[at])->Key + QLatin1Char('=') + Value;
        return true;
    }
    const QString line = Key + QLatin1Char('=') + Value;
    // After the last key line of the first matching section.
    qsizetype header = -1;
    qsizetype insertAt = -1;
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        if (const auto name = SectionName(FLines[i])) {
            if (header >= 0) break;
            // The header stays at the first matching section, and the loop stops at the next
            // header. New keys therefore go after the last non-blank line of that first section,
            // ahead of any blank lines that trail it.
            if (name->compare(Section, Qt::CaseInsensitive) == 0) header = insertAt = i;
            continue;
        }
        if (header >= 0 && !FLines[i].trimmed().isEmpty()) insertAt = i;
    }
    if (header >= 0) {
        FLines.insert(insertAt + 1, line);
        return true;
    }
    // A blank line separates the new section from earlier text, unless the file is empty or
    // already ends in a blank line.
    if (!FLines.isEmpty() && !FLines.last().trimmed().isEmpty()) FLines.append(QString());
    FLines.append(QLatin1Char('[') + Section + QLatin1Char(']'));
    FLines.append(line);
    return true;
}

void TIniFile::WriteInteger(const QString& Section, const QString& Key, int64_t Value) {
    WriteString(Section, Key, QString::number(Value));
}

bool TIniFile::Save(TIniAccess Access) const {
    QByteArray bytes;
    for (const QString& line : FLines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    if (Access == TIniAccess::OwnerOnly) return WritePrivateFile(FFileName, bytes);
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // A short write discards the temporary file, so the old file stays whole.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

}  // namespace korvath
