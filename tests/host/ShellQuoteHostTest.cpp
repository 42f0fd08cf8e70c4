// Hostile words quoted with QuoteShellWord and read back by the host's shells:
// once by the login shell that runs the command, once more by /bin/sh -c.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include "TestHost.h"
#include "TestText.h"
#include "ssh/ShellQuote.h"

using korvath::test::Q;

using namespace korvath;

TEST(ShellQuoteHost, HostileWordsRoundTripThroughTheShell) {
    KORVATH_REQUIRE_TEST_HOST(host);
    const QStringList words = {
        Q(""),
        Q("plain"),
        Q("two words"),
        Q(" leading and trailing "),
        Q("it's"),
        Q("''"),
        Q("'\\''"),
        Q("\"double\" \\\"escaped\\\""),
        Q("$HOME ${HOME} $0 $1 $@ $$"),
        Q("$(touch pwned) `touch pwned`"),
        Q("a;touch pwned && touch pwned || touch pwned | cat & wait"),
        Q(">pwned <in 2>&1"),
        Q("* ? [ab] {a,b} ~ ~/x ~root"),
        Q("a=~/b c:~/d"),
        Q("#not a comment"),
        Q("!bang !! !-1"),
        Q("-n"),
        Q("--"),
        Q("back\\slash\\n\\"),
        Q("line\nfeed"),
        Q("tab\tcr\r"),
        Q("%s %% %b"),
        Q("Caf\xC3\xA9 \xE2\x9C\x93"),
    };
    // printf prints each word after a NUL, so that the words' bounds show.
    QString inner = Q("printf '\\0%s'");
    for (const QString& w : words) inner += QLatin1Char(' ') + QuoteShellWord(w);
    const QString command = Q("/bin/sh -c ") + QuoteShellWord(inner);

    auto runner = test::ConnectTestRunner(*host);
    const TCommandResult result = runner->Execute(command, {.Form = TOutputForm::Bytes});
    ASSERT_TRUE(result.Succeeded()) << result.ErrorText().toStdString();
    QByteArray expected;
    for (const QString& w : words) expected += '\0' + w.toUtf8();
    EXPECT_EQ(result.OutputBytes, expected);
    // Nothing ran, nothing was written: the commands run in the home folder.
    EXPECT_EQ(test::HostShell(Q("ls -A ~ | grep -c pwned || true")), Q("0\n"));
}
