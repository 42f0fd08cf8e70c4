/*
 * Holds one SSH connection to one host and port through libssh2. Connect opens the TCP socket,
 * creates the libssh2 session with this program's allocators and a receive hook, runs the
 * handshake, sets up keepalives, and then checks the host key against the known-hosts file. The
 * Authenticate methods only act on a connected session, and each one first asks the host which
 * methods it offers. Every byte received resets a silence timer, which CheckServerAlive compares
 * with the keepalive window to find a link that died without a reset. Disconnect frees the session
 * and the socket, and the destructor calls it.
 */
#include "ssh/SshSession.h"

#include <libssh2.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace korvath {

namespace {

// Allocation functions handed to libssh2: allocations come back zero-filled.
void* SshAlloc(size_t count, void** /*abstract*/) {
    // A size of 0 still gets a real block. The zero fill also ends the keyboard-interactive
    // answers, whose buffers are one byte longer than their text.
    return std::calloc(1, count == 0 ? 1 : count);
}
void SshFree(void* ptr, void** /*abstract*/) {
    // Also frees the auth method lists directly, because libssh2 allocated them through SshAlloc.
    std::free(ptr);
}
void* SshRealloc(void* ptr, size_t count, void** /*abstract*/) {
    // Unlike SshAlloc, the bytes past the old size are not zeroed.
    return std::realloc(ptr, count);
}

// Return codes of libssh2 that mean the link failed rather than that the host
// gave an answer: an authentication call that ends with one of these has not
// been refused, it could not be asked.
bool IsTransportFailure(int ReturnCode) {
    // Any other code, such as a refused login, is false: the Authenticate methods then return
    // false instead of raising.
    switch (ReturnCode) {
        case LIBSSH2_ERROR_SOCKET_NONE:
        case LIBSSH2_ERROR_BANNER_RECV:
        case LIBSSH2_ERROR_BANNER_SEND:
        case LIBSSH2_ERROR_SOCKET_SEND:
        case LIBSSH2_ERROR_TIMEOUT:
        case LIBSSH2_ERROR_SOCKET_DISCONNECT:
        case LIBSSH2_ERROR_PROTO:
        case LIBSSH2_ERROR_SOCKET_TIMEOUT:
        case LIBSSH2_ERROR_SOCKET_RECV:
        case LIBSSH2_ERROR_KEX_FAILURE:
        case LIBSSH2_ERROR_DECRYPT:
            return true;
        default:
            return false;
    }
}

class TSshSession final : public ISshSession {
public:
    TSshSession(const QString& Host, uint16_t Port)
        : FSocketLayer(GetSocketLayer()), FLibSsh2(GetLibSsh2()), FHost(Host), FPort(Port) {
        FKnownHostCheckSettings.KnownHostsFile = DefaultKnownHostsFile();
    }
    ~TSshSession() override {
        // A destructor must not throw, so any failure of the disconnect is dropped.
        try {
            Disconnect();
        } catch (...) {
        }
    }
    TSshSession(const TSshSession&) = delete;
    TSshSession& operator=(const TSshSession&) = delete;

    LIBSSH2_SESSION* GetSessionHandle() const override { return FAddr; }
    TSocket GetSocketHandle() const override { return FSock; }
    TSessionState GetSessionState() const override { return FState; }

    bool GetBlockingMode() const override {
        // Gives false while no libssh2 session exists.
        return FAddr != nullptr && libssh2_session_get_blocking(FAddr) != 0;
    }
    void SetBlockingMode(bool Blocking) override {
        if (FAddr != nullptr) libssh2_session_set_blocking(FAddr, Blocking ? 1 : 0);
    }
    void SetCompression(bool Value) override { FCompression = Value; }

    QString GetServerBanner() const override {
        if (FAddr == nullptr) return {};
        const char* banner = libssh2_session_banner_get(FAddr);
        return banner != nullptr ? DecodeText(QByteArray(banner)) : QString();
    }

    QString DescribeNegotiatedMethods() const override {
        if (FAddr == nullptr) return {};
        auto method = [this](int type) {
            const char* m = libssh2_session_methods(FAddr, type);
            return m != nullptr ? DecodeText(QByteArray(m)) : QString();
        };
        return QStringLiteral("KEX: %1, CRYPT: %2, MAC: %3, COMP: %4 %5, LANG: %6")
            .arg(method(LIBSSH2_METHOD_KEX), method(LIBSSH2_METHOD_CRYPT_CS),
                 method(LIBSSH2_METHOD_MAC_CS), method(LIBSSH2_METHOD_COMP_CS),
                 method(LIBSSH2_METHOD_COMP_SC), method(LIBSSH2_METHOD_LANG_CS));
    }

