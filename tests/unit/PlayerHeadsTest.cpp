/*
 * Tests how TPlayerHeads fetches player heads from a local HTTPS server that the test starts
 * itself. HeadServer makes a one-day self-signed certificate with the openssl tool and adds it to
 * the process-wide default SSL configuration. It answers each request according to the path in its
 * request line and counts requests per path. The test first calls the static blocking download for
 * several names and for a closed port, and expects the fallback image on every failure. It then
 * builds a caching object, asks for three names, and pumps the event loop until three headChanged
 * signals arrive. Finally it checks the colours, the count, and that each path was fetched exactly
 * once.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

#include "TestText.h"
#include "heads/PlayerHeads.h"

using namespace korvath;
using test::Q;

namespace {

// A small HTTPS server on 127.0.0.1 with a self-signed certificate that the
// process trusts: /helm/Steve and /helm/steve are PNG images of two colours,
// /helm/Text answers text, anything else 404. Counts the requests per path.
class HeadServer final : public QTcpServer {
public:
    // Keyed by the path exactly as sent, such as "/helm/Steve", so names that differ only in case
    // are counted apart; the test clears it between its two phases.
    QMap<QString, int> Requests;

    // Must run before any download; it returns false with Why set at the first step that fails,
    // and the certificate is added to the default configuration before listening starts.
    bool Start(QString& Why) {
        if (!FDir.isValid()) return Why = Q("no temporary folder"), false;
        QProcess openssl;
        openssl.start(Q("openssl"),
                      {Q("req"), Q("-x509"), Q("-newkey"), Q("rsa:2048"), Q("-nodes"), Q("-keyout"),
                       FDir.filePath(Q("key.pem")), Q("-out"), FDir.filePath(Q("cert.pem")),
                       Q("-days"), Q("1"), Q("-subj"), Q("/CN=127.0.0.1"), Q("-addext"),
                       Q("subjectAltName=IP:127.0.0.1")});
        // Waits up to 60 seconds for openssl; a missing tool, a timeout or a non-zero exit ends
        // the start here.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return Why = Q("openssl could not make a certificate"), false;
        const QList<QSslCertificate> certs =
            QSslCertificate::fromPath(FDir.filePath(Q("cert.pem")));
        QFile keyFile(FDir.filePath(Q("key.pem")));
        if (certs.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
            return Why = Q("no certificate"), false;
        FCertificate = certs.first();
        FKey = QSslKey(keyFile.readAll(), QSsl::Rsa);
        // Changing the default configuration affects every later TLS connection in the process,
        // which is how the client under test accepts this certificate without any setup of its
        // own.
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        trusted.addCaCertificate(FCertificate);
        QSslConfiguration::setDefaultConfiguration(trusted);
        // The port is chosen by the system; Address reads it back through serverPort.
        if (!listen(QHostAddress::LocalHost)) return Why = errorString(), false;
        return true;
    }
    QString Address() const { return Q("https://127.0.0.1:%1").arg(serverPort()); }

    // Encodes an 8x8 image of one colour, so a downloaded head's size and any one pixel show which
    // path answered.
    static QByteArray Png(QColor Colour) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

protected:
    // Each socket has its own request buffer, held by the shared_ptr the lambda captures; chunks
    // are appended until the blank line that ends the headers arrives.
    void incomingConnection(qintptr Descriptor) override {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(Descriptor);
        socket->setLocalCertificate(FCertificate);
        socket->setPrivateKey(FKey);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n")) return;
            // The path is the second space-separated token of the request line, so "GET
            // /helm/Steve HTTP/1.1" gives "/helm/Steve"; value(1) gives an empty array when there
            // is no such token.
            const QString path = QString::fromLatin1(request->split(' ').value(1));
            ++Requests[path];
            QByteArray status = "200 OK", type = "image/png", body;
            if (path == Q("/helm/Steve"))
                body = Png(Qt::red);
            else if (path == Q("/helm/steve"))
                body = Png(Qt::blue);
            else if (path == Q("/helm/Text"))
                type = "text/plain", body = "not a png";
            else
                status = "404 Not Found", type = "text/plain", body = "no such player";
            // Content-Length and Connection: close let the client read the whole body and see
            // where the response ends; the socket is then closed and deleted on disconnected.
            socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                          "\r\nContent-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    QTemporaryDir FDir;
    QSslCertificate FCertificate;
    QSslKey FKey;
};

// A 4x4 green image that differs in both size and colour from every served head, so a returned
// fallback cannot pass for a download.
QImage Default() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    return image;
}

}  // namespace

TEST(PlayerHeads, DownloadsOverHttpsAndCachesByExactName) {
    int argc = 1;
    char name[] = "korvath_unit_tests";
    char* argv[] = {name, nullptr};
    // An application object is created only when none exists yet, so later tests in the same
    // process reuse the first one.
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance() == nullptr)
        app = std::make_unique<QCoreApplication>(argc, argv);
    HeadServer server;
    QString why;
    ASSERT_TRUE(server.Start(why)) << why.toStdString();

    // One blocking download each: a PNG, a 404, a body that is no PNG, and a
    // server that does not answer TLS at all.
    const struct {
        const char* Name;
        QColor Colour;  // invalid: the fallback
    } downloads[] = {{"Steve", Qt::red}, {"steve", Qt::blue}, {"Missing", {}}, {"Text", {}}};
    for (const auto& d : downloads) {
        SCOPED_TRACE(d.Name);
        const QImage head =
            TPlayerHeads::DownloadPlayerHead(server.Address(), Q(d.Name), Default());
        // A valid colour means an 8x8 PNG of that colour is served and the pixel at (3,3) must
        // match it; "Missing" gets a 404 and "Text" a non-PNG body, and both must return the exact
        // default.
        if (d.Colour.isValid()) {
            ASSERT_EQ(head.size(), QSize(8, 8));
            EXPECT_EQ(head.pixelColor(3, 3), d.Colour);
        } else {
            EXPECT_EQ(head, Default());
        }
    }
    // Nothing listens on port 1 here, so the connection fails and the default comes back.
    EXPECT_EQ(TPlayerHeads::DownloadPlayerHead(Q("https://127.0.0.1:1"), Q("Steve"), Default()),
              Default());

    // The cache: a new name gives the default at once and its head later; a
    // name is fetched once, failed or not; names differ by case.
    server.Requests.clear();
    TPlayerHeads heads(Default(), server.Address());
    QStringList changed;
    QObject::connect(&heads, &TPlayerHeads::headChanged,
                     [&changed](const QString& Name) { changed.append(Name); });
    // A first request for any name returns the default at once instead of blocking.
    for (const char* n : {"Steve", "steve", "Missing"})
        EXPECT_EQ(heads.GetPlayerHead(Q(n)), Default()) << n;
    QElapsedTimer clock;
    clock.start();
    // Downloads finish only inside the event loop, so events are pumped in 50 ms slices for up to
    // 20 seconds; the failed "Missing" fetch also signals, which makes three signals in all.
    while (changed.size() < 3 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(heads.GetPlayerHead(Q("Steve")).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(heads.GetPlayerHead(Q("steve")).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(heads.GetPlayerHead(Q("Missing")), Default());
    EXPECT_EQ(heads.Count(), 3);
    // Six lookups but only one request per path: the cache keys names by exact case and does not
    // fetch again after a failure.
    EXPECT_EQ(server.Requests,
              (QMap<QString, int>{
                  {Q("/helm/Steve"), 1}, {Q("/helm/steve"), 1}, {Q("/helm/Missing"), 1}}));
}
