#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "ssh/LibSsh2.h"
#include "ssh/SocketUtils.h"

struct _LIBSSH2_SESSION;
using LIBSSH2_SESSION = struct _LIBSSH2_SESSION;

namespace korvath {

enum TSessionState : uint8_t { session_Disconnected, session_Connected, session_Authorized };

enum TAuthMethod : uint8_t { amInteractive, amPassword, amKey, amHostBased };

// Set of TAuthMethod in one byte: amInteractive = 1, amPassword = 2, amKey = 4, amHostBased = 8.
class TAuthMethods {
public:
    constexpr TAuthMethods() = default;
    constexpr TAuthMethods(std::initializer_list<TAuthMethod> methods) {
        for (TAuthMethod m : methods) Include(m);
    }
    constexpr bool Contains(TAuthMethod m) const { return (FBits & Bit(m)) != 0; }
    constexpr void Include(TAuthMethod m) { FBits = static_cast<uint8_t>(FBits | Bit(m)); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint8_t Bits() const { return FBits; }
    constexpr bool operator==(const TAuthMethods&) const = default;

private:
    static constexpr uint8_t Bit(TAuthMethod m) { return static_cast<uint8_t>(1u << m); }
    uint8_t FBits = 0;
};

// Same numbering as libssh2's known-host check results 0..3.
// khcsRevoked: the known-hosts file marks the host's key "@revoked"; such a
// key is refused whatever the policy says, and is never recorded.
enum TKnownHostCheckState : uint8_t {
    khcsMatch,
    khcsMisMatch,
    khcsNotFound,
    khcsFailure,
    khcsRevoked
};
enum TKnownHostCheckAction : uint8_t { khcaContinue, khcaStop, khcaAsk };
// The action for each state from khcsMatch to khcsFailure.
using TKnownHostCheckPolicy = std::array<TKnownHostCheckAction, 4>;

struct TKnownHostCheckSettings {
    bool EnableCheck = true;
    TKnownHostCheckPolicy Policy{khcaContinue, khcaStop, khcaAsk, khcaAsk};
    QString KnownHostsFile;
};

// Asked whenever the session needs an answer from the user: a keyboard-interactive
// prompt, a password, a private-key pass phrase or the known-host question.
using TKeybInteractiveCallback = std::function<QString(
    const QString& AuthName, const QString& AuthInstruction, const QString& Prompt, bool Echo)>;

// Code page of UTF-8, the default of every session.
constexpr uint16_t CP_UTF8_PAGE = 65001;
// ISO 8859-1, the one other code page a session can be switched to.
constexpr uint16_t CP_LATIN1_PAGE = 28591;

// Limit of every blocking step: the TCP connect, the handshake, each
// authentication exchange and each blocking call on a channel.
constexpr int SessionTimeout = 30000;

// The liveness check while a command runs: a keepalive that wants a reply
// every ServerAliveInterval seconds, and the link is taken as dead when
// nothing at all has come from the host for ServerAliveCountMax intervals.
// A dead link is found at most one check step (a second) after that.
constexpr unsigned ServerAliveInterval = 10;
constexpr unsigned ServerAliveCountMax = 3;
static_assert(ServerAliveInterval * ServerAliveCountMax + 2 < 45,
              "a dead link must be reported within 45 seconds");

// One SSH connection: socket, libssh2 session, handshake, known-host check and
// user authentication.
class ISshSession {
public:
    virtual ~ISshSession() = default;
    virtual LIBSSH2_SESSION* GetSessionHandle() const = 0;
    virtual TSocket GetSocketHandle() const = 0;
    virtual TSessionState GetSessionState() const = 0;
    virtual bool GetBlockingMode() const = 0;
    virtual void SetBlockingMode(bool Blocking) = 0;
    virtual void SetCompression(bool Value) = 0;
    virtual QString GetServerBanner() const = 0;
    virtual QString DescribeNegotiatedMethods() const = 0;
    virtual bool IsWindowsServer() const = 0;
    virtual uint16_t GetCodePage() const = 0;
    virtual void SetCodePage(uint16_t Value) = 0;
    virtual void SetPromptCallback(TKeybInteractiveCallback Callback) = 0;
    virtual void SetKeepAlive(bool WantReply, unsigned Interval) = 0;
    // Keepalives that want a reply every IntervalSeconds, and a link silent for
    // CountMax intervals is dead (see CheckServerAlive). 0 for either turns
    // the check off. Applies now when connected, and to every later Connect.
    virtual void SetServerAlive(unsigned IntervalSeconds, unsigned CountMax) = 0;
    // Sends a keepalive when one is due. When nothing has come from the host
    // for the whole liveness window, shuts the connection down (so that no
    // later call waits on it) and raises ESshError with libssh2's time-out code.
    virtual void CheckServerAlive() = 0;
    virtual void SetKnownHostCheck(bool EnableCheck, const TKnownHostCheckPolicy& Policy,
                                   const QString& KnownHostsFile) = 0;
    virtual void Connect(uint8_t Family) = 0;
    virtual void Disconnect() = 0;
    // Changes with every Connect: whatever was opened on the session under an
    // earlier number (a channel) went with that connection.
    virtual uint64_t ConnectionNumber() const = 0;
    virtual TAuthMethods QueryAuthMethods(const QString& UserName) = 0;
    virtual bool AuthenticateAuto(const QString& UserName) = 0;
    virtual bool AuthenticateNone(const QString& UserName) = 0;
    virtual bool AuthenticatePassword(const QString& UserName, const QString& Password) = 0;
    virtual bool AuthenticateInteractive(const QString& UserName) = 0;
    virtual bool AuthenticateKeyPrompted(const QString& UserName,
                                         const QString& PrivateKeyFile) = 0;
    virtual bool AuthenticateKey(const QString& UserName, const QString& PrivateKeyFile,
                                 const QString& PassPhrase) = 0;
    virtual bool AuthenticateAgent(const QString& UserName) = 0;
    virtual QString GetUserName() const = 0;
    // The limit of each blocking step (see SessionTimeout); kept for the next
    // Connect as well. 0: no limit.
    virtual void SetTimeout(long Milliseconds) = 0;

    // Text conversion in the session's code page.
    virtual QByteArray EncodeText(const QString& Text) const = 0;
    virtual QString DecodeText(const QByteArray& Bytes) const = 0;
    virtual TKnownHostCheckSettings GetKnownHostCheck() const = 0;
    // The server's host key as OpenSSH shows it ("SHA256:" and the unpadded
    // base64 of its SHA-256 hash, with the key type name before it, e.g.
    // "ED25519 key fingerprint is SHA256:..."); empty before a handshake.
    virtual QString HostKeyFingerprint() const = 0;
    // The outcome of the last known-host check of Connect.
    virtual TKnownHostCheckState LastKnownHostCheck() const = 0;
};

using ISshSessionPtr = std::shared_ptr<ISshSession>;

ISshSessionPtr CreateSshSession(const QString& Host, uint16_t Port);

// The default known-hosts file: the user's profile folder, ".ssh", "known_hosts".
QString DefaultKnownHostsFile();

}  // namespace korvath