    bool IsWindowsServer() const override {
        // This is a case-sensitive substring test on the banner. AuthenticateInteractive uses it
        // to skip keyboard-interactive.
        return GetServerBanner().contains(QStringLiteral("Windows"), Qt::CaseSensitive);
    }

    uint16_t GetCodePage() const override { return FCodePage; }
    void SetCodePage(uint16_t Value) override { FCodePage = Value; }
    void SetPromptCallback(TKeybInteractiveCallback Callback) override {
        FKeybIntEvent = std::move(Callback);
    }
    void SetKeepAlive(bool WantReply, unsigned Interval) override {
        // The values are stored so that ApplyServerAlive can use them again on the next Connect;
        // the count limit is left unchanged.
        FAliveWantReply = WantReply;
        FAliveInterval = Interval;
        if (FAddr != nullptr) libssh2_keepalive_config(FAddr, WantReply ? 1 : 0, Interval);
    }
    void SetServerAlive(unsigned IntervalSeconds, unsigned CountMax) override {
        // Replies are forced on because the liveness check depends on the host answering.
        FAliveWantReply = true;
        FAliveInterval = IntervalSeconds;
        FAliveCountMax = CountMax;
        if (FState != session_Disconnected) ApplyServerAlive();
    }
    void CheckServerAlive() override {
        // The check is off unless reply, interval and count are all set.
        if (FAddr == nullptr || !AliveCheckOn()) return;
        if (!FLinkLost) {
            // libssh2 only sends when the interval has passed. EAGAIN just means the send is still
            // pending in non-blocking mode.
            const int rc = libssh2_keepalive_send(FAddr, nullptr);
            if (rc != 0 && rc != LIBSSH2_ERROR_EAGAIN)
                RaiseLibSsh2Error(rc, this, QStringLiteral("libssh2_keepalive_send"));
            // The silence is counted from the first check after the host last
            // sent anything, so that an idle time between commands does not count.
            if (!FAwaitingSince.isValid()) FAwaitingSince.start();
            // Example: an interval of 15 and a count of 3 give a 45-second window; until it has
            // passed since the first unanswered check, this returns quietly.
            if (FAwaitingSince.elapsed() < static_cast<qint64>(AliveWindowSeconds()) * 1000) return;
            // Nothing, not even the replies to the keepalives, came for the whole
            // window: the link is gone without a reset. Shutting the socket down
            // makes every later call on it fail at once instead of waiting out
            // its own time-out (closing a channel, disconnecting).
            FLinkLost = true;
            if (FSock != InvalidSocket) ::shutdown(FSock, SHUT_RDWR);
        }
        // Once the link is marked lost, later calls skip the send and raise at once, until Connect
        // or Disconnect clears the mark.
        const QByteArray text =
            QStringLiteral("The host has not answered for %1 seconds; the connection is lost")
                .arg(AliveWindowSeconds())
                .toUtf8();
        // The session's last error now carries this text instead of a stale one.
        libssh2_session_set_last_error(FAddr, LIBSSH2_ERROR_TIMEOUT, text.constData());
        RaiseLibSsh2Error(LIBSSH2_ERROR_TIMEOUT, this, QStringLiteral("libssh2_keepalive_send"));
    }
    void SetKnownHostCheck(bool EnableCheck, const TKnownHostCheckPolicy& Policy,
                           const QString& KnownHostsFile) override {
        FKnownHostCheckSettings.EnableCheck = EnableCheck;
        FKnownHostCheckSettings.Policy = Policy;
        // An empty path keeps the file already set.
        if (!KnownHostsFile.isEmpty()) FKnownHostCheckSettings.KnownHostsFile = KnownHostsFile;
    }
    TKnownHostCheckSettings GetKnownHostCheck() const override { return FKnownHostCheckSettings; }
    TKnownHostCheckState LastKnownHostCheck() const override { return FLastCheck; }

