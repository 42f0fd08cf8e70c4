// The words of every host command: which stay bare, and how the others are
// quoted. That the shell reads each back as it was is tested on the host.
#include <gtest/gtest.h>

#include "TestText.h"
#include "ssh/ShellQuote.h"

using korvath::test::Q;

using namespace korvath;

TEST(QuoteShellWord, PlainWordsStayBareAndOthersAreSingleQuoted) {
    const struct {
        const char* Text;
        const char* Word;
    } cases[] = {
        {"lobby", "lobby"},
        {"paper-1.20.1_final.jar", "paper-1.20.1_final.jar"},
        {"/usr/bin/env", "/usr/bin/env"},
        {"", "''"},
        {"-rf", "'-rf'"},  // bare, it would read as an option
        {"a-b", "a-b"},
        {"my server", "'my server'"},
        {"it's", "'it'\\''s'"},
        {"''", "''\\'''\\'''"},
        {"$(touch x)", "'$(touch x)'"},
        {"~/a", "'~/a'"},
        {"=lobby:", "'=lobby:'"},
        {"a\nb", "'a\nb'"},
        {"Caf\xC3\xA9", "'Caf\xC3\xA9'"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteShellWord(Q(c.Text)), Q(c.Word)) << c.Text;
}
