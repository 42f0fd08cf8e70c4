/*
 * Turns a user's access rules to and from the enciphered access string and its file form, and
 * resolves the rule that applies to a server. PlainText writes the user ID, the optional host
 * connection details, the main permissions, the default rule and one line per server rule.
 * FromString reads them back in that same order, so the two must change together. A lookup takes
 * the first rule with the server's ID, else the default rule; disabled rules grant everything.
 */
#include "access/AccessRules.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include "access/Cipher.h"
#include "access/DecimalText.h"
#include "servers/ServerRecords.h"

namespace korvath {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Each member is followed by a comma, so {0,1,3} gives "0,1,3," and an empty set gives an empty
// string. That trailing comma is why the reader skips empty entries.
template <typename Set>
QString OrdinalList(const Set& S) {
    QString out;
    for (auto m : S.Members()) {
        out += QString::number(static_cast<int>(m));
        out += QLatin1Char(',');
    }
    return out;
}

// Reads a "," separated ordinal list into S: empty entries are skipped,
// ordinals outside the set are ignored, an entry that is not a whole number
// fails.
template <typename Set>
bool ReadOrdinalList(const QString& Field, Set& S, QString* Error) {
    using E = typename Set::Element;
    // Clearing first means a failure leaves only the members read before the bad entry: "0,x,3"
    // leaves {0} and returns false. With a Size of 8, "2,99," yields {2}.
    S.Clear();
    const QStringList entries = Field.split(QLatin1Char(','));
    for (const QString& entry : entries) {
        if (entry.isEmpty()) continue;
        const std::optional<int64_t> n = ParseDecimal(entry);
        if (!n) {
            if (Error != nullptr)
                *Error = QStringLiteral("\"%1\" is not a whole number").arg(entry);
            return false;
        }
        if (*n >= 0 && *n < Set::Size) S.Include(static_cast<E>(*n));
    }
    return true;
}

// Splits at CR LF, LF and CR; a line break at the very end starts no line.
QStringList SplitLines(const QString& Text) {
    QStringList lines;
    QString current;
    // pending is true only while characters follow the last break. So "a\r\nb\n" gives "a","b",
    // while "a\n\n" gives "a" and "", and an empty text gives no lines.
    bool pending = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(current);
            current.clear();
            pending = false;
            if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
        } else {
            current.append(c);
            pending = true;
        }
    }
    if (pending) lines.append(current);
    return lines;
}

void SetError(QString* Error, const QString& Text) {
    if (Error != nullptr) *Error = Text;
}

}  // namespace

// ---- TServerAccess ----