    QString HostKeyFingerprint() const override {
        if (FAddr == nullptr) return {};
        // The SHA-256 hash is 32 bytes long. In unpadded Base64 it becomes the 43 characters
        // OpenSSH shows.
        const char* hash = libssh2_hostkey_hash(FAddr, LIBSSH2_HOSTKEY_HASH_SHA256);
        size_t len = 0;
        int type = 0;
        // The key is fetched only to learn its type for the label.
        if (hash == nullptr || libssh2_session_hostkey(FAddr, &len, &type) == nullptr) return {};
        QString typeName;
        switch (type) {
            case LIBSSH2_HOSTKEY_TYPE_RSA:
                typeName = QStringLiteral("RSA");
                break;
            case LIBSSH2_HOSTKEY_TYPE_DSS:
                typeName = QStringLiteral("DSA");
                break;
            case LIBSSH2_HOSTKEY_TYPE_ECDSA_256:
            case LIBSSH2_HOSTKEY_TYPE_ECDSA_384:
            case LIBSSH2_HOSTKEY_TYPE_ECDSA_521:
                typeName = QStringLiteral("ECDSA");
                break;
            case LIBSSH2_HOSTKEY_TYPE_ED25519:
                typeName = QStringLiteral("ED25519");
                break;
            default:
                typeName = QStringLiteral("Host");
                break;
        }
        const QByteArray b64 = QByteArray(hash, 32).toBase64(QByteArray::OmitTrailingEquals);
        return typeName + QStringLiteral(" key fingerprint is SHA256:") + QString::fromLatin1(b64);
    }

    uint64_t ConnectionNumber() const override { return FConnectionNumber; }

    void Connect(uint8_t Family) override {
        // The counter lets holders see that a reconnect happened. Liveness state starts fresh, so
        // no silence from the old link is counted.
        ++FConnectionNumber;
        FLinkLost = false;
        FAwaitingSince.invalidate();
        // FTimeout also limits the TCP connect; a failure raises ESocketError before any libssh2
        // state exists.
        FSock = FSocketLayer->ConnectSocket(FHost, FPort, Family, FTimeout);
        // Passing this as the abstract pointer is how Receive and KeyboardInteractiveResponder
        // find the session.
        FAddr = libssh2_session_init_ex(SshAlloc, SshFree, SshRealloc, this);
        if (FAddr == nullptr)
            throw ESshError(QStringLiteral("LibSsh2 error: Failed to initialize session"));
        // Every byte from the host passes through Receive, which notes when the
        // host last sent anything, for the liveness check.
        void* receive = nullptr;
        auto* receiveFunction = &Receive;
        static_assert(sizeof receive == sizeof receiveFunction);
        // libssh2 takes the callback as a void pointer, so the function pointer's bytes are copied
        // into one; the assert makes sure they have the same size.
        std::memcpy(&receive, &receiveFunction, sizeof receive);
        libssh2_session_callback_set(FAddr, LIBSSH2_CALLBACK_RECV, receive);
        // Set before the handshake, because compression is negotiated there.
        libssh2_session_flag(FAddr, LIBSSH2_FLAG_COMPRESS, FCompression ? 1 : 0);
        // The time-out is in force from the first byte: a host that accepts the
        // connection and then says nothing fails the handshake instead of
        // holding it for ever.
        SetBlockingMode(true);
        SetTimeout(FTimeout);
        // When the handshake fails, FState stays as it was; the socket and session remain open
        // until Disconnect or the destructor.
        CheckLibSsh2Result(libssh2_session_handshake(FAddr, FSock), this,
                           QStringLiteral("libssh2_session_handshake"));
        FState = session_Connected;
        // Keepalives only once the keys are exchanged: before that they would be
        // sent in the clear, out of the protocol's order.
        ApplyServerAlive();
        if (FKnownHostCheckSettings.EnableCheck) {
            try {
                CheckKnownHost();
            } catch (...) {
                // The caller of a refused connection finds the session disconnected.
                Disconnect();
                throw;
            }
        }
    }

    void Disconnect() override {
        if (FAddr != nullptr) {
            libssh2_session_disconnect_ex(FAddr, SSH_DISCONNECT_BY_APPLICATION, "Bye", "");
            libssh2_session_free(FAddr);  // frees the latest method list too
        }
        FAddr = nullptr;
        // Cleared without freeing, because libssh2_session_free has just released the latest list.
        FLastAuthList = nullptr;
        FLinkLost = false;
        // The socket is closed only after libssh2 no longer uses it.
        if (FSock != InvalidSocket) ::close(FSock);
        FSock = InvalidSocket;
        FState = session_Disconnected;
    }

