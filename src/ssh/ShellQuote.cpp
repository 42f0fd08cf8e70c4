#include "ssh/ShellQuote.h"

namespace korvath {

namespace {

// Characters that mean nothing to the shell anywhere in a word.
bool IsPlain(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') ||
           C == u'.' || C == u'-' || C == u'_' || C == u'/';
}

}  // namespace

QString QuoteShellWord(const QString& Text) {
    bool plain = !Text.isEmpty() && !Text.startsWith(QLatin1Char('-'));
    for (qsizetype i = 0; plain && i < Text.size(); ++i) plain = IsPlain(Text[i].unicode());
    if (plain) return Text;
    QString quoted = Text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace korvath
