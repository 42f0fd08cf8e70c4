/*
 * Caches a head picture per exact user name and fetches each new name's head in the background.
 * GetPlayerHead answers at once from the list FHeads, adding the default picture for an unseen
 * name and starting one QThread that calls DownloadPlayerHead. The worker posts its result back
 * with a queued invocation, so FHeads is only written on this object's thread and headChanged is
 * emitted there. The destructor joins every worker ever started.
 */
#include "heads/PlayerHeads.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QUrl>

namespace korvath {

const QString TPlayerHeads::ServiceAddress = QStringLiteral("https://minotar.net");

namespace {
// How long one download may take before it counts as failed.
constexpr int TransferTimeout = 15000;
}  // namespace

TPlayerHeads::TPlayerHeads(QImage DefaultHead, QString BaseAddress, QObject* Parent)
    : QObject(Parent), FDefaultHead(std::move(DefaultHead)), FBaseAddress(std::move(BaseAddress)) {}

TPlayerHeads::~TPlayerHeads() {
    // Each worker captures this, so every thread is joined before the object goes away; finished
    // workers are never removed from FWorkers, so this waits on all of them.
    for (const std::unique_ptr<QThread>& worker : FWorkers) worker->wait();
}

QImage TPlayerHeads::GetPlayerHead(const QString& AUsername) {
    for (const TPlayerHead& head : FHeads)
        if (head.Username == AUsername) return head.Head;
    // Entries are only appended, so this position still names this user's entry when the worker's
    // result arrives, however many names are added meanwhile.
    const qsizetype index = FHeads.size();
    // The default goes in before the download starts, so a second lookup of the same name finds it
    // and starts no second download.
    FHeads.append({FDefaultHead, AUsername});
    // Copied into the lambda so the worker thread reads no member of this object.
    const QString base = FBaseAddress;
    const QImage fallback = FDefaultHead;
    std::unique_ptr<QThread> worker(QThread::create([this, base, AUsername, fallback, index] {
        const QImage head = DownloadPlayerHead(base, AUsername, fallback);
        // Stored on this object's thread: the list may grow meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, index, head, AUsername] {
                // Written by position, not by name; the loop above returns at the first match, so
                // a name has one entry.
                FHeads[index].Head = head;
                Q_EMIT headChanged(AUsername);
            },
            Qt::QueuedConnection);
    }));
    worker->start();
    FWorkers.push_back(std::move(worker));
    return FDefaultHead;
}

QImage TPlayerHeads::DownloadPlayerHead(const QString& BaseAddress, const QString& Username,
                                        const QImage& Fallback) {
    QNetworkAccessManager network;
    // The name is percent-encoded so that, for example, a name holding "/" or a space stays one
    // path segment after "/helm/".
    QNetworkRequest request(QUrl(BaseAddress + QStringLiteral("/helm/") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(Username))));
    QSslConfiguration tls = request.sslConfiguration();
    tls.setProtocol(QSsl::TlsV1_2);
    request.setSslConfiguration(tls);
    request.setTransferTimeout(TransferTimeout);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QEventLoop wait;
    QObject::connect(reply.get(), &QNetworkReply::finished, &wait, &QEventLoop::quit);
    // A local event loop on the worker thread drives the reply; it runs only when the reply has
    // not already finished, since a finished signal already sent would never quit it.
    if (!reply->isFinished()) wait.exec();
    // Any network error, including the transfer timeout, or any status but 200 gives Fallback
    // without reading the body.
    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return Fallback;
    const QImage head = QImage::fromData(reply->readAll(), "PNG");
    return head.isNull() ? Fallback : head;
}

}  // namespace korvath