    TAuthMethods QueryAuthMethods(const QString& UserName) override {
        // The result is reset first, so a failed query leaves no methods from an earlier one.
        FAuthMethods = TAuthMethods();
        if (FAddr == nullptr) return FAuthMethods;
        const QByteArray user = EncodeText(UserName);
        char* list =
            libssh2_userauth_list(FAddr, user.constData(), static_cast<unsigned>(user.size()));
        // This must run before the new list is stored, so that a list repeated at the same address
        // is not freed.
        ReleasePreviousAuthList(list);
        if (list != nullptr) {
            const QString methods = DecodeText(QByteArray(list));
            // These are substring tests on the comma-separated list the host sent.
            if (methods.contains(QStringLiteral("password"))) FAuthMethods.Include(amPassword);
            if (methods.contains(QStringLiteral("publickey"))) FAuthMethods.Include(amKey);
            if (methods.contains(QStringLiteral("keyboard-interactive")))
                FAuthMethods.Include(amInteractive);
            if (methods.contains(QStringLiteral("hostbased"))) FAuthMethods.Include(amHostBased);
        } else if (libssh2_userauth_authenticated(FAddr) != 0) {
            FState = session_Authorized;
        } else {
            // Only a transport failure raises; a plain refusal returns the empty set.
            RaiseOnTransportFailure(libssh2_session_last_errno(FAddr),
                                    QStringLiteral("libssh2_userauth_list"));
        }
        return FAuthMethods;
    }

    bool AuthenticateNone(const QString& UserName) override {
        if (FState == session_Authorized) return true;
        if (FState != session_Connected) return false;
        // This also stores the offered methods, which AuthenticateAuto reads afterwards.
        FAuthMethods = QueryAuthMethods(UserName);
        if (FState == session_Authorized) {
            FUserName = UserName;
            return true;
        }
        return false;
    }

    bool AuthenticatePassword(const QString& UserName, const QString& Password) override {
        if (FState == session_Authorized) return true;
        if (FState != session_Connected) return false;
        // A method the host does not offer is never tried: the result is false without a request.
        if (!QueryAuthMethods(UserName).Contains(amPassword)) return false;
        const QByteArray user = EncodeText(UserName);
        const QByteArray pass = EncodeText(Password);
        const int rc = libssh2_userauth_password_ex(
            FAddr, user.constData(), static_cast<unsigned>(user.size()), pass.constData(),
            static_cast<unsigned>(pass.size()), nullptr);
        // Any other non-zero code is a refusal and gives false.
        RaiseOnTransportFailure(rc, QStringLiteral("libssh2_userauth_password_ex"));
        const bool ok = rc == 0;
        if (ok) Authorised(UserName);
        return ok;
    }

    bool AuthenticateKey(const QString& UserName, const QString& PrivateKeyFile,
                         const QString& PassPhrase) override {
        if (FState == session_Authorized) return true;
        if (FState != session_Connected) return false;
        if (!QueryAuthMethods(UserName).Contains(amKey)) return false;
        const QByteArray user = EncodeText(UserName);
        const QByteArray key = EncodeText(PrivateKeyFile);
        const QByteArray phrase = EncodeText(PassPhrase);
        const int rc = libssh2_userauth_publickey_fromfile_ex(
            FAddr, user.constData(), static_cast<unsigned>(user.size()), nullptr, key.constData(),
            phrase.constData());
        RaiseOnTransportFailure(rc, QStringLiteral("libssh2_userauth_publickey_fromfile_ex"));
        const bool ok = rc == 0;
        if (ok) Authorised(UserName);
        return ok;
    }

    bool AuthenticateKeyPrompted(const QString& UserName, const QString& PrivateKeyFile) override {
        if (FState == session_Authorized) return true;
        if (FState != session_Connected) return false;
        if (!FKeybIntEvent || !QueryAuthMethods(UserName).Contains(amKey)) return false;
        // An empty answer is still tried as the passphrase.
        const QString phrase = FKeybIntEvent(
            QString(), QStringLiteral("Private key password for \"%1\"").arg(PrivateKeyFile),
            QStringLiteral("Password: "), false);
        return AuthenticateKey(UserName, PrivateKeyFile, phrase);
    }

