/*
 * Turns a user's access rules into line-per-right text and back. RulesToText writes the main
 * permissions, then the default rule's lines, then for each server ID a header line followed by
 * that rule's lines, using the names of the AccessTable tables. RulesFromText walks the lines,
 * looks each name up again without regard to letter case, and gathers every line of one server ID
 * into one rule, stopping at the first line it cannot read. IDs pass through EncodeID and DecodeID
 * so that an ID reads back as a single word.
 */
#include "access/RulesText.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>
#include <type_traits>

#include "access/AccessTable.h"

namespace korvath {

namespace {

const QString PermWord = QStringLiteral("perm");
const QString DefaultWord = QStringLiteral("default");
const QString ServerWord = QStringLiteral("server");
const QString ViewWord = QStringLiteral("view");
const QString PageWord = QStringLiteral("page");
const QString ActionWord = QStringLiteral("action");
// An empty ID would leave no word after "server", so it is written as two quote characters; a real
// ID made of two quotes has them escaped as %22%22 and cannot be mistaken for it.
const QString EmptyID = QStringLiteral("\"\"");

// A percent sign is escaped too, so DecodeID's percent-decoding gives it back literally: "50%" is
// written as "50%25".
bool NeedsEscape(QChar C) {
    return C == QLatin1Char('%') || C == QLatin1Char('"') || C.isSpace() ||
           C.category() == QChar::Other_Control;
}

QString EncodeID(const QString& ID) {
    if (ID.isEmpty()) return EmptyID;
    QString text;
    for (const QChar c : ID) {
        if (!NeedsEscape(c)) {
            text += c;
            continue;
        }
        // A character that needs escaping becomes one %XX per UTF-8 byte in lower-case hex: a
        // space becomes %20, and a non-breaking space (U+00A0) becomes %c2%a0.
        for (const char byte : QString(c).toUtf8())
            text += QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16,
                                              QLatin1Char('0'));
    }
    return text;
}

QString DecodeID(const QString& Word) {
    if (Word == EmptyID) return {};
    // Every %XX in the word is decoded, then the resulting bytes are read as UTF-8.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(Word.toUtf8()));
}

// The lines of one rule, each after Prefix.
QString RuleLines(const QString& Prefix, const TServerAccess& Rule) {
    QString text;
    // A rule's lines come out in a fixed order: view first, then its pages, then its actions, each
    // set in the order Members yields.
    if (Rule.ViewServer) text += Prefix + ViewWord + QLatin1Char('\n');
    for (const TServPageAccess page : Rule.PagesAccess.Members())
        text += Prefix + PageWord + QLatin1Char(' ') + QString::fromUtf8(Info(page).Name) +
                QLatin1Char('\n');
    for (const TServAccess action : Rule.SettingsAccess.Members())
        text += Prefix + ActionWord + QLatin1Char(' ') + QString::fromUtf8(Info(action).Name) +
                QLatin1Char('\n');
    return text;
}

// T chooses which field of the matched table entry is returned; the branches are picked at compile
// time, so each table type needs only the field for its own T. The first entry whose name matches
// without regard to case wins.
template <typename T, typename Table>
std::optional<T> FindName(const Table& Entries, const QString& Name) {
    for (const auto& e : Entries)
        if (Name.compare(QString::fromUtf8(e.Name), Qt::CaseInsensitive) == 0) {
            if constexpr (std::is_same_v<T, TMainPerms>)
                return e.Perm;
            else if constexpr (std::is_same_v<T, TServAccess>)
                return e.Access;
            else
                return e.Page;
        }
    return std::nullopt;
}

// Reads the words of a rule's line (after "default" or "server ID") into Rule;
// an empty text when they read.
QString ReadRuleWords(const QStringList& Words, TServerAccess& Rule) {
    // An empty word list is accepted with nothing changed, so a bare "server ID" line creates that
    // rule with no rights.
    if (Words.isEmpty()) return {};
    const QString& word = Words[0];
    // The number of words is part of the match: "view Console", or "page" with no name, falls
    // through to the general error.
    if (word.compare(ViewWord, Qt::CaseInsensitive) == 0 && Words.size() == 1) {
        Rule.ViewServer = true;
        return {};
    }
    if (word.compare(PageWord, Qt::CaseInsensitive) == 0 && Words.size() == 2) {
        const std::optional<TServPageAccess> page =
            FindName<TServPageAccess>(PageTable(), Words[1]);
        if (!page) return QStringLiteral("no page is named %1").arg(Words[1]);
        Rule.PagesAccess.Include(*page);
        return {};
    }
    if (word.compare(ActionWord, Qt::CaseInsensitive) == 0 && Words.size() == 2) {
        const std::optional<TServAccess> action =
            FindName<TServAccess>(ServAccessTable(), Words[1]);
        if (!action) return QStringLiteral("no action is named %1").arg(Words[1]);
        Rule.SettingsAccess.Include(*action);
        return {};
    }
    return QStringLiteral("expected view, page NAME or action NAME");
}

}  // namespace

