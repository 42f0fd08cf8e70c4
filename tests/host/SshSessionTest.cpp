/*
 * Checks the SSH session object against the real test host: connecting, reading the server's
 * banner and key, each sign-in method, host-key checking against a known_hosts file, and failures
 * to connect. Each test gets the host through KORVATH_REQUIRE_TEST_HOST, makes a session with
 * CreateSshSession, sets the host-key check and any prompt callback before Connect, and signs in
 * only after Connect returns. PromptLog stands in for the user: its callback records every prompt
 * and returns one fixed answer, so a test can check both what was asked and how often. A failed
 * sign-in leaves the session Connected, while Disconnect or a refused host key leaves it
 * Disconnected with no socket or session handle.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "TestHost.h"
#include "ssh/Exception.h"
#include "ssh/SshSession.h"

using namespace korvath;

namespace {

// Every prompt gets the same Answer, so a test that needs two different replies would need two
// logs.
struct PromptLog {
    struct Entry {
        QString Name, Instruction, Prompt;
        bool Echo;
    };
    QList<Entry> Entries;
    QString Answer;
    // The callback captures this, so the log has to stay alive for as long as the session may
    // still prompt through it.
    TKeybInteractiveCallback Callback() {
        return [this](const QString& n, const QString& i, const QString& p, bool e) {
            Entries.append({n, i, p, e});
            return Answer;
        };
    }
};

// A port of 0 means the host's main port. Host-key checking is off and no file is given, so
// Connect never prompts and reads no known_hosts; whatever Connect throws reaches the test.
ISshSessionPtr Connected(const test::TTestHost& h, uint16_t port = 0) {
    ISshSessionPtr s = CreateSshSession(h.Host, port != 0 ? port : h.Port);
    s->SetKnownHostCheck(false, {khcaContinue, khcaStop, khcaAsk, khcaStop}, QString());
    s->Connect(AF_INET);
    return s;
}

// A missing file and an empty file both give an empty string, so the callers cannot tell them
// apart by this value.
QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(SshSessionHost, PasswordAuthentication) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = Connected(*h);
    EXPECT_EQ(s->GetSessionState(), session_Connected);
    EXPECT_TRUE(s->GetBlockingMode());
    EXPECT_TRUE(s->GetServerBanner().contains(QStringLiteral("OpenSSH")));
    EXPECT_FALSE(s->IsWindowsServer());
    EXPECT_TRUE(s->DescribeNegotiatedMethods().startsWith(QStringLiteral("KEX: ")));
    // The fingerprint OpenSSH shows for the same key.
    QProcess keygen;
    keygen.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("echo \"$0\" | ssh-keygen -lf - -E sha256"),
                  h->HostKeyLine});
    ASSERT_TRUE(keygen.waitForFinished());
    const QString expected =
        QString::fromUtf8(keygen.readAllStandardOutput()).section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(s->HostKeyFingerprint(), QStringLiteral("ED25519 key fingerprint is ") + expected);

    const TAuthMethods offered = s->QueryAuthMethods(h->User);
    EXPECT_TRUE(offered.Contains(amPassword));
    EXPECT_TRUE(offered.Contains(amKey));
    // Failed sign-ins return false without changing state, so the session stays Connected with no
    // user and another method can still be tried.
    EXPECT_FALSE(s->AuthenticateNone(h->User));
    EXPECT_FALSE(s->AuthenticatePassword(h->User, h->Password + QStringLiteral("x")));
    EXPECT_EQ(s->GetSessionState(), session_Connected);
    EXPECT_EQ(s->GetUserName(), QString());

    EXPECT_TRUE(s->AuthenticatePassword(h->User, h->Password));
    EXPECT_EQ(s->GetSessionState(), session_Authorized);
    EXPECT_EQ(s->GetUserName(), h->User);
    // Once authorised, every method answers true without asking the server.
    EXPECT_TRUE(s->AuthenticatePassword(h->User, QStringLiteral("wrong")));
    EXPECT_TRUE(s->AuthenticateKey(h->User, QStringLiteral("/no/such/key"), QString()));
    EXPECT_TRUE(s->AuthenticateNone(QStringLiteral("nobody")));

    // Disconnect resets both handles; a sign-in afterwards returns false instead of throwing.
    s->Disconnect();
    EXPECT_EQ(s->GetSessionState(), session_Disconnected);
    EXPECT_EQ(s->GetSocketHandle(), InvalidSocket);
    EXPECT_EQ(s->GetSessionHandle(), nullptr);
    EXPECT_FALSE(s->AuthenticatePassword(h->User, h->Password));  // not connected
}

// The keyboard-interactive port offers no password method, so AuthenticatePassword fails with a
// plain false and the session remains usable.
TEST(SshSessionHost, ServerWithoutPasswordAuthentication) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = Connected(*h, h->KbdIntPort);
    const TAuthMethods offered = s->QueryAuthMethods(h->User);
    EXPECT_FALSE(offered.Contains(amPassword));
    EXPECT_TRUE(offered.Contains(amInteractive));
    EXPECT_FALSE(s->AuthenticatePassword(h->User, h->Password));
    EXPECT_EQ(s->GetSessionState(), session_Connected);

    // Keyboard-interactive needs the prompt callback.
    EXPECT_FALSE(s->AuthenticateInteractive(h->User));
    PromptLog log;
    log.Answer = h->Password;
    s->SetPromptCallback(log.Callback());
    EXPECT_TRUE(s->AuthenticateInteractive(h->User));
    EXPECT_EQ(s->GetSessionState(), session_Authorized);
    // The first prompt must be the password question, with echo off.
    ASSERT_FALSE(log.Entries.isEmpty());
    EXPECT_TRUE(log.Entries[0].Prompt.contains(QStringLiteral("assword")));
    EXPECT_FALSE(log.Entries[0].Echo);
}

TEST(SshSessionHost, AutomaticAuthenticationFallsBackToThePrompt) {
    KORVATH_REQUIRE_TEST_HOST(h);
    // With no agent socket in the environment, no agent key can sign in first, so AuthenticateAuto
    // has to reach the prompt, which the non-empty log confirms.
    qunsetenv("SSH_AUTH_SOCK");
    ISshSessionPtr s = Connected(*h);
    PromptLog log;
    log.Answer = h->Password;
    s->SetPromptCallback(log.Callback());
    EXPECT_TRUE(s->AuthenticateAuto(h->User));
    EXPECT_EQ(s->GetUserName(), h->User);
    EXPECT_FALSE(log.Entries.isEmpty());
}

TEST(SshSessionHost, KeyAuthentication) {
    KORVATH_REQUIRE_TEST_HOST(h);
    {
        ISshSessionPtr s = Connected(*h);
        // A wrong passphrase returns false and keeps the session Connected, which is why the
        // unprotected key can still sign in on the same session.
        EXPECT_FALSE(
            s->AuthenticateKey(h->User, h->ProtectedKeyFile, QStringLiteral("wrong phrase")));
        EXPECT_TRUE(s->AuthenticateKey(h->User, h->KeyFile, QString()));
        EXPECT_EQ(s->GetSessionState(), session_Authorized);
    }
    {
        ISshSessionPtr s = Connected(*h);
        EXPECT_FALSE(s->AuthenticateKeyPrompted(h->User, h->ProtectedKeyFile));  // no callback
        PromptLog log;
        log.Answer = h->KeyPassphrase;
        s->SetPromptCallback(log.Callback());
        EXPECT_TRUE(s->AuthenticateKeyPrompted(h->User, h->ProtectedKeyFile));
        // Exactly one prompt: the passphrase is asked once, and the instruction names the key file
        // in quotes.
        ASSERT_EQ(log.Entries.size(), 1);
        EXPECT_EQ(log.Entries[0].Instruction,
                  QStringLiteral("Private key password for \"%1\"").arg(h->ProtectedKeyFile));
        EXPECT_EQ(log.Entries[0].Prompt, QStringLiteral("Password: "));
        EXPECT_FALSE(log.Entries[0].Echo);
    }
}

TEST(SshSessionHost, AgentAuthentication) {
    KORVATH_REQUIRE_TEST_HOST(h);
    QTemporaryDir dir;
    const QString sock = dir.filePath(QStringLiteral("agent.sock"));
    QProcess agent;
    // -D keeps the agent in the foreground, so this QProcess owns it and terminate ends it; -a
    // puts its socket in the temporary folder.
    agent.start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), sock});
    ASSERT_TRUE(agent.waitForStarted());
    // Polls up to 50 x 50 ms = 2.5 s for the socket file, since ssh-add fails if it runs before
    // the agent listens.
    for (int i = 0; i < 50 && !QFile::exists(sock); ++i) QThread::msleep(50);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SSH_AUTH_SOCK"), sock);
    QProcess add;
    add.setProcessEnvironment(env);
    add.start(QStringLiteral("ssh-add"), {h->KeyFile});
    ASSERT_TRUE(add.waitForFinished());
    ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();

    // The session finds the agent through this process's environment, so the variable is set only
    // for the two connections and removed afterwards.
    qputenv("SSH_AUTH_SOCK", sock.toUtf8());
    ISshSessionPtr s = Connected(*h);
    EXPECT_TRUE(s->AuthenticateAgent(h->User));
    ISshSessionPtr automatic = Connected(*h);
    EXPECT_TRUE(automatic->AuthenticateAuto(h->User));  // no prompt callback needed
    qunsetenv("SSH_AUTH_SOCK");
    agent.terminate();
    agent.waitForFinished();
}

TEST(SshSessionHost, KnownHostCheck) {
    KORVATH_REQUIRE_TEST_HOST(h);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("known_hosts"));
    const TKnownHostCheckPolicy policy{khcaContinue, khcaStop, khcaAsk, khcaAsk};
    // The same text is both the refusal's exception message and the instruction shown in the
    // prompt.
    const QString refusal =
        QStringLiteral("The authenticity of host \"%1\" can't be established.").arg(h->Host);

    // Check off: the file is neither read nor created.
    {
        ISshSessionPtr s = CreateSshSession(h->Host, h->Port);
        s->SetKnownHostCheck(false, policy, file);
        s->Connect(AF_INET);
        EXPECT_FALSE(QFile::exists(file));
    }
    // No file: created empty, the host is not found and the user is asked; "Yes" refuses.
    {
        ISshSessionPtr s = CreateSshSession(h->Host, h->Port);
        s->SetKnownHostCheck(true, policy, file);
        PromptLog log;
        log.Answer = QStringLiteral("Yes");
        s->SetPromptCallback(log.Callback());
        // ESshError is caught before Exception, so a refusal thrown as that type fails the test
        // rather than passing as a refusal.
        try {
            s->Connect(AF_INET);
            FAIL() << "connected";
        } catch (const ESshError&) {
            FAIL() << "a refusal is not an SSH error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), refusal);
        }
        // Even when the user refuses, the missing file is created, and it stays empty.
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(QFileInfo(file).size(), 0);
        ASSERT_EQ(log.Entries.size(), 1);
        EXPECT_EQ(log.Entries[0].Name, QString());
        EXPECT_EQ(log.Entries[0].Instruction, refusal);
        EXPECT_EQ(log.Entries[0].Prompt,
                  QStringLiteral("Do you want to continue connecting (yes/no)?"));
        EXPECT_TRUE(log.Entries[0].Echo);
        // The refusal leaves nothing connected.
        EXPECT_EQ(s->GetSessionState(), session_Disconnected);
        EXPECT_EQ(s->GetSocketHandle(), InvalidSocket);
        EXPECT_EQ(s->GetSessionHandle(), nullptr);
    }
    // No prompt callback: asking becomes stopping.
    {
        ISshSessionPtr s = CreateSshSession(h->Host, h->Port);
        s->SetKnownHostCheck(true, policy, file);
        // No prompt callback is set, so the lookup's "ask" result cannot be answered and Connect
        // throws.
        EXPECT_THROW(s->Connect(AF_INET), Exception);
    }
    // "yes" accepts the key and records it under the port-qualified name.
    {
        ISshSessionPtr s = CreateSshSession(h->Host, h->Port);
        s->SetKnownHostCheck(true, policy, file);
        PromptLog log;
        log.Answer = QStringLiteral("yes");
        s->SetPromptCallback(log.Callback());
        s->Connect(AF_INET);
        EXPECT_EQ(s->GetSessionState(), session_Connected);
        // LastKnownHostCheck keeps the lookup's result, NotFound, even though the user then
        // accepted the key.
        EXPECT_EQ(s->LastKnownHostCheck(), khcsNotFound);
        const QString content = ReadAll(file);
        // Field 1 of the host-key line is the key data, without the type before it or the comment
        // after it.
        const QString keyField = h->HostKeyLine.section(QLatin1Char(' '), 1, 1);
        // The host is on a non-default port, so the entry is named "[host]:port", the form OpenSSH
        // writes.
        EXPECT_TRUE(content.startsWith(
            QStringLiteral("[%1]:%2 ssh-ed25519 %3").arg(h->Host).arg(h->Port).arg(keyField)))
            << content.toStdString();
    }
    // A matching key connects without asking.
    {
        ISshSessionPtr s = CreateSshSession(h->Host, h->Port);
        s->SetKnownHostCheck(true, policy, file);
        PromptLog log;
        s->SetPromptCallback(log.Callback());
        s->Connect(AF_INET);
        EXPECT_TRUE(log.Entries.isEmpty());
        EXPECT_EQ(s->LastKnownHostCheck(), khcsMatch);
        EXPECT_TRUE(s->AuthenticatePassword(h->User, h->Password));
    }
    // A different key recorded for the host is refused without asking.
    {
        // The name is rewritten with a different ed25519 key, so the lookup finds the host but
        // with a key that does not match.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(
            QStringLiteral("[%1]:%2 ssh-ed25519 "
                           "AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n")
                .arg(h->Host)
                .arg(h->Port)
                .toUtf8());
        f.close();
        ISshSessionPtr s = CreateSshSession(h->Host, h->Port);
        s->SetKnownHostCheck(true, policy, file);
        PromptLog log;
        log.Answer = QStringLiteral("yes");
        s->SetPromptCallback(log.Callback());
        EXPECT_THROW(s->Connect(AF_INET), Exception);
        EXPECT_TRUE(log.Entries.isEmpty());
        EXPECT_EQ(s->LastKnownHostCheck(), khcsMisMatch);
        EXPECT_EQ(s->GetSessionState(), session_Disconnected);
        s->Disconnect();  // still safe
    }
}

TEST(SshSessionHost, KnownHostsFileIsOnlyEverAppendedTo) {
    KORVATH_REQUIRE_TEST_HOST(h);
    const QString name = QStringLiteral("[%1]:%2").arg(h->Host).arg(h->Port);
    const QString key = h->HostKeyLine.section(QLatin1Char(' '), 0, 1);  // type and key
    const QString otherKey = QStringLiteral(
        "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl");
    const QString malformed = QStringLiteral("h ssh-rsa\n");  // a key type and no key
    const QString recorded = name + QLatin1Char(' ') + key + QLatin1Char('\n');
    struct Case {
        const char* Name;
        QString Before;
        TKnownHostCheckState State;
        bool Asked;
        QString After;  // empty: the file stays as it was
    };
    // Each case gives the file's text before connecting, the expected lookup result, whether the
    // user was asked, and the expected text afterwards.
    const Case cases[] = {
        {"new key: appended after comments, name lists and a malformed line, kept byte for byte",
         QStringLiteral("# my hosts\r\nalpha,beta ") + otherKey + QStringLiteral(" me@there\n") +
             malformed + QStringLiteral("\n   \ngamma ") + otherKey,
         khcsNotFound, true,
         QStringLiteral("# my hosts\r\nalpha,beta ") + otherKey + QStringLiteral(" me@there\n") +
             malformed + QStringLiteral("\n   \ngamma ") + otherKey + QLatin1Char('\n') + recorded},
        {"changed key below a malformed line: still refused",
         malformed + name + QLatin1Char(' ') + otherKey + QLatin1Char('\n'), khcsMisMatch, false,
         QString()},
        {"recorded key below a malformed line: still matches", malformed + recorded, khcsMatch,
         false, QString()},
        {"nothing readable: the key is new", malformed + QStringLiteral("# only this\n"),
         khcsNotFound, true, malformed + QStringLiteral("# only this\n") + recorded},
        // A revoked key is refused without asking, even where a plain line
        // trusts it, and is never recorded; any host pattern revokes it.
        {"revoked key: refused", QStringLiteral("@revoked * ") + key + QLatin1Char('\n'),
         khcsRevoked, false, QString()},
        {"revoked key beside a line that trusts it: refused",
         recorded + QStringLiteral("  @revoked other.example ") + key + QStringLiteral(" old\n"),
         khcsRevoked, false, QString()},
        {"another key revoked: the recorded key still matches",
         QStringLiteral("@revoked * ") + otherKey + QLatin1Char('\n') + recorded, khcsMatch, false,
         QString()},
        // A certificate authority's key trusts certificates, not itself as a
        // host key: the host is unknown and asked about.
        {"the host key as a certificate authority: not a trusted key",
         QStringLiteral("@cert-authority ") + name + QLatin1Char(' ') + key + QLatin1Char('\n'),
         khcsNotFound, true,
         QStringLiteral("@cert-authority ") + name + QLatin1Char(' ') + key + QLatin1Char('\n') +
             recorded},
    };
    // Each case writes into its own temporary folder, so nothing one case appends can reach the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("known_hosts"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Before.toUtf8());
        }
        ISshSessionPtr s = CreateSshSession(h->Host, h->Port);
        s->SetKnownHostCheck(true, {khcaContinue, khcaStop, khcaAsk, khcaAsk}, file);
        PromptLog log;
        log.Answer = QStringLiteral("yes");
        s->SetPromptCallback(log.Callback());
        // MisMatch and Revoked make Connect throw and leave the session Disconnected; any other
        // result connects, because the prompt answers "yes".
        const bool refused = c.State == khcsMisMatch || c.State == khcsRevoked;
        if (refused)
            EXPECT_THROW(s->Connect(AF_INET), Exception);
        else
            EXPECT_NO_THROW(s->Connect(AF_INET));
        EXPECT_EQ(s->LastKnownHostCheck(), c.State);
        // Only NotFound cases expect a prompt; a match or a refusal must decide without asking.
        EXPECT_EQ(!log.Entries.isEmpty(), c.Asked);
        EXPECT_EQ(s->GetSessionState(), refused ? session_Disconnected : session_Connected);
        // An empty After means the text must equal Before exactly, including \r\n endings and a
        // missing final line feed; in the first case a line feed is added before the recorded line
        // because the file did not end with one.
        EXPECT_EQ(ReadAll(file), c.After.isEmpty() ? c.Before : c.After);
    }
}

TEST(SshSessionHost, ConnectionFailures) {
    KORVATH_REQUIRE_TEST_HOST(h);
    // A port nobody listens on: find one by binding and releasing it.
    ISshSessionPtr s = CreateSshSession(QStringLiteral("127.0.0.1"), 1);
    try {
        s->Connect(AF_INET);
        FAIL() << "connected to port 1";
    } catch (const ESocketError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Socket error: ")));
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(", on API 'connect'")));
    }
    // Disconnect is allowed after a Connect that threw.
    s->Disconnect();
    // Names under .invalid never resolve, so the failure comes from getaddrinfo and the session
    // stays Disconnected.
    ISshSessionPtr unknown = CreateSshSession(QStringLiteral("no-such-host.invalid"), 22);
    try {
        unknown->Connect(AF_INET);
        FAIL() << "resolved an invalid name";
    } catch (const ESocketError& e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(", on API 'getaddrinfo'"))) << e.what();
    }
    EXPECT_EQ(unknown->GetSessionState(), session_Disconnected);
}
