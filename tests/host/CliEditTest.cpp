#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <thread>

#include "CliProcess.h"
#include "HostTree.h"
#include "TestHost.h"
#include "TestText.h"

using korvath::test::HostShell;
using korvath::test::Q;

namespace {

using korvath::test::TCliResult;

// korvath-cli edit with a shell script as the editor; each test starts from a
// freshly prepared host tree.
class CliEdit : public korvath::test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        if (Host == nullptr) return;
        HostShell(Q("mkdir ~/Servers/work"));
        Connection = korvath::test::CliConnection(*Host, Local.filePath(Q("known_hosts")));
        qunsetenv("VISUAL");
        qunsetenv("EDITOR");
    }
    void TearDown() override {
        qunsetenv("VISUAL");
        qunsetenv("EDITOR");
        FreshHostTest::TearDown();
    }

    // A script of the test's own that the command runs as the editor.
    QString Script(const char* Name, const QString& Body) {
        const QString path = Local.filePath(Q(Name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Q("#!/bin/sh\n").toUtf8() + Body.toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    TCliResult Edit(const QString& Remote) {
        return korvath::test::RunCli(Connection + QStringList{Q("edit"), Remote});
    }
    // The path of the local copy that a failure says it kept.
    static QString KeptCopy(const QString& Err) {
        const QString mark = Q("your copy is kept at ");
        const qsizetype at = Err.indexOf(mark);
        return at < 0 ? QString() : Err.mid(at + mark.size()).trimmed();
    }

    QTemporaryDir Local;
    QStringList Connection;
};

}  // namespace

// The edited copy goes back; an unchanged copy writes nothing; VISUAL comes
// before EDITOR; a name a shell would split or run is taken literally.
TEST_F(CliEdit, WritesBackWhatTheEditorChanged) {
    const QString name = Q("~/Servers/work/-n it's \"$(touch pwned)\" x.txt");
    HostShell(
        Q("cd ~/Servers/work && printf 'first\\r\\n' > '-n it'\\''s \"$(touch pwned)\" x.txt'"));
    const QString inode = Q("stat -c %i ~/Servers/work/-n*");
    const QString before = HostShell(inode);

    qputenv("EDITOR", "false");
    qputenv("VISUAL", Script("touch.sh", Q("touch \"$1\"\n")).toUtf8());
    TCliResult r = Edit(name);
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(HostShell(inode), before);  // not written again

    qputenv("VISUAL", Script("append.sh", Q("printf 'second\\n' >> \"$1\"\n")).toUtf8());
    r = Edit(name);
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, QString());
    // Bytes as the editor left them: the carriage return stays.
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/-n*; find ~ -name pwned | wc -l")),
              Q("first\r\nsecond\n0\n"));
}

// Changed on the host while the editor ran: nothing is written and the copy
// stays where the message says. A failing editor and a missing editor write
// nothing; a file that cannot be edited is refused before the editor runs.
TEST_F(CliEdit, RefusesAndKeepsTheCopy) {
    HostShell(Q("printf 'old\\n' > ~/Servers/work/f.txt"));
    // The editor says when it edited, then waits until the host file changed.
    const QString edited = Local.filePath(Q("edited"));
    const QString go = Local.filePath(Q("go"));
    qputenv("EDITOR", Script("wait.sh", Q("printf 'mine\\n' > \"$1\"; touch '%1'; "
                                          "while [ ! -e '%2' ]; do sleep 0.05; done\n")
                                            .arg(edited, go))
                          .toUtf8());
    std::thread other([&] {
        while (!QFile::exists(edited)) QThread::msleep(20);
        HostShell(Q("printf 'theirs\\n' > ~/Servers/work/f.txt"));
        QFile(go).open(QIODevice::WriteOnly);
    });
    TCliResult r = Edit(Q("~/Servers/work/f.txt"));
    other.join();
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.startsWith(
        Q("korvath-cli: ~/Servers/work/f.txt was changed on the host while you edited it; "
          "nothing was written; your copy is kept at ")))
        << r.Err.toStdString();
    const QString copy = KeptCopy(r.Err);
    QFile kept(copy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << copy.toStdString();
    EXPECT_EQ(kept.readAll(), QByteArray("mine\n"));
    EXPECT_EQ(
        QFileInfo(QFileInfo(copy).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
        QFile::Permissions());
    QDir(QFileInfo(copy).path()).removeRecursively();
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/f.txt")), Q("theirs\n"));

    qputenv("EDITOR", Script("fail.sh", Q("printf 'half\\n' > \"$1\"; exit 3\n")).toUtf8());
    r = Edit(Q("~/Servers/work/f.txt"));
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(
        r.Err.contains(Q("failed (exit status 3); nothing was written to "
                         "~/Servers/work/f.txt")))
        << r.Err.toStdString();
    QDir(QFileInfo(KeptCopy(r.Err)).path()).removeRecursively();
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/f.txt")), Q("theirs\n"));

    // The editor must not run for these: it would change the copy.
    qputenv("EDITOR", Script("never.sh", Q("printf 'ran\\n' > \"$1\"\n")).toUtf8());
    HostShell(Q("printf 'a\\0b' > ~/Servers/work/nul.bin"));
    const struct {
        const char* Remote;
        const char* Err;
    } refused[] = {
        {"~/Servers/work/none.txt",
         "korvath-cli: cannot edit ~/Servers/work/none.txt: it does not exist\n"},
        {"~/Servers/work", "korvath-cli: cannot edit ~/Servers/work: it is a folder\n"},
        {"~/Servers/work/nul.bin",
         "korvath-cli: cannot edit ~/Servers/work/nul.bin: it is not text (it holds a NUL byte)\n"},
    };
    for (const auto& c : refused) {
        r = Edit(Q(c.Remote));
        EXPECT_EQ(r.Code, 1) << c.Remote;
        EXPECT_EQ(r.Err, Q(c.Err));
    }
    qunsetenv("EDITOR");
    r = Edit(Q("~/Servers/work/f.txt"));
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, Q("korvath-cli: no editor: set VISUAL or EDITOR\n"));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/f.txt; ls ~/Servers/work")),
              Q("theirs\nf.txt\nnul.bin\n"));
}