QString RulesToText(const TAccess& Rules) {
    QString text;
    for (const TMainPerms perm : Rules.FPerms.Members())
        text +=
            PermWord + QLatin1Char(' ') + QString::fromUtf8(Info(perm).Name) + QLatin1Char('\n');
    text += RuleLines(DefaultWord + QLatin1Char(' '), Rules.FDefaultAccess);
    QStringList written;
    for (const TServerAccess& rule : Rules.FServers) {
        // A later rule with an ID already written is skipped; writing it would make RulesFromText
        // merge its rights into the first rule of that ID.
        if (written.contains(rule.ServerID)) continue;
        written.append(rule.ServerID);
        const QString prefix = ServerWord + QLatin1Char(' ') + EncodeID(rule.ServerID);
        // A header line is written even for a rule with no rights, so such a rule survives being
        // written and read back.
        text += prefix + QLatin1Char('\n') + RuleLines(prefix + QLatin1Char(' '), rule);
    }
    return text;
}

TResult<TAccess> RulesFromText(const QString& Text) {
    TAccess rules;
    rules.Enabled = true;
    // Lines split at LF only; the CR of a CRLF line ends up at the line's end and is removed by
    // trimmed().
    const QStringList lines = Text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // The trimmed line is non-empty and has no white space at its ends, so the split yields at
        // least one word and takeFirst always has one to take.
        QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
        const QString first = words.takeFirst();
        QString error;
        if (first.compare(PermWord, Qt::CaseInsensitive) == 0) {
            const std::optional<TMainPerms> perm =
                words.size() == 1 ? FindName<TMainPerms>(MainPermTable(), words[0]) : std::nullopt;
            if (perm)
                rules.FPerms.Include(*perm);
            else
                error = words.size() == 1
                            ? QStringLiteral("no main permission is named %1").arg(words[0])
                            : QStringLiteral("expected perm NAME");
        } else if (first.compare(DefaultWord, Qt::CaseInsensitive) == 0) {
            error = words.isEmpty() ? QStringLiteral("expected view, page NAME or action NAME")
                                    : ReadRuleWords(words, rules.FDefaultAccess);
        } else if (first.compare(ServerWord, Qt::CaseInsensitive) == 0 && !words.isEmpty()) {
            const QString id = DecodeID(words.takeFirst());
            int index = -1;
            // Finding an existing rule with this ID lets lines of one ID appear anywhere and still
            // add to the same rule, while the rule order stays that of each ID's first line.
            for (int i = 0; i < rules.FServers.size() && index < 0; ++i)
                if (rules.FServers[i].ServerID == id) index = i;
            if (index < 0) {
                TServerAccess rule;
                rule.ServerID = id;
                index = rules.AddServer(rule);
            }
            error = ReadRuleWords(words, rules.FServers[index]);
        } else {
            error = QStringLiteral("expected perm, default or server ID");
        }
        if (!error.isEmpty())
            return Fail(QStringLiteral("line %1: %2: %3").arg(n + 1).arg(error, line));
    }
    return rules;
}

}  // namespace korvath
