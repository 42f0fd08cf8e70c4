/*
 * Carries out the update service's HTTPS exchanges: a version query that posts a fixed JSON body
 * and reads the answer's "version", and a download that streams a reply into a QSaveFile while
 * hashing it. Both build their request through Request, which fixes TLS 1.2 and adds
 * TrustedCertificates to the system's. Both turn down any address that is not https with a host
 * before any network work starts. Each exchange calls its Done once, either at once on a bad
 * address or from the reply's finished signal. The destructor cuts those connections for replies
 * still running, so no Done runs after it.
 */
#include "update/UpdateService.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

namespace korvath {

namespace {

const QString HttpsScheme = QStringLiteral("https");

// A URL with no host, such as "https:" alone, is turned down, and so is one QUrl could not parse.
bool IsHttpsAddress(const QUrl& Address) {
    return Address.isValid() && Address.scheme() == HttpsScheme && !Address.host().isEmpty();
}

// The HTTP status of a finished reply, 0 when there was none.
int HttpStatus(const QNetworkReply& Reply) {
    // When no HTTP answer came (connection refused, TLS failure, abort before the headers), the
    // attribute is an invalid QVariant and toInt gives 0.
    return Reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Only 2xx counts, so a 3xx or 4xx that reaches this check is a failure.
bool IsSuccessStatus(int Status) {
    return Status >= 200 && Status < 300;
}

}  // namespace

// An empty variable counts as unset, so setting KORVATH_UPDATE_ENDPOINT to nothing falls back to
// the built-in endpoint.
QString UpdateEndpointAddress() {
    const QString endpoint = qEnvironmentVariable("KORVATH_UPDATE_ENDPOINT");
    return endpoint.isEmpty() ? UpdateEndpoint : endpoint;
}

QList<QSslCertificate> ExtraUpdateCertificates() {
    const QString file = qEnvironmentVariable("KORVATH_UPDATE_CA_FILE");
    if (file.isEmpty()) return {};
    // A file that cannot be read or holds no PEM certificate gives an empty list. Request then
    // keeps the default certificate handling.
    return QSslCertificate::fromPath(file, QSsl::Pem);
}

// UpdateAppID is spliced in without JSON escaping, so the body is valid JSON only while the id
// holds no quote or backslash.
QByteArray UpdateRequestBody() {
    // Written out rather than serialised, so that the key order and the
    // absence of spaces are certain.
    return QByteArrayLiteral("{\"mode\":\"getversion\",\"app\":\"") + UpdateAppID.toUtf8() +
           QByteArrayLiteral("\"}");
}

std::optional<QString> TUpdateAnswer::UpdateUrl() const {
    const QJsonValue url = Object.value(QStringLiteral("updateurl"));
    if (!url.isString()) return std::nullopt;
    return url.toString();
}

// A missing or non-string "sha256" turns into an empty array and fails the length test. Upper-case
// digits are lowered before the check, so "AB…" passes as "ab…". Characters outside Latin-1 turn
// into '?' in toLatin1, and the digit loop turns that down.
QByteArray TUpdateAnswer::Sha256() const {
    QByteArray digest = Object.value(QStringLiteral("sha256")).toString().toLatin1().toLower();
    if (digest.size() != 64) return {};
    for (const char c : digest)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    return digest;
}

TResult<TUpdateAnswer> ReadUpdateAnswer(const QByteArray& Body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(Body, &error);
    // A body that parses but is an array or scalar fails here too, with the same message.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Fail(QStringLiteral("The update service's answer is not a JSON object"));
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (!version.isString())
        return Fail(QStringLiteral("The update service's answer names no \"version\""));
    const TResult<TVersionNumber> parsed = ParseVersion(version.toString());
    // ParseVersion's own reason is passed through unchanged. The whole object is kept so UpdateUrl
    // and Sha256 can read it later.
    if (!parsed) return Fail(parsed.Error());
    return TUpdateAnswer{*parsed, object};
}

TUpdateService::TUpdateService(QObject* Parent)
    : QObject(Parent), FNetwork(new QNetworkAccessManager(this)) {}

// Replies are children of FNetwork, so findChildren reaches each one still alive. Each reply is
// disconnected before abort, so the finished handler that would call Done never runs against a
// service being torn down.
TUpdateService::~TUpdateService() {
    // No callback runs for the requests still under way.
    for (QNetworkReply* reply : FNetwork->findChildren<QNetworkReply*>()) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

QNetworkRequest TUpdateService::Request(const QUrl& Address) const {
    QNetworkRequest request(Address);
    // Starts from the application's default configuration so its other TLS settings stay, then
    // narrows the protocol.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2);
    // Setting a certificate list ends the on-demand loading of the system's,
    // so they are named along with the extra ones.
    if (!TrustedCertificates.isEmpty())
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + TrustedCertificates);
    request.setSslConfiguration(tls);
    return request;
}

void TUpdateService::QueryLatestVersion(int TimeoutMs, TQueryDone Done) {
    // Endpoint is read at call time, so a change to the field takes effect from the next query.
    const QUrl address(Endpoint);
    if (!IsHttpsAddress(address)) {
        Done(Fail(
            QStringLiteral("The update endpoint \"%1\" is not an https:// address").arg(Endpoint)));
        return;
    }
    QNetworkRequest request = Request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = FNetwork->post(request, UpdateRequestBody());
    // Lets the finished handler tell a timer abort from other errors. It is shared because the
    // timer lambda and the finished lambda each hold a copy.
    auto timedOut = std::make_shared<bool>(false);
    // Parented to the reply, the timer is deleted with it and cannot fire on a reply already gone.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    timer->start(TimeoutMs);
    connect(
        reply, &QNetworkReply::finished, this,
        [this, reply, timedOut, TimeoutMs, Done = std::move(Done)] {
            reply->deleteLater();
            const TResult<> result = [&]() -> TResult<> {
                if (*timedOut)
                    return Fail(
                        QStringLiteral("The update service did not answer within %1 seconds")
                            .arg(TimeoutMs / 1000.0));
                const int status = HttpStatus(*reply);
                if (reply->error() != QNetworkReply::NoError && status == 0)
                    return Fail(QStringLiteral("The update service could not be reached: ") +
                                reply->errorString());
                if (!IsSuccessStatus(status))
                    return Fail(QStringLiteral("The update service answered with HTTP status %1")
                                    .arg(status));
                const TResult<TUpdateAnswer> answer = ReadUpdateAnswer(reply->readAll());
                if (!answer) return Fail(answer.Error());
                // LatestVersion and Answer change only on full success, so a failed query keeps
                // the previous values.
                LatestVersion = answer->Version;
                Answer = answer->Object;
                return {};
            }();
            Done(result);
        });
}

TResult<> TUpdateService::QueryLatestVersionAndWait(int TimeoutMs) {
    std::optional<TResult<>> result;
    QEventLoop wait;
    QueryLatestVersion(TimeoutMs, [&result, &wait](const TResult<>& R) {
        result = R;
        wait.quit();
    });
    // Done can run before QueryLatestVersion returns, for instance when Endpoint is not https. The
    // loop is entered only when no result has come yet, because quit before exec would not stop a
    // later exec, and it would then wait forever.
    if (!result) wait.exec();
    return *result;
}

void TUpdateService::DownloadToFile(const QString& Url, const QString& Path, TDownloadDone Done,
                                    int IdleTimeoutMs) {
    // StrictMode makes QUrl turn down malformed input instead of correcting it, so the address
    // checked is the one given.
    const QUrl address(Url, QUrl::StrictMode);
    if (!IsHttpsAddress(address)) {
        Done(Fail(
            QStringLiteral("\"%1\" is not an https:// address; it was not downloaded").arg(Url)));
        return;
    }
    // QSaveFile writes to a temporary file beside Path, and Path changes only at commit. The
    // shared pointer keeps it open across all the lambdas that write or finish it.
    auto file = std::make_shared<QSaveFile>(Path);
    if (!file->open(QIODevice::WriteOnly)) {
        Done(Fail(QStringLiteral("Cannot write \"%1\": %2").arg(Path, file->errorString())));
        return;
    }
    QNetworkRequest request = Request(address);
    request.setTransferTimeout(IdleTimeoutMs);
    QNetworkReply* reply = FNetwork->get(request);

    struct TProgress {
        QCryptographicHash Hash{QCryptographicHash::Sha256};
        qint64 Size = 0;
        QString Refusal;  // why the download was stopped, when it was
    };
    auto progress = std::make_shared<TProgress>();
    // Only the first reason is kept, since the abort leads to further callbacks, including
    // finished, that must not overwrite it.
    const auto refuse = [reply, progress](const QString& Why) {
        if (progress->Refusal.isEmpty()) progress->Refusal = Why;
        reply->abort();
    };
    const QString tooLarge =
        QStringLiteral("The download is larger than %1 MiB").arg(DownloadSizeLimit >> 20);
    // Runs on each readyRead and once more from finished, which picks up bytes still buffered.
    // After a refusal it drops data. The size is counted before hashing, so a chunk that crosses
    // the limit is neither hashed nor written. With 511 MiB taken, a 2 MiB chunk brings the count
    // to 513 MiB and stops the download.
    const auto take = [reply, file, progress, refuse, tooLarge] {
        if (!progress->Refusal.isEmpty()) return;
        const QByteArray chunk = reply->readAll();
        progress->Size += chunk.size();
        if (progress->Size > DownloadSizeLimit) return refuse(tooLarge);
        progress->Hash.addData(chunk);
        if (file->write(chunk) != chunk.size())
            refuse(QStringLiteral("Cannot write \"%1\": %2")
                       .arg(file->fileName(), file->errorString()));
    };
    // Checks the announced Content-Length as soon as the headers arrive, so an oversized body is
    // stopped before it is read. Without the header, take's running count decides.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, refuse, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > DownloadSizeLimit) refuse(tooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, this, take);
    connect(
        reply, &QNetworkReply::finished, this,
        [reply, file, progress, take, Url, Done = std::move(Done)] {
            reply->deleteLater();
            take();
            // A refusal wins over the abort error it caused. An HTTP error status wins over the
            // transport error. A transport error without a status comes next. Status 0 with no
            // error still fails as "no HTTP answer". Last, a short body: a Content-Length of 1000
            // with 600 bytes taken gives "ended after 600 of 1000 bytes".
            const TResult<QByteArray> result = [&]() -> TResult<QByteArray> {
                if (!progress->Refusal.isEmpty()) return Fail(progress->Refusal);
                const int status = HttpStatus(*reply);
                if (status != 0 && !IsSuccessStatus(status))
                    return Fail(
                        QStringLiteral("The download of \"%1\" was answered with HTTP status %2")
                            .arg(Url)
                            .arg(status));
                if (reply->error() != QNetworkReply::NoError)
                    return Fail(QStringLiteral("The download of \"%1\" failed: %2")
                                    .arg(Url, reply->errorString()));
                if (!IsSuccessStatus(status))
                    return Fail(
                        QStringLiteral("The download of \"%1\" got no HTTP answer").arg(Url));
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                if (length.isValid() && length.toLongLong() != progress->Size)
                    return Fail(QStringLiteral("The download of \"%1\" ended after %2 of %3 bytes")
                                    .arg(Url)
                                    .arg(progress->Size)
                                    .arg(length.toLongLong()));
                if (!file->commit())
                    return Fail(QStringLiteral("Cannot write \"%1\": %2")
                                    .arg(file->fileName(), file->errorString()));
                // Sixty-four lower-case hex digits, the same form TUpdateAnswer::Sha256 returns,
                // so the two compare directly.
                return progress->Hash.result().toHex();
            }();
            // Every failure discards the temporary file, so whatever Path held before stays
            // untouched.
            if (!result) file->cancelWriting();
            Done(result);
        });
}

}  // namespace korvath
