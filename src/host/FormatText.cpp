/*
 * Fills a format text in one pass, copying plain characters and putting an argument in place of
 * each placeholder. FormatS wraps it for formats known to match, asserting in debug builds and
 * giving an empty string otherwise.
 */
#include "host/FormatText.h"

#include <QtGlobal>

namespace korvath {

std::optional<QString> FormatText(const QString& Format, const QStringList& Args) {
    QString out;
    out.reserve(Format.size());
    qsizetype next = 0;  // index of the argument the next plain placeholder takes
    const qsizetype n = Format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Format[i];
        if (c != QLatin1Char('%')) {
            out.append(c);
            continue;
        }
        // A percent sign as the last character starts no placeholder, so the text fails.
        if (++i >= n) return std::nullopt;
        if (Format[i] == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            continue;
        }
        qsizetype index = next;
        if (Format[i].isDigit()) {
            qsizetype value = 0;
            while (i < n && Format[i] >= QLatin1Char('0') && Format[i] <= QLatin1Char('9')) {
                value = value * 10 + (Format[i].unicode() - '0');
                // Checking each digit keeps value from overflowing; "%12:S" with three arguments
                // fails at 12, and a value equal to the count fails at the index check below.
                if (value > Args.size()) return std::nullopt;
                ++i;
            }
            if (i >= n || Format[i] != QLatin1Char(':')) return std::nullopt;
            if (++i >= n) return std::nullopt;
            index = value;
        }
        if (Format[i] != QLatin1Char('s') && Format[i] != QLatin1Char('S')) return std::nullopt;
        if (index >= Args.size()) return std::nullopt;
        out.append(Args[index]);
        // Plain placeholders continue after a numbered one: "%2:S %S" takes arguments 2, then 3.
        next = index + 1;
    }
    return out;
}

QString FormatS(const QString& Format, const QStringList& Args) {
    std::optional<QString> text = FormatText(Format, Args);
    Q_ASSERT_X(text.has_value(), "FormatS", "format and arguments do not match");
    return text.value_or(QString());
}

}  // namespace korvath
