/*
 * Makes text into a single shell word: bare when every character is harmless, otherwise wrapped in
 * single quotes.
 */
#include "host/ShellWord.h"

namespace korvath {

QString ShellWord(const QString& Text) {
    // Empty text is never plain, so it comes back as '' and still counts as one word.
    bool plain = !Text.isEmpty() && !Text.startsWith(QLatin1Char('-'));
    for (qsizetype i = 0; plain && i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                c == u'.' || c == u'-' || c == u'_' || c == u'/';
    }
    if (plain) return Text;
    QString quoted = Text;
    // Each apostrophe closes the quote, adds an escaped one and reopens it, so it's becomes
    // 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace korvath