QString TServerAccess::ToString() const {
    return QStringLiteral("S:") + ServerID + QLatin1Char(':') +
           (ViewServer ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(':') +
           OrdinalList(PagesAccess) + QLatin1Char(':') + OrdinalList(SettingsAccess);
}

bool TServerAccess::FromString(const QString& Str, QString* Error) {
    const QStringList f = Str.split(QLatin1Char(':'));
    // split always returns at least one element, so f[0] is valid even for an empty line, which
    // leaves the rule unchanged and succeeds.
    if (f[0] != QStringLiteral("S")) return true;
    const auto field = [&f](qsizetype i) { return i < f.size() ? f[i] : QString(); };
    ServerID = field(1);
    const QString view = field(2);
    // ToString writes "true" or "false". On reading, "true" in any case, "1" and "-1" count as
    // true; anything else, including a missing field, counts as false.
    ViewServer = view.toLower() == QStringLiteral("true") || view == QStringLiteral("1") ||
                 view == QStringLiteral("-1");
    if (!ReadOrdinalList(field(3), PagesAccess, Error)) return false;
    return ReadOrdinalList(field(4), SettingsAccess, Error);
}

// ---- TAccess ----

TServerAccess TAccess::ThisServer(const TServerState& State) {
    return ServerPermissions(State, State.SelectedServer);
}

TServerAccess TAccess::ServerPermissions(const TServerState& State, int Index) {
    // An index out of range gives NoAccess() when rules are enabled but AllAccess() when they are
    // disabled, matching the disabled case of ServerPermissions(ID).
    if (Index < 0 || Index >= State.Servers.size()) return Enabled ? NoAccess() : AllAccess();
    return ServerPermissions(State.Servers[Index].UXID);
}

TServerAccess TAccess::ServerPermissions(const QString& ID) {
    if (!Enabled) return AllAccess();
    for (const TServerAccess& rule : FServers)
        if (rule.ServerID == ID) return rule;
    return DefaultAccess();
}

TServerAccess TAccess::AllAccess() {
    // Writing FPerms is why this method, and the lookups that return its result, are not const.
    FPerms = TMainPermsSet::All();
    TServerAccess all;
    all.ViewServer = true;
    all.PagesAccess = TServPageAccessSet::All();
    all.SettingsAccess = TServAccessSet::All();
    return all;
}

int TAccess::AddServer(const TServerAccess& Server) {
    FServers.append(Server);
    return static_cast<int>(FServers.size() - 1);
}

int TAccess::AddServer(const QString& ServerUnparsed, QString* Error) {
    TServerAccess rule;
    if (!rule.FromString(ServerUnparsed, Error)) return -1;
    return AddServer(rule);
}

QString TAccess::PlainText(bool HostMode, const TCredentials& Credentials) const {
    QString plain = UserID + CRLF;
    if (HostMode) {
        plain += Credentials.Host + CRLF;
        plain += Credentials.Username + CRLF;
        // The host password is enciphered here with the fixed key, then enciphered again along
        // with the whole text by ToString under the user's password.
        plain += EncryptString(Credentials.Password, HostPasswordCipherKey) + CRLF;
        plain += QString::number(Credentials.Port) + CRLF;
    }
    plain += OrdinalList(FPerms) + CRLF;
    plain += FDefaultAccess.ToString() + CRLF;
    for (const TServerAccess& rule : FServers) plain += rule.ToString() + CRLF;
    return plain;
}

QString TAccess::ToString(const QString& APassword, bool HostMode,
                          const TCredentials& Credentials) const {
    return EncryptString(PlainText(HostMode, Credentials), BuildPassword(APassword));
}

bool TAccess::FromString(const QString& AString, const QString& APassword, bool HostMode,
                         TCredentials& Credentials, QString* Error) {
    // Set before decrypting, so a failed read still leaves the rules enabled.
    Enabled = true;
    const QStringList lines = SplitLines(DecryptString(AString, BuildPassword(APassword)));
    qsizetype next = 0;
    const auto take = [&](const char* What, QString& Line) {
        if (next >= lines.size()) {
            SetError(Error, QStringLiteral("the %1 line is missing").arg(QLatin1String(What)));
            return false;
        }
        Line = lines[next++];
        return true;
    };

    QString line;
    if (!take("user ID", line)) return false;
    UserID = line;

    if (HostMode) {
        QString host, user, password, portText;
        if (!take("host", host) || !take("user name", user) || !take("password", password) ||
            !take("port", portText))
            return false;
        const std::optional<uint16_t> port = ParsePort(portText);
        if (!port) {
            SetError(Error, QStringLiteral("\"%1\" is not a port number").arg(portText));
            return false;
        }
        // All four together, so a damaged file never leaves half-replaced
        // connection details behind.
        Credentials.Host = host;
        Credentials.Username = user;
        Credentials.Password = DecryptString(password, HostPasswordCipherKey);
        Credentials.Port = *port;
    }

    if (!take("main permissions", line)) return false;
    // ReadOrdinalList clears FPerms first, whereas the server rules below are appended to FServers
    // without clearing it.
    if (!ReadOrdinalList(line, FPerms, Error)) return false;

    if (!take("default rule", line)) return false;
    if (!FDefaultAccess.FromString(line, Error)) return false;

    // Every remaining line becomes a rule. A blank line inside the list is no rule line, so it
    // appends an empty rule with an empty ServerID.
    while (next < lines.size())
        if (AddServer(lines[next++], Error) < 0) return false;
    return true;
}

bool TAccess::WriteToFile(const QString& FileName, const QString& APassword, bool HostMode,
                          const TCredentials& Credentials) const {
    QSaveFile f(FileName);
    // QSaveFile writes to a temporary file and replaces FileName only on commit, so a failed or
    // short write leaves any previous file as it was.
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes =
        QByteArray("\xEF\xBB\xBF") + ToString(APassword, HostMode, Credentials).toUtf8();
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool TAccess::LoadFromFile(const QString& Filename, const QString& APassword, bool HostMode,
                           TCredentials& Credentials, QString* Error) {
    QFile f(Filename);
    if (!f.open(QIODevice::ReadOnly)) {
        SetError(Error, QStringLiteral("cannot read %1: %2").arg(Filename, f.errorString()));
        return false;
    }
    QByteArray bytes = f.readAll();
    // The byte-order mark that WriteToFile adds is removed before decoding, so it does not reach
    // DecryptString as part of the enciphered text.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return FromString(QString::fromUtf8(bytes), APassword, HostMode, Credentials, Error);
}

}  // namespace korvath