    bool AuthenticateAgent(const QString& UserName) override {
        if (FState == session_Authorized) return true;
        if (FState != session_Connected) return false;
        if (!QueryAuthMethods(UserName).Contains(amKey)) return false;
        LIBSSH2_AGENT* agent = libssh2_agent_init(FAddr);
        if (agent == nullptr) return false;
        bool ok = false;
        if (libssh2_agent_connect(agent) == 0) {
            if (libssh2_agent_list_identities(agent) == 0) {
                const QByteArray user = EncodeText(UserName);
                libssh2_agent_publickey* identity = nullptr;
                libssh2_agent_publickey* previous = nullptr;
                // A result of 0 means the agent has one more identity; each is tried in order
                // until the host accepts one.
                while (libssh2_agent_get_identity(agent, &identity, previous) == 0) {
                    if (libssh2_agent_userauth(agent, user.constData(), identity) == 0) {
                        ok = true;
                        break;
                    }
                    previous = identity;
                }
            }
            // The disconnect happens only after a successful connect, but the agent is always
            // freed.
            libssh2_agent_disconnect(agent);
        }
        libssh2_agent_free(agent);
        if (ok) Authorised(UserName);
        return ok;
    }

    bool AuthenticateInteractive(const QString& UserName) override {
        if (FState == session_Authorized) return true;
        if (FState != session_Connected || !FKeybIntEvent) return false;
        const TAuthMethods methods = QueryAuthMethods(UserName);
        bool ok = false;
        // Hosts whose banner says Windows use the password prompt instead. If such a host offers
        // no password method, the result is false.
        if (methods.Contains(amInteractive) && !IsWindowsServer()) {
            const QByteArray user = EncodeText(UserName);
            const int rc = libssh2_userauth_keyboard_interactive_ex(
                FAddr, user.constData(), static_cast<unsigned>(user.size()),
                &KeyboardInteractiveResponder);
            RaiseOnTransportFailure(rc, QStringLiteral("libssh2_userauth_keyboard_interactive_ex"));
            ok = rc == 0;
        } else if (methods.Contains(amPassword)) {
            const QString answer =
                FKeybIntEvent(QString(), QString(), QStringLiteral("Password: "), false);
            // Returns at once, because AuthenticatePassword marks the session authorised itself.
            return AuthenticatePassword(UserName, answer);
        }
        if (ok) Authorised(UserName);
        return ok;
    }

    bool AuthenticateAuto(const QString& UserName) override {
        if (FState == session_Authorized) return true;
        if (FState != session_Connected) return false;
        // Order: "none", then agent keys, then keyboard-interactive or password. Key files are
        // never tried here.
        if (AuthenticateNone(UserName)) return true;
        if (FAuthMethods.Contains(amKey) && AuthenticateAgent(UserName)) return true;
        if ((FAuthMethods.Contains(amInteractive) || FAuthMethods.Contains(amPassword)) &&
            AuthenticateInteractive(UserName))
            return true;
        return false;
    }

    QString GetUserName() const override { return FUserName; }
    void SetTimeout(long Milliseconds) override {
        // The value is stored so that Connect applies it to the next session and to the TCP
        // connect.
        FTimeout = Milliseconds;
        if (FAddr != nullptr) libssh2_session_set_timeout(FAddr, Milliseconds);
    }

    QByteArray EncodeText(const QString& Text) const override {
        // Any code page other than CP_LATIN1_PAGE means UTF-8. toLatin1 turns characters outside
        // Latin-1 into '?'.
        return FCodePage == CP_LATIN1_PAGE ? Text.toLatin1() : Text.toUtf8();
    }
    QString DecodeText(const QByteArray& Bytes) const override {
        return FCodePage == CP_LATIN1_PAGE ? QString::fromLatin1(Bytes) : QString::fromUtf8(Bytes);
    }

private:
    static ssize_t Receive(libssh2_socket_t Socket, void* Buffer, size_t Length, int Flags,
                           void** Abstract) {
        const ssize_t n = ::recv(Socket, Buffer, Length, Flags);
        // libssh2 expects a negative errno; would-block must arrive as -EAGAIN for the library to
        // retry.
        if (n < 0) return errno == EWOULDBLOCK ? -EAGAIN : -errno;
        // Only real data resets the silence timer. A closed peer (0) does not reset it.
        if (n > 0) static_cast<TSshSession*>(*Abstract)->FAwaitingSince.invalidate();
        return n;
    }

    bool AliveCheckOn() const {
        return FAliveWantReply && FAliveInterval > 0 && FAliveCountMax > 0;
    }

