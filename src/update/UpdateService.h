#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "ssh/Result.h"
#include "update/AppVersion.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace korvath {

// The address of our update service, and of the product page a user is sent to.
inline const QString UpdateEndpoint = QStringLiteral("https://updates.velmorasoftware.com/korvath");
inline const QString ProductPageAddress = QStringLiteral("https://velmorasoftware.com/korvath");
// The application id the request names.
inline const QString UpdateAppID = QStringLiteral("korvath");

// The endpoint the program asks: KORVATH_UPDATE_ENDPOINT when it is set (for
// packagers and tests), otherwise UpdateEndpoint.
QString UpdateEndpointAddress();

// Certificates the update check trusts besides the system's: those of the PEM
// file named by KORVATH_UPDATE_CA_FILE (for a private endpoint, and for tests),
// none when it is not set. Verification itself is never turned off.
QList<QSslCertificate> ExtraUpdateCertificates();

// The request body, exactly {"mode":"getversion","app":"korvath"}.
QByteArray UpdateRequestBody();

// What the update service answered: the version it reports and the whole
// answer object, from which the download address and checksum are read.
struct TUpdateAnswer {
    TVersionNumber Version;
    QJsonObject Object;

    // "updateurl" when it is present and a string.
    std::optional<QString> UpdateUrl() const;
    // "sha256" in lower case when it is 64 hexadecimal digits, else empty.
    QByteArray Sha256() const;
};

// Reads an answer body: a JSON object with a string "version" that
// ParseVersion reads. Anything else fails with the reason.
TResult<TUpdateAnswer> ReadUpdateAnswer(const QByteArray& Body);

// The largest download accepted.
inline constexpr qint64 DownloadSizeLimit = 512LL * 1024 * 1024;

// The HTTPS exchanges with the update service, all asynchronous: the version
// query and the download of a new version. TLS 1.2 only; every callback runs
// on this object's thread.
class TUpdateService final : public QObject {
    Q_OBJECT
public:
    explicit TUpdateService(QObject* Parent = nullptr);
    ~TUpdateService() override;

    // Where the query goes.
    QString Endpoint = UpdateEndpointAddress();
    // Certificates trusted besides the system's.
    QList<QSslCertificate> TrustedCertificates = ExtraUpdateCertificates();

    // The version of the last successful query (all zero before) and its
    // whole answer.
    TVersionNumber LatestVersion;
    QJsonObject Answer;
    // True when LatestVersion is later than the running program.
    bool NewerAvailable() const { return IsNewer(LatestVersion, AppVersion); }
    TUpdateAnswer LatestAnswer() const { return {LatestVersion, Answer}; }

    using TQueryDone = std::function<void(const TResult<>&)>;
    // Posts the request and returns at once. Done runs when the answer was
    // read (LatestVersion and Answer are then replaced), when the request
    // failed, or after TimeoutMs without an answer.
    void QueryLatestVersion(int TimeoutMs, TQueryDone Done);
    // The same, waiting in a local event loop until Done would run (for the
    // command-line client, which has no window to keep painted).
    TResult<> QueryLatestVersionAndWait(int TimeoutMs);

    using TDownloadDone = std::function<void(const TResult<QByteArray>&)>;
    // Fetches Url into Path. Only https:// addresses are followed; success
    // only on a 2xx answer whose whole body arrived (as long as its
    // Content-Length says, when it says) and is at most DownloadSizeLimit.
    // Path is written only then (a temporary file beside it until that is
    // sure); Done gets the SHA-256 of its bytes in lower-case hexadecimal.
    // A download that moves no byte for IdleTimeoutMs fails.
    void DownloadToFile(const QString& Url, const QString& Path, TDownloadDone Done,
                        int IdleTimeoutMs = 30000);

private:
    QNetworkRequest Request(const QUrl& Address) const;

    QNetworkAccessManager* FNetwork;
};

}  // namespace korvath