    // libssh2 sends keepalives at most every 2 seconds (an interval of 1 counts as 2).
    unsigned AliveWindowSeconds() const { return std::max(FAliveInterval, 2u) * FAliveCountMax; }

    void ApplyServerAlive() {
        if (FAddr == nullptr) return;
        // A write into a dead link fails after the same window; for example, 45 seconds give a
        // TCP_USER_TIMEOUT of 45000 ms, and with the check off, 0 restores the default.
        libssh2_keepalive_config(FAddr, FAliveWantReply ? 1 : 0, FAliveInterval);
        // Data the host does not acknowledge for as long fails the socket too,
        // so a write into a dead link cannot wait longer than the check does.
        SetUnacknowledgedTimeout(FSock, AliveCheckOn() ? AliveWindowSeconds() * 1000 : 0);
    }

    void RaiseOnTransportFailure(int ReturnCode, const QString& Api) {
        if (IsTransportFailure(ReturnCode)) RaiseLibSsh2Error(ReturnCode, this, Api);
    }

    // libssh2 before 1.11 keeps only the latest method list it returned and
    // frees just that one with the session: each new query orphans the previous
    // list. Release it here once the session no longer points at it.
    void ReleasePreviousAuthList(char* Latest) {
        // libssh2_version returns null when the library is older than the version asked for; the
        // result is worked out once per process.
        static const bool libraryLeaks = libssh2_version(0x010b00) == nullptr;
        if (!libraryLeaks) return;
        if (FLastAuthList != nullptr && FLastAuthList != Latest) SshFree(FLastAuthList, nullptr);
        FLastAuthList = Latest;
    }

    void Authorised(const QString& UserName) {
        FState = session_Authorized;
        FUserName = UserName;
    }

    static void KeyboardInteractiveResponder(const char* name, int name_len,
                                             const char* instruction, int instruction_len,
                                             int num_prompts,
                                             const LIBSSH2_USERAUTH_KBDINT_PROMPT* prompts,
                                             LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses,
                                             void** abstract) {
        auto* self = static_cast<TSshSession*>(*abstract);
        // Without a callback no response is filled in.
        if (self == nullptr || !self->FKeybIntEvent) return;
        const QString authName = self->DecodeText(QByteArray(name, name_len));
        const QString authInstruction = self->DecodeText(QByteArray(instruction, instruction_len));
        for (int i = 0; i < num_prompts; ++i) {
            const QString prompt = self->DecodeText(
                QByteArray(prompts[i].text, static_cast<qsizetype>(prompts[i].length)));
            const QString answer =
                self->FKeybIntEvent(authName, authInstruction, prompt, prompts[i].echo != 0);
            // An empty answer leaves that response unset.
            if (answer.isEmpty()) continue;
            const QByteArray bytes = self->EncodeText(answer);
            // The buffer comes from SshAlloc, the allocator libssh2 was given; its extra zero byte
            // ends the text.
            auto* buffer =
                static_cast<char*>(SshAlloc(static_cast<size_t>(bytes.size()) + 1, nullptr));
            if (buffer == nullptr) continue;
            std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
            responses[i].text = buffer;
            responses[i].length = static_cast<unsigned>(bytes.size());
        }
    }

    // The name under which the host is recorded: OpenSSH's "[host]:port" form for
    // any port but 22, so that a key accepted for one port is never taken for another.
    QByteArray KnownHostName() const {
        QByteArray host = EncodeText(FHost);
        if (FPort == 22) return host;
        // Example: host h on port 2222 is recorded as "[h]:2222".
        return "[" + host + "]:" + QByteArray::number(FPort);
    }

    void CheckKnownHost() {
        FLastCheck = khcsMatch;
        const QString file = FKnownHostCheckSettings.KnownHostsFile;
        // A missing file is created empty. If that fails, the failure policy decides.
        if (!QFileInfo::exists(file)) {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly)) {
                // No key or list is passed, so this path can never record a key.
                ApplyKnownHostPolicy(khcsFailure, nullptr, nullptr, 0, 0);
                return;
            }
        }
        size_t keyLen = 0;
        int keyType = 0;
        const char* key = libssh2_session_hostkey(FAddr, &keyLen, &keyType);
        if (key == nullptr) {
            ApplyKnownHostPolicy(khcsFailure, nullptr, nullptr, 0, 0);
            return;
        }
        LIBSSH2_KNOWNHOSTS* hosts = libssh2_knownhost_init(FAddr);
        if (hosts == nullptr) {
            ApplyKnownHostPolicy(khcsFailure, nullptr, key, keyLen, keyType);
            return;
        }
        struct Release {
            LIBSSH2_KNOWNHOSTS* h;
            ~Release() { libssh2_knownhost_free(h); }
        } release{hosts};

        // Read line by line rather than with libssh2's whole-file reader, which
        // stops at the first line it cannot parse: a malformed line is skipped,
        // and the entries after it still count (a changed key stays a changed key).
        QFile known(file);
        if (!known.open(QIODevice::ReadOnly)) {
            ApplyKnownHostPolicy(khcsFailure, hosts, key, keyLen, keyType);
            return;
        }
        // Lines libssh2 rejects are skipped without counting.
        int readable = 0;  // lines read without error: entries, comments, blank lines
        const QByteArray presented(key, static_cast<qsizetype>(keyLen));
        bool revoked = false;
        while (!known.atEnd()) {
            const QByteArray line = known.readLine();
            // Marker lines never reach libssh2, which has no notion of them:
            // "@revoked" names a key never to accept, "@cert-authority" a key
            // that signs host certificates and is no host key of its own.
            if (const QByteArray marked = line.trimmed(); marked.startsWith('@')) {
                // One revoking line anywhere is enough, so the flag never goes back to false.
                revoked = revoked || RevokesKey(marked, presented);
                ++readable;
                continue;
            }
            if (libssh2_knownhost_readline(hosts, line.constData(),
                                           static_cast<size_t>(line.size()),
                                           LIBSSH2_KNOWNHOST_FILE_OPENSSH) == 0)
                ++readable;
        }
        known.close();
        // This is checked before any match: an entry that accepts the key elsewhere in the file
        // cannot override the revocation, and the policy is not consulted.
        if (revoked) {
            // As OpenSSH does: refused without asking, and never recorded.
            FLastCheck = khcsRevoked;
            throw Exception(QStringLiteral("The host key of \"%1\" is marked as revoked in %2.")
                                .arg(FHost, file));
        }
        // A file that is empty or holds no line that can be read is treated as "host not known".
        if (readable == 0) {
            ApplyKnownHostPolicy(khcsNotFound, hosts, key, keyLen, keyType);
            return;
        }
        const QByteArray host = EncodeText(FHost);
        // The port is passed, so entries in the "[host]:port" form that RecordHostKey writes are
        // matched.
        const int check = libssh2_knownhost_checkp(
            hosts, host.constData(), FPort, key, keyLen,
            LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW, nullptr);
        if (check != LIBSSH2_KNOWNHOST_CHECK_MATCH) {
            // This relies on the enum values from khcsMisMatch to khcsFailure being equal to
            // libssh2's check codes; any other code counts as a failure.
            const auto state = static_cast<TKnownHostCheckState>(
                check >= khcsMisMatch && check <= khcsFailure ? check : khcsFailure);
            ApplyKnownHostPolicy(state, hosts, key, keyLen, keyType);
        }
    }

    // Whether the marker line Line ("@revoked HOSTS TYPE KEY [COMMENT]")
    // revokes Key, the host key in its wire form. The key alone decides, not
    // the host names: a revoked key is not trusted for any host.
    static bool RevokesKey(const QByteArray& Line, const QByteArray& Key) {
        // simplified collapses runs of whitespace, so fields[3] is the Base64 key; for example,
        // "@revoked * ssh-ed25519 KEY" has four fields.
        const QList<QByteArray> fields = Line.simplified().split(' ');
        if (fields.size() < 4 || fields[0] != "@revoked") return false;
        return QByteArray::fromBase64(fields[3]) == Key;
    }

    // Appends the accepted key as one line in OpenSSH's format. The rest of the
    // file is the user's and stays exactly as it is: comments, lists of names,
    // lines this program cannot read.
    void RecordHostKey(LIBSSH2_KNOWNHOSTS* Hosts, const char* Key, size_t KeyLen, int KeyType) {
        const QByteArray name = KnownHostName();
        // This relies on the libssh2 known-host key code being the host-key type plus one. For
        // example, RSA type 1 becomes 2, shifted into the key field.
        const int typeMask = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW |
                             ((KeyType + 1) << LIBSSH2_KNOWNHOST_KEY_SHIFT);
        libssh2_knownhost* entry = nullptr;
        // When adding or formatting the entry fails, the connection goes on without a record.
        if (libssh2_knownhost_addc(Hosts, name.constData(), nullptr, Key, KeyLen, nullptr, 0,
                                   typeMask, &entry) != 0)
            return;
        size_t length = 0;
        QByteArray line(4096, '\0');
        if (libssh2_knownhost_writeline(Hosts, entry, line.data(), static_cast<size_t>(line.size()),
                                        &length, LIBSSH2_KNOWNHOST_FILE_OPENSSH) != 0)
            return;
        line.truncate(static_cast<qsizetype>(length));
        if (!line.endsWith('\n')) line.append('\n');
        QFile file(FKnownHostCheckSettings.KnownHostsFile);
        // Opened for both reading and writing so the last byte can be checked before appending.
        if (!file.open(QIODevice::ReadWrite)) return;
        // A last line without its line break gets one, so that the new line
        // stays a line of its own.
        if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n")
            line.prepend('\n');
        file.seek(file.size());
        file.write(line);
    }

    void ApplyKnownHostPolicy(TKnownHostCheckState State, LIBSSH2_KNOWNHOSTS* Hosts,
                              const char* Key, size_t KeyLen, int KeyType) {
        FLastCheck = State;
        // The policy gives one action for each check state.
        TKnownHostCheckAction action = FKnownHostCheckSettings.Policy[State];
        const QString question =
            QStringLiteral("The authenticity of host \"%1\" can't be established.").arg(FHost);
        if (action == khcaAsk) {
            if (!FKeybIntEvent) {
                action = khcaStop;
            } else {
                const QString answer = FKeybIntEvent(
                    QString(), question,
                    QStringLiteral("Do you want to continue connecting (yes/no)?"), true);
                // Only the exact answer "yes" continues; any other answer, including an empty one,
                // stops.
                action = answer == QStringLiteral("yes") ? khcaContinue : khcaStop;
            }
        }
        // On a mismatch that is accepted, the new line is added and the old entry stays in the
        // file.
        if (action == khcaContinue && Hosts != nullptr && Key != nullptr)
            RecordHostKey(Hosts, Key, KeyLen, KeyType);
        // Connect catches this, disconnects, and rethrows.
        if (action == khcaStop) throw Exception(question);
    }

    TSessionState FState = session_Disconnected;
    std::shared_ptr<ISocketLayer> FSocketLayer;
    std::shared_ptr<ILibSsh2> FLibSsh2;
    TSocket FSock = InvalidSocket;
    // The libssh2 session handle, null while disconnected.
    LIBSSH2_SESSION* FAddr = nullptr;
    // The last auth method list, kept only for libssh2 older than 1.11 so that it can be freed
    // when the next list replaces it.
    char* FLastAuthList = nullptr;
    QString FHost;
    uint16_t FPort;
    QString FUserName;
    bool FCompression = false;
    uint16_t FCodePage = CP_UTF8_PAGE;
    TAuthMethods FAuthMethods;
    TKnownHostCheckSettings FKnownHostCheckSettings;
    TKeybInteractiveCallback FKeybIntEvent;
    TKnownHostCheckState FLastCheck = khcsMatch;
    long FTimeout = SessionTimeout;
    bool FAliveWantReply = true;
    unsigned FAliveInterval = ServerAliveInterval;
    unsigned FAliveCountMax = ServerAliveCountMax;
    // Set when a liveness check finds no data since the previous one. Receive invalidates it on
    // every byte that arrives.
    QElapsedTimer FAwaitingSince;  // invalid: the host sent something since the last check
    // Set once the keepalive window passes in silence. It makes CheckServerAlive raise at once,
    // and only Connect or Disconnect clears it.
    bool FLinkLost = false;
    // Raised by every Connect, so holders can tell one link from the next.
    uint64_t FConnectionNumber = 0;
};

}  // namespace

QString DefaultKnownHostsFile() {
    // The path is ~/.ssh/known_hosts under the user's home directory.
    return QDir::cleanPath(QDir::homePath()) + QStringLiteral("/.ssh/known_hosts");
}

ISshSessionPtr CreateSshSession(const QString& Host, uint16_t Port) {
    // The session starts disconnected: Connect must come before any authentication or use.
    return std::make_shared<TSshSession>(Host, Port);
}

}  // namespace korvath
